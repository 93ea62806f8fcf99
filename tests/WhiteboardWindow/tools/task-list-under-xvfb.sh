#!/usr/bin/env bash
# The real application on a virtual X server: a board holding a Today task-list card over a note
# with two tasks due today lists both ("whiteboard.taskLists — cards=1 rows=2"), and a click on the
# first row's status circle writes that task "- [/]" into the note once its hold has run out.
#   task-list-under-xvfb.sh <quillhive> <board file>
# Exits 77 (skipped) when xvfb-run, xdotool, ImageMagick or python3 is not installed.
set -u
app=$1 board=$2

. "$(dirname "$0")/../../MainWindow/tools/x-session-home.sh"
need_tools xvfb-run xdotool import convert python3
fail() { echo "FAIL: $*"; exit 1; }

notes=$home/Documents/Quillhive
mkdir -p "$notes"
cp "$board" "$notes/Today.canvas"
today=$(date +%F)
printf -- '# Errands\n\n- [ ] Buy stamps due:%s\n- [ ] Post the letter due:%s\n' "$today" "$today" >"$notes/Errands.md"
export QT_LOGGING_RULES="com.quillhive.whiteboard.info=true"
shots=${QH_ARTIFACTS_DIR:-$home}

xvfb-run -a -s "-screen 0 1440x900x24" bash -c '
app=$1 tools=$2 notes=$3 shots=$4 circle=$5
. "$tools/x-window.sh"
stop() {
    kill -TERM "$pid"
    for _ in $(seq 1 60); do kill -0 "$pid" 2>/dev/null || break; sleep 0.25; done
}
# The first run makes the collection and builds its index from the note files.
start_window Today "$notes/Today.canvas"
stop
: >"$HOME/app.log"
start_window Today "$notes/Today.canvas"
for _ in $(seq 1 40); do grep -q "whiteboard.taskLists — cards=1 rows=2" "$HOME/app.log" && break; sleep 0.25; done
grep -q "whiteboard.taskLists — cards=1 rows=2" "$HOME/app.log" || fail "the card did not list the two tasks due today"
xdotool windowraise "$window"
sleep 1
import -window "$window" "$shots/task-list-card.png"
convert "$shots/task-list-card.png" "$HOME/card.ppm"
point=$(python3 "$circle" "$HOME/card.ppm") || fail "no status circle in the grab"
xdotool mousemove --window "$window" $point click 1
written=
for _ in $(seq 1 20); do
    grep -q "^- \[/\] Buy stamps" "$notes/Errands.md" && { written=1; break; }
    sleep 0.25
done
import -window "$window" "$shots/task-list-card-after.png"
[ -n "$written" ] || { cat "$notes/Errands.md"; fail "the first task was not written in progress within 5 s"; }
grep -q "^- \[ \] Post the letter" "$notes/Errands.md" || fail "the second task changed too"
stop
exit 0
' task-list-under-xvfb "$app" "$(dirname "$0")/../../MainWindow/tools" "$notes" "$shots" \
    "$(cd "$(dirname "$0")" && pwd)/find-task-circle.py" || exit 1
echo "the card listed both tasks and its circle wrote the first one in progress"
