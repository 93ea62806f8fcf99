#!/usr/bin/env bash
# The real application on a virtual X server, given a copy of the kitchen-sink outline on its
# command line: with the caret on a task row, Ctrl+Alt+A shows the row attributes popover as a
# window of its own, whose picture is not one colour.
#   row-attributes-under-xvfb.sh <quillhive> <qh-screen-grab> <kitchen-sink.bike> <picture.png>
# Exits 77 (skipped) when xvfb-run or xdotool is not installed.
set -u
app=$1 grabber=$2 original=$3 picture=$4

. "$(dirname "$0")/../../MainWindow/tools/x-session-home.sh"
need_tools xvfb-run xdotool
mkdir -p "$home/Outlines" "$(dirname "$picture")"
outline=$home/Outlines/kitchen-sink.bike
cp "$original" "$outline"

xvfb-run -a -s "-screen 0 1440x900x24" bash -c '
app=$1 grabber=$2 outline=$3 picture=$4 tools=$5
. "$tools/x-window.sh"
start_window "kitchen-sink.*" "$outline"
# Into the text, to its first row, and down to the row "Open task".
click_into_text
xdotool key ctrl+Home Down Down Down Down
sleep 0.3
xdotool key ctrl+alt+a
popover=$(find_window "Row Attributes")
[ -n "$popover" ] || fail "Ctrl+Alt+A showed no popover"
sleep 1
eval "$(xdotool getwindowgeometry --shell "$popover")"
"$grabber" "$picture" 10 $X $Y $WIDTH $HEIGHT || fail "the popover is one colour"
kill -0 "$pid" 2>/dev/null || fail "the application ended"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
' row-attributes-under-xvfb "$app" "$grabber" "$outline" "$picture" "$(dirname "$0")/../../MainWindow/tools"
