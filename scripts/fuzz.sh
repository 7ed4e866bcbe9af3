#!/usr/bin/env bash
# Runs every fuzz target for the given number of seconds (default 60) from its
# seed corpus. Needs the clang-rules build.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shopt -s nullglob
for exe in build/clang-rules/fuzz/fuzz_*; do
  [ -x "$exe" ] || continue
  name=$(basename "$exe")
  corpus="build/clang-rules/fuzz/corpus/$name"
  mkdir -p "$corpus"
  seeds="fuzz/seeds/${name#fuzz_}"
  [ -d "$seeds" ] && cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true
  echo "fuzz: $name for ${seconds}s"
  log="build/clang-rules/fuzz/$name.log"
  if ! (cd build/clang-rules/fuzz && "./$name" -max_total_time="$seconds" -print_final_stats=0 "corpus/$name") >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "fuzz: $name failed; the input that broke it is in build/clang-rules/fuzz/ (log: $log)" >&2
    exit 1
  fi
  tail -n 1 "$log"
done
