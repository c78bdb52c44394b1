#!/bin/sh
# Reads the #include "..." lines of every product file (tests and their helpers left out) and
# fails on each one that runs against the layers in tests/layers.txt, printing every such
# edge: the file, its line, what it includes and why that is refused.
#   layering_test.sh SOURCE_DIR
set -eu
src=$1
cd "$src"
files=$(find common door doorlog market marketctl timectl -type f \( -name '*.cpp' -o -name '*.h' \) \
          ! -name '*_test.cpp' ! -name '*test_support.h' 2>/dev/null | sort)
# shellcheck disable=SC2086
awk '
    # The folder a path belongs to: the game folder and its subsystem, else the top folder.
    function folder(path,    parts, n) {
        n = split(path, parts, "/")
        if (parts[1] == "market" && n > 2) return parts[1] "/" parts[2]
        return n > 1 ? parts[1] : ""
    }
    function under(f, name) { return f == name || index(f, name "/") == 1 }
    FNR == NR {
        if ($0 ~ /^[ \t]*(#|$)/) next
        level[$2] = $1
        for (i = 3; i <= NF; i++) banned[$2, $i] = 1
        next
    }
    FNR == 1 { from = folder(FILENAME) }
    /^[ \t]*#[ \t]*include[ \t]*"/ {
        target = $0
        sub(/^[^"]*"/, "", target)
        sub(/".*$/, "", target)
        to = folder(target)
        if (to == "" || to == from) next
        why = ""
        if (!(from in level))     why = FILENAME " is in a folder without a layer"
        else if (!(to in level))  why = to " is no layer a product may include"
        else if (level[to] > level[from])  why = to " is above " from
        else if (level[to] == level[from]) why = to " is beside " from
        else for (k in banned) {
            split(k, pair, SUBSEP)
            if (pair[1] == from && under(to, pair[2])) why = from " may not include " pair[2]
        }
        if (why != "") {
            printf "%s:%d: includes %s: %s\n", FILENAME, FNR, target, why
            bad++
        }
    }
    END {
        if (bad) { printf "%d include(s) against the layers\n", bad; exit 1 }
    }
' tests/layers.txt $files
