#!/usr/bin/env bash
# The real application on a virtual X server over a collection with boards: `quillhive Plan.canvas`
# opens one window titled "Plan" whose picture shows the cards, handing the board over again keeps
# one window, another program's rewrite of the file is merged within 5 s, and closing the window
# leaves that program's bytes as they are.
#   board-window-under-xvfb.sh <quillhive> <collection folder>
# Exits 77 (skipped) when xvfb-run, xdotool or ImageMagick's import is not installed.
set -u
app=$1 collection=$2

. "$(dirname "$0")/../../MainWindow/tools/x-session-home.sh"
need_tools xvfb-run xdotool import convert sha256sum
fail() { echo "FAIL: $*"; exit 1; }

notes=$home/Documents/Quillhive
mkdir -p "$notes"
cp "$collection"/* "$notes/"
export QT_LOGGING_RULES="com.quillhive.whiteboard.info=true"
shots=${QH_ARTIFACTS_DIR:-$home}

xvfb-run -a -s "-screen 0 1440x900x24" bash -c '
app=$1 tools=$2 notes=$3 shots=$4
. "$tools/x-window.sh"
start_window Plan "$notes/Plan.canvas"
[ "$(xdotool search --onlyvisible --name "^Plan\$" | wc -l)" -eq 1 ] || fail "more than one window shows the board"
xdotool windowraise "$window"
sleep 1
import -window "$window" "$shots/plan-window.png"
# The cards are drawn: the canvas holds more than the ground and the grid.
colours=$(convert "$shots/plan-window.png" -crop "$((WIDTH - 40))x$((HEIGHT - 120))+20+80" -colors 64 -unique-colors txt:- | wc -l)
[ "$colours" -gt 6 ] || fail "the board shows no cards ($colours colours)"
"$app" "./Plan.canvas" >>"$HOME/app.log" 2>&1 &
(cd "$notes" && "$app" "./Plan.canvas" >>"$HOME/app.log" 2>&1)
sleep 2
[ "$(xdotool search --onlyvisible --name "^Plan\$" | wc -l)" -eq 1 ] || fail "handing the board over again opened a second window"
printf "{\"nodes\":[{\"id\":\"x\",\"type\":\"text\",\"text\":\"From elsewhere\",\"x\":0,\"y\":0,\"width\":250,\"height\":60,\"theirKey\":1}],\"edges\":[]}\n" >"$notes/Plan.canvas"
touch -d "2030-01-01 00:00:00" "$notes/Plan.canvas"
for _ in $(seq 1 20); do grep -q "whiteboard.merge" "$HOME/app.log" && break; sleep 0.25; done
grep -q "whiteboard.merge" "$HOME/app.log" || fail "the outside change was not merged within 5 s"
sum=$(sha256sum <"$notes/Plan.canvas")
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
xdotool key --window "$window" ctrl+w
sleep 2
[ "$(sha256sum <"$notes/Plan.canvas")" = "$sum" ] || { cat "$notes/Plan.canvas"; fail "closing the window rewrote the other program'"'"'s board"; }
kill -TERM "$pid"
for _ in $(seq 1 60); do kill -0 "$pid" 2>/dev/null || break; sleep 0.25; done
exit 0
' board-window-under-xvfb "$app" "$(dirname "$0")/../../MainWindow/tools" "$notes" "$shots" || exit 1
echo "one board window, merged and kept"
