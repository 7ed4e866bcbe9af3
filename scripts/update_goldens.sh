#!/usr/bin/env bash
# Rewrites the expected results of the golden battles and matches
# (tests/rules/golden/*.expected.json) from the current rules. Run it only when
# a change to how battles or matches play out is meant, then review the diff
# and commit it with the change that caused it.
set -euo pipefail
cd "$(dirname "$0")/.."
# The generated set-ups (gen_*.json) first, so their expected files follow them.
python3 scripts/make_goldens.py
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target rules_test_golden_battles
BREVANOX_UPDATE_GOLDENS=1 build/default/tests/rules/session/rules_test_golden_battles --gtest_brief=1 >/dev/null
build/default/tests/rules/session/rules_test_golden_battles --gtest_brief=1
git status --short -- tests/rules/golden
git diff --stat -- tests/rules/golden
