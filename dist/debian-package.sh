#!/bin/sh
# Makes the Debian package from a tree that `make install PREFIX=/usr DESTDIR=STAGE` laid out
# (`make deb` runs it):
#
#   dist/debian-package.sh STAGE OUT-DIR VERSION
#
# The maintainer, "Name <address>" on one line, comes in the environment as VTX_MAINTAINER
# (make deb MAINTAINER=...): taken from there, never from a command line, so no character in
# it is read by a shell. In STAGE the programs are stripped, the manual pages compressed,
# LICENSE becomes the machine-readable copyright file, dist/changelog the package's
# changelog.gz; then the control file and the checksums are written and the package is built
# as OUT-DIR/vantrelium-stock-exchange_VERSION_ARCH.deb.
set -eu

usage() {
    echo "usage: $0 STAGE OUT-DIR VERSION" >&2
    exit 2
}

[ "$#" -eq 3 ] || usage
stage=$1
out=$2
version=$3
[ -n "$stage" ] && [ -n "$out" ] && [ -n "$version" ] || usage

package=vantrelium-stock-exchange
dist=$(cd "$(dirname "$0")" && pwd)
doc=$stage/usr/share/doc/$package
umask 022   # every file and folder made here is the package's: root's, readable by all

maintainer=${VTX_MAINTAINER-}
newline='
'
case $maintainer in
    *"$newline"* | *[!\ -~]*) maintainer= ;;   # one line of printable ASCII only
esac
if ! printf '%s\n' "$maintainer" | grep -Eq '^[^<>@]*[^<>@ ] <[^<>@ ]+@[^<>@ ]+\.[^<>@ ]+>$'; then
    echo "$0: the maintainer must be one line \"Name <address>\" (make deb MAINTAINER=...)" >&2
    exit 1
fi

top=$(sed -n '1s/^[^ ]* (\([^)]*\)).*/\1/p' "$dist/changelog")
if [ "$top" != "$version" ]; then
    echo "$0: dist/changelog begins with version '$top', not $version: add an entry" >&2
    exit 1
fi

# Programs: without their symbols (the build directory keeps the full ones). Those linked
# statically have no prerequisites to list, which lintian takes for a fault of a shared
# library, and they carry the C library inside them, which the package names.
overrides=
for program in "$stage"/usr/games/* "$stage"/usr/sbin/*; do
    [ -f "$program" ] || continue
    strip --strip-unneeded --remove-section=.comment --remove-section=.note "$program"
    if ! readelf -lW "$program" | grep -q 'Requesting program interpreter'; then
        overrides="$overrides$package: shared-library-lacks-prerequisites [${program#"$stage"/}]$newline"
    fi
done
built_using=
if [ -n "$overrides" ]; then
    built_using=$(dpkg-query -W -f='${source:Package} (= ${source:Version})' libc6-dev)
    mkdir -p "$stage/usr/share/lintian/overrides"
    {
        echo "# Linked statically on purpose, since a copy starts for every caller; as static"
        echo "# position-independent programs they look like shared libraries without prerequisites."
        printf '%s' "$overrides"
    } >"$stage/usr/share/lintian/overrides/$package"
fi

find "$stage/usr/share/man" -type f -name '*.[0-9]' -exec gzip -9n {} +

# The copyright file in the machine-readable format, its licence text the LICENSE file's.
{
    echo "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
    echo "Upstream-Name: The Vantrelium Stock Exchange"
    echo
    echo "Files: *"
    sed -n 's/^Copyright (c) /Copyright: /p' "$doc/LICENSE"
    echo "License: Expat"
    awk '/^Copyright \(c\) / { body = 1; next }
         body { line[++n] = $0 }
         END {
             for (first = 1; first <= n && line[first] == ""; first++) {}
             for (last = n; last >= first && line[last] == ""; last--) {}
             for (i = first; i <= last; i++) print line[i] == "" ? " ." : " " line[i]
         }' "$doc/LICENSE"
} >"$doc/copyright.new"
rm -f "$doc/LICENSE"
mv "$doc/copyright.new" "$doc/copyright"
gzip -9n -c "$dist/changelog" >"$doc/changelog.gz"

install -d "$stage/DEBIAN"
(cd "$stage" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
arch=$(dpkg --print-architecture)
size=$(du -sk --exclude=DEBIAN "$stage" | cut -f1)
sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$arch/" -e "s/@SIZE@/$size/" "$dist/debian-control" |
while IFS= read -r line; do
    case $line in
        "Maintainer: @MAINTAINER@") printf 'Maintainer: %s\n' "$maintainer" ;;
        "Built-Using: @BUILT_USING@") [ -z "$built_using" ] || printf 'Built-Using: %s\n' "$built_using" ;;
        *) printf '%s\n' "$line" ;;
    esac
done >"$stage/DEBIAN/control"

mkdir -p "$out"
dpkg-deb --root-owner-group --build "$stage" "$out/${package}_${version}_${arch}.deb"
