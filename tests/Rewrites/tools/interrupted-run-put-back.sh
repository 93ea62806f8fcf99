#!/usr/bin/env bash
# The real application on a virtual X server, started over a rewrite a killed process left half
# done: one note still as the run wrote it, its original kept in the run's journal. Quillhive puts
# the note back at its start, logs "rewrite recovery: …: 1 put back", says so in an alert and
# removes the journal.
#   interrupted-run-put-back.sh <quillhive>
# Exits 77 (skipped) when xvfb-run or xdotool is not installed.
set -u
app=$1

. "$(dirname "$0")/../../MainWindow/tools/x-session-home.sh"
need_tools xvfb-run xdotool sha256sum
fail() { echo "FAIL: $*"; exit 1; }

notes=$home/Documents/Quillhive
mkdir -p "$notes"
printf -- '---\nid: 5E1F0000-0000-4000-8000-000000000001\ncreated: 2024-05-01T09:30:00Z\nstatus: active\n---\n\nThe original.\n' >"$notes/Plan.md"
original=$(cat "$notes/Plan.md"; printf x)
touch -d '2024-05-01 10:00:00' "$notes/Plan.md"
run=$XDG_DATA_HOME/Quillhive/rewrites/3C0D0000-0000-4000-8000-0000000000AA
mkdir -p "$run/originals"
ln "$notes/Plan.md" "$run/originals/000001"
before=$(sha256sum <"$notes/Plan.md" | cut -c1-16)
mtime=$(stat -c %Y "$notes/Plan.md")000000000
# The run's replacement: a new file in the note's place.
printf -- '---\nid: 5E1F0000-0000-4000-8000-000000000001\ncreated: 2024-05-01T09:30:00Z\nstage: active\n---\n\nThe original.\n' >"$notes/Plan.md.new"
mv "$notes/Plan.md.new" "$notes/Plan.md"
after=$(sha256sum <"$notes/Plan.md" | cut -c1-16)
cat >"$run/run.json" <<JSON
{"collection": "$notes", "title": "Rename “status” to “stage”", "state": "writing",
 "schema": {"path": "$notes/.properties/schema.json", "original": null, "beforeDigest": null, "afterDigest": null}}
JSON
printf '{"path":"%s","original":"originals/000001","beforeDigest":"%s","afterDigest":"%s","mtimeNs":"%s","id":"5e1f0000-0000-4000-8000-000000000001","title":"Plan","keys":["status","stage"],"before":{"status":"active"},"after":{"stage":"active"}}\n' \
    "$notes/Plan.md" "$before" "$after" "$mtime" >"$run/files.jsonl"
export QT_LOGGING_RULES="com.quillhive.PropertyRewrite.info=true"

xvfb-run -a -s "-screen 0 1440x900x24" bash -c '
app=$1 tools=$2 notes=$3 run=$4
fail() { echo "FAIL: $*"; exit 1; }
. "$tools/x-window.sh"
"$app" >>"$HOME/app.log" 2>&1 &
pid=$!
for _ in $(seq 1 60); do
    grep -q "rewrite recovery: Rename “status” to “stage”: 1 put back" "$HOME/app.log" && break
    sleep 0.5
done
grep -q "rewrite recovery: Rename “status” to “stage”: 1 put back" "$HOME/app.log" || { cat "$HOME/app.log" | tail -20; fail "no recovery logged"; }
alert=$(find_window "Quillhive stopped while changing notes")
[ -n "$alert" ] || fail "no alert said the notes were put back"
[ -d "$run" ] && fail "the run folder is still there"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
' interrupted-run-put-back "$app" "$(dirname "$0")/../../MainWindow/tools" "$notes" "$run" || exit 1
[ "$(cat "$notes/Plan.md"; printf x)" = "$original" ] || fail "the note was not given its original bytes back"
[ "$(stat -c %Y "$notes/Plan.md")" = "${mtime%000000000}" ] || fail "the note did not get its time back"
echo "interrupted run put back"
