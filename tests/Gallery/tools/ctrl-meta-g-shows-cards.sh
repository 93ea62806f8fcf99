#!/usr/bin/env bash
# The real application on a virtual X server over the gallery's collection: Ctrl+Meta+G turns the
# middle pane into the gallery, whose cards the log counts and whose picture card shows its red
# chart in the middle pane; the settings keep browse mode, so the next launch starts with the
# gallery, and View ▸ "Show Note List" (Ctrl+Meta+2) goes back to the list and forgets it.
#   ctrl-meta-g-shows-cards.sh <quillhive> <qh-red-on-screen> <collection folder> <pictures folder>
# Exits 77 (skipped) when xvfb-run or xdotool is not installed.
set -u
app=$1 probe=$2 collection=$3 pictures=$4

. "$(dirname "$0")/../../MainWindow/tools/x-session-home.sh"
need_tools xvfb-run xdotool
mkdir -p "$home/Documents/Quillhive" "$XDG_CONFIG_HOME/Quillhive" "$pictures"
cp -R "$collection/." "$home/Documents/Quillhive/"
export QT_LOGGING_RULES="com.quillhive.launch.debug=true"

xvfb-run -a -s "-screen 0 1440x900x24" bash -c '
app=$1 probe=$2 pictures=$3 tools=$4
settings="$HOME/.config/Quillhive/settings.json"
. "$tools/x-window.sh"
start_window ".+"
xdotool windowraise "$window"
xdotool mousemove --window "$window" $((WIDTH * 3 / 4)) $((HEIGHT / 2)) click 1
sleep 0.5
grep -q "gallery.applyRows" "$HOME/app.log" && fail "the gallery showed before it was asked for"
# The middle pane, right of the sidebar, as the note list shows it.
region="$((X + 220)) $((Y + 80)) 700 $((HEIGHT - 120))"
"$probe" "$pictures/list.png" 1 $region >/dev/null 2>&1
xdotool key ctrl+super+g
for _ in $(seq 1 40); do
    grep -qE "gallery\.applyRows.*cards=10" "$HOME/app.log" && break
    sleep 0.25
done
grep -qE "gallery\.applyRows.*cards=10" "$HOME/app.log" || fail "Ctrl+Meta+G showed no ten cards"
# The cards take the pane: the picture card shows its red chart, and the pane changed.
sleep 3
"$probe" "$pictures/gallery.png" 30 $region --unlike "$pictures/list.png" || fail "no card picture in the middle pane"
for _ in $(seq 1 20); do
    grep -qE "\"qhInlineGalleryWasLastMode\": *true" "$settings" 2>/dev/null && break
    sleep 0.25
done
grep -qE "\"qhInlineGalleryWasLastMode\": *true" "$settings" || fail "settings.json does not keep browse mode"
# The next launch starts in browse mode.
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
: >"$HOME/app.log"
start_window ".+"
for _ in $(seq 1 40); do
    grep -qE "gallery\.applyRows.*cards=10" "$HOME/app.log" && break
    sleep 0.25
done
grep -qE "gallery\.applyRows.*cards=10" "$HOME/app.log" || fail "the next launch did not show the gallery"
xdotool windowraise "$window"
xdotool mousemove --window "$window" $((WIDTH * 3 / 4)) $((HEIGHT / 2)) click 1
sleep 0.5
xdotool key ctrl+super+2
for _ in $(seq 1 20); do
    grep -qE "\"qhInlineGalleryWasLastMode\": *false" "$settings" 2>/dev/null && break
    sleep 0.25
done
grep -qE "\"qhInlineGalleryWasLastMode\": *false" "$settings" || fail "Show Note List left browse mode on"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
' ctrl-meta-g-shows-cards "$app" "$probe" "$pictures" "$(dirname "$0")/../../MainWindow/tools"
