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
# The first start after the Wine server ends pays for Wine's own start too (cold); the next ones
# find it running (warm). Each prints the milliseconds from the process's creation and from our
# main() to the main window's first paint.
start_dir='C:\users\Public\qinghe-start-bench\'
bash scripts/wine-exec "$window_bench" --prepare "$start_dir" 2>/dev/null || status=1
source scripts/wine-env.sh
"${WINESERVER:-wineserver}" -k 2>/dev/null || true
for run in cold warm warm warm; do
    figures=$(bash scripts/wine-exec "$window_bench" --start "$start_dir" 2>/dev/null) || status=1
    read -r since_creation since_main <<<"$figures"
    echo "$run: ${since_creation:-?} ms from process creation, ${since_main:-?} ms from main() (goal warm < 1,000 ms; before: 1,900 warm, 3,700 cold)"
done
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
