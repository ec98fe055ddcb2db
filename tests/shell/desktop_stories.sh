#!/usr/bin/env bash
# The story table in the desktop app, on a virtual X display with its own
# session bus (see desktop_stories.mjs).
#
#   desktop_stories.sh QUORVIX [SCREENSHOT_DIR]
#
# Exits 77 (skipped) when the virtual display, the X tools or node are
# missing.
set -uo pipefail

if [ -z "${QUORVIX_DESKTOP_TEST_INNER:-}" ]; then
  for tool in xvfb-run dbus-run-session xdotool xclip xwininfo import node; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "SKIP: $tool is not installed"
      exit 77
    fi
  done
  export QUORVIX_DESKTOP_TEST_INNER=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- "$0" "$@"
fi

exec node --test-reporter=spec "$(dirname "$0")/desktop_stories.mjs" "$@"
