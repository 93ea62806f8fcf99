#!/usr/bin/env bash
# The real application on a virtual X server, in the Tasks view of a collection with a late task:
# the task pane at the right shows the selected task with its red Delete button; Ctrl+Alt+I hides
# it, so the right part of the window changes and shows no red, and Ctrl+Alt+I brings it back.
#   toggle-inspector-hides-task-pane.sh <quillhive> <qh-red-on-screen> <collection folder> <pictures folder>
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

# The right part of the window, below the toolbar, where the pane stands.
region="$((X + WIDTH - 330)) $((Y + 100)) 330 $((HEIGHT - 200))"
# The Tasks row, the fifth of the sidebar.
xdotool mousemove --window "$window" 80 240 click 1
"$probe" "$pictures/shown.png" 20 $region || fail "no task pane with its Delete button at the right"
xdotool key ctrl+alt+i
"$probe" "$pictures/hidden.png" 10 $region --none --unlike "$pictures/shown.png" || fail "Ctrl+Alt+I left the pane"
xdotool key ctrl+alt+i
"$probe" "$pictures/again.png" 10 $region --unlike "$pictures/hidden.png" || fail "Ctrl+Alt+I did not bring the pane back"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
' toggle-inspector-hides-task-pane "$app" "$probe" "$pictures" "$(dirname "$0")/../../MainWindow/tools"
