#!/usr/bin/env bash
# quillhive-intents beside the real application on a virtual X server: words typed into the open
# note and not yet saved, then append-to-note on that note; the helper's save request saves the
# typing first, the note takes the appended line in, and after quitting the file holds both
# texts, each once, as the application's index row does meanwhile.
#   typing-and-append-under-xvfb.sh <quillhive> <quillhive-intents>
# Exits 77 (skipped) when xvfb-run or xdotool is not installed.
set -u
app=$1 intents=$2

. "$(dirname "$0")/../../MainWindow/tools/x-session-home.sh"
need_tools xvfb-run xdotool
notes="$home/Documents/Quillhive"
mkdir -p "$notes"
printf -- '---\nid: 5B2D0F3E-7B2D-4E6F-9A8B-1C2D3E4F5A6B\ncreated: 2024-01-01T09:00:00Z\n---\n# Plan\n\nSome text.\n' >"$notes/Plan.md"
export QT_LOGGING_RULES="com.quillhive.intents.info=true"

xvfb-run -a -s "-screen 0 1440x900x24" bash -c '
app=$1 intents=$2 tools=$3
note="$HOME/Documents/Quillhive/Plan.md"
. "$tools/x-window.sh"
start_window "Plan.*"
click_into_text
xdotool key ctrl+End
xdotool type --delay 30 " Typed in the window"
# Well inside the autosave delay: the typing is only in the window.
grep -q "Typed in the window" "$note" && fail "the typing was saved before the helper asked"
answer=$("$intents" append-to-note --note 5B2D0F3E-7B2D-4E6F-9A8B-1C2D3E4F5A6B --content "From the helper" 2>&1) \
    || fail "append-to-note failed: $answer"
save=$(grep -n "intents.request — save $note" "$HOME/app.log" | head -1 | cut -d: -f1)
reload=$(grep -n "intents.request — reload $note" "$HOME/app.log" | head -1 | cut -d: -f1)
[ -n "$save" ] || fail "no save was asked for"
[ -n "$reload" ] && [ "$reload" -gt "$save" ] || fail "no reload was asked for after the save"
# The application index row of the note holds both texts.
for words in "Typed in the window" "From the helper"; do
    found=
    for _ in $(seq 1 20); do
        found=$("$intents" search-notes --query "$words" 2>&1 | grep -c "^Plan	")
        [ "$found" -ge 1 ] && break
        sleep 0.25
    done
    [ "$found" -ge 1 ] || fail "the index row of Plan does not hold \"$words\""
done
kill "$pid" 2>/dev/null
for _ in $(seq 1 60); do kill -0 "$pid" 2>/dev/null || break; sleep 0.25; done
typed=$(grep -o "Typed in the window" "$note" | wc -l)
appended=$(grep -o "From the helper" "$note" | wc -l)
[ "$typed" -eq 1 ] && [ "$appended" -eq 1 ] || { cat "$note"; fail "the file holds the typing $typed and the line $appended times"; }
exit 0
' typing-and-append-under-xvfb "$app" "$intents" "$(dirname "$0")/../../MainWindow/tools"
