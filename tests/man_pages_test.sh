#!/bin/sh
# The manual pages render without a warning, and each documents every option its program's
# --help lists.   man_pages_test.sh SOURCE_DIR BUILD_DIR
set -eu
src=$1
bin=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

for pair in market:man/market.6 timectl:man/timectl.8; do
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
    "$bin/$program" --help >"$tmp/help"
    for option in $(grep -o -- '--[a-z][a-z-]*' "$tmp/help" | sort -u); do
        grep -q -- "$option" "$tmp/page" || fail "$page does not document $option"
    done
done
exit $status
