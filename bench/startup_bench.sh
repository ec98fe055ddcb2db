#!/usr/bin/env bash
# Start-up: `qx --version` and `qx 'b64 hello'` as whole processes, next to
# `jq -n 1` as the peer and `true` as the floor (starting any process from
# the shell), averaged over many runs.
set -euo pipefail
BUILD=${1:-build}
QX=$BUILD/src/cli/qx
RUNS=${RUNS:-200}

[ "$("$QX" 'b64 hello')" = "aGVsbG8=" ] || { echo "qx 'b64 hello' gave a wrong answer" >&2; exit 1; }

per_run_ms() {
  local start end
  start=$(date +%s%N)
  for ((i = 0; i < RUNS; i++)); do "$@" >/dev/null; done
  end=$(date +%s%N)
  awk -v ns=$((end - start)) -v n="$RUNS" 'BEGIN { printf "%.3f", ns / n / 1e6 }'
}

version=$(per_run_ms "$QX" --version)
b64=$(per_run_ms "$QX" 'b64 hello')
jqrun=$(per_run_ms jq -n 1)
floor=$(per_run_ms /bin/true)
printf '%-22s %8s ms per run\n' "qx --version" "$version" "qx 'b64 hello'" "$b64" "jq -n 1" "$jqrun" \
  "true (floor)" "$floor"
awk -v a="$jqrun" -v b="$b64" 'BEGIN { printf "ratio jq/qx(\x27b64 hello\x27): %.2f\n", a / b }'
