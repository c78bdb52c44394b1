#!/bin/sh
# Sets up (or updates) a game directory for The Vantrelium Stock Exchange.
#
#   dist/install-game.sh DIR BUILD_DIR
#   /usr/share/vantrelium-stock-exchange/install-game.sh DIR /usr/bin   (from the package)
#
# Creates DIR when it is missing, copies the programs market, timectl and marketctl from BUILD_DIR into
# it (replacing older copies: a running copy keeps the file it started from), and copies each
# sample file (market.cfg, market.new, market.doc, the title screens, timectl.src,
# install-xtrn.ini for Synchronet) from this script's directory only when DIR has no file
# of that name yet. A sysop's own files are never overwritten, and the game's data files
# (market.dat, market.plr, market.tim, market.err, market.log, the bulletin) are never
# touched.
set -eu

usage() {
    echo "usage: $0 DIR BUILD_DIR" >&2
    exit 2
}

[ "$#" -eq 2 ] || usage
dir=$1
build=$2
[ -n "$dir" ] && [ -n "$build" ] || usage

dist=$(cd "$(dirname "$0")" && pwd)

for program in market timectl marketctl; do
    if [ ! -f "$build/$program" ] || [ ! -x "$build/$program" ]; then
        echo "$0: $build/$program not found: build the game first" >&2
        exit 1
    fi
done

mkdir -p -- "$dir"

# Programs: copied beside the old one, then renamed over it in one step.
for program in market timectl marketctl; do
    rm -f -- "$dir/.$program.new"
    cp -- "$build/$program" "$dir/.$program.new"
    chmod 755 -- "$dir/.$program.new"
    mv -f -- "$dir/.$program.new" "$dir/$program"
done

# Samples: only where the sysop has none. The data files stay private to the game.
for sample in market.cfg market.new market.doc market.ttn market.tti market.ttc timectl.src \
              install-xtrn.ini; do
    [ -f "$dist/$sample" ] || continue
    if [ -e "$dir/$sample" ] || [ -L "$dir/$sample" ]; then
        continue
    fi
    cp -- "$dist/$sample" "$dir/$sample"
    case $sample in
        market.cfg) chmod 600 -- "$dir/$sample" ;;   # will hold the editor password
        *)          chmod 644 -- "$dir/$sample" ;;
    esac
    echo "installed $dir/$sample"
done
