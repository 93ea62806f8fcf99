#!/usr/bin/env bash
# The real application on a virtual X server, on a collection with a late task and the Today tab
# chosen in its settings: clicking the sidebar's Tasks row lays the task lists over the note list
# and editor, so that region changes and shows the late card's red, where it showed none before.
#   tasks-row-opens-task-lists.sh <quillhive> <qh-red-on-screen> <collection folder> <pictures folder>
# Exits 77 (skipped) when xvfb-run or xdotool is not installed.
set -u
app=$1 probe=$2 collection=$3 pictures=$4

. "$(dirname "$0")/../../MainWindow/tools/x-session-home.sh"
need_tools xvfb-run xdotool
mkdir -p "$home/Documents/Quillhive" "$XDG_CONFIG_HOME/Quillhive" "$pictures"
cp -R "$collection/." "$home/Documents/Quillhive/"
printf '{ "QHTasksViewTab": "today", "hasSeenOnboarding": true }\n' >"$XDG_CONFIG_HOME/Quillhive/settings.json"

xvfb-run -a -s "-screen 0 1440x900x24" bash -c '
app=$1 probe=$2 pictures=$3 tools=$4

. "$tools/x-window.sh"
start_window Bills

# The note list and editor: right of the sidebar, below the toolbar and the loading banner.
region="$((X + 290)) $((Y + 100)) $((WIDTH - 290)) $((HEIGHT - 100))"
"$probe" "$pictures/before.png" 10 $region --none || fail "the note list and editor already show red"
# The Tasks row, the fifth of the sidebar.
xdotool mousemove --window "$window" 80 240 click 1
"$probe" "$pictures/after.png" 20 $region --unlike "$pictures/before.png" || fail "no late card over the note list and editor"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
' tasks-row-opens-task-lists "$app" "$probe" "$pictures" "$(dirname "$0")/../../MainWindow/tools"
