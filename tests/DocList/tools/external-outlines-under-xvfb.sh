#!/usr/bin/env bash
# The real application on a virtual X server, its externalFolders.json naming a copy of the
# outline folder (with a named pipe among the outlines and a link back to the folder itself): the
# window shows, its sidebar with the folder under EXTERNAL FILES is drawn (not one colour) and
# kept as a picture, and the application is still answering afterwards.
#   external-outlines-under-xvfb.sh <quillhive> <qh-screen-grab> <outline folder> <picture.png>
# Exits 77 (skipped) when xvfb-run or xdotool is not installed.
set -u
app=$1 grabber=$2 fixture=$3 picture=$4

. "$(dirname "$0")/../../MainWindow/tools/x-session-home.sh"
need_tools xvfb-run xdotool
folder=$home/Outlines
mkdir -p "$folder" "$(dirname "$picture")"
cp -R "$fixture/." "$folder/"
mkfifo "$folder/pipe.bike"
ln -s "$folder" "$folder/loop"
data=$XDG_DATA_HOME/Quillhive
mkdir -p "$data"
bookmark=$(printf '%s' "$(cd "$folder" && pwd -P)" | base64 -w0)
cat >"$data/externalFolders.json" <<JSON
[
  {
    "id" : "6F1B3C2A-9D4E-4F5A-8B7C-1D2E3F405162",
    "bookmarkData" : "$bookmark",
    "displayName" : "Outline Folder",
    "dateAdded" : 788918400
  }
]
JSON

xvfb-run -a -s "-screen 0 1440x900x24" bash -c '
app=$1 grabber=$2 picture=$3 tools=$4
. "$tools/x-window.sh"
start_window "[A-Za-z].*"
# The sidebar, where EXTERNAL FILES lists the folder.
"$grabber" "$picture" 20 $X $Y 320 $HEIGHT || fail "the sidebar is one colour"
kill -0 "$pid" 2>/dev/null || fail "the application ended"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
' external-outlines-under-xvfb "$app" "$grabber" "$picture" "$(dirname "$0")/../../MainWindow/tools"
