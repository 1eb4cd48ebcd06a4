# Helpers the service's benchmarks share (sourced, not run): building the service, free loopback
# ports, waiting for an answer, the account's sign, wrk's figures, and the member with 50 orders
# whose snapshot is measured. Expects to be sourced from the repository's root with `set -euo
# pipefail`; wrk_threads and duration are the caller's settings.

# Builds the `bench` preset's service; sets service, multiplier and queue_multiplier.
build_bench_service() {
    [ -f build/bench/build.ninja ] || cmake --preset bench >/dev/null
    cmake --build --preset bench --target qinghe-service >/dev/null
    service="$PWD/build/bench/service/qinghe-service"
    multiplier=$(sed -n 's/^QINGHE_SIGN_MULTIPLIER_ACCOUNT:STRING=//p' build/bench/CMakeCache.txt)
    queue_multiplier=$(sed -n 's/^QINGHE_SIGN_MULTIPLIER_QUEUE:STRING=//p' build/bench/CMakeCache.txt)
}

free_port() {
    python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

wait_for() { # url
    for _ in $(seq 1 400); do
        curl -sf -o /dev/null "$1" && return 0
        sleep 0.05
    done
    echo "no answer from $1" >&2
    return 1
}

sign_of() { # member, multiplier
    python3 -c "import math; print(math.trunc(len('$1') * $2))"
}

# wrk's requests per second, 99th percentile in milliseconds, answers that were not 2xx, and the
# number of requests answered.
measure() { # url, connections [, lua script]
    local out
    out=$(wrk -t"$wrk_threads" -c"$2" -d"$duration" --latency ${3:+-s "$3"} "$1")
    local rps p99 failed requests
    rps=$(awk '/^Requests\/sec:/ {print $2}' <<<"$out")
    p99=$(awk '$1 == "99%" {
        v = $2
        if (v ~ /us$/) { sub(/us$/, "", v); v /= 1000 }
        else if (v ~ /ms$/) { sub(/ms$/, "", v) }
        else if (v ~ /s$/) { sub(/s$/, "", v); v *= 1000 }
        printf "%.3f", v }' <<<"$out")
    failed=$(awk '/Non-2xx or 3xx responses:/ {print $5}' <<<"$out")
    requests=$(awk '/ requests in / {print $1}' <<<"$out")
    echo "$rps $p99 ${failed:-0} $requests"
}

bench_titles=("韩版修身显瘦连衣裙 女装 包邮" "925纯银四叶草项链 女 送女友生日礼物" "临安特产 椒盐山核桃 500g 包邮"
    "补水保湿 玻尿酸面膜 正品 特价" "商务休闲 纯棉免烫衬衫 男士 正品")

# A member with 50 orders (half of them settled), as the vendor enters them beside the running
# service (which created the database).
add_snapshot_orders() { # database, member
    for i in $(seq 1 50); do
        "$service" admin --db "$1" add-order --member "$2" --title "${bench_titles[i % 5]}" \
            --fee "$((20 + i)).90" --commission "$((1 + i % 7)).$((10 + i))" --pieces $((1 + i % 3)) \
            --time "2024-03-$(printf %02d $((1 + i % 28))) 1$((i % 10)):2$((i % 10)):00" \
            --trade-id "PP20240301$(printf %06d "$i")" >/dev/null
    done
    for i in $(seq 1 2 50); do
        "$service" admin --db "$1" settle --trade-id "PP20240301$(printf %06d "$i")" >/dev/null
    done
}

# CPU time (clock ticks, user and system) each process has used, with what its children used:
# those still running, and those it has waited for. Taken before and after a measurement, the
# difference is the work a server and its worker processes did for it, even when workers came or
# went in between (a PostgreSQL backend per new connection, nginx's workers).
cpu_ticks() { # pid…
    local total=0 pid fields
    [ $# -gt 0 ] || { echo 0; return; }
    for pid in "$@" $(ps -o pid= --ppid "$(tr ' ' , <<<"$*")" 2>/dev/null); do
        [ -r "/proc/$pid/stat" ] || continue
        # After "pid (name) ": utime, stime, cutime and cstime are the 12th to 15th fields.
        read -r -a fields < <(sed 's/^.*) //' "/proc/$pid/stat") || continue
        total=$((total + fields[11] + fields[12] + fields[13] + fields[14]))
    done
    echo "$total"
}
