#!/usr/bin/env bash
# The real application on a virtual X server: a board window's notes pane lists the collection's
# notes, newest first, and a double click on its first note row writes a note card with that
# note's id into the board file.
#   notes-pane-under-xvfb.sh <quillhive> <folder with Plan.md and Ideas.md>
# Exits 77 (skipped) when xvfb-run, xdotool or python3 is not installed.
set -u
app=$1 fixtures=$2

. "$(dirname "$0")/../../MainWindow/tools/x-session-home.sh"
need_tools xvfb-run xdotool python3 import
fail() { echo "FAIL: $*"; tail -n 30 "$HOME/app.log" 2>/dev/null; exit 1; }

notes=$home/Documents/Quillhive
mkdir -p "$notes"
cp "$fixtures/Plan.md" "$fixtures/Ideas.md" "$notes/"
# Plan is the note changed last: the pane's first row.
touch -d "2026-03-01 09:00" "$notes/Ideas.md"
touch -d "2026-03-02 09:00" "$notes/Plan.md"
printf '{"nodes":[],"edges":[]}\n' >"$notes/Board.canvas"
shots=${QH_ARTIFACTS_DIR:-$home}

check=$(cat <<'PY'
import json, sys
board = json.load(open(sys.argv[1]))
cards = [n for n in board["nodes"] if n.get("type") == "file" and n.get("file") == "Plan.md"]
assert len(cards) == 1 and len(board["nodes"]) == 1, board["nodes"]
assert cards[0].get("qh-note") == "6F1C2A7E-93B4-4D0A-9E55-2C1B7A40D9F3", cards[0]
assert cards[0].get("width") == 300, cards[0]
PY
)

xvfb-run -a -s "-screen 0 1440x900x24" bash -c '
app=$1 tools=$2 notes=$3 shots=$4 check=$5
. "$tools/x-window.sh"
# The first run builds the index from the note files; the pane lists what the index holds.
start_window Board "$notes/Board.canvas"
sleep 1
kill -TERM "$pid"
for _ in $(seq 1 60); do kill -0 "$pid" 2>/dev/null || break; sleep 0.25; done
start_window Board "$notes/Board.canvas"
xdotool windowraise "$window"
sleep 1
import -window "$window" "$shots/notes-pane.png" 2>/dev/null
# The first row: below the top bar, the search field and its gap, in the middle of its 40 points.
xdotool mousemove --window "$window" 80 112
sleep 0.2
xdotool click --repeat 2 --delay 80 1
ok=
for _ in $(seq 1 16); do python3 -c "$check" "$notes/Board.canvas" 2>/dev/null && { ok=1; break; }; sleep 0.25; done
import -window "$window" "$shots/notes-pane-added.png" 2>/dev/null
[ -n "$ok" ] || { cat "$notes/Board.canvas"; python3 -c "$check" "$notes/Board.canvas"; fail "no card for the first note reached the board file"; }
kill -TERM "$pid"
for _ in $(seq 1 60); do kill -0 "$pid" 2>/dev/null || break; sleep 0.25; done
exit 0
' notes-pane-under-xvfb "$app" "$(dirname "$0")/../../MainWindow/tools" "$notes" "$shots" "$check" || exit 1
echo "the first note row put its note on the board"
