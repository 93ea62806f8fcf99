#!/usr/bin/env bash
# quillhive-widget on a virtual X server over a snapshot whose first note is Alpha: the window
# shows, a click on its pencil opens "quillhive://new" (through a stand-in xdg-open that writes
# down what it is given), and a snapshot with Beta first, renamed over the file as Quillhive does,
# changes the screen within a second and is traced as the frame that shows Beta.
#   widget-window-under-xvfb.sh <quillhive-widget> <snapshot.json> <artifacts folder>
# Exits 77 (skipped) when xvfb-run, xdotool or ImageMagick's import is not installed.
set -u
widget=$1 snapshot=$2 artifacts=$3

. "$(dirname "$0")/../../MainWindow/tools/x-session-home.sh"
need_tools xvfb-run xdotool import
mkdir -p "$artifacts"
group=$XDG_DATA_HOME/Quillhive/group
mkdir -p "$group" "$home/bin"
sed 's/"title":"Groceries"/"title":"Alpha"/' "$snapshot" >"$group/widget-data.json"
sed 's/"title":"Groceries"/"title":"Beta"/' "$snapshot" >"$home/beta.json"
cat >"$home/bin/xdg-open" <<'OPEN'
#!/bin/sh
echo "$1" >>"$HOME/opened.txt"
OPEN
chmod +x "$home/bin/xdg-open"
export PATH="$home/bin:$PATH"
export QT_LOGGING_RULES="com.quillhive.widget.debug=true"

xvfb-run -a -s "-screen 0 800x600x24" bash -c '
widget=$1 group=$2 artifacts=$3
fail() { echo "FAIL: $1"; echo "--- widget output"; tail -n 20 "$HOME/widget.log"; kill "$pid" 2>/dev/null; exit 1; }
"$widget" >"$HOME/widget.log" 2>&1 &
pid=$!
for _ in $(seq 1 100); do
    grep -q "widget.frame — .*first=Alpha" "$HOME/widget.log" && break
    sleep 0.1
done
grep -q "first=Alpha" "$HOME/widget.log" || fail "no frame showed Alpha"
window=$(xdotool search --name "^Quillhive$" | head -n 1)
[ -n "$window" ] || fail "no window named Quillhive"
# Desktop rules place the window by its role.
if command -v xprop >/dev/null 2>&1; then
    xprop -id "$window" WM_WINDOW_ROLE | grep -q "\"com.quillhive.widget\"" || fail "the window has no role com.quillhive.widget"
fi
sleep 0.5
import -window root "$artifacts/widget-alpha.png"

# The pencil at the top right of the Tasks widget.
xdotool mousemove --window "$window" 338 24 click 1
for _ in $(seq 1 50); do
    [ -s "$HOME/opened.txt" ] && break
    sleep 0.1
done
[ "$(cat "$HOME/opened.txt" 2>/dev/null)" = "quillhive://new" ] || fail "the pencil opened \"$(cat "$HOME/opened.txt" 2>/dev/null)\""

mv "$HOME/beta.json" "$group/widget-data.json"
start=$(date +%s%N)
changed=
while [ $(( ($(date +%s%N) - start) / 1000000 )) -lt 1000 ]; do
    import -window root "$artifacts/widget-beta.png"
    if ! cmp -s "$artifacts/widget-alpha.png" "$artifacts/widget-beta.png"; then
        changed=$(( ($(date +%s%N) - start) / 1000000 ))
        break
    fi
done
[ -n "$changed" ] || fail "the screen did not change within a second of the new snapshot"
grep -q "widget.frame — notes=2 tasks=2 first=Beta" "$HOME/widget.log" || fail "no frame traced Beta"
echo "the screen changed ${changed} ms after the rename"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
' widget-window-under-xvfb "$widget" "$group" "$artifacts"
