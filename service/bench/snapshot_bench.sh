#!/usr/bin/env bash
# Benchmark (prints figures; not a test): snapshot requests per second and p99 latency of
# qinghe-service for a member with 50 orders at 8 and at 64 connections, measured with wrk side by
# side in one run with nginx serving a static file of the same size (the same bytes), and their
# ratio. Goal: at least 0.7 of nginx's requests per second at 8 and at 64 connections, with a p99
# at most 1.5 times nginx's. The member's snapshot is asked again and again with nothing changed,
# as most are: the service answers it from the answer it kept.
#
#   bash service/bench/snapshot_bench.sh
#
# Builds the `bench` preset (Release, no sanitizers). Both servers run on loopback ports of their
# own, one after the other, so they do not share the two cores. nginx runs from a temporary
# configuration as this user's own process, not as the system service. Settings (environment):
# BENCH_CONNECTIONS (the connection counts, "8 64"), BENCH_THREADS (wrk threads, 2),
# BENCH_DURATION (5s per measurement).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"

read -r -a connection_counts <<<"${BENCH_CONNECTIONS:-8 64}"
wrk_threads=${BENCH_THREADS:-2}
duration=${BENCH_DURATION:-5s}
member=123456789

source service/bench/bench_common.sh
build_bench_service

work=$(mktemp -d)
service_pid=""
nginx_pid=""
cleanup() {
    [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null
    [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# The service creates its database; the vendor's commands then work on it beside the service.
db="$work/bench.db"
service_port=$(free_port)
"$service" serve --db "$db" --listen "127.0.0.1:$service_port" 2>"$work/service.log" &
service_pid=$!
sign=$(sign_of "$member" "$multiplier")
snapshot="http://127.0.0.1:$service_port/newxzb/user.asp?u=$member&sign=$sign"
wait_for "$snapshot"

add_snapshot_orders "$db" "$member"

mkdir -p "$work/www"
curl -sf "$snapshot" -o "$work/www/user.html"
# nginx started as root serves from unprivileged workers; they must be able to read the file.
chmod 755 "$work" "$work/www"
chmod 644 "$work/www/user.html"
size=$(stat -c %s "$work/www/user.html")
orders=$(grep -o '\[bii\]' "$work/www/user.html" | wc -l)
[ "$orders" -eq 100 ] || { echo "snapshot holds $((orders / 2)) orders, not 50" >&2; exit 1; }

declare -A service_rps service_p99 nginx_rps nginx_p99
for c in "${connection_counts[@]}"; do
    read -r "service_rps[$c]" "service_p99[$c]" _ < <(measure "$snapshot" "$c")
done
kill "$service_pid"
wait "$service_pid" 2>/dev/null || true
service_pid=""

# nginx with a temporary configuration; its access log is on, as the service logs every request.
nginx_port=$(free_port)
mkdir -p "$work/nginx"
cat >"$work/nginx.conf" <<CONF
worker_processes auto;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
    access_log $work/nginx/access.log;
    client_body_temp_path $work/nginx/body;
    proxy_temp_path $work/nginx/proxy;
    fastcgi_temp_path $work/nginx/fastcgi;
    uwsgi_temp_path $work/nginx/uwsgi;
    scgi_temp_path $work/nginx/scgi;
    default_type "text/html; charset=GBK";
    server {
        listen 127.0.0.1:$nginx_port;
        root $work/www;
    }
}
CONF
nginx -p "$work/nginx" -c "$work/nginx.conf" -e "$work/nginx/error.log" &
nginx_pid=$!
static="http://127.0.0.1:$nginx_port/user.html"
wait_for "$static"
for c in "${connection_counts[@]}"; do
    read -r "nginx_rps[$c]" "nginx_p99[$c]" _ < <(measure "$static" "$c")
done

echo "Snapshot of a member with 50 orders ($size bytes); wrk -t$wrk_threads -d$duration;" \
    "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg) (the machine is shared)"
printf "%-12s %14s %10s %14s %10s %10s %10s %10s\n" "connections" "service req/s" "p99 ms" \
    "nginx req/s" "p99 ms" "ratio" "p99 ratio" "goal"
for c in "${connection_counts[@]}"; do
    awk -v c="$c" -v a="${service_rps[$c]}" -v p="${service_p99[$c]}" -v b="${nginx_rps[$c]}" \
        -v q="${nginx_p99[$c]}" 'BEGIN {
        printf "%-12s %14.0f %10.3f %14.0f %10.3f %10.3f %10.3f %10s\n", c, a, p, b, q, a / b,
            p / q, (a >= 0.7 * b && p <= 1.5 * q ? "met" : "missed") }'
done
