#!/usr/bin/env bash
# The real application on a virtual X server, on a collection with a late task: Ctrl+Shift+B in
# the main window shows a window named "Task Board", at least 720 × 400, whose columns show the
# cards, the late one with its red pill, where the main window showed none before.
#   board-window-under-xvfb.sh <quillhive> <qh-red-on-screen> <collection folder> <pictures folder>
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

# The note list and editor, where the board opens over the main window.
region="$((X + 290)) $((Y + 140)) $((WIDTH - 290)) $((HEIGHT - 140))"
"$probe" "$pictures/before.png" 10 $region --none || fail "the main window already shows red"
xdotool mousemove --window "$window" $((WIDTH * 3 / 4)) $((HEIGHT / 2)) click 1
sleep 0.5
xdotool key ctrl+shift+b
board=$(find_window "Task Board")
[ -n "$board" ] || fail "Ctrl+Shift+B showed no Task Board window"
eval "$(xdotool getwindowgeometry --shell "$board")"
[ "$WIDTH" -ge 720 ] && [ "$HEIGHT" -ge 400 ] || fail "the board is $WIDTH x $HEIGHT"
# The columns below the control strip and the summary line.
"$probe" "$pictures/board.png" 20 $X $((Y + 110)) $WIDTH $((HEIGHT - 110)) --unlike "$pictures/before.png" \
    || fail "the board shows no late card"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
' board-window-under-xvfb "$app" "$probe" "$pictures" "$(dirname "$0")/../../MainWindow/tools"
