#!/usr/bin/env bash
# The real application on a virtual X server edits a board: the R key and a click on the board
# make a rectangle that the file holds within 2 s, the other nodes keeping every key they had, and
# Ctrl+Z (Edit ▸ Undo Add Shape) takes it out of the file again.
#   board-edits-under-xvfb.sh <quillhive> <collection folder>
# Exits 77 (skipped) when xvfb-run, xdotool or ImageMagick's import is not installed.
set -u
app=$1 collection=$2

. "$(dirname "$0")/../../MainWindow/tools/x-session-home.sh"
need_tools xvfb-run xdotool import python3
fail() { echo "FAIL: $*"; exit 1; }

notes=$home/Documents/Quillhive
mkdir -p "$notes"
cp "$collection"/* "$notes/"
# A key of another program's on a card, which every save must keep.
python3 - "$notes/Plan.canvas" <<'PY'
import json, sys
board = json.load(open(sys.argv[1]))
board["nodes"][1]["styleAttributes"] = {"kept": True}
json.dump(board, open(sys.argv[1], "w"))
PY
shots=${QH_ARTIFACTS_DIR:-$home}

xvfb-run -a -s "-screen 0 1440x900x24" bash -c '
app=$1 tools=$2 notes=$3 shots=$4
. "$tools/x-window.sh"
shapes() {
    python3 -c "import json,sys; print(sum(1 for n in json.load(open(sys.argv[1]))[\"nodes\"] if n.get(\"qh-shape\")))" "$notes/Plan.canvas"
}
start_window Plan "$notes/Plan.canvas"
xdotool windowraise "$window"
sleep 0.5
# Focus the board with a click on its empty corner (right of the notes pane), then the rectangle
# tool and a click.
xdotool mousemove --window "$window" 250 $((HEIGHT - 30)) click 1
sleep 0.3
xdotool key --window "$window" r
sleep 0.3
xdotool mousemove --window "$window" $((WIDTH / 2)) $((HEIGHT - 120)) click 1
for _ in $(seq 1 10); do [ "$(shapes)" = 1 ] && break; sleep 0.25; done
[ "$(shapes)" = 1 ] || fail "the new rectangle is not in the file after 2.5 s"
import -window "$window" "$shots/board-edited.png"
python3 -c "
import json, sys
board = json.load(open(sys.argv[1]))
b = [n for n in board[\"nodes\"] if n[\"id\"] == \"b\"][0]
assert b.get(\"styleAttributes\") == {\"kept\": True}, b
" "$notes/Plan.canvas" || fail "the save lost another program'"'"'s key"
xdotool key --window "$window" ctrl+z
for _ in $(seq 1 10); do [ "$(shapes)" = 0 ] && break; sleep 0.25; done
[ "$(shapes)" = 0 ] || fail "Ctrl+Z did not take the rectangle out of the file"
kill -TERM "$pid"
for _ in $(seq 1 60); do kill -0 "$pid" 2>/dev/null || break; sleep 0.25; done
exit 0
' board-edits-under-xvfb "$app" "$(dirname "$0")/../../MainWindow/tools" "$notes" "$shots" || exit 1
echo "a rectangle made, saved and undone"
