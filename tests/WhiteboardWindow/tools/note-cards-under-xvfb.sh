#!/usr/bin/env bash
# The real application on a virtual X server over a collection of two notes: a board with a card
# for Plan.md by its note id and one for Ideas.md by its file name alone resolves both from the
# index ("whiteboard.notes — resolved=2 of 2") and its window shows the notes' colours, many more
# than an empty board shows.
#   note-cards-under-xvfb.sh <quillhive> <collection folder>
# Exits 77 (skipped) when xvfb-run, xdotool or ImageMagick's import is not installed.
set -u
app=$1 collection=$2

. "$(dirname "$0")/../../MainWindow/tools/x-session-home.sh"
need_tools xvfb-run xdotool import convert
fail() { echo "FAIL: $*"; exit 1; }

notes=$home/Documents/Quillhive
mkdir -p "$notes"
cp "$collection"/* "$notes/"
export QT_LOGGING_RULES="com.quillhive.whiteboard.info=true"
shots=${QH_ARTIFACTS_DIR:-$home}

xvfb-run -a -s "-screen 0 1440x900x24" bash -c '
app=$1 tools=$2 notes=$3 shots=$4
. "$tools/x-window.sh"
colours() {
    convert "$1" -crop "$((WIDTH - 40))x$((HEIGHT - 120))+20+80" -colors 256 -unique-colors txt:- | wc -l
}
# The first run builds the index from the note files.
start_window Empty "$notes/Empty.canvas"
xdotool windowraise "$window"
sleep 1
import -window "$window" "$shots/empty-board.png"
empty=$(colours "$shots/empty-board.png")
kill -TERM "$pid"
for _ in $(seq 1 60); do kill -0 "$pid" 2>/dev/null || break; sleep 0.25; done
: >"$HOME/app.log"
start_window Cards "$notes/Cards.canvas"
for _ in $(seq 1 40); do grep -q "whiteboard.notes — resolved=2 of 2" "$HOME/app.log" && break; sleep 0.25; done
grep -q "whiteboard.notes — resolved=2 of 2" "$HOME/app.log" || { tail -n 20 "$HOME/app.log"; fail "the two note cards were not resolved"; }
xdotool windowraise "$window"
sleep 2
import -window "$window" "$shots/note-cards.png"
cards=$(colours "$shots/note-cards.png")
[ "$cards" -gt $((empty + 20)) ] || fail "the note cards show no more colours ($cards) than an empty board ($empty)"
kill -TERM "$pid"
for _ in $(seq 1 60); do kill -0 "$pid" 2>/dev/null || break; sleep 0.25; done
exit 0
' note-cards-under-xvfb "$app" "$(dirname "$0")/../../MainWindow/tools" "$notes" "$shots" || exit 1
echo "both note cards resolved and drawn"
