#!/usr/bin/env bash
# The real application on a virtual X server over a collection with a grouped database view:
# Ctrl+Shift+D in the main window opens a window whose title ends " — Notes Database", and its
# table below the toolbar is drawn (not one colour).
#   database-window-under-xvfb.sh <quillhive> <qh-screen-grab> <collection folder> <pictures folder>
# Exits 77 (skipped) when xvfb-run or xdotool is not installed.
set -u
app=$1 grabber=$2 collection=$3 pictures=$4

. "$(dirname "$0")/../../MainWindow/tools/x-session-home.sh"
need_tools xvfb-run xdotool
mkdir -p "$home/Documents/Quillhive" "$pictures"
cp -R "$collection/." "$home/Documents/Quillhive/"

xvfb-run -a -s "-screen 0 1440x900x24" bash -c '
app=$1 grabber=$2 pictures=$3 tools=$4

. "$tools/x-window.sh"
start_window "[A-Z][a-z]+"

xdotool mousemove --window "$window" 60 $((HEIGHT / 2)) click 1
sleep 0.5
xdotool key ctrl+shift+d
database=
for _ in $(seq 1 40); do
    database=$(xdotool search --onlyvisible --name " — Notes Database\$" 2>/dev/null | head -1)
    [ -n "$database" ] && break
    sleep 0.25
done
[ -n "$database" ] || fail "Ctrl+Shift+D showed no Notes Database window"
sleep 2
eval "$(xdotool getwindowgeometry --shell "$database")"
# The table below the toolbar and the info line: rows and chips, not one colour.
"$grabber" "$pictures/database.png" 20 $X $((Y + 80)) $WIDTH $((HEIGHT - 80)) || fail "the table is blank"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
' database-window-under-xvfb "$app" "$grabber" "$pictures" "$(dirname "$0")/../../MainWindow/tools"
