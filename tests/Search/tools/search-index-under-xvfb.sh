#!/usr/bin/env bash
# The real application on a virtual X server, started cold on a collection of seven live notes
# and a trashed one: its search index file soon holds the seven, and a new note (Ctrl+N) with
# "zebra" typed into it reaches the index's full text once it is saved by itself.
#   search-index-under-xvfb.sh <quillhive> <collection folder>
# Exits 77 (skipped) when xvfb-run, xdotool or sqlite3 is not installed.
set -u
app=$1 collection=$2

. "$(dirname "$0")/../../MainWindow/tools/x-session-home.sh"
need_tools xvfb-run xdotool sqlite3
mkdir -p "$home/Documents/Quillhive"
cp -R "$collection/." "$home/Documents/Quillhive/"

xvfb-run -a -s "-screen 0 1440x900x24" bash -c '
app=$1 tools=$2
index="$XDG_DATA_HOME/Quillhive/caches/search"
# The one number an SQL statement gives over the index files, or nothing while there are none.
ask() {
    local file
    for file in "$index"/*.sqlite; do
        [ -e "$file" ] && sqlite3 -readonly "$file" "$1" 2>/dev/null
    done
}
# Waits up to the seconds for the statement to give the value.
await() {
    for _ in $(seq 1 $(($3 * 2))); do
        [ "$(ask "$1")" = "$2" ] && return 0
        sleep 0.5
    done
    return 1
}
fail() { echo "FAIL: $*"; ls -la "$index" 2>&1; echo "--- application output"; tail -n 30 "$HOME/app.log"; kill "$pid" 2>/dev/null; exit 1; }

. "$tools/x-window.sh"
start_window ".+"
await "SELECT count(*) FROM items" 7 30 || fail "the index holds $(ask "SELECT count(*) FROM items") items, not the 7 live notes"
[ "$(ask "SELECT count(*) FROM items_text WHERE items_text MATCH '"'"'\"zebra\"'"'"'")" = 0 ] || fail "zebra is found before it was typed"
# The editor takes the keyboard, then a new note opens in it.
xdotool mousemove --window "$window" $((WIDTH - 200)) $((HEIGHT / 2)) click 1
sleep 0.5
xdotool key ctrl+n
sleep 2
xdotool type --delay 40 "zebra"
await "SELECT count(*) FROM items_text WHERE items_text MATCH '"'"'\"zebra\"'"'"'" 1 40 || fail "no item of the index holds the typed zebra"
[ "$(ask "SELECT count(*) FROM items")" = 8 ] || fail "the new note did not add one item"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
' search-index-under-xvfb "$app" "$(dirname "$0")/../../MainWindow/tools"
