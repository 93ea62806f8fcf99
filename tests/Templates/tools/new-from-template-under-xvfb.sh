#!/usr/bin/env bash
# The real application on a virtual X server over a copy of the template fixture: File ▸ New from
# Template… (Ctrl+Shift+N) shows the sheet "Choose a Template", and Use Template on "Meeting Notes"
# makes the note of its title and body templates. The collection and pictures of the sheet are kept
# under $QH_ARTIFACTS_DIR/Templates/real-window (or the given folder without it).
#   new-from-template-under-xvfb.sh <quillhive> <qh-screen-grab> <template fixture> <pictures folder>
# Exits 77 (skipped) when xvfb-run or xdotool is not installed.
set -u
app=$1 grabber=$2 fixture=$3 pictures=$4
[ -n "${QH_ARTIFACTS_DIR:-}" ] && pictures=$QH_ARTIFACTS_DIR/Templates/real-window

. "$(dirname "$0")/../../MainWindow/tools/x-session-home.sh"
need_tools xvfb-run xdotool
collection=$home/Documents/Quillhive
mkdir -p "$collection" "$pictures"
cp -R "$fixture/." "$collection/"

xvfb-run -a -s "-screen 0 1440x900x24" bash -c '
app=$1 grabber=$2 pictures=$3 tools=$4 collection=$5
. "$tools/x-window.sh"
start_window ".+"
xdotool windowraise "$window"
xdotool mousemove --window "$window" $((WIDTH * 3 / 4)) $((HEIGHT / 2)) click 1
sleep 0.5
xdotool key ctrl+shift+n
picker=$(find_window "Choose a Template")
[ -n "$picker" ] || fail "Ctrl+Shift+N showed no \"Choose a Template\" sheet"
sleep 1
eval "$(xdotool getwindowgeometry --shell "$picker")"
"$grabber" "$pictures/picker.png" 10 $X $Y $WIDTH $HEIGHT || fail "the picker is blank"
# Rows of 56 pixels from the top, by name: Journal, Meeting Notes, Project Kickoff.
xdotool mousemove --window "$picker" $((WIDTH / 2)) 84 click 1
sleep 0.5
"$grabber" "$pictures/picker-meeting.png" 10 $X $Y $WIDTH $HEIGHT >/dev/null 2>&1
xdotool key Return
note="$collection/Meeting $(date +%Y-%m-%d).md"
for _ in $(seq 1 40); do
    [ -f "$note" ] && break
    sleep 0.25
done
[ -f "$note" ] || fail "Use Template made no \"$(basename "$note")\""
grep -q "^## Attendees" "$note" || fail "the note does not hold the body template: $(cat "$note")"
[ -z "$(find_window "Choose a Template")" ] || fail "the picker stayed open"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
' new-from-template-under-xvfb "$app" "$grabber" "$pictures" "$(dirname "$0")/../../MainWindow/tools" "$collection"
status=$?
rm -rf "$pictures/collection"
cp -R "$collection" "$pictures/collection"
exit $status
