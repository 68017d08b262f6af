#!/bin/sh
# A folder listed into a shown view, as users wait for it: dirmodelviewbench
# with VDirModel (the "file" worker in a process of its own) against
# QFileSystemModel in the same view (a QListView in icon mode, a QTreeView),
# from opening the folder until every row is laid out and painted; runs
# interleaved in one run, medians, and the decoration requests per row.
#
#   bench/dirmodelviewspeed.sh [BUILD_DIR] [RUNS] [COUNTS]
#   (defaults: build-release, 5 runs, "10000 100000" files)
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-release}
runs=${2:-5}
counts=${3:-10000 100000}
bench="$build/bin/dirmodelviewbench"
if [ ! -x "$bench" ]; then
    echo "no $bench: cmake --build $build --target dirmodelviewbench vexafile vexaworker" >&2
    exit 2
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM
. "$root/bench/timing.sh"

export LC_ALL=C.UTF-8
export VEXA_ENABLE_WORKER_THREADS=0
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="$tmp/run"
mkdir -m 0700 "$XDG_RUNTIME_DIR"

# one VIEW MODEL: appends "milliseconds decorations-per-row" to $tmp/VIEW-MODEL.
one() {
    "$bench" "$1" "$2" "$dir" "$files" | awk '{ v[$1] = $2 } END { print v["view"], v["decorations"] }' >> "$tmp/$1-$2"
}

round() {
    for view in list tree; do
        one "$view" qfsm
        one "$view" vexa
    done
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf "%-8s %-5s %12s %12s %7s %14s %14s\n" files view "qfsm (ms)" "vexa (ms)" ratio "qfsm dec/row" "vexa dec/row"
for files in $counts; do
    dir="$tmp/folder-$files"
    make_files "$dir" "$files"
    measure "$runs" list-qfsm list-vexa tree-qfsm tree-vexa
    for view in list tree; do
        q=$(median "$tmp/$view-qfsm" 1)
        v=$(median "$tmp/$view-vexa" 1)
        qd=$(median "$tmp/$view-qfsm" 2)
        vd=$(median "$tmp/$view-vexa" 2)
        printf "%-8s %-5s %12s %12s %7s %14s %14s\n" "$files" "$view" "$q" "$v" "$(awk -v a="$v" -v b="$q" 'BEGIN { printf "%.2fx", a / b }')" "$qd" "$vd"
        echo "$files $v" >> "$tmp/perfile-$view"
    done
    rm -rf "$dir"
done
for view in list tree; do
    if [ "$(wc -l < "$tmp/perfile-$view")" -ge 2 ]; then
        awk -v view="$view" 'NR == 1 { f1 = $1; t1 = $2 } END { printf "%s: time per file at %d against %d files: %.2fx\n", view, $1, f1, ($2 / $1) / (t1 / f1) }' "$tmp/perfile-$view"
    fi
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
