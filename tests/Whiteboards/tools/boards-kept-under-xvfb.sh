#!/usr/bin/env bash
# The real application on a virtual X server, over a collection that holds a board another
# program wrote (keys, elements and numbers Quillhive does not use), a board that no longer reads
# and a board that points at the note: renaming the note with File ▸ Rename… (Ctrl+Meta+R) rewrites
# the board that points at it, and ending with SIGTERM leaves the other two byte for byte and date
# for date.
#   boards-kept-under-xvfb.sh <quillhive> <foreign.canvas>
# Exits 77 (skipped) when xvfb-run or xdotool is not installed.
set -u
app=$1 foreign=$2

. "$(dirname "$0")/../../MainWindow/tools/x-session-home.sh"
need_tools xvfb-run xdotool sha256sum
fail() { echo "FAIL: $*"; exit 1; }

notes=$home/Documents/Quillhive
mkdir -p "$notes"
printf '# Note\n\nBoards beside me.\n' >"$notes/Note.md"
cp "$foreign" "$notes/Foreign.canvas"
printf '{"nodes": [ {"id": "a", "type": "text", "text": "half writ' >"$notes/Damaged.canvas"
printf '{"nodes":[{"id":"n","type":"file","file":"Note.md","x":0,"y":0,"width":300,"height":200},{"id":"t","type":"text","text":"See [[Note#Heading]]","x":0,"y":300,"width":250,"height":60}],"edges":[]}' >"$notes/Links.canvas"
touch -d '2024-05-01 10:00:00' "$notes/Foreign.canvas" "$notes/Damaged.canvas"
state() { for board in Foreign Damaged; do sha256sum <"$notes/$board.canvas"; stat -c %y "$notes/$board.canvas"; done; }
before=$(state)
export QT_LOGGING_RULES="com.quillhive.whiteboard.info=true"

xvfb-run -a -s "-screen 0 1440x900x24" bash -c '
app=$1 tools=$2
. "$tools/x-window.sh"
notes=$3
start_window Note
xdotool windowraise "$window"
sleep 0.5
xdotool key ctrl+super+r
sleep 1
xdotool key ctrl+a
xdotool type --delay 30 "Renamed"
xdotool key Return
for _ in $(seq 1 40); do grep -q "Renamed.md" "$notes/Links.canvas" && break; sleep 0.25; done
grep -qF "\"file\":\"Renamed.md\"" "$notes/Links.canvas" || { cat "$notes/Links.canvas"; ls "$notes"; fail "the board did not follow the renamed note"; }
grep -qF "[[Renamed#Heading]]" "$notes/Links.canvas" || fail "the link to the note heading did not follow"
kill -TERM "$pid"
for _ in $(seq 1 60); do kill -0 "$pid" 2>/dev/null || break; sleep 0.25; done
kill -0 "$pid" 2>/dev/null && fail "the application did not end after SIGTERM"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "the application ended with status $status after SIGTERM"
exit 0
' boards-kept-under-xvfb "$app" "$(dirname "$0")/../../MainWindow/tools" "$notes" || exit 1
after=$(state)
[ "$before" = "$after" ] || fail "a board changed: before
$before
after
$after"
[ -e "$notes/Damaged 2.canvas" ] && fail "an unedited damaged board was copied"
echo "both boards kept"
