#!/usr/bin/env bash
# The launcher's time per event while a large result is shown
# (shown_result.mjs says what is measured and against what).
#
#   shown_result_bench.sh BUILD_DIR     MB=100 EVENTS=40
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
[ -x "$build/src/ui/quorvix-headless" ] || { echo "shown_result_bench: quorvix-headless is not built" >&2; exit 2; }
exec node "$here/shown_result.mjs" "$build"
