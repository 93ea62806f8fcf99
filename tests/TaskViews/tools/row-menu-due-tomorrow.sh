#!/usr/bin/env bash
# The real application on a virtual X server, on a collection with a late task and the Today tab
# chosen in its settings: the first card's context menu, "Due Date" then "Tomorrow", writes
# tomorrow's day as the task's "due:" into the note file.
#   row-menu-due-tomorrow.sh <quillhive> <collection folder>
# Exits 77 (skipped) when xvfb-run or xdotool is not installed.
set -u
app=$1 collection=$2

. "$(dirname "$0")/../../MainWindow/tools/x-session-home.sh"
need_tools xvfb-run xdotool
mkdir -p "$home/Documents/Quillhive" "$XDG_CONFIG_HOME/Quillhive"
cp -R "$collection/." "$home/Documents/Quillhive/"
printf '{ "QHTasksViewTab": "today", "hasSeenOnboarding": true }\n' >"$XDG_CONFIG_HOME/Quillhive/settings.json"

xvfb-run -a -s "-screen 0 1440x900x24" bash -c '
app=$1 tools=$2
note="$HOME/Documents/Quillhive/Bills.md"
fail() { echo "FAIL: $*"; echo "--- note"; cat "$note"; echo "--- application output"; tail -n 30 "$HOME/app.log"; kill "$pid" 2>/dev/null; exit 1; }

. "$tools/x-window.sh"
start_window Bills
grep -q "^- \[ \] Pay rent due:2020-01-06$" "$note" || fail "the note does not start as the fixture"
# The Tasks row, the fifth of the sidebar; the late card is the first, under the Overdue header.
xdotool mousemove --window "$window" 80 240 click 1
sleep 2
xdotool mousemove --window "$window" 600 195 click 3
sleep 1
# From the bottom of the menu: "Delete Task…", "Status", "Priority", "Due Date"; into its
# submenu, whose first item is "Today", one down to "Tomorrow".
xdotool key Up Up Up Up
sleep 0.3
xdotool key Right
sleep 0.3
xdotool key Down Return
tomorrow=$(date -d tomorrow +%F)
for _ in $(seq 1 20); do
    grep -q "^- \[ \] Pay rent due:$tomorrow$" "$note" && break
    sleep 0.5
done
grep -q "^- \[ \] Pay rent due:$tomorrow$" "$note" || fail "the card has no due date of tomorrow ($tomorrow) in its note"
grep -q "^- \[ \] File the receipts$" "$note" || fail "the other task changed"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
' row-menu-due-tomorrow "$app" "$(dirname "$0")/../../MainWindow/tools"
