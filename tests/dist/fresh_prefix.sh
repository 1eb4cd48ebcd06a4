#!/usr/bin/env bash
# Runs a Windows program under Wine in a new, empty prefix at PREFIX (removed first), with a home
# folder of its own inside it, so that nothing an installer does reaches the shared prefix or the
# user's real desktop and menus.
#   fresh_prefix.sh PREFIX PROGRAM [ARGUMENTS…]
set -euo pipefail
prefix=$1
shift
export QINGHE_WINEPREFIX="$prefix/drive"
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/wine-env.sh"
if [ -d "$prefix" ]; then
    "$WINE_SERVER" -k 2>/dev/null || true
    rm -rf "$prefix"
fi
mkdir -p "$prefix/home"
export HOME="$prefix/home" XDG_CONFIG_HOME="$prefix/home/.config"
export XDG_DATA_HOME="$prefix/home/.local/share"
wine_prepare_prefix
wine_ensure_display
status=0
"$WINE_LOADER" "$@" || status=$?
# The prefix's server outlives the program by a few seconds; it goes with the test.
"$WINE_SERVER" -w 2>/dev/null || true
exit $status
