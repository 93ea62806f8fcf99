#!/usr/bin/env bash
# The real application on a virtual X server, over a collection that holds a board another
# program wrote (keys, elements and numbers Quillhive does not use) and a board that no longer
# reads: started and ended with SIGTERM, it leaves both files byte for byte and date for date.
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
touch -d '2024-05-01 10:00:00' "$notes/Foreign.canvas" "$notes/Damaged.canvas"
state() { for board in Foreign Damaged; do sha256sum <"$notes/$board.canvas"; stat -c %y "$notes/$board.canvas"; done; }
before=$(state)
export QT_LOGGING_RULES="com.quillhive.whiteboard.info=true"

xvfb-run -a -s "-screen 0 1440x900x24" bash -c '
app=$1 tools=$2
. "$tools/x-window.sh"
start_window Note
sleep 3
kill -TERM "$pid"
for _ in $(seq 1 60); do kill -0 "$pid" 2>/dev/null || break; sleep 0.25; done
kill -0 "$pid" 2>/dev/null && fail "the application did not end after SIGTERM"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "the application ended with status $status after SIGTERM"
exit 0
' boards-kept-under-xvfb "$app" "$(dirname "$0")/../../MainWindow/tools" || exit 1
after=$(state)
[ "$before" = "$after" ] || fail "a board changed: before
$before
after
$after"
[ -e "$notes/Damaged 2.canvas" ] && fail "an unedited damaged board was copied"
echo "both boards kept"
