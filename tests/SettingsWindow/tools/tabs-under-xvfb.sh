#!/usr/bin/env bash
# The real application on a virtual X server: Ctrl+, opens the settings window, whose traced tabs
# are General Notes Editor Appearance Projects Export with no outside folder registered; with one
# registered in externalFolders.json, Bike stands between Projects and Export.
#   tabs-under-xvfb.sh <quillhive>
# Exits 77 (skipped) when xvfb-run or xdotool is not installed.
set -u
app=$1

. "$(dirname "$0")/../../MainWindow/tools/x-session-home.sh"
need_tools xvfb-run xdotool
export QT_LOGGING_RULES="com.quillhive.settings.debug=true"
folder=$home/Outlines
mkdir -p "$folder"

xvfb-run -a -s "-screen 0 1440x900x24" bash -c '
app=$1 tools=$2 folder=$3
. "$tools/x-window.sh"

# Opens the settings window with Ctrl+, and prints the tabs the window was built with.
settings_tabs() {
    : >"$HOME/app.log"
    start_window "[A-Za-z].*"
    click_into_text
    xdotool key ctrl+comma
    [ -n "$(find_window General)" ] || fail "Ctrl+, showed no window titled General"
    grep -o "settings.tabs — .*" "$HOME/app.log" | tail -1
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
}

tabs=$(settings_tabs)
[ "$tabs" = "settings.tabs — General Notes Editor Appearance Projects Export" ] \
    || fail "without an outside folder the tabs were: $tabs"

data=$XDG_DATA_HOME/Quillhive
mkdir -p "$data"
bookmark=$(printf "%s" "$(cd "$folder" && pwd -P)" | base64 -w0)
printf "[ { \"id\" : \"6F1B3C2A-9D4E-4F5A-8B7C-1D2E3F405162\", \"bookmarkData\" : \"%s\", \"displayName\" : \"Outlines\", \"dateAdded\" : 788918400 } ]\n" \
    "$bookmark" >"$data/externalFolders.json"
tabs=$(settings_tabs)
[ "$tabs" = "settings.tabs — General Notes Editor Appearance Projects Bike Export" ] \
    || fail "with an outside folder the tabs were: $tabs"
exit 0
' tabs-under-xvfb "$app" "$(dirname "$0")/../../MainWindow/tools" "$folder"
