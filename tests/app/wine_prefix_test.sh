#!/usr/bin/env bash
# The Wine prefix `make run` starts the client in (build/wineprefix) is the user's: the tests and
# benchmarks, which write a logon user and register members, run in prefixes of their own.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
user_prefix=$root/build/wineprefix

prefix_for() {
    env -u QINGHE_WINEPREFIX -u WINEPREFIX QINGHE_WINE_DPI="$1" \
        bash -c 'source "$0/scripts/wine-env.sh"; echo "$WINEPREFIX"' "$root"
}
status=0
for dpi in "" 96 144 192; do
    prefix=$(prefix_for "$dpi")
    if [ "$prefix" = "$user_prefix" ]; then
        echo "tests and benchmarks at DPI '${dpi:-default}' would run in the user's prefix $prefix" >&2
        status=1
    fi
done
run_prefix=$(env -u QINGHE_WINEPREFIX bash -c \
    'sed -n "s/^export QINGHE_WINEPREFIX=\"\${QINGHE_WINEPREFIX:-\$root\/\(.*\)}\"$/\1/p" "$0/scripts/run.sh"' "$root")
if [ "$root/$run_prefix" != "$user_prefix" ]; then
    echo "make run does not choose the user's prefix $user_prefix (found '$run_prefix')" >&2
    status=1
fi
exit $status
