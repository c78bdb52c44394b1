#!/bin/sh
# Sets up (or updates) a game directory for The Vantrelium Stock Exchange.
#
#   dist/install-game.sh DIR BUILD_DIR                                (from the sources)
#   /usr/share/vantrelium-stock-exchange/install-game.sh DIR          (from the package)
#   install-game.sh DIR PROGRAM_DIR...
#
# Creates DIR when it is missing, copies the programs market, timectl and marketctl into it
# (replacing older copies: a running copy keeps the file it started from), and copies each
# sample file (market.cfg, market.new, market.doc, the title screens, timectl.src,
# install-xtrn.ini for Synchronet) from this script's directory only when DIR has no file
# of that name yet. A sysop's own files are never overwritten, and the game's data files
# (market.dat, market.plr, market.tim, market.err, market.log, the bulletin) are never
# touched.
#
# Each program is taken from the first PROGRAM_DIR that has it. Without any, from where
# `make install` and the package put them beside this script's PREFIX/share/PACKAGE: the
# game in PREFIX/games, timectl and marketctl in PREFIX/sbin.
set -eu

usage() {
    echo "usage: $0 DIR [PROGRAM_DIR...]" >&2
    exit 2
}

[ "$#" -ge 1 ] || usage
dir=$1
shift
[ -n "$dir" ] || usage

dist=$(cd "$(dirname "$0")" && pwd)
if [ "$#" -eq 0 ]; then
    prefix=$(cd "$dist/../.." && pwd)
    set -- "$prefix/games" "$prefix/sbin"
fi

# locate PROGRAM PROGRAM_DIR...: the path of PROGRAM in the first PROGRAM_DIR that has it.
locate() {
    program=$1
    shift
    for place in "$@"; do
        if [ -n "$place" ] && [ -f "$place/$program" ] && [ -x "$place/$program" ]; then
            printf '%s\n' "$place/$program"
            return 0
        fi
    done
    return 1
}

# All three are found before anything is changed.
for program in market timectl marketctl; do
    if ! locate "$program" "$@" >/dev/null; then
        echo "$0: $program not found in $*: build the game first" >&2
        exit 1
    fi
done

mkdir -p -- "$dir"

# Programs: copied beside the old one, then renamed over it in one step.
for program in market timectl marketctl; do
    from=$(locate "$program" "$@")
    rm -f -- "$dir/.$program.new"
    cp -- "$from" "$dir/.$program.new"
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
