#!/usr/bin/env bash
# The real application on a virtual X server, on the graph fixture: Ctrl+Alt+G in the main window
# opens a window named "Collection Graph" whose log traces the layout of every live note, whose
# graph below the filter bar is not blank, and the keys pressed again bring the same window back.
#   graph-window-under-xvfb.sh <quillhive> <qh-screen-grab> <collection folder> <pictures folder>
# Exits 77 (skipped) when xvfb-run or xdotool is not installed.
set -u
app=$1 grabber=$2 collection=$3 pictures=$4

. "$(dirname "$0")/../../MainWindow/tools/x-session-home.sh"
need_tools xvfb-run xdotool
mkdir -p "$home/Documents/Quillhive" "$pictures"
cp -R "$collection/." "$home/Documents/Quillhive/"
# The layout's trace line is a debug line of the launch trace.
export QT_LOGGING_RULES="com.quillhive.launch.debug=true"

xvfb-run -a -s "-screen 0 1440x900x24" bash -c '
app=$1 grabber=$2 pictures=$3 tools=$4

. "$tools/x-window.sh"
start_window "[A-Z][a-z]+"

press_keys() {
    # Into the main window, left of where the graph window opens.
    xdotool mousemove --window "$window" 60 $((HEIGHT / 2)) click 1
    sleep 0.5
    xdotool key ctrl+alt+g
}
find_graph() {
    graph=
    for _ in $(seq 1 40); do
        graph=$(xdotool search --onlyvisible --name "^Collection Graph\$" 2>/dev/null)
        [ -n "$graph" ] && break
        sleep 0.25
    done
}

press_keys
find_graph
[ -n "$graph" ] || fail "Ctrl+Alt+G showed no Collection Graph window"
# Eleven notes out of the trash: the trashed one is left out.
for _ in $(seq 1 40); do
    grep -q "graphView.layout — nodes=11 edges=" "$HOME/app.log" && break
    sleep 0.25
done
grep -q "graphView.layout — nodes=11 edges=" "$HOME/app.log" || fail "no layout of the 11 live notes was traced"
eval "$(xdotool getwindowgeometry --shell "$graph")"
[ "$WIDTH" -eq 1152 ] && [ "$HEIGHT" -eq 720 ] || fail "the graph window is $WIDTH x $HEIGHT, not 1152 x 720"
# The graph below the filter bar: dots and links, not one colour.
"$grabber" "$pictures/graph.png" 20 $X $((Y + 40)) $WIDTH $((HEIGHT - 40)) || fail "the graph is blank"

press_keys
sleep 1
again=$(xdotool search --onlyvisible --name "^Collection Graph\$" 2>/dev/null)
[ "$again" = "$graph" ] || fail "the keys again showed $again, not the window $graph"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
' graph-window-under-xvfb "$app" "$grabber" "$pictures" "$(dirname "$0")/../../MainWindow/tools"
