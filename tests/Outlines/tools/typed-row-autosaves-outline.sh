#!/usr/bin/env bash
# The real application on a virtual X server, given a copy of the kitchen-sink outline on its
# command line: a row typed at the end is autosaved into the outline, which xmllint reads, which
# keeps every row id it had (but the code row merged into the one before it), and in which the
# typed row has a new 21-character id.
#   typed-row-autosaves-outline.sh <quillhive> <kitchen-sink.bike> <artifacts folder>
# Exits 77 (skipped) when xvfb-run, xdotool or xmllint is not installed.
set -u
app=$1 original=$2 artifacts=${QH_ARTIFACTS_DIR:+$QH_ARTIFACTS_DIR/Outlines}
artifacts=${artifacts:-$3}

. "$(dirname "$0")/../../MainWindow/tools/x-session-home.sh"
need_tools xvfb-run xdotool xmllint
mkdir -p "$home/Outlines" "$artifacts"
outline=$home/Outlines/kitchen-sink.bike
cp "$original" "$outline"

xvfb-run -a -s "-screen 0 1440x900x24" bash -c '
app=$1 outline=$2 original=$3 artifacts=$4 tools=$5
fail() {
    echo "FAIL: $*"; echo "--- outline"; cat "$outline"; echo "--- application output"; tail -n 30 "$HOME/app.log"
    kill "$pid" 2>/dev/null; exit 1
}
. "$tools/x-window.sh"
start_window "kitchen-sink.*" "$outline"
# The main window opens above it; into the text, to its end, and a new row typed there.
click_into_text
xdotool key ctrl+End
xdotool key Return
xdotool type --delay 30 "Typed row"
for _ in $(seq 1 80); do
    grep -qF "Typed row</p>" "$outline" && break
    sleep 0.25
done
grep -qF "Typed row</p>" "$outline" || fail "the typed row was not autosaved"
cp "$outline" "$artifacts/autosaved-kitchen-sink.bike"

xmllint --noout --nonet "$outline" || fail "the autosaved outline is no XML"
for id in $(grep -o "<li id=\"[^\"]*\"" "$original" | sed "s/<li id=\"\(.*\)\"/\1/"); do
    [ "$id" = c2 ] && continue
    grep -qF "<li id=\"$id\"" "$outline" || fail "row id $id was lost"
done
grep -qE "<li id=\"[A-Za-z0-9_-]{21}\" data-type=\"body\"><p>Typed row</p>" "$outline" \
    || fail "the typed row has no 21-character id"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
' typed-row-autosaves-outline "$app" "$outline" "$original" "$artifacts" "$(dirname "$0")/../../MainWindow/tools"
