#!/usr/bin/env bash
# The layer check on small made-up trees: it must pass a tree whose includes run downward and fail
# one with an upward include, a portable core including window code, or a cycle between folders.
set -uo pipefail
check=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/scripts/check-layers.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# tree <name> <file>:<included path>… — a tree with one source file per pair.
tree() {
    local dir=$work/$1
    shift
    for pair in "$@"; do
        mkdir -p "$dir/$(dirname "${pair%%:*}")"
        echo "#include \"${pair#*:}\"" >>"$dir/${pair%%:*}"
    done
    echo "$dir"
}

failed=0
expect() {  # expect <pass|fail> <case> <tree>
    if bash "$check" "$3" >/dev/null 2>"$work/err"; then result=pass; else result=fail; fi
    if [ "$result" != "$1" ]; then
        echo "FAILED: $2: expected $1, got $result" >&2
        cat "$work/err" >&2
        failed=1
    fi
}

expect pass "downward includes" "$(tree down app/a.cpp:goods/win/b.h goods/win/b.h:forms/c.h \
    forms/c.h:util/d.h goods/e.cpp:store/f.h search/win/g.cpp:goods/h.h)"
expect fail "a form including the program" "$(tree up forms/a.cpp:app/resource_ids.h)"
expect fail "a subsystem including the program" "$(tree up2 goods/win/a.h:app/forms/form.h)"
expect fail "a portable core including the skin" "$(tree core goods/a.cpp:skin/b.h)"
expect fail "a portable core including its window code" "$(tree core2 search/a.h:search/win/b.h)"
expect fail "the store including a window helper" "$(tree core3 store/a.cpp:util/win/b.h)"
expect fail "the gallery including the program" "$(tree gallery skin/gallery/a.rc:app/r.h)"
expect fail "two subsystems including each other" "$(tree cycle search/a.cpp:account/b.h \
    account/b.cpp:search/c.h)"
exit $failed
