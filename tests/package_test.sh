#!/bin/sh
# The Debian package: built by `make deb`, listed with dpkg-deb -c, unpacked into a scratch
# root, and a game directory laid out from it that works.   package_test.sh SOURCE_DIR BUILD_DIR
set -eu
src=$1
bin=$(cd "$2" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

unset MAKEFLAGS MFLAGS MAKELEVEL
if ! make -s -C "$src" deb BUILD="$bin" DEB_STAGE="$tmp/stage" DEB_OUT="$tmp/out" \
        >"$tmp/make.log" 2>&1; then
    cat "$tmp/make.log"
    echo "FAIL: make deb"
    exit 1
fi
version=$("$bin/market" --version | sed 's/.* //')
deb=$tmp/out/vantrelium-stock-exchange_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { ls -l "$tmp/out"; echo "FAIL: no $deb"; exit 1; }
[ "$(dpkg-deb -f "$deb" Package)" = vantrelium-stock-exchange ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version"

# the listing: every file in its place, owned by root, programs executable
dpkg-deb -c "$deb" >"$tmp/listing"
share=./usr/share/vantrelium-stock-exchange
for entry in "-rwxr-xr-x ./usr/bin/market" "-rwxr-xr-x ./usr/bin/timectl" \
             "-rwxr-xr-x ./usr/bin/marketctl" \
             "-rw-r--r-- ./usr/share/man/man6/market.6" "-rw-r--r-- ./usr/share/man/man8/timectl.8" \
             "-rw-r--r-- ./usr/share/man/man8/marketctl.8" \
             "-rwxr-xr-x $share/install-game.sh" "-rw-r--r-- $share/install-xtrn.ini" \
             "-rw-r--r-- $share/market.cfg" "-rw-r--r-- $share/market.doc" \
             "-rw-r--r-- $share/market.new" "-rw-r--r-- $share/market.ttn" \
             "-rw-r--r-- $share/market.tti" "-rw-r--r-- $share/market.ttc" \
             "-rw-r--r-- $share/timectl.src"; do
    mode=${entry%% *}
    path=${entry#* }
    awk -v m="$mode" -v p="$path" '$1 == m && $2 == "root/root" && $NF == p { found = 1 }
                                   END { exit !found }' "$tmp/listing" || fail "listing lacks $entry"
done
if awk '$NF !~ /^\.\/(usr\/)?$/ && $NF !~ /^\.\/usr\// { bad = 1 } END { exit !bad }' "$tmp/listing"; then
    fail "files outside /usr:"; cat "$tmp/listing"
fi

# unpacked into a scratch root
root=$tmp/root
dpkg -x "$deb" "$root"
[ "$("$root/usr/bin/market" --version)" = "$("$bin/market" --version)" ] || fail "market --version"
"$root/usr/bin/timectl" --version | grep -q "$version" || fail "timectl --version"
LANG=C MANWIDTH=80 man -l "$root/usr/share/man/man6/market.6" | grep -q -- '--alias' ||
    fail "the installed market(6) does not render"

# a game directory laid out from the package's files, then used
game=$tmp/game
"$root/usr/share/vantrelium-stock-exchange/install-game.sh" "$game" "$root/usr/bin" >/dev/null
for f in market timectl marketctl market.cfg market.doc market.new market.ttn market.tti market.ttc \
         timectl.src install-xtrn.ini; do
    [ -f "$game/$f" ] || fail "the game directory lacks $f"
done
[ "$(stat -c %a "$game/market.cfg")" = 600 ] || fail "market.cfg is not private"
(cd "$game" && ./timectl timectl.src market.tim >/dev/null) || fail "timectl in the game directory"
[ "$(stat -c %s "$game/market.tim")" = 232 ] || fail "market.tim is not a whole record"
(cd "$game" && ./marketctl check >/dev/null; [ $? -le 1 ]) || fail "marketctl in the game directory"
exit $status
