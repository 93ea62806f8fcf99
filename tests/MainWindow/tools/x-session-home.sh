# Sourced by the whole-window scripts: a temporary home with its XDG folders (removed on exit),
# and the X server's windows rather than the offscreen ones the test runner asks for.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home
export XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache
export XDG_STATE_HOME=$home/.local/state XDG_RUNTIME_DIR=$home/runtime
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb
unset DISPLAY WAYLAND_DISPLAY
