# What the benchmark scripts share; sourced by them once $tmp is set.

if [ ! -x /usr/bin/time ]; then
    echo "/usr/bin/time is needed for the peak memory" >&2
    exit 2
fi

# make_files FOLDER COUNT: a new folder of COUNT empty files.
make_files() {
    mkdir "$1"
    (cd "$1" && seq -f "file-%06g" 1 "$2" | xargs touch)
}

# run NAME COMMAND...: one timed run; appends "microseconds kilobytes" to $tmp/NAME.
run() {
    name=$1
    shift
    start=$(date +%s%N)
    /usr/bin/time -f %M -o "$tmp/rss" "$@" > /dev/null
    end=$(date +%s%N)
    echo "$(( (end - start) / 1000 )) $(cat "$tmp/rss")" >> "$tmp/$name"
}

# measure RUNS NAME...: one round (the caller's "round") to warm the caches,
# then RUNS measured ones, interleaved; NAME... are the names its runs use.
measure() {
    runs=$1
    shift
    round
    for name in "$@"; do
        rm -f "$tmp/$name"
    done
    i=0
    while [ $i -lt "$runs" ]; do
        round
        i=$((i + 1))
    done
}

# median FILE COLUMN
median() {
    cut -d' ' -f"$2" "$1" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
