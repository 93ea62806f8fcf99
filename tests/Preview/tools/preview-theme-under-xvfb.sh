#!/usr/bin/env bash
# The real application on a virtual X server, twice, on a collection whose note holds a long code
# block, with the preview beside the editor: once with the preview look "default" and once with
# "github". The GitHub look paints code on its own grey (#f6f8fa), so its screen holds at least
# 2,000 more pixels of exactly that colour.
#   preview-theme-under-xvfb.sh <quillhive> <qh-screen-grab>
# Exits 77 (skipped) when xvfb-run, xdotool or ImageMagick's convert is not installed.
set -u
app=$1 grabber=$2

. "$(dirname "$0")/../../MainWindow/tools/x-session-home.sh"
need_tools xvfb-run xdotool convert
tools=$(cd "$(dirname "$0")/../../MainWindow/tools" && pwd)

count_for() {
    local theme=$1
    rm -rf "$home/Documents/Quillhive" "$XDG_DATA_HOME/Quillhive" "$XDG_CONFIG_HOME/Quillhive"
    mkdir -p "$home/Documents/Quillhive" "$XDG_CONFIG_HOME/Quillhive"
    {
        printf '# Codes\n\nA note with code.\n\n```\n'
        for i in $(seq 1 40); do printf 'let value%02d = compute(%d) + offset\n' "$i" "$i"; done
        printf '```\n'
    } >"$home/Documents/Quillhive/Codes.md"
    printf '{ "qhPreviewBesideEditorShown": true, "previewThemeID": "%s", "hasSeenOnboarding": true }\n' "$theme" \
        >"$XDG_CONFIG_HOME/Quillhive/settings.json"
    xvfb-run -a -s "-screen 0 1440x900x24" bash -c '
app=$1 grabber=$2 tools=$3 picture=$4
. "$tools/x-window.sh"
start_window Codes
sleep 4
"$grabber" "$picture" 20 >/dev/null || fail "the screen stayed blank"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
' preview-theme "$app" "$grabber" "$tools" "$home/$theme.png" >>"$home/runs.log" 2>&1 || {
        cat "$home/runs.log"
        exit 1
    }
    convert "$home/$theme.png" -alpha off -fill black +opaque "#f6f8fa" -fill white -opaque "#f6f8fa" \
        -format "%[fx:int(mean*w*h+0.5)]" info:
}

plain=$(count_for default) || exit 1
github=$(count_for github) || exit 1
echo "pixels of #f6f8fa: default $plain, github $github"
[ $((github - plain)) -ge 2000 ] || {
    echo "FAIL: the GitHub look added $((github - plain)) pixels of its code grey, fewer than 2000"
    exit 1
}
exit 0
