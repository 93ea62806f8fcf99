#!/usr/bin/env bash
# The real application on a virtual X server: on the Task Board (Ctrl+Shift+B) the first card of
# "Not Started", the late "Pay rent", dragged with the mouse onto the "Done" column leaves its
# note file with "- [x] Pay rent due:2020-01-06 done:" and today's date.
#   card-drag-onto-done-under-xvfb.sh <quillhive> <collection folder>
# Exits 77 (skipped) when xvfb-run or xdotool is not installed.
set -u
app=$1 collection=$2

. "$(dirname "$0")/../../MainWindow/tools/x-session-home.sh"
need_tools xvfb-run xdotool
mkdir -p "$home/Documents/Quillhive"
cp -R "$collection/." "$home/Documents/Quillhive/"
note="$home/Documents/Quillhive/Bills.md"

xvfb-run -a -s "-screen 0 1440x900x24" bash -c '
app=$1 note=$2 tools=$3

. "$tools/x-window.sh"
start_window Bills

xdotool mousemove --window "$window" $((WIDTH * 3 / 4)) $((HEIGHT / 2)) click 1
sleep 0.5
xdotool key ctrl+shift+b
board=$(find_window "Task Board")
[ -n "$board" ] || fail "Ctrl+Shift+B showed no Task Board window"
sleep 2
eval "$(xdotool getwindowgeometry --shell "$board")"
# Columns of 280 points, 12 apart, from 16 points in; the first card lies below the control
# strip, the summary line and the column titles. The press avoids the card'"'"'s status circle.
from_x=$((X + 16 + 200)) from_y=$((Y + 150))
to_x=$((X + 16 + 2 * 292 + 140)) to_y=$((Y + 300))
xdotool mousemove "$from_x" "$from_y"
sleep 0.3
xdotool mousedown 1
for step in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove $((from_x + (to_x - from_x) * step / 10)) $((from_y + (to_y - from_y) * step / 10))
    sleep 0.1
done
sleep 0.3
xdotool mouseup 1
today=$(date +%Y-%m-%d)
for _ in $(seq 1 40); do
    grep -qxF -- "- [x] Pay rent due:2020-01-06 done:$today" "$note" && break
    sleep 0.25
done
grep -qxF -- "- [x] Pay rent due:2020-01-06 done:$today" "$note" \
    || fail "the note reads: $(cat "$note")"
grep -qxF -- "- [ ] File the receipts" "$note" || fail "the other task changed: $(cat "$note")"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
' card-drag-onto-done-under-xvfb "$app" "$note" "$(dirname "$0")/../../MainWindow/tools"
