#!/usr/bin/env bash
# Cross-build determinism check: fights every golden battle set-up and plays
# every golden match with the headless runners of several builds, and requires
# their output (battle hashes every 10 ticks, per-round battle and session
# hashes, reports, results) to match the main build's byte for byte. The main
# runner's battle hashes must also equal the goldens' expected files.
#
#   scripts/cross_check.sh               main build (g++ -O2) against clang -O2,
#                                        g++ -O0 and an aarch64 cross build (g++
#                                        -O2) run under qemu-user
#   scripts/cross_check.sh --no-aarch64  without the aarch64 build (quicker)
#
# The main build's battle runner also fights every golden battle on 1, 2 and
# 7 threads, which must give its default output too.
#
# Needs the main build (build/default) and the clang build (build/clang-rules),
# which scripts/test.sh makes first; the -O0 and aarch64 builds are made here
# (rules and runners only: about a minute from clean, then incremental).
set -euo pipefail
cd "$(dirname "$0")/.."

with_aarch64=1
for arg in "$@"; do
  case "$arg" in
    --no-aarch64) with_aarch64=0 ;;
    *) echo "usage: scripts/cross_check.sh [--no-aarch64]" >&2; exit 1 ;;
  esac
done
if [ "$with_aarch64" = 1 ] && { ! command -v aarch64-linux-gnu-g++ || ! command -v qemu-aarch64; } >/dev/null; then
  echo "cross_check: the aarch64 cross compiler or qemu-user is missing; run scripts/setup.sh" >&2
  exit 1
fi
jobs=${JOBS:-$(nproc)}
hash_every=10  # HASH_EVERY of tests/rules/session/test_golden_battles.cpp
golden=tests/rules/golden
# Every runner reads the main build's package, so all fight on the same map data.
package="$PWD/build/default/package"

build_runners() {  # preset
  local targets=(battle_runner) log="build/$1.cross_check.log"
  # The match runner joins the check once it exists.
  if grep -q 'match_runner' tools/CMakeLists.txt; then targets+=(match_runner); fi
  mkdir -p build
  if ! { cmake --preset "$1" && cmake --build --preset "$1" -j "$jobs" --target "${targets[@]}"; } >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    echo "cross_check: the $1 build failed (log: $log)" >&2
    exit 1
  fi
}

builds=(default clang-rules gcc-O0-rules)
[ "$with_aarch64" = 1 ] && builds+=(aarch64-rules)
# The main and clang builds are up to date after scripts/test.sh, so only the
# -O0 and aarch64 runners really build here; the others are checked for being
# current, which matters when this script runs on its own.
echo "cross_check: building the runners of ${builds[*]}"
for b in "${builds[@]}"; do build_runners "$b"; done
if [ ! -f build/default/package/assets/battlefields/models.json ]; then
  echo "cross_check: build/default/package is missing; build the default preset first" >&2
  exit 1
fi

# A golden match's options (tests/rules/golden/matches/*.json) as match_runner flags.
match_flags() {
  jq -r '"--seed", .seed, "--format", .format, "--map", .map, "--rules", .rules, "--cash", .cash,
         "--seconds", .seconds, (if .rewards then empty else "--no-rewards" end),
         (if .walls then empty else "--no-walls" end)' "$1"
}

thread_counts=(1 2 7)

run() {  # build, set-up file[, threads]
  local exe args=() emulator=() threads=()
  [ -n "${3:-}" ] && threads=(--threads "$3")
  [ "$1" = aarch64-rules ] && emulator=(qemu-aarch64 -L /usr/aarch64-linux-gnu)
  if [[ "$2" == */matches/* ]]; then
    exe="build/$1/tools/match_runner"
    mapfile -t args < <(match_flags "$2")
    "${emulator[@]}" "$exe" "${args[@]}" --assets "$package"
  else
    exe="build/$1/tools/battle_runner"
    "${emulator[@]}" "$exe" --hash-every "$hash_every" "${threads[@]}" --package "$package" "$2"
  fi
}

# The generated set-ups are the generator's own, so none is edited by hand.
python3 scripts/make_goldens.py --check
out=build/cross_check
rm -rf "$out"
mkdir -p "$out"
failures=0
checked=0
shopt -s nullglob
setups=("$golden"/*.json)
[ -x build/default/tools/match_runner ] && setups+=("$golden"/matches/*.json)
for setup in "${setups[@]}"; do
  case "$setup" in *.expected.json) continue ;; esac
  name=$(basename "$setup" .json)
  [[ "$setup" == */matches/* ]] && name="match_$name"
  for b in "${builds[@]}"; do
    if ! run "$b" "$setup" >"$out/$name.$b.txt" 2>"$out/$name.$b.err"; then
      echo "cross_check: $b's runner failed on $name:" >&2
      tail -n 5 "$out/$name.$b.err" >&2
      failures=$((failures + 1))
      rm "$out/$name.$b.txt"
    fi
  done
  if [[ "$setup" != */matches/* ]] && [ -f "$out/$name.default.txt" ]; then
    for t in "${thread_counts[@]}"; do
      if ! run default "$setup" "$t" >"$out/$name.threads$t.txt" 2>"$out/$name.threads$t.err"; then
        echo "cross_check: the main runner failed on $name with $t threads:" >&2
        tail -n 5 "$out/$name.threads$t.err" >&2
        failures=$((failures + 1))
      elif ! cmp -s "$out/$name.default.txt" "$out/$name.threads$t.txt"; then
        echo "cross_check: MISMATCH on $name between the default thread count and $t threads:" >&2
        diff -u --label "default/$name" --label "threads$t/$name" "$out/$name.default.txt" \
          "$out/$name.threads$t.txt" | head -n 24 >&2 || true
        failures=$((failures + 1))
      fi
    done
  fi
  # The main runner's hash lines must also be the golden's own, so the runner
  # and the golden test cannot drift apart.
  expected="${setup%.json}.expected.json"
  if [[ "$setup" != */matches/* ]] && [ -f "$out/$name.default.txt" ] && [ -f "$expected" ] &&
     ! cmp -s <(grep '^hash ' "$out/$name.default.txt") <(jq -r '.hashes[] | "hash " + .' "$expected"); then
    echo "cross_check: MISMATCH on $name between the main runner and $expected:" >&2
    diff -u --label "$expected" --label "default/$name" <(jq -r '.hashes[] | "hash " + .' "$expected") \
      <(grep '^hash ' "$out/$name.default.txt") | head -n 24 >&2 || true
    failures=$((failures + 1))
  fi
  for b in "${builds[@]:1}"; do
    [ -f "$out/$name.default.txt" ] && [ -f "$out/$name.$b.txt" ] || continue
    if ! cmp -s "$out/$name.default.txt" "$out/$name.$b.txt"; then
      echo "cross_check: MISMATCH on $name between default and $b:" >&2
      diff -u --label "default/$name" --label "$b/$name" "$out/$name.default.txt" "$out/$name.$b.txt" \
        | head -n 24 >&2 || true
      failures=$((failures + 1))
    fi
  done
  checked=$((checked + 1))
done

if [ "$checked" = 0 ]; then
  echo "cross_check: no golden set-up was checked" >&2
  exit 1
fi
if [ "$failures" != 0 ]; then
  echo "cross_check: $failures mismatch(es); outputs are in $out/" >&2
  exit 1
fi
echo "cross_check: $checked golden battles and matches give the same output in ${builds[*]}," \
  "and the battles on ${thread_counts[*]} threads"
