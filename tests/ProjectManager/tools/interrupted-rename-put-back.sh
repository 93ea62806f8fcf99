#!/usr/bin/env bash
# The real application on a virtual X server, started over a project rename a killed process left
# half done: one note already renamed and the project list renamed, their originals kept in the
# run's journal. Quillhive puts both back at its start, logs "rewrite recovery: Rename “work” to
# “job”: 1 put back", says so in an alert and removes the journal.
#   interrupted-rename-put-back.sh <quillhive>
# Exits 77 (skipped) when xvfb-run or xdotool is not installed.
set -u
app=$1

. "$(dirname "$0")/../../MainWindow/tools/x-session-home.sh"
need_tools xvfb-run xdotool sha256sum
fail() { echo "FAIL: $*"; exit 1; }

notes=$home/Documents/Quillhive
mkdir -p "$notes/.config"
printf -- '---\nid: 5E1F0000-0000-4000-8000-000000000002\ncreated: 2024-05-01T09:30:00Z\n---\n\nThe plan #projects/work\n- [ ] Call project:work\n' >"$notes/Plan.md"
original=$(cat "$notes/Plan.md"; printf x)
touch -d '2024-05-01 10:00:00' "$notes/Plan.md"
printf '{\n    "work": {\n        "createdDate": "2024-05-01T09:30:00Z",\n        "isArchived": false,\n        "origin": "manual"\n    }\n}\n' >"$notes/.config/projects.json"
registry=$(cat "$notes/.config/projects.json"; printf x)
run=$XDG_DATA_HOME/Quillhive/rewrites/3C0D0000-0000-4000-8000-0000000000BB
mkdir -p "$run/originals"
ln "$notes/Plan.md" "$run/originals/000001"
cp "$notes/.config/projects.json" "$run/originals/schema.json"
before=$(sha256sum <"$notes/Plan.md" | cut -c1-16)
registryBefore=$(sha256sum <"$notes/.config/projects.json" | cut -c1-16)
mtime=$(stat -c %Y "$notes/Plan.md")000000000
# What the run had written: the note renamed in a new file in its place, then the list.
sed 's/work/job/g' "$notes/Plan.md" >"$notes/Plan.md.new"
mv "$notes/Plan.md.new" "$notes/Plan.md"
sed 's/"work"/"job"/' "$run/originals/schema.json" >"$notes/.config/projects.json"
after=$(sha256sum <"$notes/Plan.md" | cut -c1-16)
cat >"$run/run.json" <<JSON
{"collection": "$notes", "title": "Rename “work” to “job”", "state": "writing",
 "schema": {"path": "$notes/.config/projects.json", "original": "originals/schema.json", "beforeDigest": "$registryBefore", "afterDigest": null}}
JSON
printf '{"path":"%s","original":"originals/000001","beforeDigest":"%s","afterDigest":"%s","mtimeNs":"%s","id":"5e1f0000-0000-4000-8000-000000000002","title":"Plan"}\n' \
    "$notes/Plan.md" "$before" "$after" "$mtime" >"$run/files.jsonl"
export QT_LOGGING_RULES="com.quillhive.PropertyRewrite.info=true"

xvfb-run -a -s "-screen 0 1440x900x24" bash -c '
app=$1 tools=$2 run=$3
fail() { echo "FAIL: $*"; exit 1; }
. "$tools/x-window.sh"
"$app" >>"$HOME/app.log" 2>&1 &
pid=$!
for _ in $(seq 1 60); do
    grep -q "rewrite recovery: Rename “work” to “job”: 1 put back" "$HOME/app.log" && break
    sleep 0.5
done
grep -q "rewrite recovery: Rename “work” to “job”: 1 put back" "$HOME/app.log" || { tail -20 "$HOME/app.log"; fail "no recovery logged"; }
alert=$(find_window "Quillhive stopped while changing notes")
[ -n "$alert" ] || fail "no alert said the notes were put back"
[ -d "$run" ] && fail "the run folder is still there"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
' interrupted-rename-put-back "$app" "$(dirname "$0")/../../MainWindow/tools" "$run" || exit 1
[ "$(cat "$notes/Plan.md"; printf x)" = "$original" ] || fail "the note was not given its original bytes back"
[ "$(cat "$notes/.config/projects.json"; printf x)" = "$registry" ] || fail "the project list was not put back"
echo "interrupted rename put back"
