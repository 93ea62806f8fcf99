#!/usr/bin/env bash
# Set-up, build, run and test Quillhive on Debian 12.
#   scripts/dev.sh run     install what is missing, build, register the link handler, start the application
#   scripts/dev.sh test    install what is missing, build, run every test
#   scripts/dev.sh build   install what is missing and build
#   scripts/dev.sh deps    only install the missing Debian packages
#   scripts/dev.sh bench   build and run the benchmarks
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${QH_BUILD_DIR:-"$root/build"}
jobs=${QH_JOBS:-$(nproc)}

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Whether packages can be installed from here: as root, or through sudo (which may ask for the
# password).
can_install() {
    [ "$(id -u)" -eq 0 ] || command -v sudo >/dev/null 2>&1
}

install_deps() {
    local wanted missing=()
    wanted=$(grep -v '^\s*#' "$root/scripts/debian-packages.txt" | grep -v '^\s*$')
    for pkg in $wanted; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    # The build fetches the page script libraries with npm (scripts/fetch-web-scripts.sh).
    if ! command -v npm >/dev/null 2>&1; then
        missing+=(nodejs npm)
    fi
    if [ ${#missing[@]} -gt 0 ]; then
        if ! can_install; then
            echo "These Debian packages are missing: ${missing[*]}" >&2
            echo "sudo is not installed; install them as root, then run this again:" >&2
            echo "  su -c 'apt-get update && apt-get install --no-install-recommends ${missing[*]}'" >&2
            exit 1
        fi
        echo "Installing: ${missing[*]}"
        as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

configure_and_build() {
    if [ ! -f "$build_dir/build.ninja" ]; then
        cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    fi
    cmake --build "$build_dir" -j "$jobs"
}

cmd=${1:-}
case "$cmd" in
    deps)
        install_deps
        ;;
    build)
        install_deps
        configure_and_build
        ;;
    run)
        install_deps
        configure_and_build
        "$root/scripts/register-url-handler.sh" "$build_dir/Quillhive/quillhive"
        exec "$build_dir/Quillhive/quillhive" "${@:2}"
        ;;
    test)
        install_deps
        configure_and_build
        QT_QPA_PLATFORM=offscreen ctest --test-dir "$build_dir" -j "$jobs" --output-on-failure --no-tests=error
        ;;
    bench)
        install_deps
        configure_and_build
        # Every benchmark program, one after another (only programs: the build keeps folders of
        # the same names beside them); the run fails when one of them does.
        programs=()
        for b in "$build_dir"/bench/bench_*; do
            [ -f "$b" ] && [ -x "$b" ] && programs+=("$b")
        done
        failed=()
        for b in "${programs[@]}"; do
            echo "== $(basename "$b")"
            "$b" "${@:2}" || failed+=("$(basename "$b")")
        done
        echo "Ran ${#programs[@]} benchmark programs; ${#failed[@]} failed${failed:+: ${failed[*]}}"
        [ ${#failed[@]} -eq 0 ]
        ;;
    *)
        sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'
        exit 2
        ;;
esac
