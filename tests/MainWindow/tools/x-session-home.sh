# Sourced by the whole-window scripts: a temporary home with its XDG folders (removed on exit),
# the X server's windows rather than the offscreen ones the test runner asks for, and
# need_tools <command>…, which skips the test (77) when one of them is not installed.
need_tools() {
    local tool
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "$tool is not installed: skipped"
            exit 77
        fi
    done
}
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home
export XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache
export XDG_STATE_HOME=$home/.local/state XDG_RUNTIME_DIR=$home/runtime
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb
# The welcome pages were seen: at a first start they would float above the window under test.
mkdir -p "$XDG_CONFIG_HOME/Quillhive"
printf '{ "hasSeenOnboarding": true }\n' >"$XDG_CONFIG_HOME/Quillhive/settings.json"
unset DISPLAY WAYLAND_DISPLAY
