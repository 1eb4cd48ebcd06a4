#!/usr/bin/env bash
# Benchmark (prints figures; not a test): requests per second, p99 latency (wrk) and CPU time per
# request of the snapshot (a member with 50 orders) and of withdrawals (new requests, spread over
# 50 members), at 8 and at 64 connections, side by side in one run for: SQLite with one process,
# PostgreSQL with one process, and PostgreSQL with two processes behind nginx configured from
# service/deploy/nginx.conf; then the ratios between them, and nginx serving the snapshot's bytes
# as a static file. Goal: PostgreSQL with one process at least 0.7 of SQLite's snapshots per
# second, with a p99 under 10 ms at 64 connections.
#
#   bash service/bench/engines_bench.sh        (also part of `make bench`)
#
# The CPU time counts every process that serves the request: the service's, the PostgreSQL
# server's (its backends and helpers) and nginx's, not wrk's. Builds the `bench` preset (Release,
# no sanitizers) and runs inside a throw-away PostgreSQL server (scripts/with-postgres.sh). The
# PostgreSQL database is a copy of the SQLite one made with `qinghe-service copy-database`, so
# every run starts from the same records. Each service runs with its default threads and pool.
# Runs are short: the machine's cores are shared. Settings (environment): BENCH_CONNECTIONS (the
# connection counts, "8 64"), BENCH_THREADS (wrk threads, 2), BENCH_DURATION (5s per
# measurement).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"

if [ -z "${QINGHE_TEST_POSTGRES:-}" ]; then
    exec bash scripts/with-postgres.sh bash "$0" "$@"
fi

read -r -a connection_counts <<<"${BENCH_CONNECTIONS:-8 64}"
wrk_threads=${BENCH_THREADS:-2}
duration=${BENCH_DURATION:-5s}
member=123456789
withdrawing_members=50
ticks_per_second=$(getconf CLK_TCK)

source service/bench/bench_common.sh
build_bench_service

work=$(mktemp -d)
pids=()
stop_all() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
    done
    pids=()
}
trap 'stop_all; rm -rf "$work"' EXIT

# The records: a member with 50 orders (half of them settled) for the snapshot, and members
# with money and a queue place for the withdrawals.
db="$work/bench.db"
# The service creates the database; the admin commands then work on it beside the service.
port=$(free_port)
"$service" serve --db "$db" --listen "127.0.0.1:$port" 2>"$work/setup.log" &
pids+=($!)
wait_for "http://127.0.0.1:$port/healthz"
add_snapshot_orders "$db" "$member"
members=()
for i in $(seq 1 "$withdrawing_members"); do
    m=$((300000000 + i))
    members+=("$m")
    "$service" admin --db "$db" add-order --member "$m" --title "${bench_titles[i % 5]}" \
        --fee 900000 --commission 100000 --trade-id "PPBENCH$i" >/dev/null
    "$service" admin --db "$db" settle --trade-id "PPBENCH$i" >/dev/null
done
queue_sign=$(sign_of 300000001 "$queue_multiplier")
for m in "${members[@]}"; do
    curl -sf -o /dev/null "http://127.0.0.1:$port/newxzb/ph.asp?u=$m&sign=$queue_sign&sl=1&xx=yuqiao1"
done
sign=$(sign_of "$member" "$multiplier")
mkdir -p "$work/www"
curl -sf -o "$work/www/user.html" "http://127.0.0.1:$port/newxzb/user.asp?u=$member&sign=$sign"
stop_all

postgres="${QINGHE_TEST_POSTGRES%/*}/qinghe_bench"
psql -q "$QINGHE_TEST_POSTGRES" -c "CREATE DATABASE qinghe_bench" >/dev/null
"$service" copy-database --from "$db" --to "$postgres" >/dev/null
# The server's main process: its CPU time, with its children's, is the database's share.
postmaster=$(head -n 1 "$(psql -At "$QINGHE_TEST_POSTGRES" -c "SHOW data_directory")/postmaster.pid")

