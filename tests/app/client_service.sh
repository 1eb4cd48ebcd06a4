#!/usr/bin/env bash
# The vendor service for the client's tests under Wine: a Wine process cannot start the Linux
# service itself, so CTest starts it around them (a fixture), on a free loopback port of its own.
#   client_service.sh start SERVICE DIR   starts SERVICE with a fresh database in DIR; writes its
#                                         address to DIR/service.url, its log to DIR/service.log
#   client_service.sh stop DIR            stops it
#   client_service.sh compare DIR         mdb-export of every DIR/*.mdb left by the tests agrees
#                                         with the export the tests wrote beside it (*.expected.csv)
set -euo pipefail

command=$1
case "$command" in
start)
    service=$2
    dir=$3
    if [ ! -x "$service" ]; then
        echo "the vendor service is not built: $service (build the native preset first)" >&2
        exit 1
    fi
    rm -rf "$dir"
    mkdir -p "$dir"
    # A free port: a random one, again while it is taken.
    for _ in $(seq 1 20); do
        port=$((20000 + RANDOM % 40000))
        # Detached from the outputs CTest waits on.
        # The secret of the sandbox's order report (QINGHE_TEST_REPORT_SECRET of the tests).
        QINGHE_REPORT_SECRET=client-tests-report-secret \
            "$service" serve --db "$dir/service.db" --listen "127.0.0.1:$port" </dev/null \
            >/dev/null 2>"$dir/service.log" &
        pid=$!
        for _ in $(seq 1 100); do
            url=$(sed -n 's/^qinghe-service: serving \(http:[^ ]*\) .*/\1/p' "$dir/service.log" \
                2>/dev/null || true)
            if [ -n "$url" ]; then
                echo "$pid" >"$dir/service.pid"
                echo "$url" >"$dir/service.url"
                echo "vendor service at $url"
                exit 0
            fi
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill "$pid" 2>/dev/null || true
    done
    echo "the vendor service did not start:" >&2
    cat "$dir/service.log" >&2
    exit 1
    ;;
stop)
    dir=$2
    if [ -f "$dir/service.pid" ]; then
        kill "$(cat "$dir/service.pid")" 2>/dev/null || true
        rm -f "$dir/service.pid"
    fi
    ;;
compare)
    dir=$2
    found=0
    for expected in "$dir"/*.expected.csv; do
        [ -e "$expected" ] || continue
        found=1
        base=${expected%.expected.csv}
        table=${base##*.}
        file=${base%.*}.mdb
        if ! diff -u "$expected" <(mdb-export "$file" "$table"); then
            echo "mdb-export of $file $table differs from what the client's test saw" >&2
            exit 1
        fi
        echo "mdb-export agrees: $(basename "$file") $table"
    done
    if [ "$found" -eq 0 ]; then
        echo "no database left by the client's tests in $dir" >&2
        exit 1
    fi
    ;;
*)
    echo "usage: client_service.sh start SERVICE DIR | stop DIR | compare DIR" >&2
    exit 2
    ;;
esac
