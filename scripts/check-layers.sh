#!/usr/bin/env bash
# Draws who includes whom between the source folders (from the #include lines) and fails when a
# folder includes one on a higher floor, when a portable folder includes Windows-only code, or when
# folders include each other in a cycle. The floors, bottom to top:
#   1  util (+ its win/), store              platform helpers and the local store
#   2  imaging, skin (+ its gallery), forms  drawing, the skin engine, the form layer
#   3  goods, search, account (+ their win/) what the program does
#   4  app (+ its tool and bench), service   the programs
# Folders on one floor may include each other as long as no cycle forms.
#
#   scripts/check-layers.sh [source root] [--dot]
# prints the graph as lines "from -> to (includes)", or as Graphviz with --dot.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dot=0
for argument in "$@"; do
    case $argument in
    --dot) dot=1 ;;
    *) root=$(cd "$argument" && pwd) ;;
    esac
done
cd "$root"

# folder floor portable — the most specific folder first. A portable folder includes only portable
# folders; the native programs ("-") are held to that by their build, whose app part is portable.
floors='
app/tool 4 -
app/bench 4 -
skin/gallery 2 no
service 4 -
app 4 no
goods/win 3 no
search/win 3 no
account/win 3 no
goods 3 yes
search 3 yes
account 3 yes
forms 2 no
skin 2 no
imaging 2 no
store 1 yes
util/win 1 no
util 1 yes
'

folders=$(awk 'NF { split($1, path, "/"); print path[1] }' <<<"$floors" | sort -u |
    while read -r folder; do if [ -d "$folder" ]; then echo "$folder"; fi; done)
# One line "from to file" per include of another folder's file, folders named by their entry in
# the table; then the rule each breaks, if any, on the error output.
# shellcheck disable=SC2086
edges=$(find $folders \( -name '*.h' -o -name '*.cpp' -o -name '*.rc' \) -print0 |
    { xargs -0 grep -H '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*/' || true; } |
    sed -E 's|^([^:]*):[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)".*|\1 \2|' |
    awk -v floors="$floors" '
        BEGIN {
            count = split(floors, lines, "\n")
            for (i = 1; i <= count; ++i) {
                if (split(lines[i], field, " ") != 3) continue
                name[++names] = field[1]; floor[field[1]] = field[2]; portable[field[1]] = field[3]
            }
        }
        # The table entry a path belongs to (the table lists the most specific folders first).
        function entry(path,    i) {
            for (i = 1; i <= names; ++i)
                if (index(path, name[i] "/") == 1) return name[i]
            return ""
        }
        {
            from = entry($1); to = entry($2)
            if (from == "" || to == "" || from == to) next
            if (floor[to] > floor[from])
                printf "upward include: %s includes %s (floor %s above %s, floor %s)\n",
                       $1, $2, floor[to], from, floor[from] > "/dev/stderr"
            else if (portable[from] == "yes" && portable[to] == "no")
                printf "portable code includes Windows code: %s includes %s\n", $1, $2 > "/dev/stderr"
            print from, to
        }' 2>/tmp/check-layers-rules.$$)
failures=0
if [ -s /tmp/check-layers-rules.$$ ]; then
    cat /tmp/check-layers-rules.$$ >&2
    failures=$(wc -l </tmp/check-layers-rules.$$)
fi
rm -f /tmp/check-layers-rules.$$

counted=$(sort <<<"$edges" | uniq -c | awk 'NF == 3 { print $2, $3, $1 }')
if [ "$dot" -eq 1 ]; then
    echo "digraph folders {"
    awk '{ printf "  \"%s\" -> \"%s\" [label=%s];\n", $1, $2, $3 }' <<<"$counted"
    echo "}"
else
    awk '{ printf "%s -> %s (%s)\n", $1, $2, $3 }' <<<"$counted"
fi

# tsort names the folders of a cycle on its error output.
if ! awk '{ print $1, $2 }' <<<"$counted" | tsort >/dev/null 2>/tmp/check-layers.$$; then
    echo "folders include each other in a cycle:" >&2
    grep -v 'input contains a loop' /tmp/check-layers.$$ | sed 's/^tsort: /  /' >&2
    failures=$((failures + 1))
fi
rm -f /tmp/check-layers.$$

if [ "$failures" -gt 0 ]; then
    echo "check-layers: $failures problem(s)" >&2
    exit 1
fi
