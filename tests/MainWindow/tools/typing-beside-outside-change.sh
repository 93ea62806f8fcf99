#!/usr/bin/env bash
# The real application on a virtual X server, typed into with xdotool while another process
# writes the open note's file before the autosave:
#   1. words typed at the end and lines appended outside: after the autosave the file holds all four;
#   2. the same line changed on both sides: the file keeps the outside text, the typed text waits in
#      the version store; after a quit and a new start the conflict is held again, and Keep Mine in
#      the note's banner writes the typed text into the file.
#   typing-beside-outside-change.sh <quillhive>
# Exits 77 (skipped) when xvfb-run or xdotool is not installed.
set -u
app=$1

. "$(dirname "$0")/x-session-home.sh"
need_tools xvfb-run xdotool

xvfb-run -a -s "-screen 0 1440x900x24" bash -c '
app=$1 tools=$2
notes=$HOME/Documents/Quillhive
note=$notes/Note.md
fail() { echo "FAIL: $*"; echo "--- note"; cat "$note"; echo "--- application output"; tail -n 30 "$HOME/app.log"; exit 1; }

. "$tools/x-window.sh"
start() { start_window Note; }
quit() {
    xdotool mousemove --window "$window" $((WIDTH * 3 / 4)) $((HEIGHT / 2)) click 1 key ctrl+q
    for _ in $(seq 1 40); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.25; done
    fail "the application did not quit"
}
# Clicks into the text, below its lines, and puts the caret at the end of line $1 (0: the last).
caret() {
    xdotool mousemove --window "$window" $((WIDTH * 3 / 4)) $((HEIGHT / 2)) click 1
    sleep 0.3
    xdotool key ctrl+End
    [ "$1" -gt 0 ] && xdotool key ctrl+Home && for _ in $(seq 2 "$1"); do xdotool key Down; done && xdotool key End
    return 0
}
# Waits until the file (or the files below the folder -r names) holds every piece given.
holds() {
    where=$note flags=-qF
    [ "$1" = -r ] && where=$2 flags=-rqF && shift 2
    for _ in $(seq 1 80); do
        ok=1
        for piece in "$@"; do grep $flags -- "$piece" "$where" || ok=0; done
        [ $ok = 1 ] && return 0
        sleep 0.25
    done
    return 1
}

# 1. Typing at the end while lines are appended outside.
mkdir -p "$notes"
printf "First line\nSecond line\n" >"$note"
start
caret 0
xdotool type --delay 30 " mine1"
sleep 0.5
printf "theirs 1\n" >>"$note"
sleep 1
xdotool type --delay 30 " mine2"
sleep 0.5
printf "theirs 2\n" >>"$note"
holds " mine1" " mine2" "theirs 1" "theirs 2" || fail "a piece of the merged text is missing"
quit
holds " mine1" " mine2" "theirs 1" "theirs 2" || fail "the quit lost a piece"

# 2. The same line changed on both sides.
printf "First line\nSecond line\n" >"$note"
start
caret 2
xdotool type --delay 30 " mine1"
# The edit is in, its autosave (two seconds after the last key) not yet.
sleep 1
sed -i "s/^Second line\$/Second LINE theirs/" "$note"
sleep 1.5
xdotool type --delay 30 " mine2"
holds -r "$XDG_DATA_HOME/Quillhive/versions" "Second line mine1 mine2" || fail "the typed text is not kept in the version store"
grep -qF "Second LINE theirs" "$note" || fail "the outside text was overwritten"
grep -qF "mine" "$note" && fail "the typed text went over the outside change"
quit
grep -qF "Second LINE theirs" "$note" || fail "the quit overwrote the outside text"

start
grep -qF "mine" "$note" && fail "the new start overwrote the outside text"
# Keep Mine, the first of the banner buttons at the top right of the editor.
xdotool mousemove --window "$window" $((WIDTH - 226)) 75 click 1
holds "Second line mine1 mine2" || fail "Keep Mine after the new start did not write the typed text"
quit
exit 0
' typing-beside-outside-change "$app" "$(dirname "$0")"
