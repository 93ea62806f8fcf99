#!/usr/bin/env bash
# Starts the real application on a virtual X server, on a temporary home holding the test
# collection, and runs a probe of its screen: qh-screen-grab checks that the window is not blank,
# qh-red-on-screen that the sidebar shows a late count.
#   window-under-xvfb.sh <quillhive> <probe> <collection folder> <picture.png>
# Exits 77 (skipped) when xvfb-run is not installed.
set -u
app=$1 grab=$2 collection=$3 picture=$4

if ! command -v xvfb-run >/dev/null 2>&1; then
    echo "xvfb-run is not installed: skipped"
    exit 77
fi

. "$(dirname "$0")/x-session-home.sh"
mkdir -p "$home/Documents/Quillhive"
cp -R "$collection/." "$home/Documents/Quillhive/"

xvfb-run -a -s "-screen 0 1440x900x24" bash -c '
    "$1" >"$HOME/app.log" 2>&1 &
    app=$!
    "$2" "$3" 60
    status=$?
    kill "$app" 2>/dev/null
    wait "$app" 2>/dev/null
    if [ "$status" -ne 0 ]; then
        echo "--- application output"; tail -n 40 "$HOME/app.log"
    fi
    exit "$status"
' window-under-xvfb "$app" "$grab" "$picture"
