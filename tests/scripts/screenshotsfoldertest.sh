#!/bin/sh
# scripts/screenshots must leave alone what it did not write: a folder of
# the user's that already holds pictures, or a plain file given as OUT, is
# refused before anything is built or removed.
#   screenshotsfoldertest.sh SOURCE_DIR BUILD_DIR
set -u
root=$1
build=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM
fail=0

refused() { # what, OUT
    VEXA_SCREENS_BUILD="$build" "$root/scripts/screenshots" "$2" > "$tmp/log" 2>&1
    rc=$?
    if [ $rc -ne 2 ]; then
        echo "FAIL: $1: exit $rc, expected 2 (refused)"
        cat "$tmp/log"
        fail=1
    fi
}

mkdir "$tmp/pictures"
printf 'holiday' > "$tmp/pictures/holiday.png"
printf 'my index' > "$tmp/pictures/index.txt"
refused "a folder of the user's" "$tmp/pictures"
[ "$(cat "$tmp/pictures/holiday.png" 2>/dev/null)" = holiday ] || { echo "FAIL: the user's picture is gone"; fail=1; }
[ "$(cat "$tmp/pictures/index.txt" 2>/dev/null)" = "my index" ] || { echo "FAIL: the user's index.txt changed"; fail=1; }

printf 'data' > "$tmp/plain"
refused "a plain file" "$tmp/plain"
[ "$(cat "$tmp/plain")" = data ] || { echo "FAIL: the plain file changed"; fail=1; }

[ $fail -eq 0 ] && echo "PASS: screenshots refuses folders it does not own"
exit $fail
