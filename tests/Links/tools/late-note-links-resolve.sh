#!/usr/bin/env bash
# The real application on a virtual X server, on a collection of "Plan" and "Café" (its file
# name decomposed): while it runs another program writes "Late.md" with CR LF lines and
# "[[Plan]] and [[café]]" on its second line. Within 5 s the index holds both of Late's link
# rows with their targets, on line 1, with no CR in their text.
#   late-note-links-resolve.sh <quillhive>
# Exits 77 (skipped) when xvfb-run, xdotool or python3 is not installed.
set -u
app=$1

for tool in xvfb-run xdotool python3; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "$tool is not installed: skipped"
        exit 77
    fi
done
python=$(command -v python3)

. "$(dirname "$0")/../../MainWindow/tools/x-session-home.sh"
folder="$home/Documents/Quillhive"
mkdir -p "$folder"
printf 'The cafe\n' >"$folder/$(printf 'Cafe\xcc\x81').md"
printf 'The plan\n' >"$folder/Plan.md"
touch -d '1 minute ago' "$folder/$(printf 'Cafe\xcc\x81').md"

xvfb-run -a -s "-screen 0 1440x900x24" bash -c '
app=$1 tools=$2 python=$3
folder="$HOME/Documents/Quillhive"
fail() { echo "FAIL: $*"; echo "--- rows"; echo "$rows"; echo "--- application output"; tail -n 30 "$HOME/app.log"; kill "$pid" 2>/dev/null; exit 1; }
rows=

. "$tools/x-window.sh"
start_window Plan
printf "Late thoughts\r\n[[Plan]] and [[caf\xc3\xa9]]\r\nend\r\n" >"$folder/Late.md.tmp"
mv "$folder/Late.md.tmp" "$folder/Late.md"
# Each of Late'"'"'s link rows: reference, the title of its target, line number and line text.
query() {
    "$python" - "$HOME" <<"PY"
import os, sqlite3, sys
stores = [os.path.join(folder, name) for folder, _, names in os.walk(sys.argv[1]) for name in names
          if name.endswith(".store")]
for store in stores:
    db = sqlite3.connect("file:" + store + "?mode=ro", uri=True)
    try:
        for row in db.execute(
            "SELECT b.targetNoteReference, t.title, b.sourceParagraphIndex, b.sourceParagraph"
            " FROM backlinks b JOIN notes s ON s.pk = b.note_pk LEFT JOIN notes t ON t.id = b.targetNoteID"
            " WHERE s.title = ? ORDER BY b.targetNoteReference", ("Late",)):
            print(repr(row))
    except sqlite3.Error as error:
        print("unreadable:", store, error, file=sys.stderr)
PY
}
expected="('"'"'Plan'"'"', '"'"'Plan'"'"', 1, '"'"'[[Plan]] and [[café]]'"'"')
('"'"'café'"'"', '"'"'Café'"'"', 1, '"'"'[[Plan]] and [[café]]'"'"')"
for _ in $(seq 1 10); do
    rows=$(query)
    [ "$("$python" -c "import sys, unicodedata; print(unicodedata.normalize(\"NFC\", sys.argv[1]))" "$rows")" = "$expected" ] && break
    sleep 0.5
done
[ "$("$python" -c "import sys, unicodedata; print(unicodedata.normalize(\"NFC\", sys.argv[1]))" "$rows")" = "$expected" ] \
    || fail "Late'"'"'s link rows are not both resolved on line 1 within 5 s"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
' late-note-links-resolve "$app" "$(dirname "$0")/../../MainWindow/tools" "$python"
