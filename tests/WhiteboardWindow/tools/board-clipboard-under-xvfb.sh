#!/usr/bin/env bash
# The real application on a virtual X server, copying cards from one board to a board of another
# copy of the application (its own home and collection) through the X clipboard: a click on the
# first board, Ctrl+A and Ctrl+C; a click on the second board and Ctrl+V there put the three cards
# and their two connectors into its file under new ids, while the first board's file keeps its
# bytes.
#   board-clipboard-under-xvfb.sh <quillhive> <fixture collection>
# Exits 77 (skipped) when xvfb-run, xdotool or python3 is not installed.
set -u
app=$1
fixtures=$2

. "$(dirname "$0")/../../MainWindow/tools/x-session-home.sh"
need_tools xvfb-run xdotool python3
fail() { echo "FAIL: $*"; tail -n 30 "$HOME/app.log" 2>/dev/null; exit 1; }

notes=$home/Documents/Quillhive
mkdir -p "$notes"
cp "$fixtures/Plan.canvas" "$notes/"
# The second copy lives in a home of its own, so neither hands its board over to the other.
other=$home/other
mkdir -p "$other/Documents/Quillhive" "$other/.config/Quillhive" "$other/runtime"
chmod 700 "$other/runtime"
cp "$XDG_CONFIG_HOME/Quillhive/settings.json" "$other/.config/Quillhive/"
cp "$fixtures/Ideas.canvas" "$other/Documents/Quillhive/"
plan_before=$(sha256sum <"$notes/Plan.canvas")
shots=${QH_ARTIFACTS_DIR:-$home}

check=$(cat <<'PY'
import json, sys
board = json.load(open(sys.argv[1]))
nodes = board["nodes"]
texts = sorted(n.get("text", "") for n in nodes)
assert texts == sorted(["An idea", "# Plan\nShip the board window.", "Pan and zoom", "See [[Goals]]"]), texts
pasted = {n["id"]: n for n in nodes if n["id"] != "i"}
assert not set(pasted) & {"a", "b", "c"}, list(pasted)
edges = board["edges"]
assert len(edges) == 2 and all(e["fromNode"] in pasted and e["toNode"] in pasted for e in edges), edges
assert not {e["id"] for e in edges} & {"e1", "e2"}, edges
PY
)

xvfb-run -a -s "-screen 0 1440x900x24" bash -c '
app=$1 tools=$2 notes=$3 other=$4 shots=$5 check=$6
. "$tools/x-window.sh"
start_window Plan "$notes/Plan.canvas"
plan=$window first=$pid
xdotool windowraise "$plan"
sleep 0.5
# Empty board below the frame, right of the notes pane: the click selects nothing and focuses the canvas.
xdotool mousemove --window "$plan" 300 $((HEIGHT - 40)) click 1
sleep 0.3
xdotool key ctrl+a
sleep 0.3
xdotool key ctrl+c
sleep 0.5
HOME=$other XDG_CONFIG_HOME=$other/.config XDG_DATA_HOME=$other/.local/share XDG_CACHE_HOME=$other/.cache \
    XDG_STATE_HOME=$other/.local/state XDG_RUNTIME_DIR=$other/runtime \
    "$app" "$other/Documents/Quillhive/Ideas.canvas" >>"$HOME/app.log" 2>&1 &
second=$!
ideas=$(find_window Ideas)
[ -n "$ideas" ] || { kill "$first" "$second"; fail "the second copy showed no board"; }
sleep 3
xdotool windowraise "$ideas"
sleep 0.5
xdotool mousemove --window "$ideas" 300 400 click 1
sleep 0.3
xdotool key ctrl+v
sleep 0.5
import -window "$ideas" "$shots/board-clipboard.png" 2>/dev/null
ok=
for _ in $(seq 1 12); do python3 -c "$check" "$other/Documents/Quillhive/Ideas.canvas" >/dev/null 2>&1 && { ok=1; break; }; sleep 0.25; done
if [ -z "$ok" ]; then
    cat "$other/Documents/Quillhive/Ideas.canvas"
    python3 -c "$check" "$other/Documents/Quillhive/Ideas.canvas"
    kill "$first" "$second"
    fail "the pasted cards were not in the second board within 3 s"
fi
kill -TERM "$first" "$second"
for _ in $(seq 1 60); do kill -0 "$first" 2>/dev/null || kill -0 "$second" 2>/dev/null || break; sleep 0.25; done
exit 0
' board-clipboard-under-xvfb "$app" "$(dirname "$0")/../../MainWindow/tools" "$notes" "$other" "$shots" "$check" || exit 1
[ "$(sha256sum <"$notes/Plan.canvas")" = "$plan_before" ] || fail "copying changed the first board file"
echo "copied between two copies of the application and saved"
