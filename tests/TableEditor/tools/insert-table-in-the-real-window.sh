#!/usr/bin/env bash
# The real application on a virtual X server, typed into with xdotool: Ctrl+Alt+Shift+T (Format ▸
# Insert Table) opens the "Create Table" sheet; its first two headers are renamed Name and Age by
# a double click, a row Ann, 31 is typed with Tab between the cells, and Done: after the autosave
# the note's file holds the table without its empty third column.
#   insert-table-in-the-real-window.sh <quillhive>
# Exits 77 (skipped) when xvfb-run or xdotool is not installed.
set -u
app=$1

. "$(dirname "$0")/../../MainWindow/tools/x-session-home.sh"
need_tools xvfb-run xdotool

xvfb-run -a -s "-screen 0 1440x900x24" bash -c '
app=$1 tools=$2
notes=$HOME/Documents/Quillhive
note=$notes/Plans.md
fail() { echo "FAIL: $*"; echo "--- note"; cat "$note"; echo "--- application output"; tail -n 30 "$HOME/app.log"; kill "$pid" 2>/dev/null; exit 1; }
holds() {
    for _ in $(seq 1 80); do
        ok=1
        for piece in "$@"; do grep -qF -- "$piece" "$note" || ok=0; done
        [ $ok = 1 ] && return 0
        sleep 0.25
    done
    return 1
}

mkdir -p "$notes"
printf "Plans\n\nThe week ahead.\n" >"$note"
. "$tools/x-window.sh"
start_window Plans
xdotool mousemove --window "$window" $((WIDTH * 3 / 4)) $((HEIGHT / 2)) click 1
sleep 0.3
xdotool key ctrl+End ctrl+alt+shift+t
sheet=$(find_window "Create Table")
[ -n "$sheet" ] || fail "Insert Table opened no Create Table sheet"
sleep 1
eval "$(xdotool getwindowgeometry --shell "$sheet" | sed "s/^/SHEET_/")"
# The grid starts right of the row numbers; a placeholder header is at least 80 wide, and the
# header and each row are a little taller than the code font.
left=36
rename() {
    xdotool mousemove --window "$sheet" "$1" 10 click --repeat 2 --delay 60 1
    sleep 0.4
    xdotool key ctrl+a
    xdotool type --delay 30 "$2"
    xdotool key Return
    sleep 0.4
}
rename $((left + 40)) Name
# Renamed, the first column is 80 wide again.
rename $((left + 120)) Age
xdotool mousemove --window "$sheet" $((left + 40)) 32 click 1
sleep 0.3
xdotool type --delay 30 Ann
xdotool key Tab
xdotool type --delay 30 31
sleep 0.3
xdotool mousemove --window "$sheet" $((SHEET_WIDTH - 40)) $((SHEET_HEIGHT - 18)) click 1
for _ in $(seq 1 20); do
    [ -z "$(xdotool search --onlyvisible --name "^Create Table\$" 2>/dev/null)" ] && break
    sleep 0.25
done
[ -z "$(xdotool search --onlyvisible --name "^Create Table\$" 2>/dev/null)" ] || fail "Done left the sheet open"
holds "| Name | Age |" "| ---- | --- |" "| Ann  | 31  |" || fail "the autosaved file does not hold the table"
grep -qF "Column 3" "$note" && fail "the empty placeholder column was written"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
' insert-table-in-the-real-window "$app" "$(dirname "$0")/../../MainWindow/tools"
