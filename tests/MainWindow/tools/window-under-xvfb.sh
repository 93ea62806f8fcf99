#!/usr/bin/env bash
# Starts the real application on a virtual X server, on a temporary home holding the test
# collection, and checks with a screen grab that its window is not blank.
#   window-under-xvfb.sh <quillhive> <qh-screen-grab> <collection folder> <picture.png>
# Exits 77 (skipped) when xvfb-run is not installed.
set -u
app=$1 grab=$2 collection=$3 picture=$4

if ! command -v xvfb-run >/dev/null 2>&1; then
    echo "xvfb-run is not installed: skipped"
    exit 77
fi

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/Documents/Quillhive"
cp -R "$collection/." "$home/Documents/Quillhive/"

export HOME=$home
export XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache
export XDG_STATE_HOME=$home/.local/state XDG_RUNTIME_DIR=$home/runtime
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# The test runner asks for offscreen windows; this test wants the X server's.
export QT_QPA_PLATFORM=xcb
unset DISPLAY WAYLAND_DISPLAY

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
