#!/usr/bin/env bash
# Builds the fuzz preset (every target with coverage, ASan and UBSan) and runs
# every fuzz target for the given number of seconds (default 60) from its seed
# corpus, with the input size cap and per-input time limit listed for it in
# fuzz/CMakeLists.txt. Prints the runs and coverage each target reached.
#
#   scripts/fuzz.sh [SECONDS [TARGET...]]   only the named targets when given;
#                                           FUZZ_NO_BUILD=1 skips the build
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
jobs=${FUZZ_BUILD_JOBS:-4}
if [ "${FUZZ_NO_BUILD:-0}" != 1 ]; then
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j "$jobs" >/dev/null
fi
out=build/fuzz/fuzz
shopt -s nullglob
for exe in "$out"/fuzz_*; do
  [ -x "$exe" ] && [ -f "$exe.options" ] || continue
  name=$(basename "$exe")
  if [ $# -gt 0 ] && [[ " $* " != *" $name "* ]]; then continue; fi
  corpus="$out/corpus/$name"
  mkdir -p "$corpus"
  seeds="fuzz/seeds/${name#fuzz_}"
  [ -d "$seeds" ] && cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true
  read -r -a limits <"$exe.options"
  echo "fuzz: $name for ${seconds}s (${limits[*]})"
  log="$out/$name.log"
  if ! (cd "$out" && "./$name" "${limits[@]}" -max_total_time="$seconds" -print_final_stats=1 \
        "corpus/$name") >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "fuzz: $name failed; the input that broke it is in $out/ (log: $log)" >&2
    exit 1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  cov=$(grep -Eo 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -n 1)
  echo "fuzz: $name ran $runs inputs, $cov"
done
