#!/usr/bin/env bash
# The real application on a virtual X server: Ctrl+Meta+N opens the New Task sheet, and typing
# "Buy stamps" then Return adds the line "- [ ] Buy stamps" at the end of today's daily note.
#   new-task-into-daily-note.sh <quillhive> <collection folder>
# Exits 77 (skipped) when xvfb-run or xdotool is not installed.
set -u
app=$1 collection=$2

. "$(dirname "$0")/../../MainWindow/tools/x-session-home.sh"
need_tools xvfb-run xdotool
mkdir -p "$home/Documents/Quillhive"
cp -R "$collection/." "$home/Documents/Quillhive/"

xvfb-run -a -s "-screen 0 1440x900x24" bash -c '
app=$1 tools=$2
daily="$HOME/Documents/Quillhive/.daily/$(date +%Y%m%d).md"
fail() { echo "FAIL: $*"; echo "--- daily note"; cat "$daily" 2>/dev/null; echo "--- application output"; tail -n 30 "$HOME/app.log"; kill "$pid" 2>/dev/null; exit 1; }

. "$tools/x-window.sh"
start_window Bills
[ -e "$daily" ] && grep -q "Buy stamps" "$daily" && fail "the daily note already holds the task"
# The editor takes the keyboard, then the shortcut opens the sheet.
xdotool mousemove --window "$window" $((WIDTH - 200)) $((HEIGHT / 2)) click 1
sleep 0.5
xdotool key ctrl+super+n
sheet=
for _ in $(seq 1 20); do
    sheet=$(xdotool search --onlyvisible --name "^New Task\$" 2>/dev/null | head -1)
    [ -n "$sheet" ] && break
    sleep 0.5
done
[ -n "$sheet" ] || fail "Ctrl+Meta+N showed no New Task sheet"
sleep 1
xdotool type --delay 30 "Buy stamps"
xdotool key Return
for _ in $(seq 1 20); do
    [ -e "$daily" ] && grep -q "^- \[ \] Buy stamps$" "$daily" && break
    sleep 0.5
done
grep -q "^- \[ \] Buy stamps$" "$daily" 2>/dev/null || fail "today'"'"'s daily note has no line \"- [ ] Buy stamps\""
sleep 1
xdotool search --onlyvisible --name "^New Task\$" >/dev/null 2>&1 && fail "the sheet stayed open after Return"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
' new-task-into-daily-note "$app" "$(dirname "$0")/../../MainWindow/tools"
