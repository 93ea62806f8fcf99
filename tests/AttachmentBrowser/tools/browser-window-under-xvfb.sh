#!/usr/bin/env bash
# The real application on a virtual X server: Ctrl+Shift+A in the main window opens the window
# titled "Attachment Browser", which lists the collection's attachments and is not blank.
#   browser-window-under-xvfb.sh <quillhive> <qh-screen-grab> <collection folder>
# Exits 77 (skipped) when xvfb-run or xdotool is not installed.
set -u
app=$1 grabber=$2 collection=$3

. "$(dirname "$0")/../../MainWindow/tools/x-session-home.sh"
need_tools xvfb-run xdotool
mkdir -p "$home/Documents/Quillhive"
cp -R "$collection/." "$home/Documents/Quillhive/"
export QT_LOGGING_RULES="com.quillhive.AttachmentBrowser.debug=true"

xvfb-run -a -s "-screen 0 1440x900x24" bash -c '
app=$1 tools=$2 grabber=$3 picture=$4

. "$tools/x-window.sh"
start_window "[A-Za-z].*"

xdotool mousemove --window "$window" $((WIDTH * 3 / 4)) $((HEIGHT / 2)) click 1
sleep 0.5
xdotool key ctrl+shift+a
browser=$(find_window "Attachment Browser")
[ -n "$browser" ] || fail "Ctrl+Shift+A showed no window titled Attachment Browser"
listed=
for _ in $(seq 1 40); do
    listed=$(grep -o "listed [0-9]* files" "$HOME/app.log" | tail -1)
    [ -n "$listed" ] && break
    sleep 0.25
done
[ "$listed" = "listed 6 files" ] || fail "expected the six files of the fixture, got: $listed"
sleep 1
eval "$(xdotool getwindowgeometry --shell "$browser")"
[ "$WIDTH" -ge 400 ] && [ "$HEIGHT" -ge 300 ] || fail "the browser is ${WIDTH}x${HEIGHT}"
"$grabber" "$picture" 10 "$X" "$Y" "$WIDTH" "$HEIGHT" >/dev/null || fail "the browser stayed blank"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
' browser-window-under-xvfb "$app" "$(dirname "$0")/../../MainWindow/tools" "$grabber" "$home/browser.png" || exit 1
if [ -n "${QH_ARTIFACTS_DIR:-}" ]; then
    mkdir -p "$QH_ARTIFACTS_DIR/AttachmentBrowser" && cp "$home/browser.png" "$QH_ARTIFACTS_DIR/AttachmentBrowser/" 2>/dev/null
fi
exit 0
