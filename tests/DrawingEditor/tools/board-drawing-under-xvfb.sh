#!/usr/bin/env bash
# The real application on a virtual X server: on a board, Draw opens the drawing editor over the
# board, strokes dragged on its page and Done store "drawing-….png" with its ".paperkit" stroke
# file in the attachments folder and put the drawing's card on the board.
#   board-drawing-under-xvfb.sh <quillhive> <collection folder>
# Exits 77 (skipped) when xvfb-run, xdotool or ImageMagick's import is not installed.
set -u
app=$1 collection=$2

. "$(dirname "$0")/../../MainWindow/tools/x-session-home.sh"
need_tools xvfb-run xdotool import
fail() { echo "FAIL: $*"; tail -n 30 "$HOME/app.log"; exit 1; }

notes=$home/Documents/Quillhive
mkdir -p "$notes"
cp "$collection"/* "$notes/"
# The one-time warning about stroke files was seen.
printf '{ "hasSeenOnboarding": true, "QHInkWarningShown": true }\n' >"$XDG_CONFIG_HOME/Quillhive/settings.json"
shots=${QH_ARTIFACTS_DIR:-$home}

xvfb-run -a -s "-screen 0 1440x900x24" bash -c '
app=$1 tools=$2 notes=$3 shots=$4
. "$tools/x-window.sh"
start_window Plan "$notes/Plan.canvas"
xdotool windowraise "$window"
sleep 0.5
# The board takes the focus; Tab moves to the tools (one stop for the group), "More shapes" and on to Draw, and
# Space presses it.
xdotool mousemove --window "$window" $((WIDTH / 2)) $((HEIGHT - 40)) click 1
sleep 0.3
xdotool key --window "$window" Tab Tab Tab space
sleep 1.5
import -window "$window" "$shots/drawing-editor.png"
# Two strokes across the middle of the page.
for row in 0 1; do
    y=$((HEIGHT / 2 + row * 60))
    xdotool mousemove --window "$window" $((WIDTH / 3)) $y mousedown 1
    for step in $(seq 1 12); do
        xdotool mousemove --window "$window" $((WIDTH / 3 + step * 20)) $((y + (step % 3) * 8))
        sleep 0.02
    done
    xdotool mouseup 1
    sleep 0.3
done
xdotool key --window "$window" Return
for _ in $(seq 1 40); do
    ls "$notes/.attachments"/drawing-*.png >/dev/null 2>&1 && grep -q "\.attachments/drawing-" "$notes/Plan.canvas" && break
    sleep 0.25
done
picture=$(ls "$notes/.attachments"/drawing-*.png 2>/dev/null | head -1)
[ -n "$picture" ] || fail "Done stored no drawing"
[ -f "${picture%.png}.paperkit" ] || fail "the drawing has no stroke file"
grep -q "quillhive-ink" "${picture%.png}.paperkit" || fail "the stroke file is not ours"
grep -Eq "\"file\" ?: ?\".attachments/$(basename "$picture")\"" "$notes/Plan.canvas" || {
    cat "$notes/Plan.canvas"; fail "the board has no card of the drawing"; }
import -window "$window" "$shots/drawing-on-board.png"
kill -TERM "$pid"
for _ in $(seq 1 60); do kill -0 "$pid" 2>/dev/null || break; sleep 0.25; done
exit 0
' board-drawing-under-xvfb "$app" "$(dirname "$0")/../../MainWindow/tools" "$notes" "$shots" || exit 1
echo "a drawing made on the board is stored and shown as its card"
