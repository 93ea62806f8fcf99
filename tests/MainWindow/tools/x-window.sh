# Sourced inside the X session of the whole-window scripts: start_window <title> [argument…]
# starts "$app" with the arguments (its output appended to $HOME/app.log), waits for its window of
# that title and sets pid, window and the window's X, Y, WIDTH and HEIGHT; click_into_text raises
# that window (no window manager does) and clicks into the text of its editor. A script may define its own `fail` before it sources
# this file; the one here prints the application's output and stops it. find_window <title> prints
# the id of a shown window of that title once there is one, within 10 s, or nothing.
declare -F fail >/dev/null || fail() {
    echo "FAIL: $*"
    echo "--- application output"
    tail -n 30 "$HOME/app.log"
    kill "$pid" 2>/dev/null
    exit 1
}

start_window() {
    "$app" "${@:2}" >>"$HOME/app.log" 2>&1 &
    pid=$!
    window=
    for _ in $(seq 1 60); do
        window=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
        [ -n "$window" ] && break
        sleep 0.5
    done
    [ -n "$window" ] || fail "no window showed the note"
    sleep 3
    eval "$(xdotool getwindowgeometry --shell "$window")"
}

click_into_text() {
    xdotool windowraise "$window"
    sleep 0.5
    xdotool mousemove --window "$window" $((WIDTH * 3 / 4)) $((HEIGHT / 2)) click 1
    sleep 0.3
}

find_window() {
    local found=
    for _ in $(seq 1 40); do
        found=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
        [ -n "$found" ] && break
        sleep 0.25
    done
    echo "$found"
}
