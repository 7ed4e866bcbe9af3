#!/usr/bin/env bash
# Runs a test on an X display of its own. Tests that need their window to be
# the active one can't share a display: without a window manager, windows on
# one display take the focus from each other. With no display server at hand
# (a machine without Xvfb) the test runs as it is and skips what needs one.
set -euo pipefail
if ! command -v xvfb-run >/dev/null; then exec "$@"; fi
# xvfb-run's search for a free display is not safe against others starting at
# the same moment, so each run starts it from a base of its own.
exec xvfb-run -a -n $((1000 + $$ % 4000)) -s "-screen 0 1280x1280x24" "$@"
