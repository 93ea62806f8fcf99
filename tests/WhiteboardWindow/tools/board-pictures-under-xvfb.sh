#!/usr/bin/env bash
# The real application on a virtual X server: a board with a card of a red PNG from the
# attachments shows it red, and a link card to a page of a loopback web server (a child process)
# keeps a preview titled "Loopback Page"; with "QHWhiteboardLinkPreviews" off, a second board's
# link card asks the server for nothing.
#   board-pictures-under-xvfb.sh <quillhive>
# Exits 77 (skipped) when xvfb-run, xdotool, ImageMagick or python3 is not installed.
set -u
app=$1

. "$(dirname "$0")/../../MainWindow/tools/x-session-home.sh"
need_tools xvfb-run xdotool import convert python3
fail() { echo "FAIL: $*"; [ -f "$HOME/server.log" ] && tail -n 20 "$HOME/server.log"; exit 1; }

notes=$home/Documents/Quillhive
site=$home/site
mkdir -p "$notes/.attachments" "$site"
convert -size 400x300 xc:'#ff0000' "$notes/.attachments/red.png"
printf '<html><head><title>Loopback Page</title></head><body>hello</body></html>\n' >"$site/page.html"
cp "$site/page.html" "$site/quiet.html"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server --bind 127.0.0.1 --directory "$site" "$port" >"$HOME/server.log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; rm -rf "$home"' EXIT
for _ in $(seq 1 40); do python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/page.html')" 2>/dev/null && break; sleep 0.25; done
board() {
    printf '{"nodes":[{"id":"p","type":"file","file":".attachments/red.png","x":0,"y":0,"width":300,"height":225},{"id":"l","type":"link","url":"http://127.0.0.1:%s/%s","x":340,"y":0,"width":300,"height":230}],"edges":[]}\n' "$port" "$2" >"$notes/$1.canvas"
}
board Pictures page.html
board Quiet quiet.html
shots=${QH_ARTIFACTS_DIR:-$home}
previews=$XDG_CACHE_HOME/Quillhive/Whiteboard\ Link\ Previews

xvfb-run -a -s "-screen 0 1440x900x24" bash -c '
app=$1 tools=$2 notes=$3 shots=$4 previews=$5
. "$tools/x-window.sh"
start_window Pictures "$notes/Pictures.canvas"
xdotool windowraise "$window"
for _ in $(seq 1 40); do grep -qs "Loopback Page" "$previews"/*.json && break; sleep 0.25; done
grep -qs "Loopback Page" "$previews"/*.json || fail "no preview titled Loopback Page was kept"
sleep 1
import -window "$window" "$shots/board-pictures.png"
red=$(convert "$shots/board-pictures.png" -fuzz 8% -fill white -opaque "#ff0000" -fill black +opaque white -format "%[fx:mean]" info:)
python3 -c "import sys; sys.exit(0 if float(\"$red\") > 0.02 else 1)" || fail "the picture card does not show red ($red of the window)"
kill -TERM "$pid"
for _ in $(seq 1 60); do kill -0 "$pid" 2>/dev/null || break; sleep 0.25; done
exit 0
' board-pictures-under-xvfb "$app" "$(dirname "$0")/../../MainWindow/tools" "$notes" "$shots" "$previews" || fail "the board did not show its picture and preview"
grep -q "GET /page.html" "$HOME/server.log" || fail "the page was never asked for"

# Previews off: the second board asks the server for nothing.
printf '{ "hasSeenOnboarding": true, "QHWhiteboardLinkPreviews": false }\n' >"$XDG_CONFIG_HOME/Quillhive/settings.json"
xvfb-run -a -s "-screen 0 1440x900x24" bash -c '
app=$1 tools=$2 notes=$3
. "$tools/x-window.sh"
start_window Quiet "$notes/Quiet.canvas"
sleep 3
kill -TERM "$pid"
for _ in $(seq 1 60); do kill -0 "$pid" 2>/dev/null || break; sleep 0.25; done
exit 0
' board-pictures-under-xvfb "$app" "$(dirname "$0")/../../MainWindow/tools" "$notes" || fail "the second board did not open"
grep -q "quiet.html" "$HOME/server.log" && fail "a preview was fetched while the setting is off"
echo "the picture shows red, the preview was kept, and nothing was fetched while off"
