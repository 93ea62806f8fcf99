#!/usr/bin/env bash
# The real application on a virtual X server, typing on a board: a double click on empty space,
# "Hello" and Escape write a text card "Hello" to the file within 2 s while the other cards keep
# every key they had (one the board does not know included); Ctrl+Z takes the card out of the
# file again.
#   typing-under-xvfb.sh <quillhive>
# Exits 77 (skipped) when xvfb-run, xdotool or python3 is not installed.
set -u
app=$1

. "$(dirname "$0")/../../MainWindow/tools/x-session-home.sh"
need_tools xvfb-run xdotool python3
fail() { echo "FAIL: $*"; tail -n 30 "$HOME/app.log" 2>/dev/null; exit 1; }

notes=$home/Documents/Quillhive
mkdir -p "$notes"
# Two cards in opposite corners: the middle of the fitted board is empty.
cat >"$notes/Typing.canvas" <<'CANVAS'
{"nodes":[
{"id":"a","type":"text","text":"Top left","x":0,"y":0,"width":200,"height":60,"styleAttributes":{"border":"dashed"}},
{"id":"b","type":"text","text":"Bottom right","x":1000,"y":600,"width":200,"height":60,"color":"2"}
],"edges":[]}
CANVAS
shots=${QH_ARTIFACTS_DIR:-$home}

check=$(cat <<'PY'
import json, sys
board = json.load(open(sys.argv[1]))
want = sys.argv[2]
nodes = {n["id"]: n for n in board["nodes"]}
a, b = nodes.get("a"), nodes.get("b")
assert a and a.get("styleAttributes") == {"border": "dashed"} and a.get("text") == "Top left", a
assert b and b.get("color") == "2" and b.get("text") == "Bottom right", b
typed = [n for n in board["nodes"] if n.get("text") == "Hello" and n.get("type") == "text"]
assert len(typed) == (1 if want == "typed" else 0), board["nodes"]
assert len(board["nodes"]) == (3 if want == "typed" else 2), board["nodes"]
PY
)

xvfb-run -a -s "-screen 0 1440x900x24" bash -c '
app=$1 tools=$2 notes=$3 shots=$4 check=$5
. "$tools/x-window.sh"
start_window Typing "$notes/Typing.canvas"
xdotool windowraise "$window"
sleep 0.5
xdotool mousemove --window "$window" $((WIDTH / 2)) $((HEIGHT / 2 + 20))
sleep 0.2
xdotool click --repeat 2 --delay 80 1
sleep 0.8
xdotool type --delay 40 "Hello"
sleep 0.3
import -window "$window" "$shots/typing-window.png" 2>/dev/null
xdotool key Escape
ok=
for _ in $(seq 1 8); do python3 -c "$check" "$notes/Typing.canvas" typed 2>/dev/null && { ok=1; break; }; sleep 0.25; done
[ -n "$ok" ] || { cat "$notes/Typing.canvas"; python3 -c "$check" "$notes/Typing.canvas" typed; fail "the typed card was not in the file within 2 s"; }
xdotool key ctrl+z
ok=
for _ in $(seq 1 12); do python3 -c "$check" "$notes/Typing.canvas" undone 2>/dev/null && { ok=1; break; }; sleep 0.25; done
[ -n "$ok" ] || { cat "$notes/Typing.canvas"; fail "Ctrl+Z left the typed card in the file"; }
kill -TERM "$pid"
for _ in $(seq 1 60); do kill -0 "$pid" 2>/dev/null || break; sleep 0.25; done
exit 0
' typing-under-xvfb "$app" "$(dirname "$0")/../../MainWindow/tools" "$notes" "$shots" "$check" || exit 1
echo "typed, saved and undone"
