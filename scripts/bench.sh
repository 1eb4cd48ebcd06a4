#!/usr/bin/env bash
# Runs every benchmark of the optimised native build (the `bench` preset, built by `make bench`
# before this) and prints their figures: the store's goods-list reload beside mdb-export and
# SQLite, the client's goods list and start under Wine (the Windows build's list benchmark), the
# service's snapshot requests beside nginx, the service on SQLite and PostgreSQL, and the idle
# client's CPU under Wine (when the Windows build is there).
# Benchmarks print; they never fail on a figure. Fails only when one cannot run.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

status=0
echo "== store: goods list reload"
build/bench/app/bench/goods_list_bench || status=1
echo
echo "== client under Wine: goods list reload and search"
window_bench=$root/build/windows/app/bench/goods_list_window_bench.exe
bash scripts/wine-exec "$window_bench" 2>/dev/null || status=1
echo
echo "== client under Wine: start to the main window drawn (80 goods)"
# Cold: the first start after this prefix's Wine server has ended pays for Wine's own start too
# (its services and desktop). Warm: the next starts find them running; the server is kept for them
# (it would otherwise end a few seconds after the last process, and a start on a busy machine would
# count as warm while paying for all of it again). Each start prints the milliseconds from its
# process's creation and from our main() to the main window's first paint, and the time of that
# paint, which counts from the launch here; the cold run's figure is split into Wine's start before
# our process, the process's start up to main() (loader, imported libraries, Wine's desktop) and
# ours from main().
start_dir='C:\users\Public\qinghe-start-bench\'
bash scripts/wine-exec "$window_bench" --prepare "$start_dir" 2>/dev/null || status=1
source scripts/wine-env.sh
"$WINESERVER" -k 2>/dev/null || true
"$WINESERVER" -w 2>/dev/null || true
"$WINESERVER" -p
for run in cold warm warm warm; do
    launched=$(date +%s%3N)
    figures=$(bash scripts/wine-exec "$window_bench" --start "$start_dir" 2>/dev/null) || status=1
    read -r since_creation since_main drawn_at <<<"${figures//$'\r'/}"  # Windows line ends
    if [ -z "${drawn_at:-}" ]; then
        echo "$run: the main window was not drawn"
        continue
    fi
    from_launch=$((drawn_at - launched))
    if [ "$run" = cold ]; then
        echo "cold: $from_launch ms from launch, $since_creation ms from process creation" \
            "(goal < 2,000 ms; before: 3,100 ms from process creation) =" \
            "Wine before our process $((from_launch - since_creation)) ms" \
            "+ process start to main() $((since_creation - since_main)) ms" \
            "+ ours from main() $since_main ms"
    else
        echo "warm: $from_launch ms from launch, $since_creation ms from process creation," \
            "$since_main ms from main() (goal < 1,000 ms; before: 1,000-1,300 ms from process" \
            "creation)"
    fi
done
"$WINESERVER" -k 2>/dev/null || true
echo
echo "== service: account snapshot"
bash service/bench/snapshot_bench.sh || status=1
echo
echo "== service: SQLite and PostgreSQL, one and two processes"
bash service/bench/engines_bench.sh || status=1
echo
echo "== client: CPU while idle"
bash scripts/idle-cpu.sh || status=1
exit $status
