#!/bin/sh
# Showing a folder in a file view as users see it: dirmodelbench (VDirModel,
# the "file" worker in a process of its own) from openUrl to all rows, against
# QFileSystemModel with all rows fetched and "ls -l", as whole processes on
# the same folder in the same run; median wall time and peak memory (RSS).
# Then the time for 1,000 changed files to show against the full load, and
# what expandToUrl lists ten folders deep in a tree of about 100,000 files.
#
#   bench/dirmodelspeed.sh [BUILD_DIR] [FILES] [RUNS]
#   (defaults: build-release, 100000 files, 5 runs)
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-release}
files=${2:-100000}
runs=${3:-5}
bench="$build/bin/dirmodelbench"
if [ ! -x "$bench" ]; then
    echo "no $bench: cmake --build $build --target dirmodelbench vexafile vexaworker" >&2
    exit 2
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM
. "$root/bench/timing.sh"
dir="$tmp/folder"
make_files "$dir" "$files"

export LC_ALL=C.UTF-8
export VEXA_ENABLE_WORKER_THREADS=0
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="$tmp/run"
mkdir -m 0700 "$XDG_RUNTIME_DIR"

round() {
    run ls ls -l "$dir"
    run qfsm "$bench" qfsm "$dir" "$files"
    run vexa "$bench" show "$dir" "$files"
}

measure "$runs" ls qfsm vexa

echo "$files files, median of $runs runs"
awk -v lt="$(median "$tmp/ls" 1)" -v qt="$(median "$tmp/qfsm" 1)" -v vt="$(median "$tmp/vexa" 1)" \
    -v lm="$(median "$tmp/ls" 2)" -v qm="$(median "$tmp/qfsm" 2)" -v vm="$(median "$tmp/vexa" 2)" 'BEGIN {
    printf "%-16s %10s %12s\n", "", "time (ms)", "peak (MiB)"
    printf "%-16s %10.1f %12.1f\n", "ls -l", lt / 1000, lm / 1024
    printf "%-16s %10.1f %12.1f\n", "QFileSystemModel", qt / 1000, qm / 1024
    printf "%-16s %10.1f %12.1f\n", "VDirModel", vt / 1000, vm / 1024
    printf "VDirModel / QFileSystemModel: time %.2fx, memory %.2fx\n", vt / qt, vm / qm
    printf "VDirModel / ls -l: time %.2fx\n", vt / lt
}'

echo "1000 files changed while shown:"
"$bench" changes "$dir" "$files" 1000

# Ten folders deep, each level with nine other folders of 1,000 files.
tree="$tmp/tree"
path="$tree"
level=1
while [ $level -le 10 ]; do
    mkdir -p "$path"
    s=1
    while [ $s -le 9 ]; do
        mkdir "$path/other$s"
        (cd "$path/other$s" && seq -f "f%04g" 1 1000 | xargs touch)
        s=$((s + 1))
    done
    path="$path/level$level"
    level=$((level + 1))
done
mkdir -p "$path"
echo "expandToUrl ten folders deep ($(find "$tree" | wc -l) entries):"
"$bench" expand "$tree" "$path"
