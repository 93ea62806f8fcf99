#!/usr/bin/env bash
# quillhive-intents beside the real application on a virtual X server, over three notes, two of
# them holding "milk": system.searchInApp with no Quillhive running starts it, and once its
# channel answers, the window's "Search" window opens on the text and lists the two notes; then
# notes.createNote names the note it made.
#   search-in-app-under-xvfb.sh <quillhive> <quillhive-intents>
# Exits 77 (skipped) when xvfb-run or xdotool is not installed.
set -u
app=$1 intents=$2

. "$(dirname "$0")/../../MainWindow/tools/x-session-home.sh"
need_tools xvfb-run xdotool
notes="$home/Documents/Quillhive"
mkdir -p "$notes"
printf '# Breakfast\n\nOats with milk.\n' >"$notes/Breakfast.md"
printf '# Groceries\n\nMilk, eggs and bread.\n' >"$notes/Groceries.md"
printf '# Garden\n\nWater the roses.\n' >"$notes/Garden.md"
export QT_LOGGING_RULES="com.quillhive.SearchPopover.info=true;com.quillhive.intents.info=true"
# The helper starts the quillhive it finds on the path; its output goes nowhere, so the
# application's own log is read from a wrapper.
mkdir -p "$home/bin"
printf '#!/bin/sh\necho $$ >"%s/app.pid"\nexec "%s" "$@" >>"%s/app.log" 2>&1\n' "$home" "$app" "$home" >"$home/bin/quillhive"
chmod +x "$home/bin/quillhive"
export PATH="$home/bin:$PATH"

xvfb-run -a -s "-screen 0 1440x900x24" bash -c '
intents=$1 tools=$2
. "$tools/x-window.sh"
answer=$("$intents" system.searchInApp --criteria milk 2>&1) || fail "system.searchInApp failed: $answer"
pid=$(cat "$HOME/app.pid" 2>/dev/null)
search=$(find_window Search)
[ -n "$search" ] || fail "no Search window opened"
rows=
for _ in $(seq 1 20); do
    rows=$(grep -o "searchPopover.rows — notes=[0-9]*" "$HOME/app.log" | tail -1)
    [ "$rows" = "searchPopover.rows — notes=2" ] && break
    sleep 0.5
done
[ "$rows" = "searchPopover.rows — notes=2" ] || fail "the Search window did not list the two notes ($rows)"
grep -q "intents.request — searchInApp" "$HOME/app.log" || fail "the channel took no searchInApp request"
created=$("$intents" notes.createNote --name " Trip " 2>&1) || fail "notes.createNote failed: $created"
[ "$(printf "%s" "$created" | head -1)" = "Created the note \"Trip\"." ] || fail "notes.createNote said: $created"
[ -f "$HOME/Documents/Quillhive/Trip.md" ] || fail "no Trip.md"
kill "$pid" 2>/dev/null
for _ in $(seq 1 40); do kill -0 "$pid" 2>/dev/null || break; sleep 0.25; done
exit 0
' search-in-app-under-xvfb "$intents" "$(dirname "$0")/../../MainWindow/tools"
