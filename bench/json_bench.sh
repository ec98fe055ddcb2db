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

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# measure NAME COMMAND...: runs the command RUNS times (after one warm-up)
# with the document on standard input; sets wall_NAME, cpu_NAME, rss_NAME.
measure() {
  local name=$1
  shift
  local times=$out/times_$name.txt
  : > "$times"
  "$@" < "$doc" > /dev/null
  for _ in $(seq "$runs"); do
    /usr/bin/time -f '%e %U %S %M' -a -o "$times" "$@" < "$doc" > /dev/null
  done
  printf -v "wall_$name" '%s' "$(awk '{ print $1 }' "$times" | median)"
  printf -v "cpu_$name" '%s' "$(awk '{ print $2 + $3 }' "$times" | median)"
  printf -v "rss_$name" '%s' "$(awk '{ print $4 }' "$times" | median)"
}

echo "Timing $runs runs of each ..."
measure qx "$qx" json -
measure node node -e "$node_pretty"
measure jq jq .

printf '\n%-6s %10s %10s %14s\n' program "wall (s)" "cpu (s)" "peak RSS (MB)"
for name in qx node jq; do
  wall=wall_$name cpu=cpu_$name rss=rss_$name
  printf '%-6s %10.3f %10.3f %14.1f\n' "$name" "${!wall}" "${!cpu}" "$(awk -v k="${!rss}" 'BEGIN { print k / 1024 }')"
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", (b > 0) ? a / b : 0 }'; }
printf '\nnode/qx: %sx wall, %sx cpu\n' "$(ratio "$wall_node" "$wall_qx")" "$(ratio "$cpu_node" "$cpu_qx")"
printf 'jq/qx:   %sx wall, %sx cpu\n' "$(ratio "$wall_jq" "$wall_qx")" "$(ratio "$cpu_jq" "$cpu_qx")"
printf 'qx peak memory: %s times the input\n' "$(ratio "$((rss_qx * 1024))" "$size")"
