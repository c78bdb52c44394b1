#!/bin/sh
# The bad-input run: tests/badinput/badinput.cpp's cases against the plain build and the
# AddressSanitizer/UBSan build, in parallel shards, then one summary line per build.
#
#   tests/badinput/run.sh              both builds (make test builds them)
#   BUILDS=build tests/badinput/run.sh one build
#   SHARDS=4 tests/badinput/run.sh     fewer processes at a time
#
# The hang-up to exit times are taken with all shards running at once, every session saving
# and flushing to disk; the same cases one at a time (SHARDS=1, slow: a remote session pauses
# 5 seconds for every logged message) give a quiet machine's figures. One family alone:
#   VTX_BUILD_DIR=$PWD/build build/tests/vtx_badinput --only "telnet "
#
# The full-disk cases need a small file system of their own: run as root (they mount a
# tmpfs per shard and unmount it afterwards); without it they are left out and the run says so.
# Exit status 0 when no case hung, crashed, drew a sanitizer report, failed silently or lost data.
set -u
cd "$(dirname "$0")/../.." || exit 2
ROOT=$(pwd)
SHARDS=${SHARDS:-$(nproc)}
STATUS=0
for build in ${BUILDS:-build build-asan}; do
    if [ ! -d "$build" ]; then
        echo "$build: not built (make test builds it)"; STATUS=2; continue
    fi
    cmake --build "$build" --target vtx_badinput market timectl >/dev/null || { STATUS=2; continue; }
    out=$(mktemp -d "${TMPDIR:-/tmp}/vtx-badinput.XXXXXX")
    i=0
    while [ "$i" -lt "$SHARDS" ]; do
        disk=""
        if [ "$(id -u)" = 0 ]; then
            mkdir -p "$out/disk$i"
            if mount -t tmpfs -o size=256k vtx-badinput "$out/disk$i" 2>/dev/null; then
                disk="--full-disk $out/disk$i"
            fi
        fi
        VTX_BUILD_DIR="$ROOT/$build" VTX_SOURCE_DIR="$ROOT" \
        ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
            "$build/tests/vtx_badinput" --shard "$i/$SHARDS" $disk >"$out/shard$i.txt" 2>&1 &
        i=$((i + 1))
    done
    wait
    i=0
    while [ "$i" -lt "$SHARDS" ]; do
        mountpoint -q "$out/disk$i" 2>/dev/null && umount "$out/disk$i"
        i=$((i + 1))
    done
    grep -hv '^SUMMARY' "$out"/shard*.txt | sort -k2,2 -k3 > "$out/cases.txt"
    grep -v '^ok ' "$out/cases.txt"
    disks=$(awk '$2 == "disk"' "$out/cases.txt" | wc -l)
    [ "$disks" -gt 0 ] || echo "$build: full-disk cases left out (no tmpfs could be mounted)"
    grep -h '^SUMMARY' "$out"/shard*.txt | awk -v build="$build" '
        { for (i = 2; i < NF; i += 2) if ($i != "worst-hang-up-to-exit-us") sum[$i] += $(i + 1);
          for (i = 2; i < NF; i++) if ($i == "worst-hang-up-to-exit-us" && $(i + 1) > worst) {
              worst = $(i + 1); name = $0; sub(/^.*\(/, "", name); sub(/\)$/, "", name) } }
        END { printf "%s: cases %d, hangs %d, crashes %d, sanitizer reports %d, silent failures %d, data lost %d; hang-ups timed %d, worst hang-up to exit %.1f ms (%s)\n",
              build, sum["cases"], sum["hangs"], sum["crashes"], sum["sanitizer"], sum["silent"], sum["lost"],
              sum["hang-ups"], worst / 1000.0, name;
              bad = sum["hangs"] + sum["crashes"] + sum["sanitizer"] + sum["silent"] + sum["lost"];
              exit bad > 0 }' || STATUS=1
    echo "$build: every case in $out/cases.txt"
done
exit $STATUS
