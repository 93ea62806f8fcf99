#!/usr/bin/env bash
# The real application on a virtual X server, launched in browse mode as it comes back after the
# gallery was left showing. Once the cards have their pictures, the window is the application's
# only one on the screen (the pictures are made without windows of their own there), raising it
# changes nothing in its toolbar (no stale pixels lay over it), and "Hide Gallery" (Ctrl+Meta+G)
# paints the editor where the sidebar was, red Tasks count and all gone.
#   relaunch-paints-whole-window.sh <quillhive> <qh-red-on-screen> <collection folder> <pictures folder>
# Exits 77 (skipped) when xvfb-run or xdotool is not installed.
set -u
app=$1 probe=$2 collection=$3 pictures=$4

. "$(dirname "$0")/../../MainWindow/tools/x-session-home.sh"
need_tools xvfb-run xdotool
mkdir -p "$home/Documents/Quillhive" "$XDG_CONFIG_HOME/Quillhive" "$pictures"
cp -R "$collection/." "$home/Documents/Quillhive/"
echo '{ "qhInlineGalleryWasLastMode": true, "hasSeenOnboarding": true }' >"$XDG_CONFIG_HOME/Quillhive/settings.json"
export QT_LOGGING_RULES="com.quillhive.launch.debug=true"

xvfb-run -a -s "-screen 0 1440x900x24" bash -c '
app=$1 probe=$2 pictures=$3 tools=$4
. "$tools/x-window.sh"
start_window ".+"
for _ in $(seq 1 40); do
    grep -qE "gallery\.applyRows.*cards=10" "$HOME/app.log" && break
    sleep 0.25
done
grep -qE "gallery\.applyRows.*cards=10" "$HOME/app.log" || fail "the launch did not come back in the gallery"
# The picture card shows its red chart in the middle pane once the pictures are made.
middle="$((X + 245)) $((Y + 90)) 260 $((HEIGHT - 130))"
"$probe" "$pictures/cards.png" 30 $middle || fail "the cards never showed their pictures"
sleep 1
shown=$(xdotool search --maxdepth 1 --onlyvisible --pid "$pid" --name . 2>/dev/null | wc -l)
[ "$shown" -eq 1 ] || fail "$shown windows of the application are on the screen, not 1"

# The sidebar with its red Tasks count, then Ctrl+Meta+G with the window left where it is.
sidebar="$X $((Y + 60)) 240 420"
"$probe" "$pictures/sidebar.png" 10 $sidebar || fail "the sidebar shows no red Tasks count"
xdotool mousemove --window "$window" $((WIDTH * 3 / 4)) $((HEIGHT / 2)) click 1
sleep 0.5
xdotool key ctrl+super+g
"$probe" "$pictures/hidden.png" 10 $sidebar --none --unlike "$pictures/sidebar.png" \
    || fail "Hide Gallery left the old sidebar on the screen"

# What the toolbar shows is what the window draws: raising it repaints nothing that differs.
toolbar="$X $((Y + 20)) $WIDTH 36"
sleep 1
"$probe" "$pictures/toolbar.png" 1 $toolbar --none >/dev/null 2>&1
xdotool windowraise "$window"
sleep 1
if "$probe" "$pictures/toolbar-raised.png" 2 $toolbar --none --unlike "$pictures/toolbar.png"; then
    fail "the toolbar changed when its window was raised: it showed stale pixels"
fi
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
' relaunch-paints-whole-window "$app" "$probe" "$pictures" "$(dirname "$0")/../../MainWindow/tools"
