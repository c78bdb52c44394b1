#!/bin/sh
# The Debian package: built by `make deb`, passed by lintian, listed with dpkg-deb -c,
# unpacked into a scratch root, and a game directory laid out from it that works; the
# maintainer named at build time.   package_test.sh SOURCE_DIR BUILD_DIR
set -eu
src=$1
bin=$(cd "$2" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

unset MAKEFLAGS MFLAGS MAKELEVEL MAINTAINER
version=$("$bin/market" --version | sed 's/.* //')
package=vantrelium-stock-exchange_${version}_$(dpkg --print-architecture).deb

# make_deb NAME [MAKE-ARGUMENT...]: make deb into $tmp/NAME; its log in $tmp/NAME.log.
make_deb() {
    name=$1
    shift
    rm -rf "$tmp/stage"
    make -s -C "$src" deb BUILD="$bin" DEB_STAGE="$tmp/stage" DEB_OUT="$tmp/$name" "$@" \
        >"$tmp/$name.log" 2>&1
}

if ! make_deb out; then
    cat "$tmp/out.log"
    echo "FAIL: make deb"
    exit 1
fi
deb=$tmp/out/$package
[ -f "$deb" ] || { ls -l "$tmp/out"; echo "FAIL: no $deb"; exit 1; }
[ "$(dpkg-deb -f "$deb" Package)" = vantrelium-stock-exchange ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version"

# Debian's own checks: no error and no warning (informational tags may remain).
if ! command -v lintian >/dev/null; then
    fail "lintian is not installed (make test installs it)"
elif ! lintian --fail-on error,warning "$deb" >"$tmp/lintian" 2>&1; then
    fail "lintian:"; cat "$tmp/lintian"
fi

# the listing: every file in its place, owned by root, programs executable
dpkg-deb -c "$deb" >"$tmp/listing"
share=./usr/share/vantrelium-stock-exchange
doc=./usr/share/doc/vantrelium-stock-exchange
for entry in "-rwxr-xr-x ./usr/games/market" "-rwxr-xr-x ./usr/sbin/timectl" \
             "-rwxr-xr-x ./usr/sbin/marketctl" \
             "-rw-r--r-- ./usr/share/man/man6/market.6.gz" \
             "-rw-r--r-- ./usr/share/man/man8/timectl.8.gz" \
             "-rw-r--r-- ./usr/share/man/man8/marketctl.8.gz" \
             "-rw-r--r-- $doc/copyright" "-rw-r--r-- $doc/changelog.gz" "-rw-r--r-- $doc/README.md" \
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

# The maintainer: the default above, the builder's own when named (as typed, whatever make
# or a shell would make of it), and nothing that would add a line to the control file.
maintainer='Jane "$(id)" O'\''Sysop <jane@bbs.example.net>'
if ! make_deb named MAINTAINER="$maintainer"; then
    cat "$tmp/named.log"; fail "make deb MAINTAINER=..."
elif [ "$(dpkg-deb -f "$tmp/named/$package" Maintainer)" != "$maintainer" ]; then
    fail "the named maintainer: $(dpkg-deb -f "$tmp/named/$package" Maintainer)"
fi
for bad in "Jane Sysop <jane@bbs.example.net>
Essential: yes" "jane@bbs.example.net" ""; do
    if make_deb bad MAINTAINER="$bad" || [ -e "$tmp/bad/$package" ]; then
        fail "make deb took the maintainer '$bad'"
    fi
    rm -rf "$tmp/bad"
done

# unpacked into a scratch root
root=$tmp/root
dpkg -x "$deb" "$root"
[ "$("$root/usr/games/market" --version)" = "$("$bin/market" --version)" ] || fail "market --version"
"$root/usr/sbin/timectl" --version | grep -q "$version" || fail "timectl --version"
LANG=C MANWIDTH=80 man -l "$root/usr/share/man/man6/market.6.gz" | grep -q -- '--alias' ||
    fail "the installed market(6) does not render"

# a game directory laid out from the package's files (the programs where the package put
# them), then used
game=$tmp/game
"$root/usr/share/vantrelium-stock-exchange/install-game.sh" "$game" >/dev/null
for f in market timectl marketctl market.cfg market.doc market.new market.ttn market.tti market.ttc \
         timectl.src install-xtrn.ini; do
    [ -f "$game/$f" ] || fail "the game directory lacks $f"
done
[ "$(stat -c %a "$game/market.cfg")" = 600 ] || fail "market.cfg is not private"
(cd "$game" && ./timectl timectl.src market.tim >/dev/null) || fail "timectl in the game directory"
[ "$(stat -c %s "$game/market.tim")" = 232 ] || fail "market.tim is not a whole record"
(cd "$game" && ./marketctl check >/dev/null; [ $? -le 1 ]) || fail "marketctl in the game directory"
exit $status
