#!/usr/bin/env bash
# The user's data with a long history of large pastes.
#  1. Recording a run with a full history of 1 MB results (Google Benchmark):
#     the caller's cost, which must stay under 1 ms, and the writer's save.
#  2. End to end, with 200 history entries from 1 MB pastes: the main file's
#     size, `qx` with a user alias and quorvix-headless starting and recording
#     a run, against the same with an empty history (the peer), and the first
#     start on a file written before large texts moved beside it.
# Writes ~1.5 GB under $TMPDIR (default /tmp) and removes it.
#
# Usage: bench/data_bench.sh [BUILD_FOLDER]   (default: build)
set -euo pipefail
BUILD=$(cd "${1:-build}" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/timing.sh"
runs=5

"$BUILD/bench/data_bench"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A data file as an earlier version wrote it: 200 runs of 1 MB pastes with
# their whole commands and results inline, and the alias jj = json.
node - "$work/old.json" <<'JS'
const fs = require('fs');
const out = fs.openSync(process.argv[2], 'w');
const line = '[' + Array.from({ length: 110000 }, (_, i) => i).join(',') + ']';
fs.writeSync(out, '{\n  "aliases": [{"command": "json", "id": "a", "name": "jj"}],\n  "history": [\n');
for (let i = 0; i < 200; i++) {
  const command = `json ${line.slice(0, -1)},${i}]`;
  const entry = { command, id: `e${i}`, result: { copyValue: command.slice(5), output: command.slice(5), success: true },
                  timestamp: 1700000000000 + i, toolId: 'json' };
  fs.writeSync(out, (i ? ',\n' : '') + JSON.stringify(entry));
}
fs.writeSync(out, '\n  ]\n}');
fs.closeSync(out);
JS
printf '{\n  "aliases": [{"command": "json", "id": "a", "name": "jj"}]\n}' > "$work/empty.json"

# home NAME FILE: a fresh $XDG_DATA_HOME holding FILE as the data file.
home() {
  rm -rf "$work/$1"
  mkdir -p "$work/$1/ai.quorvix.mac"
  cp "$2" "$work/$1/ai.quorvix.mac/quorvix.json"
}
events=$work/events.jsonl
printf '%s\n' '{"type":"edit","seq":1,"text":"json [1]"}' '{"type":"key","key":"Enter"}' > "$events"



printf '\nwith 200 history entries from 1 MB pastes (medians of %d)\n' "$runs"
home empty "$work/empty.json"
home old "$work/old.json"
printf 'data file written before: %s MB\n' "$(du -m "$work/old.json" | cut -f1)"
XDG_DATA_HOME=$work/old measure 'migrate' "$events" bash -c "cp '$work/old.json' '$work/old/ai.quorvix.mac/quorvix.json' && '$BUILD/src/ui/quorvix-headless'"
printf '  (the first start on the old file: read whole once, then moved)\n'
main=$work/old/ai.quorvix.mac/quorvix.json
printf 'after: main file %s KB, payloads %s MB in %s files\n' "$(( $(stat -c %s "$main") / 1024 ))" \
  "$(du -sm "$work/old/ai.quorvix.mac/quorvix-payloads" | cut -f1)" \
  "$(ls "$work/old/ai.quorvix.mac/quorvix-payloads" | wc -l)"
[ "$(stat -c %s "$main")" -lt $((2 * 1024 * 1024)) ] || { echo 'wrong: the main file is 2 MB or more'; exit 1; }
[ "$(XDG_DATA_HOME=$work/old "$BUILD/src/cli/qx" 'jj [1]')" = $'[\n  1\n]' ] || { echo 'wrong: qx alias'; exit 1; }

printf 'qx jj [1] (target: within 2x of an empty history)\n'
XDG_DATA_HOME=$work/empty measure empty /dev/null "$BUILD/src/cli/qx" 'jj [1]'
base=$wall
XDG_DATA_HOME=$work/old measure full /dev/null "$BUILD/src/cli/qx" 'jj [1]'
awk -v a="$wall" -v b="$base" 'BEGIN { printf "  ratio %.2fx\n", (b > 0 ? a / b : 0) }'

printf 'quorvix-headless: start, one run recorded (target: under 50 ms, peak under 150 MB)\n'
XDG_DATA_HOME=$work/empty measure empty "$events" "$BUILD/src/ui/quorvix-headless"
base=$wall
XDG_DATA_HOME=$work/old measure full "$events" "$BUILD/src/ui/quorvix-headless"
awk -v a="$wall" -v b="$base" 'BEGIN { printf "  ratio %.2fx\n", (b > 0 ? a / b : 0) }'