# Each withdrawal a new request (another account each time), over the members in turn.
cat >"$work/withdraw.lua" <<LUA
local members = { $(printf '"%s",' "${members[@]}") }
local thread_number = 0
function setup(thread)
    thread_number = thread_number + 1
    thread:set("id", thread_number)
end
local count = 0
function request()
    count = count + 1
    local m = members[(count % #members) + 1]
    return wrk.format("GET", "/newxzb/tj.asp?u=" .. m .. "&sign=$sign&z=bench" .. id .. "x" ..
        count .. "%40example.com&tj=10&c=lumo1")
end
LUA

# Service, database and balancer processes of the configuration being measured.
service_pids=()
database_pids=()
balancer_pids=()
results=()

# CPU ticks so far of the service's, the database's and the balancer's processes.
ticks_now() {
    echo "$(cpu_ticks "${service_pids[@]}") $(cpu_ticks "${database_pids[@]}")" \
        "$(cpu_ticks "${balancer_pids[@]}")"
}

# Measures one kind of request; adds "kind|configuration|connections|req/s|p99|non-2xx|CPU µs of
# the service, the database and the balancer per request" to the results.
measure_with_cpu() { # kind, configuration, connections, url [, lua script]
    local before after rps p99 failed requests
    read -r -a before < <(ticks_now)
    read -r rps p99 failed requests < <(measure "$4" "$3" ${5:+"$5"})
    read -r -a after < <(ticks_now)
    local per_request=() i
    for i in 0 1 2; do
        per_request+=("$(awk -v d=$((after[i] - before[i])) -v n="$requests" \
            -v t="$ticks_per_second" 'BEGIN { printf "%.0f", (n > 0 ? d * 1e6 / t / n : 0) }')")
    done
    results+=("$1|$2|$3|$rps|$p99|$failed|${per_request[0]}|${per_request[1]}|${per_request[2]}")
}

run_configuration() { # label, base url
    wait_for "$2/healthz"
    local c
    for c in "${connection_counts[@]}"; do
        measure_with_cpu snapshot "$1" "$c" "$2/newxzb/user.asp?u=$member&sign=$sign"
        measure_with_cpu withdrawal "$1" "$c" "$2/" "$work/withdraw.lua"
    done
}

start_service() { # database, port [, options]
    "$service" serve --db "$1" --listen "127.0.0.1:$2" "${@:3}" 2>>"$work/service.log" &
    pids+=($!)
    service_pids+=($!)
}

port=$(free_port)
start_service "$db" "$port"
run_configuration "SQLite, 1 process" "http://127.0.0.1:$port"
stop_all
service_pids=()

database_pids=("$postmaster")
port=$(free_port)
start_service "$postgres" "$port"
run_configuration "PostgreSQL, 1 process" "http://127.0.0.1:$port"
stop_all
service_pids=()

# Two processes behind nginx, configured from the example with this run's ports; the same nginx
# serves the snapshot's bytes as a static file on a port of its own.
first=$(free_port)
second=$(free_port)
balancer=$(free_port)
static=$(free_port)
start_service "$postgres" "$first" --trusted-proxy 127.0.0.1
start_service "$postgres" "$second" --trusted-proxy 127.0.0.1
wait_for "http://127.0.0.1:$first/healthz"
wait_for "http://127.0.0.1:$second/healthz"
mkdir -p "$work/nginx"
sed -e "s/127.0.0.1:17081/127.0.0.1:$first/" -e "s/127.0.0.1:17082/127.0.0.1:$second/" \
    -e "s/listen 17080;/listen 127.0.0.1:$balancer;/" service/deploy/nginx.conf \
    >"$work/nginx/qinghe.conf"
# nginx started as root serves from unprivileged workers; they must be able to read the file.
chmod 755 "$work" "$work/www"
chmod 644 "$work/www/user.html"
cat >"$work/nginx.conf" <<CONF
worker_processes 1;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
    client_body_temp_path $work/nginx/body;
    proxy_temp_path $work/nginx/proxy;
    fastcgi_temp_path $work/nginx/fastcgi;
    uwsgi_temp_path $work/nginx/uwsgi;
    scgi_temp_path $work/nginx/scgi;
    include $work/nginx/qinghe.conf;
    server {
        listen 127.0.0.1:$static;
        root $work/www;
        default_type "text/html; charset=GBK";
        access_log off;
    }
}
CONF
nginx -p "$work/nginx" -c "$work/nginx.conf" -e "$work/nginx/error.log" &
pids+=($!)
balancer_pids=($!)
run_configuration "PostgreSQL, 2 processes, nginx" "http://127.0.0.1:$balancer"

service_pids=()
database_pids=()
wait_for "http://127.0.0.1:$static/user.html"
for c in "${connection_counts[@]}"; do
    measure_with_cpu snapshot "nginx, the same bytes as a file" "$c" \
        "http://127.0.0.1:$static/user.html"
done
stop_all

echo "Snapshot of a member with 50 orders ($(stat -c %s "$work/www/user.html") bytes), and" \
    "withdrawals of 50 members; wrk -t$wrk_threads -d$duration; load average at the end:" \
    "$(cut -d' ' -f1-3 /proc/loadavg) (the machine is shared)"
echo "CPU µs per request: the service's processes, the PostgreSQL server's, nginx's, and their sum"
printf "%-11s %-32s %5s %10s %9s %8s %8s %8s %8s %8s\n" "" "" "conn" "req/s" "p99 ms" \
    "non-2xx" "service" "database" "nginx" "CPU µs"
for row in "${results[@]}"; do
    IFS='|' read -r kind label c rps p99 failed cpu_service cpu_database cpu_balancer <<<"$row"
    printf "%-11s %-32s %5s %10.0f %9.3f %8s %8s %8s %8s %8s\n" "$kind" "$label" "$c" "$rps" \
        "$p99" "$failed" "$cpu_service" "$cpu_database" "$cpu_balancer" \
        "$((cpu_service + cpu_database + cpu_balancer))"
done

# The ratios of the requests per second, each configuration to SQLite's at the same load, and the
# p99 goal of one PostgreSQL process.
rate_of() { # kind, label, connections
    local row
    for row in "${results[@]}"; do
        IFS='|' read -r kind label c rps p99 _ <<<"$row"
        [ "$kind|$label|$c" = "$1|$2|$3" ] && echo "$rps $p99" && return
    done
}
echo
echo "Requests per second as a share of SQLite's (goal: PostgreSQL, 1 process, at least 0.7 of" \
    "SQLite's snapshots, p99 under 10 ms at 64 connections)"
for kind in snapshot withdrawal; do
    for c in "${connection_counts[@]}"; do
        read -r sqlite _ < <(rate_of "$kind" "SQLite, 1 process" "$c")
        read -r one one_p99 < <(rate_of "$kind" "PostgreSQL, 1 process" "$c")
        read -r two _ < <(rate_of "$kind" "PostgreSQL, 2 processes, nginx" "$c")
        line=$(awk -v s="$sqlite" -v a="$one" -v b="$two" -v p="$one_p99" -v k="$kind" -v c="$c" \
            'BEGIN { printf "%-11s %5s connections: PostgreSQL 1 process %.2f (p99 %.1f ms), 2 processes %.2f",
                k, c, a / s, p, b / s }')
        if [ "$kind" = snapshot ]; then
            read -r file _ < <(rate_of snapshot "nginx, the same bytes as a file" "$c")
            line+=$(awk -v s="$sqlite" -v a="$one" -v f="$file" \
                'BEGIN { printf "; of nginx'"'"'s file: SQLite %.2f, PostgreSQL 1 process %.2f", s / f, a / f }')
        fi
        echo "$line"
    done
done
