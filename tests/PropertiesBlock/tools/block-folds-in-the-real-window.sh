#!/usr/bin/env bash
# The real application on a virtual X server, on a collection whose one note has six properties:
# the properties block is drawn above the note's text, and Ctrl+Alt+Meta+P folds it to its
# header, so the top of the editor changes; a second Ctrl+Alt+Meta+P unfolds it again.
#   block-folds-in-the-real-window.sh <quillhive> <qh-red-on-screen> <collection folder> <pictures folder>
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
start_window Props

# The top of the editor, where the block stands above the text.
region="$((X + WIDTH / 2)) $((Y + 60)) $((WIDTH / 2 - 20)) 260"
xdotool mousemove --window "$window" $((WIDTH * 3 / 4)) $((HEIGHT * 3 / 4)) click 1
sleep 0.5
"$probe" "$pictures/open.png" 5 $region --none || fail "no picture of the editor"
xdotool key ctrl+alt+super+p
"$probe" "$pictures/folded.png" 10 $region --none --unlike "$pictures/open.png" \
    || fail "Ctrl+Alt+Meta+P left the top of the editor as it was"
xdotool key ctrl+alt+super+p
"$probe" "$pictures/again.png" 10 $region --none --unlike "$pictures/folded.png" \
    || fail "a second Ctrl+Alt+Meta+P did not unfold the block"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
' block-folds-in-the-real-window "$app" "$probe" "$pictures" "$(dirname "$0")/../../MainWindow/tools"
