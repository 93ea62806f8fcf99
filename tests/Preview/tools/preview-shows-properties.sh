#!/usr/bin/env bash
# The real application on a virtual X server, on a collection whose one note has six properties
# (five of them defined in its property list): Ctrl+Shift+P in the main window shows the note's
# preview with its properties table, and the application logs "preview properties: 6 rows".
#   preview-shows-properties.sh <quillhive> <collection folder>
# Exits 77 (skipped) when xvfb-run or xdotool is not installed.
set -u
app=$1 collection=$2

. "$(dirname "$0")/../../MainWindow/tools/x-session-home.sh"
need_tools xvfb-run xdotool
mkdir -p "$home/Documents/Quillhive"
cp -R "$collection/." "$home/Documents/Quillhive/"
export QT_LOGGING_RULES="com.quillhive.Preview.debug=true"

xvfb-run -a -s "-screen 0 1440x900x24" bash -c '
app=$1 tools=$2

. "$tools/x-window.sh"
start_window Props

grep -q "preview properties:" "$HOME/app.log" && fail "a preview showed before Ctrl+Shift+P"
xdotool mousemove --window "$window" $((WIDTH * 3 / 4)) $((HEIGHT / 2)) click 1
sleep 0.5
xdotool key ctrl+shift+p
for _ in $(seq 1 60); do
    grep -q "preview properties: 6 rows" "$HOME/app.log" && break
    sleep 0.5
done
grep -q "preview properties: 6 rows" "$HOME/app.log" || fail "Ctrl+Shift+P logged no table of 6 rows"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
' preview-shows-properties "$app" "$(dirname "$0")/../../MainWindow/tools"
