#!/usr/bin/env bash
# The real application on a virtual X server over three notes holding "zebra" and one without:
# Ctrl+Shift+F opens the "Search" window, typing "zebra" lists the three notes in it, and the
# application's log names the rows it published; Down and Return then open the first of them in
# the main window and close the "Search" window.
#   search-popover-under-xvfb.sh <quillhive> <folder for the grab>
# Exits 77 (skipped) when xvfb-run, xdotool or ImageMagick's import is not installed.
set -u
app=$1 out=$2

. "$(dirname "$0")/../../MainWindow/tools/x-session-home.sh"
need_tools xvfb-run xdotool import convert
notes="$home/Documents/Quillhive"
mkdir -p "$notes" "$out"
printf '# Stripes\n\nA zebra at the water.\n' >"$notes/Stripes.md"
printf '# Savanna\n\nThe zebra herd moves on.\n' >"$notes/Savanna.md"
printf '# Crossing\n\nWait at the zebra crossing.\n' >"$notes/Crossing.md"
printf '# Horses\n\nNothing striped here.\n' >"$notes/Horses.md"
export QT_LOGGING_RULES="com.quillhive.SearchPopover.info=true;com.quillhive.launch.debug=true"

xvfb-run -a -s "-screen 0 1440x900x24" bash -c '
app=$1 tools=$2 out=$3
. "$tools/x-window.sh"
start_window ".+"
xdotool mousemove --window "$window" $((WIDTH / 2)) $((HEIGHT / 2)) click 1
sleep 0.5
xdotool key ctrl+shift+f
search=$(find_window Search)
[ -n "$search" ] || fail "Ctrl+Shift+F showed no Search window"
sleep 1
xdotool type --delay 60 "zebra"
sleep 2
grep -q "searchPopover.rows — notes=3 " "$HOME/app.log" || fail "the log names no three rows for zebra"
import -window "$search" "$out/search-popover.png" || fail "no grab of the Search window"
# The table of rows leaves more than a few colours in the grab of the lower part of the window.
colours=$(convert "$out/search-popover.png" -gravity south -crop 100%x60%+0+0 +repage -format %k info:)
[ "${colours:-0}" -gt 8 ] || fail "the Search window shows no rows ($colours colours)"
# The launch may have opened a note already: only an opening after Return counts.
before=$(grep -c "rootSplit\.openNote" "$HOME/app.log")
xdotool key Down
sleep 0.3
xdotool key Return
opened=
for _ in $(seq 1 20); do
    opened=$(grep "rootSplit\.openNote" "$HOME/app.log" | tail -n +$((before + 1)) | grep -E "(Stripes|Savanna|Crossing)\.md" | tail -1)
    [ -n "$opened" ] && break
    sleep 0.5
done
[ -n "$opened" ] || fail "Down and Return opened no zebra note"
sleep 0.5
[ -z "$(xdotool search --onlyvisible --name "^Search\$" 2>/dev/null)" ] || fail "the Search window stayed after opening a note"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
' search-popover-under-xvfb "$app" "$(dirname "$0")/../../MainWindow/tools" "$out"
