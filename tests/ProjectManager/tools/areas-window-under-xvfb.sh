#!/usr/bin/env bash
# The real application on a virtual X server, on a collection whose project words are area and
# areas: Ctrl+Alt+J in the main window opens the project manager, titled "Areas".
#   areas-window-under-xvfb.sh <quillhive> <collection folder>
# Exits 77 (skipped) when xvfb-run or xdotool is not installed.
set -u
app=$1 collection=$2

. "$(dirname "$0")/../../MainWindow/tools/x-session-home.sh"
need_tools xvfb-run xdotool
mkdir -p "$home/Documents/Quillhive"
cp -R "$collection/." "$home/Documents/Quillhive/"

xvfb-run -a -s "-screen 0 1440x900x24" bash -c '
app=$1 tools=$2

. "$tools/x-window.sh"
start_window Acme

xdotool mousemove --window "$window" $((WIDTH * 3 / 4)) $((HEIGHT / 2)) click 1
sleep 0.5
xdotool key ctrl+alt+j
areas=$(find_window "Areas")
[ -n "$areas" ] || fail "Ctrl+Alt+J showed no window titled Areas"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
' areas-window-under-xvfb "$app" "$(dirname "$0")/../../MainWindow/tools"
