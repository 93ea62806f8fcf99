#!/usr/bin/env bash
# The real application on a virtual X server: Ctrl+Alt+P in the main window opens the one
# "Manage Global Properties" window and logs that it opened; a second Ctrl+Alt+P leaves one window.
#   manager-window-under-xvfb.sh <quillhive> <collection folder>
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
start_window Roadmap

xdotool mousemove --window "$window" $((WIDTH * 3 / 4)) $((HEIGHT / 2)) click 1
sleep 0.5
xdotool key ctrl+alt+p
manager=$(find_window "Manage Global Properties")
[ -n "$manager" ] || fail "Ctrl+Alt+P showed no window titled Manage Global Properties"
for _ in $(seq 1 20); do
    grep -q "Manager opened: window" "$HOME/app.log" && break
    sleep 0.25
done
grep -q "com.quillhive.PropertyManager: Manager opened: window 1200 wide" "$HOME/app.log" \
    || fail "the manager did not log its opening"
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
sleep 0.5
xdotool key ctrl+alt+p
sleep 1
count=$(xdotool search --onlyvisible --name "^Manage Global Properties\$" 2>/dev/null | wc -l)
[ "$count" -eq 1 ] || fail "a second Ctrl+Alt+P left $count manager windows"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
' manager-window-under-xvfb "$app" "$(dirname "$0")/../../MainWindow/tools"
