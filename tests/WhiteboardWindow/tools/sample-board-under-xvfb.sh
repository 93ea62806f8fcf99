#!/usr/bin/env bash
# The real application on a virtual X server, playing with a sample board handed to it by path:
# "Try a Whiteboard" opens in its own window, a double click in its empty middle and typing put a
# text card on it (the window's picture changes there), and once the window is closed and the
# application has quit, the sample's file in the resource folder and the collection are as they
# were: nothing of the play is kept.
#   sample-board-under-xvfb.sh <quillhive>
# Exits 77 (skipped) when xvfb-run, xdotool or ImageMagick is not installed.
set -u
app=$1

. "$(dirname "$0")/../../MainWindow/tools/x-session-home.sh"
need_tools xvfb-run xdotool import compare sha256sum
fail() { echo "FAIL: $*"; tail -n 30 "$HOME/app.log" 2>/dev/null; exit 1; }

sample="$(dirname "$app")/QHCore_QHCore.bundle/SampleWhiteboards/Try a Whiteboard.canvas"
[ -f "$sample" ] || fail "no sample board beside the application: $sample"
notes=$home/Documents/Quillhive
mkdir -p "$notes"
printf '# Kept\nA note of the collection.\n' >"$notes/Kept.md"
shots=${QH_ARTIFACTS_DIR:-$home}
before_sample=$(sha256sum "$sample" | cut -d' ' -f1)

xvfb-run -a -s "-screen 0 1440x900x24" bash -c '
app=$1 tools=$2 sample=$3 shots=$4 notes=$5
. "$tools/x-window.sh"
# What the collection holds that a board could change: every file outside its hidden folders,
# with its digest.
snapshot() { (cd "$notes" && find . -type f -not -path "./.*" -print0 | sort -z | xargs -0 -r sha256sum); }
start_window "Try a Whiteboard" "$sample"
snapshot >"$HOME/collection-before.txt"
xdotool windowraise "$window"
sleep 0.5
import -window "$window" "$shots/sample-before.png" 2>/dev/null
xdotool mousemove --window "$window" $((WIDTH / 2)) $((HEIGHT / 2 + 20))
sleep 0.2
xdotool click --repeat 2 --delay 80 1
sleep 0.8
xdotool type --delay 40 "Played with"
sleep 0.3
xdotool key Escape
sleep 0.8
import -window "$window" "$shots/sample-typed.png" 2>/dev/null
changed=$(compare -metric AE "$shots/sample-before.png" "$shots/sample-typed.png" null: 2>&1 | cut -d" " -f1)
[ "${changed%.*}" -gt 200 ] 2>/dev/null || fail "typing left the window as it was ($changed pixels changed)"
xdotool key ctrl+w
for _ in $(seq 1 20); do xdotool search --onlyvisible --name "^Try a Whiteboard\$" >/dev/null 2>&1 || break; sleep 0.25; done
xdotool search --onlyvisible --name "^Try a Whiteboard\$" >/dev/null 2>&1 && fail "Ctrl+W left the sample window open"
sleep 1
kill -TERM "$pid"
for _ in $(seq 1 60); do kill -0 "$pid" 2>/dev/null || break; sleep 0.25; done
snapshot >"$HOME/collection-after.txt"
exit 0
' sample-board-under-xvfb "$app" "$(dirname "$0")/../../MainWindow/tools" "$sample" "$shots" "$notes" || exit 1

[ "$(sha256sum "$sample" | cut -d' ' -f1)" = "$before_sample" ] || fail "the sample's file was written"
grep -q "whiteboard.save" "$HOME/app.log" && fail "a save was traced for the sample"
diff "$HOME/collection-before.txt" "$HOME/collection-after.txt" || fail "the collection changed"
[ -z "$(find "$home" -name 'Try a Whiteboard*.canvas' -print -quit)" ] || fail "a copy of the sample was written"
echo "the sample took typing and kept nothing"
