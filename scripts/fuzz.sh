#!/usr/bin/env bash
# Build the fuzz targets under fuzz/ with clang and libFuzzer, and run one of them.
#   scripts/fuzz.sh                      list the targets
#   scripts/fuzz.sh <target> [seconds]   build, then fuzz <target> (fuzz_<Name> or <Name>) for
#                                        [seconds] (default 60) over a copy of fuzz/corpus/<Name>/
# New inputs and crash files stay in build-fuzz/runs/<Name>-<time>/; the seed corpus in the
# repository is never written to. Exits non-zero when the target crashes or the build fails.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${QH_FUZZ_BUILD_DIR:-"$root/build-fuzz"}
jobs=${QH_JOBS:-$(nproc)}

list_targets() {
    local source name found=0
    for source in "$root"/fuzz/*Fuzz.cpp; do
        [ -e "$source" ] || continue
        name=$(basename "$source" .cpp)
        name=${name%Fuzz}
        printf 'fuzz_%s\tseeds: fuzz/corpus/%s/ (%s files)\n' "$name" "$name" \
            "$(find "$root/fuzz/corpus/$name" -type f 2>/dev/null | wc -l)"
        found=1
    done
    if [ "$found" -eq 0 ]; then
        echo "no fuzz targets under fuzz/ (files named <Name>Fuzz.cpp)"
    fi
}

if [ $# -eq 0 ]; then
    sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'
    echo
    list_targets
    exit 0
fi
if [ $# -gt 2 ]; then
    echo "usage: scripts/fuzz.sh [<target> [seconds]]" >&2
    exit 2
fi

name=${1#fuzz_}
seconds=${2:-60}
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
    echo "fuzz.sh: seconds must be a positive whole number, not '$seconds'" >&2
    exit 2
fi
if [ ! -f "$root/fuzz/${name}Fuzz.cpp" ]; then
    echo "fuzz.sh: no target fuzz_$name (fuzz/${name}Fuzz.cpp does not exist); the targets are:" >&2
    list_targets >&2
    exit 2
fi
if ! command -v clang++ >/dev/null; then
    echo "fuzz.sh: clang++ is not installed (Debian: apt-get install clang)" >&2
    exit 2
fi

# With QH_LIBFUZZER the project instruments every library the targets link, not only the targets.
# Warnings stay warnings here: the build kept free of them is GCC's, and clang warns of other things.
cmake -S "$root" -B "$build_dir" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ \
    -DQH_LIBFUZZER=ON -DQH_BUILD_TESTS=OFF -DQH_BUILD_BENCH=OFF -DQH_BUILD_FUZZ_REPLAY=OFF \
    -DQH_WARNINGS_AS_ERRORS=OFF >/dev/null
cmake --build "$build_dir" -j "$jobs" --target "fuzz_$name"

run_dir="$build_dir/runs/$name-$(date +%Y%m%d-%H%M%S)"
mkdir -p "$run_dir/corpus" "$run_dir/crashes"
if [ -d "$root/fuzz/corpus/$name" ]; then
    cp -R "$root/fuzz/corpus/$name/." "$run_dir/corpus/"
else
    echo "fuzz.sh: fuzz/corpus/$name/ does not exist; starting from an empty corpus" >&2
fi
seeds=$(find "$run_dir/corpus" -type f | wc -l)

# Undefined behaviour must stop the run like a crash, or libFuzzer never saves the input.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

echo "fuzzing fuzz_$name for $seconds s over $seeds seed inputs in $run_dir"
status=0
"$build_dir/fuzz/fuzz_$name" \
    -max_total_time="$seconds" \
    -print_final_stats=1 \
    -artifact_prefix="$run_dir/crashes/" \
    "$run_dir/corpus" 2>&1 | tee "$run_dir/fuzz.log" || status=$?

echo "corpus: $seeds seed inputs, $(find "$run_dir/corpus" -type f | wc -l) after the run ($run_dir/corpus)"
crashes=$(find "$run_dir/crashes" -type f | wc -l)
if [ "$crashes" -gt 0 ] || [ "$status" -ne 0 ]; then
    echo "fuzz_$name failed (exit $status); inputs that fail: $run_dir/crashes/" >&2
    echo "replay one with: $build_dir/fuzz/fuzz_$name <file>" >&2
    exit 1
fi
