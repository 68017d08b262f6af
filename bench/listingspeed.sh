#!/bin/sh
# Listing speed as users see it: vexa-list (and vexa-list -l, which also
# presents each item: permissions, owner, group, icon) on a folder of many
# files, run as a whole process with the "file" worker in a process of its
# own and its output to /dev/null, against "ls -l" and "find" on the same
# folder in the same run.
# Prints the median wall time and the median peak memory (RSS) of each, and
# the ratios. Use a Release build.
#
#   bench/listingspeed.sh [BUILD_DIR] [FILES] [RUNS]
#   (defaults: build-release, 100000 files, 7 runs)
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-release}
files=${2:-100000}
runs=${3:-7}
list="$build/bin/vexa-list"
if [ ! -x "$list" ]; then
    echo "no $list: build the example first (cmake --build $build --target vexa-list vexafile vexaworker)" >&2
    exit 2
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM
. "$root/bench/timing.sh"
dir="$tmp/folder"
make_files "$dir" "$files"

export LC_ALL=C.UTF-8
export VEXA_ENABLE_WORKER_THREADS=0

round() {
    run ls ls -l "$dir"
    run find find "$dir" -maxdepth 1 -printf '%y %s %T@ %f\n'
    run vexa "$list" "$dir"
    run vexal "$list" -l "$dir"
}

measure "$runs" ls find vexa vexal

ls_t=$(median "$tmp/ls" 1)
find_t=$(median "$tmp/find" 1)
vexa_t=$(median "$tmp/vexa" 1)
vexal_t=$(median "$tmp/vexal" 1)
ls_m=$(median "$tmp/ls" 2)
find_m=$(median "$tmp/find" 2)
vexa_m=$(median "$tmp/vexa" 2)
vexal_m=$(median "$tmp/vexal" 2)

echo "$files files, median of $runs runs"
awk -v lt="$ls_t" -v ft="$find_t" -v vt="$vexa_t" -v wt="$vexal_t" -v lm="$ls_m" -v fm="$find_m" -v vm="$vexa_m" -v wm="$vexal_m" 'BEGIN {
    printf "%-12s %10s %12s\n", "", "time (ms)", "peak (MiB)"
    printf "%-12s %10.1f %12.1f\n", "ls -l", lt / 1000, lm / 1024
    printf "%-12s %10.1f %12.1f\n", "find", ft / 1000, fm / 1024
    printf "%-12s %10.1f %12.1f\n", "vexa-list", vt / 1000, vm / 1024
    printf "%-12s %10.1f %12.1f\n", "vexa-list -l", wt / 1000, wm / 1024
    printf "vexa-list / ls -l: time %.2fx, memory %.2fx\n", vt / lt, vm / lm
    printf "vexa-list / find:  time %.2fx\n", vt / ft
    printf "vexa-list -l / ls -l: time %.2fx, memory %.2fx\n", wt / lt, wm / lm
}'
