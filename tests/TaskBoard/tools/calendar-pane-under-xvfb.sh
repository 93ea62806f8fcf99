#!/usr/bin/env bash
# The real application on a virtual X server, on a collection with a late task: in the Task Board
# window (Ctrl+Shift+B) the calendar button at the right end of the control strip shows the
# calendar in the right part of the window, its status button red with the late task, where the
# board showed no red before.
#   calendar-pane-under-xvfb.sh <quillhive> <qh-red-on-screen> <collection folder> <pictures folder>
# Exits 77 (skipped) when xvfb-run or xdotool is not installed.
set -u
app=$1 probe=$2 collection=$3 pictures=$4

. "$(dirname "$0")/../../MainWindow/tools/x-session-home.sh"
need_tools xvfb-run xdotool
mkdir -p "$home/Documents/Quillhive" "$pictures"
cp -R "$collection/." "$home/Documents/Quillhive/"

xvfb-run -a -s "-screen 0 1440x900x24" bash -c '
app=$1 probe=$2 pictures=$3 tools=$4

. "$tools/x-window.sh"
start_window Bills

xdotool mousemove --window "$window" $((WIDTH * 3 / 4)) $((HEIGHT / 2)) click 1
sleep 0.5
xdotool key ctrl+shift+b
board=$(find_window "Task Board")
[ -n "$board" ] || fail "Ctrl+Shift+B showed no Task Board window"
sleep 2
eval "$(xdotool getwindowgeometry --shell "$board")"
# The part of the window the pane takes when it opens at its first width, below the strip.
pane="$((X + WIDTH - 380)) $((Y + 30)) 380 $((HEIGHT - 30))"
"$probe" "$pictures/board.png" 5 $pane --none || fail "the right part of the board already shows red"
# The button stands 16 points from the right edge, on the bottom line of the strip, whose height
# follows the font: it is looked for from the top of the strip down.
button_x=$((X + WIDTH - 16 - 10))
opened=
for y in 20 26 32 38 44 50 56; do
    xdotool mousemove "$button_x" $((Y + y)) click 1
    if "$probe" "$pictures/calendar.png" 2 $pane --unlike "$pictures/board.png"; then
        opened=yes
        break
    fi
done
[ -n "$opened" ] || fail "no click at the strip'"'"'s right end showed the calendar"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
' calendar-pane-under-xvfb "$app" "$probe" "$pictures" "$(dirname "$0")/../../MainWindow/tools"
