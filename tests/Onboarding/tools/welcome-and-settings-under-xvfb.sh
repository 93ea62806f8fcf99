#!/usr/bin/env bash
# The real application on a virtual X server: on a fresh home the window "Welcome to Quillhive"
# appears by itself; once the welcome pages were seen it does not, and Ctrl+, opens the settings
# window on its General tab.
#   welcome-and-settings-under-xvfb.sh <quillhive>
# Exits 77 (skipped) when xvfb-run or xdotool is not installed.
set -u
app=$1

. "$(dirname "$0")/../../MainWindow/tools/x-session-home.sh"
need_tools xvfb-run xdotool
# A fresh home: not even the welcome pages seen.
rm -f "$XDG_CONFIG_HOME/Quillhive/settings.json"

xvfb-run -a -s "-screen 0 1440x900x24" bash -c '
app=$1 tools=$2

. "$tools/x-window.sh"
"$app" >>"$HOME/app.log" 2>&1 &
pid=$!
welcome=$(find_window "Welcome to Quillhive")
[ -n "$welcome" ] || welcome=$(find_window "Welcome to Quillhive")
[ -n "$welcome" ] || fail "a fresh home showed no window titled Welcome to Quillhive"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null

# The welcome pages seen: the next start shows only the main window.
settings=$(find "$XDG_CONFIG_HOME" -name settings.json | head -1)
[ -n "$settings" ] || fail "the first start wrote no settings file"
python3 - "$settings" <<PY
import json, sys
path = sys.argv[1]
data = json.load(open(path))
data["hasSeenOnboarding"] = True
json.dump(data, open(path, "w"))
PY
: >"$HOME/app.log"
"$app" >>"$HOME/app.log" 2>&1 &
pid=$!
window=
for _ in $(seq 1 60); do
    window=$(xdotool search --onlyvisible --class quillhive 2>/dev/null | head -1)
    [ -n "$window" ] && break
    sleep 0.5
done
[ -n "$window" ] || fail "the second start showed no window"
sleep 3
[ -z "$(xdotool search --onlyvisible --name "^Welcome to Quillhive\$" 2>/dev/null)" ] \
    || fail "the welcome window showed although it was seen"
eval "$(xdotool getwindowgeometry --shell "$window")"
click_into_text
xdotool key ctrl+comma
general=$(find_window General)
[ -n "$general" ] || fail "Ctrl+, showed no window titled General"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
' welcome-and-settings-under-xvfb "$app" "$(dirname "$0")/../../MainWindow/tools"
