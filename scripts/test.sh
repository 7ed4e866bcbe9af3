#!/usr/bin/env bash
# Builds and runs every test: the main build (g++), the ASan+UBSan build, the
# whole project with clang (Qt included), the clang build of the rules with its
# tests, and a short pass of every fuzzer from the fuzz build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=${JOBS:-$(nproc)}
export XDG_CACHE_HOME="$PWD/build/cache"
export QT_QUICK_BACKEND=""   # default scene graph (OpenGL through Mesa)
export ALSOFT_DRIVERS=null   # silent OpenAL device where there is no sound card
# llvmpipe starts a render thread per core in every window; with many windowed
# tests running at once that oversubscribes the machine many times over.
export LP_NUM_THREADS="${LP_NUM_THREADS:-2}"
mkdir -p "$XDG_CACHE_HOME"

# A build tree that no later step reads is removed when the disk runs short,
# so that the whole run fits on a small machine; with room to spare, trees stay
# for the next incremental run.
free_gib() { df -P -BG build | awk 'NR == 2 { sub("G", "", $4); print $4 }'; }
drop_if_short() {
  if [ "$(free_gib)" -lt "${BREVANOX_KEEP_BUILDS_GIB:-24}" ]; then
    echo "== disk short ($(free_gib) GiB free): removing $1"
    rm -rf "$1"
  fi
}
echo "== $(free_gib) GiB free for the build trees"

run_ctest() {
  # Tests that need a display get one from Xvfb; -a picks a free server number,
  # searched from a base of our own so that runs started together don't race for :99.
  # A failed test fails the run: none is run again.
  xvfb-run -a -n $((100 + $$ % 800)) -s "-screen 0 1280x1280x24" ctest --preset "$1" --output-on-failure \
    -j "$jobs" "${@:2}"
}

echo "== main build (g++, RelWithDebInfo)"
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs"
run_ctest default

echo "== ASan + UBSan build"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
# Leak checks for our own pure code; the Qt and Mesa stacks keep process-lifetime
# allocations that LeakSanitizer would report. The whole-game playthroughs
# (label e2e) run in the main build only: they take minutes under ASan.
ASAN_OPTIONS=detect_leaks=1 run_ctest asan -L 'core|rules'
ASAN_OPTIONS=detect_leaks=0 run_ctest asan -LE 'core|rules|e2e'
drop_if_short build/asan

echo "== whole project with clang (Qt included)"
cmake --preset clang >/dev/null
cmake --build --preset clang -j "$jobs"
drop_if_short build/clang

echo "== clang build of the rules and tools"
cmake --preset clang-rules >/dev/null
cmake --build --preset clang-rules -j "$jobs"
ctest --preset clang-rules --output-on-failure -j "$jobs"

echo "== fuzzers (every target with coverage, ASan and UBSan)"
FUZZ_BUILD_JOBS="$jobs" bash scripts/fuzz.sh 10
drop_if_short build/fuzz

if [ -x scripts/cross_check.sh ]; then
  echo "== cross-build determinism check"
  bash scripts/cross_check.sh
fi
echo "== all tests passed"
