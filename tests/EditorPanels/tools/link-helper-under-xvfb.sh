#!/usr/bin/env bash
# The real application on a virtual X server: in the newest note, "Target", typing " [[Alp" at
# the end shows the link helper and Return writes "[[Alpha]]" into the note, which autosave puts
# into its file once.
#   link-helper-under-xvfb.sh <quillhive> <collection folder>
# Exits 77 (skipped) when xvfb-run or xdotool is not installed.
set -u
app=$1 collection=$2

. "$(dirname "$0")/../../MainWindow/tools/x-session-home.sh"
need_tools xvfb-run xdotool
mkdir -p "$home/Documents/Quillhive"
cp -R "$collection/." "$home/Documents/Quillhive/"
touch -d "2026-11-01 09:00" "$home/Documents/Quillhive/Alpha.md"
touch -d "2026-11-02 09:00" "$home/Documents/Quillhive/Target.md"

xvfb-run -a -s "-screen 0 1440x900x24" bash -c '
app=$1 tools=$2
note=$HOME/Documents/Quillhive/Target.md

. "$tools/x-window.sh"
start_window Target

xdotool windowraise "$window"
sleep 0.5
# The note in the note list, then Right into the editor.
xdotool mousemove --window "$window" 400 110 click 1
sleep 0.5
xdotool key Right
sleep 0.5
xdotool key ctrl+End
sleep 0.3
xdotool type --delay 80 " [[Alp"
sleep 1.5
xdotool key Return
for _ in $(seq 1 40); do
    grep -q "\[\[Alpha\]\]" "$note" && break
    sleep 0.25
done
sleep 1
count=$(grep -o "\[\[Alpha\]\]" "$note" | wc -l)
[ "$count" -eq 1 ] || fail "the note holds [[Alpha]] $count times: $(cat "$note")"
grep -q "\[\[Alp\]\]" "$note" && fail "the typed text was written instead of the chosen note: $(cat "$note")"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
' link-helper-under-xvfb "$app" "$(dirname "$0")/../../MainWindow/tools"
