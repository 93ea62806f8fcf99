#!/usr/bin/env bash
# The real application on a virtual X server: Ctrl+Alt+J opens the project manager with the
# keyboard in its outline, and Down selects the first project, whose notes and tasks fill the pane
# (the pane logs what it shows).
#   pane-fills-under-xvfb.sh <quillhive> <collection folder>
# Exits 77 (skipped) when xvfb-run or xdotool is not installed.
set -u
app=$1 collection=$2

. "$(dirname "$0")/../../MainWindow/tools/x-session-home.sh"
need_tools xvfb-run xdotool
mkdir -p "$home/Documents/Quillhive"
cp -R "$collection/." "$home/Documents/Quillhive/"
export QT_LOGGING_RULES="com.quillhive.ProjectManager.debug=true"

xvfb-run -a -s "-screen 0 1440x900x24" bash -c '
app=$1 tools=$2

. "$tools/x-window.sh"
start_window Acme

xdotool mousemove --window "$window" $((WIDTH * 3 / 4)) $((HEIGHT / 2)) click 1
sleep 0.5
xdotool key ctrl+alt+j
areas=$(find_window "Areas")
[ -n "$areas" ] || fail "Ctrl+Alt+J showed no window titled Areas"
# Down again until the outline has its rows (a busy machine may still be gathering them). No
# window manager gives the new window the keyboard: it is given it each time.
for _ in $(seq 1 60); do
    sleep 1
    xdotool windowfocus "$areas" 2>/dev/null
    xdotool key Down
    grep -q "project pane: Acme, 1 notes, 1 tasks" "$HOME/app.log" && break
done
grep -q "project pane: Acme, 1 notes, 1 tasks" "$HOME/app.log" || fail "Down filled no pane with Acme"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
' pane-fills-under-xvfb "$app" "$(dirname "$0")/../../MainWindow/tools"
