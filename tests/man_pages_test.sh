#!/bin/sh
# The manual pages render without a warning, each documents every option its program's
# --help lists, and each names the other two under SEE ALSO.   man_pages_test.sh SOURCE_DIR BUILD_DIR
set -eu
src=$1
bin=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

for pair in market:man/market.6 timectl:man/timectl.8 marketctl:man/marketctl.8; do
    program=${pair%%:*}
    page=$src/${pair#*:}
    if ! LANG=C LC_ALL=C MANWIDTH=80 man --warnings -l "$page" >"$tmp/page" 2>"$tmp/warnings"; then
        fail "man -l $page failed"
    fi
    if [ -s "$tmp/warnings" ]; then
        fail "$page: warnings:"; cat "$tmp/warnings"
    fi
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" "SEE ALSO"; do
        grep -q "^$section\$" "$tmp/page" || fail "$page has no $section section"
    done
    awk '/^SEE ALSO$/ { on = 1; next } /^[^ ]/ { on = 0 } on' "$tmp/page" >"$tmp/see-also"
    for other in "market(6)" "timectl(8)" "marketctl(8)"; do
        case $other in "$program("*) continue ;; esac
        grep -qF "$other" "$tmp/see-also" || fail "$page does not name $other under SEE ALSO"
    done
    "$bin/$program" --help >"$tmp/help"
    for option in $(grep -o -- '--[a-z][a-z-]*' "$tmp/help" | sort -u); do
        grep -q -- "$option" "$tmp/page" || fail "$page does not document $option"
    done
done
exit $status
