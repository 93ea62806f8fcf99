#!/usr/bin/env bash
# The real application on a virtual X server, on the inspector tabs' fixture: Ctrl+Alt+I in the
# main window opens the inspector, whose trace names Words and References among its enabled
# segments, and the window then shows more than one flat colour.
#   inspector-under-xvfb.sh <quillhive> <qh-screen-grab> <collection folder> <pictures folder>
# Exits 77 (skipped) when xvfb-run or xdotool is not installed.
set -u
app=$1 grabber=$2 collection=$3 pictures=$4

. "$(dirname "$0")/../../MainWindow/tools/x-session-home.sh"
need_tools xvfb-run xdotool
mkdir -p "$home/Documents/Quillhive" "$pictures"
cp -R "$collection/." "$home/Documents/Quillhive/"
export QT_LOGGING_RULES="com.quillhive.inspector.debug=true"

xvfb-run -a -s "-screen 0 1440x900x24" bash -c '
app=$1 grabber=$2 pictures=$3 tools=$4

. "$tools/x-window.sh"
start_window "[A-Za-z]+"

traces() { grep -c "inspector.segments — enabled: .*Words.*References" "$HOME/app.log"; }
xdotool windowraise "$window"
xdotool mousemove --window "$window" 60 $((HEIGHT / 2)) click 1
sleep 0.5
# An inspector open already is closed by the keys; pressed again, they open it.
opened=
for _ in 1 2; do
    before=$(traces)
    xdotool key ctrl+alt+i
    for _ in $(seq 1 20); do
        [ "$(traces)" -gt "$before" ] && opened=1 && break
        sleep 0.25
    done
    [ -n "$opened" ] && break
done
[ -n "$opened" ] || fail "Ctrl+Alt+I traced no inspector with Words and References enabled"
sleep 1
"$grabber" "$pictures/inspector.png" 20 $X $Y $WIDTH $HEIGHT || fail "the window is one flat colour"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
' inspector-under-xvfb "$app" "$grabber" "$pictures" "$(dirname "$0")/../../MainWindow/tools"
