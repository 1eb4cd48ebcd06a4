#!/usr/bin/env bash
# Runs every test: the native suite, then the Windows suite under Wine (on $DISPLAY, or on a
# private Xvfb display when there is none). Fails when either fails.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
source scripts/wine-env.sh
started_display=0
[ -z "${DISPLAY:-}" ] && started_display=1
wine_prepare_prefix
wine_ensure_display

status=0
ctest --preset native || status=1
ctest --preset windows || status=1
"$WINE_SERVER" -k 2>/dev/null || true
[ "$started_display" -eq 1 ] && wine_stop_private_display
exit $status
