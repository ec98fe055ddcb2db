#!/usr/bin/env bash
# Pretty-printing a ~50 MB JSON document: `qx json -` against node
# (JSON.parse, then JSON.stringify with two spaces) and `jq .`.
#
# Usage: bench/json_bench.sh [QX_BINARY] [RUNS]
#   QX_BINARY (or a build folder) defaults to build/src/cli/qx, RUNS to 5.
#
# The document is generated once into bench/out/ (git-ignored). qx's output
# is first checked byte for byte against node's; then each program runs RUNS
# times on the document from a file, and the medians of the wall time, of the
# CPU time (user + system) and of the peak resident memory are printed, with
# the ratios node/qx and jq/qx. The machines we measure on are shared, so the
# CPU time is printed beside the wall time: it shows less of the neighbours.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
qx=${1:-$root/build/src/cli/qx}
[ -d "$qx" ] && qx=$qx/src/cli/qx  # a build folder, as ./dev bench passes it
runs=${2:-5}
out=$here/out
doc=$out/doc.json

for tool in node jq /usr/bin/time; do
  command -v "$tool" > /dev/null || { echo "json_bench: $tool is missing" >&2; exit 2; }
done
[ -x "$qx" ] || { echo "json_bench: no qx binary at $qx" >&2; exit 2; }

mkdir -p "$out"
if [ ! -s "$doc" ]; then
  echo "Generating $doc ..."
  node "$here/gen_json.js" "$doc" 50
fi
size=$(stat -c %s "$doc")

node_pretty='const s = require("fs").readFileSync(0, "utf8");
process.stdout.write(JSON.stringify(JSON.parse(s), null, 2) + "\n");'

echo "Checking qx against node on $(awk -v b="$size" 'BEGIN { printf "%.1f MB", b / 1048576 }') ..."
"$qx" json - < "$doc" > "$out/qx_pretty.json"
node -e "$node_pretty" < "$doc" > "$out/node_pretty.json"
if ! cmp -s "$out/qx_pretty.json" "$out/node_pretty.json"; then
  echo "json_bench: qx's output differs from node's:" >&2
  cmp "$out/qx_pretty.json" "$out/node_pretty.json" >&2 || true
  exit 1
fi
rm -f "$out/qx_pretty.json" "$out/node_pretty.json"
echo "Outputs are identical."

source "$here/timing.sh"

echo "Timing $runs runs of each ..."
measure qx "$doc" "$qx" json -
wall_qx=$wall cpu_qx=$cpu rss_qx=$rss
measure node "$doc" node -e "$node_pretty"
wall_node=$wall cpu_node=$cpu
measure jq "$doc" jq .
wall_jq=$wall cpu_jq=$cpu

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", (b > 0) ? a / b : 0 }'; }
printf '\nnode/qx: %sx wall, %sx cpu\n' "$(ratio "$wall_node" "$wall_qx")" "$(ratio "$cpu_node" "$cpu_qx")"
printf 'jq/qx:   %sx wall, %sx cpu\n' "$(ratio "$wall_jq" "$wall_qx")" "$(ratio "$cpu_jq" "$cpu_qx")"
printf 'qx peak memory: %s times the input\n' "$(ratio "$((rss_qx * 1024))" "$size")"
