#!/usr/bin/env bash
# The real application on a virtual X server in a private session bus with a stand-in for the
# notification service: reminders on, a note with a task due today and a reminder of it left from
# a run that ended before it fell due. At start the missed reminder is shown ("Task Due Today"
# with the note's title and the task's words), the service answers "Mark Done", and the task's
# line in the note file is then done today.
#   reminder-under-xvfb.sh <quillhive>
# Exits 77 (skipped) when xvfb-run, dbus-run-session or Python's D-Bus bindings are missing.
set -u
app=$1
tools=$(cd "$(dirname "$0")" && pwd)

# Debian's Python, which the Debian packages of its D-Bus bindings serve.
py=/usr/bin/python3
for tool in xvfb-run dbus-run-session "$py"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "$tool is not installed: skipped"
        exit 77
    fi
done
if ! "$py" -c 'import dbus, gi' 2>/dev/null; then
    echo "python3-dbus or python3-gi is not installed: skipped"
    exit 77
fi

. "$tools/../../MainWindow/tools/x-session-home.sh"

today=$(date +%F)
task=2B000001-0000-4000-8000-000000000001
note=$HOME/Documents/Quillhive/Chores.md
mkdir -p "$HOME/Documents/Quillhive" "$XDG_CONFIG_HOME/Quillhive" "$XDG_DATA_HOME/Quillhive/notifications"
cat >"$note" <<NOTE
---
id: 6F1C2A40-2222-4222-8222-222222222222
created: 2024-05-01T09:30:00Z
qh-tasks: 0:$task
---
- [ ] Water the <b>plants</b> due:$today
NOTE
cat >"$XDG_CONFIG_HOME/Quillhive/settings.json" <<SETTINGS
{ "taskNotificationsEnabled": true, "taskNotificationTiming": 0, "hasSeenOnboarding": true }
SETTINGS
cat >"$XDG_DATA_HOME/Quillhive/notifications/pending.json" <<PENDING
[ { "identifier": "qh-task-due-$task", "title": "Task Due Today", "subtitle": "Chores",
    "body": "Water the <b>plants</b>", "userInfo": { "noteID": "6F1C2A40-2222-4222-8222-222222222222", "taskID": "$task" }, "categoryIdentifier": "qh-task-due",
    "threadIdentifier": "qh-tasks", "fire": "${today}T00:00" } ]
PENDING

dbus-run-session -- xvfb-run -a -s "-screen 0 1440x900x24" bash -c '
app=$1 tools=$2 note=$3 today=$4 py=$5
log=$HOME/notify.log
fail() { echo "FAIL: $*"; echo "--- note"; cat "$note"; echo "--- Notify calls"; cat "$log" 2>/dev/null
         echo "--- application output"; tail -n 40 "$HOME/app.log"; exit 1; }
"$py" "$tools/fake-notification-service.py" "$log" qh-action-mark-done &
service=$!
for _ in $(seq 1 40); do [ -e "$log.ready" ] && break; sleep 0.25; done
[ -e "$log.ready" ] || fail "the stand-in service did not start"
"$app" >"$HOME/app.log" 2>&1 &
pid=$!
done=
for _ in $(seq 1 120); do
    grep -qE "^- \[x\] Water the <b>plants</b> due:$today done:$today\$" "$note" && done=1 && break
    sleep 0.5
done
kill "$pid" "$service" 2>/dev/null
wait "$pid" 2>/dev/null
[ -n "$done" ] || fail "the task was not marked done"
"$py" - "$log" <<CHECK || fail "the reminder was not shown as expected"
import json, sys
calls = [json.loads(line) for line in open(sys.argv[1])]
due = [c for c in calls if c["summary"] == "Task Due Today"]
assert len(due) == 1, calls
shown = due[0]
assert shown["app"] == "Quillhive", shown
assert shown["body"] == "Chores\nWater the &lt;b&gt;plants&lt;/b&gt;", shown
assert shown["actions"][0::2] == ["default", "qh-action-mark-done", "qh-action-snooze-1h", "qh-action-snooze-tomorrow"], shown
assert shown["hints"].get("desktop-entry") == "quillhive", shown
assert shown["hints"].get("sound-name") == "message-new-instant", shown
CHECK
echo "reminder shown and marked done"
' reminder-under-xvfb "$app" "$tools" "$note" "$today" "$py"
