#!/usr/bin/env bash
# The data converters at scale.
#   csvjson and yamljson, both directions, on ~50 MB inputs, against node
#   running the same conversions (converters_peer.js);
#   xmljson on ~5, 25 and 50 MB documents, to show that its time grows
#   linearly with the input.
#
# Usage: bench/converters_bench.sh [BUILD_DIR] [RUNS]
#   BUILD_DIR defaults to build, RUNS to 3.
#
# The inputs are generated once into bench/out/ (git-ignored) by
# converters_gen.js. The tools run through qx (`qx TOOL -`). Every csvjson
# and yamljson output is first checked byte for byte against node's; then
# the medians of the wall time, the CPU time (user + system) and the peak
# memory are printed, with the ratio node/qx.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:-$root/build}
runs=${2:-3}
out=$here/out
qx=$build/src/cli/qx

for tool in node /usr/bin/time; do
  command -v "$tool" > /dev/null || { echo "converters_bench: $tool is missing" >&2; exit 2; }
done
[ -x "$qx" ] || { echo "converters_bench: no qx binary at $qx" >&2; exit 2; }

mkdir -p "$out"
generate() {
  local kind=$1 megabytes=$2 file=$3
  if [ ! -s "$file" ]; then
    echo "Generating $file ..."
    node "$here/converters_gen.js" "$kind" "$file" "$megabytes"
  fi
}
generate csv 50 "$out/conv.csv"
generate yaml 50 "$out/conv.yaml"
generate json 50 "$out/conv.json"
for megabytes in 5 25 50; do generate xml "$megabytes" "$out/conv_$megabytes.xml"; done

check() {
  local tool=$1 input=$2
  "$qx" "$tool" - < "$input" > "$out/conv_ours.txt"
  node "$here/converters_peer.js" "$tool" < "$input" > "$out/conv_node.txt"
  if ! cmp -s "$out/conv_ours.txt" "$out/conv_node.txt"; then
    echo "converters_bench: the $tool output on $input differs from node's:" >&2
    cmp "$out/conv_ours.txt" "$out/conv_node.txt" >&2 || true
    exit 1
  fi
  rm -f "$out/conv_ours.txt" "$out/conv_node.txt"
}

source "$here/timing.sh"

megabytes() { awk -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.1f", b / 1048576 }'; }

for job in "csvjson conv.csv CSV → JSON" "csvjson conv.json JSON → CSV" \
           "yamljson conv.yaml YAML → JSON" "yamljson conv.json JSON → YAML"; do
  read -r tool file direction <<< "$job"
  input=$out/$file
  check "$tool" "$input"
  echo "$tool, $direction, on $(megabytes "$input") MB (outputs identical to node's):"
  measure qx "$input" "$qx" "$tool" -
  qx_wall=$wall qx_cpu=$cpu
  measure node "$input" node "$here/converters_peer.js" "$tool"
  awk -v a="$wall" -v b="$qx_wall" -v c="$cpu" -v d="$qx_cpu" \
    'BEGIN { printf "  node/qx: %.1fx wall, %.1fx cpu\n", a / b, c / d }'
done

echo "xmljson by document size:"
for megabytes in 5 25 50; do
  input=$out/conv_$megabytes.xml
  measure "$(megabytes "$input") MB" "$input" "$qx" xmljson -
  awk -v w="$wall" -v c="$cpu" -v m="$(megabytes "$input")" \
    'BEGIN { printf "  per MB: %.3f s wall, %.3f s cpu\n", w / m, c / m }'
done
