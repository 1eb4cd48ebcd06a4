#!/usr/bin/env bash
# Runs every benchmark of the optimised native build (the `bench` preset, built by `make bench`
# before this) and prints their figures: the store's goods-list reload beside mdb-export and
# SQLite, the service's snapshot requests beside nginx, the service on SQLite and PostgreSQL, and
# the idle client's CPU under Wine (when the Windows build is there).
# Benchmarks print; they never fail on a figure. Fails only when one cannot run.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

status=0
echo "== store: goods list reload"
build/bench/store/bench/goods_list_bench || status=1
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
