#!/usr/bin/env bash
# Benchmark (prints figures; not a test): requests per second and p99 latency (wrk) of the
# snapshot (a member with 50 orders) and of withdrawals (new requests, spread over 50 members),
# side by side for: SQLite with one process, PostgreSQL with one process, and PostgreSQL with two
# processes behind nginx configured from service/deploy/nginx.conf.
#
#   bash service/bench/engines_bench.sh        (also part of `make bench`)
#
# Builds the `bench` preset (Release, no sanitizers) and runs inside a throw-away PostgreSQL
# server (scripts/with-postgres.sh). The PostgreSQL database is a copy of the SQLite one made with
# `qinghe-service copy-database`, so every run starts from the same records. Runs are short: the
# machine's cores are shared. Settings (environment): BENCH_CONNECTIONS (8), BENCH_THREADS (wrk
# threads, 2), BENCH_DURATION (5s).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"

if [ -z "${QINGHE_TEST_POSTGRES:-}" ]; then
    exec bash scripts/with-postgres.sh bash "$0" "$@"
fi

connections=${BENCH_CONNECTIONS:-8}
wrk_threads=${BENCH_THREADS:-2}
duration=${BENCH_DURATION:-5s}
member=123456789
withdrawing_members=50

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
stop_all

postgres="${QINGHE_TEST_POSTGRES%/*}/qinghe_bench"
psql -q "$QINGHE_TEST_POSTGRES" -c "CREATE DATABASE qinghe_bench" >/dev/null
"$service" copy-database --from "$db" --to "$postgres" >/dev/null

# Each withdrawal a new request (another account each time), over the members in turn.
sign=$(sign_of "$member" "$multiplier")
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

results=()
run_configuration() { # label, base url
    local snapshot withdraw
    wait_for "$2/healthz"
    read -r s_rps s_p99 s_failed < <(measure "$2/newxzb/user.asp?u=$member&sign=$sign" "$connections")
    read -r w_rps w_p99 w_failed < <(measure "$2/" "$connections" "$work/withdraw.lua")
    results+=("$1|$s_rps|$s_p99|$s_failed|$w_rps|$w_p99|$w_failed")
}

start_service() { # database, port
    "$service" serve --db "$1" --listen "127.0.0.1:$2" --threads "$connections" \
        2>>"$work/service.log" &
    pids+=($!)
}

port=$(free_port)
start_service "$db" "$port"
run_configuration "SQLite, 1 process" "http://127.0.0.1:$port"
stop_all

port=$(free_port)
start_service "$postgres" "$port"
run_configuration "PostgreSQL, 1 process" "http://127.0.0.1:$port"
stop_all

# Two processes behind nginx, configured from the example with this run's ports.
first=$(free_port)
second=$(free_port)
balancer=$(free_port)
start_service "$postgres" "$first"
start_service "$postgres" "$second"
wait_for "http://127.0.0.1:$first/healthz"
wait_for "http://127.0.0.1:$second/healthz"
mkdir -p "$work/nginx"
sed -e "s/127.0.0.1:17081/127.0.0.1:$first/" -e "s/127.0.0.1:17082/127.0.0.1:$second/" \
    -e "s/listen 17080;/listen 127.0.0.1:$balancer;/" service/deploy/nginx.conf \
    >"$work/nginx/qinghe.conf"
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
}
CONF
nginx -p "$work/nginx" -c "$work/nginx.conf" -e "$work/nginx/error.log" &
pids+=($!)
run_configuration "PostgreSQL, 2 processes, nginx" "http://127.0.0.1:$balancer"
stop_all

echo "Snapshot of a member with 50 orders, and withdrawals of 50 members; wrk -t$wrk_threads -c$connections -d$duration"
printf "%-32s %12s %10s %8s %12s %10s %8s\n" "" "snapshot/s" "p99 (ms)" "non-2xx" \
    "withdraw/s" "p99 (ms)" "non-2xx"
for row in "${results[@]}"; do
    IFS='|' read -r label s_rps s_p99 s_failed w_rps w_p99 w_failed <<<"$row"
    printf "%-32s %12.0f %10.3f %8s %12.0f %10.3f %8s\n" "$label" "$s_rps" "$s_p99" "$s_failed" \
        "$w_rps" "$w_p99" "$w_failed"
done
