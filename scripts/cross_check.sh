#!/usr/bin/env bash
# Cross-build determinism check: fights every golden set-up with the headless
# runners of several builds and requires their output (the state hash every
# 10 ticks and the final result) to match the main build's byte for byte.
#
#   scripts/cross_check.sh               main build (g++ -O2) against clang -O2,
#                                        g++ -O0 and an aarch64 cross build (g++
#                                        -O2) run under qemu-user
#   scripts/cross_check.sh --no-aarch64  without the aarch64 build (quicker)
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
hash_every=10
golden=tests/rules/golden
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

builds=(default clang-rules)
for b in default clang-rules; do
  if [ ! -x "build/$b/tools/battle_runner" ]; then
    echo "cross_check: build/$b/tools/battle_runner is missing; build the '$b' preset first" >&2
    exit 1
  fi
done
echo "cross_check: building the g++ -O0 runner"
build_runners gcc-O0-rules
builds+=(gcc-O0-rules)
if [ "$with_aarch64" = 1 ]; then
  echo "cross_check: building the aarch64 runner"
  build_runners aarch64-rules
  builds+=(aarch64-rules)
fi

# The runners read the maps' manifests from the package beside their own
# folder; every build reads the main build's package, so all get the same files.
for b in "${builds[@]}"; do
  [ -e "build/$b/tools/package" ] || ln -s "$package" "build/$b/tools/package"
done

run() {  # build, runner, set-up file
  local exe="build/$1/tools/$2"
  if [ "$1" = aarch64-rules ]; then
    qemu-aarch64 -L /usr/aarch64-linux-gnu "$exe" --hash-every "$hash_every" "$3"
  else
    "$exe" --hash-every "$hash_every" "$3"
  fi
}

out=build/cross_check
rm -rf "$out"
mkdir -p "$out"
failures=0
checked=0
shopt -s nullglob
for setup in "$golden"/*.json; do
  case "$setup" in *.expected.json) continue ;; esac
  name=$(basename "$setup" .json)
  runner=battle_runner
  case "$name" in match_*) runner=match_runner ;; esac
  [ -x "build/default/tools/$runner" ] || continue
  for b in "${builds[@]}"; do
    if ! run "$b" "$runner" "$setup" >"$out/$name.$b.txt" 2>"$out/$name.$b.err"; then
      echo "cross_check: $b's $runner failed on $name:" >&2
      cat "$out/$name.$b.err" >&2
      failures=$((failures + 1))
    fi
  done
  for b in "${builds[@]:1}"; do
    if ! cmp -s "$out/$name.default.txt" "$out/$name.$b.txt"; then
      echo "cross_check: MISMATCH on $name between default and $b:" >&2
      diff -u --label "default/$name" --label "$b/$name" "$out/$name.default.txt" "$out/$name.$b.txt" \
        | head -n 40 >&2 || true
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
echo "cross_check: $checked golden set-ups give the same hashes in ${builds[*]}"
