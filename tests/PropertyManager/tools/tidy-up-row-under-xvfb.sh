#!/usr/bin/env bash
# The real application on a virtual X server, on a collection whose notes hold a value that is not
# an option, a number above its property's maximum and a key no property defines: Ctrl+Alt+P opens
# the manager, whose tidy-up row counts the findings once the notes are in (the manager logs
# "tidy up: N findings"), and a grab of the manager shows the list's dot for values that break the
# rules, in the theme's warning colour (#e6991a).
#   tidy-up-row-under-xvfb.sh <quillhive> <qh-screen-grab> <collection folder>
# Exits 77 (skipped) when xvfb-run, xdotool or ImageMagick's convert is not installed.
set -u
app=$1 grabber=$2 collection=$3

. "$(dirname "$0")/../../MainWindow/tools/x-session-home.sh"
need_tools xvfb-run xdotool convert
mkdir -p "$home/Documents/Quillhive"
cp -R "$collection/." "$home/Documents/Quillhive/"
export QT_LOGGING_RULES="com.quillhive.PropertyManager.debug=true"

xvfb-run -a -s "-screen 0 1440x900x24" bash -c '
app=$1 tools=$2 grabber=$3 picture=$4

. "$tools/x-window.sh"
start_window "[A-Za-z].*"

xdotool mousemove --window "$window" $((WIDTH * 3 / 4)) $((HEIGHT / 2)) click 1
sleep 0.5
xdotool key ctrl+alt+p
manager=$(find_window "Manage Global Properties")
[ -n "$manager" ] || fail "Ctrl+Alt+P showed no window titled Manage Global Properties"
counted=
for _ in $(seq 1 40); do
    counted=$(grep -o "tidy up: [1-9][0-9]* findings" "$HOME/app.log" | tail -1)
    [ -n "$counted" ] && break
    sleep 0.25
done
[ -n "$counted" ] || fail "the manager never counted a finding"
echo "$counted"
[ "$counted" = "tidy up: 3 findings" ] || fail "expected 3 findings (a stray Status, a Priority above 2, the key Satus), got: $counted"
sleep 1
eval "$(xdotool getwindowgeometry --shell "$manager")"
"$grabber" "$picture" 10 "$X" "$Y" "$WIDTH" "$HEIGHT" >/dev/null || fail "the manager stayed blank"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
' tidy-up-row-under-xvfb "$app" "$(dirname "$0")/../../MainWindow/tools" "$grabber" "$home/manager.png" || exit 1

dots=$(convert "$home/manager.png" -alpha off -fill black +opaque "#e6991a" -fill white -opaque "#e6991a" \
    -format "%[fx:int(mean*w*h+0.5)]" info:)
echo "pixels of the rule dot's colour: $dots"
[ "$dots" -ge 6 ] || {
    echo "FAIL: the grab of the manager shows no rule dot ($dots pixels of #e6991a)"
    exit 1
}
exit 0
