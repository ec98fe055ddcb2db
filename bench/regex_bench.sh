#!/usr/bin/env bash
# Regular expressions at scale: the markdown tool (twelve global
# substitutions) on a ~10 MB Markdown document, and the regex tool's global
# matching of /\d{3}-\d{4}/g over ~10 MB of text, each against node running
# the same replacements and matches.
#
# Usage: bench/regex_bench.sh [BUILD_DIR] [RUNS]
#   BUILD_DIR defaults to build, RUNS to 3.
#
# The inputs are generated once into bench/out/ (git-ignored). The tools run
# through qx (`qx markdown -`, `qx regex -`). Each output is first checked
# byte for byte against node's; then the medians of the wall time, the CPU
# time and the peak memory are printed with the ratio node/qx.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:-$root/build}
runs=${2:-3}
out=$here/out
qx=$build/src/cli/qx

for tool in node /usr/bin/time; do
  command -v "$tool" > /dev/null || { echo "regex_bench: $tool is missing" >&2; exit 2; }
done
[ -x "$qx" ] || { echo "regex_bench: no qx binary at $qx" >&2; exit 2; }

mkdir -p "$out"
doc=$out/regex_doc.md
text=$out/regex_input.txt
if [ ! -s "$doc" ] || [ ! -s "$text" ]; then
  echo "Generating the inputs in $out ..."
  node "$here/regex_gen.js" "$out" 10
fi

run_markdown=("$qx" markdown -)
run_regex=("$qx" regex -)

# node runs the same replacements and matches (tools_peer.js).
peer=(node "$here/tools_peer.js")

check() {
  local name=$1 input=$2
  shift 2
  "$@" < "$input" > "$out/regex_ours.txt"
  "${peer[@]}" "$name" < "$input" > "$out/regex_node.txt"
  if ! cmp -s "$out/regex_ours.txt" "$out/regex_node.txt"; then
    echo "regex_bench: the $name output differs from node's:" >&2
    cmp "$out/regex_ours.txt" "$out/regex_node.txt" >&2 || true
    exit 1
  fi
  rm -f "$out/regex_ours.txt" "$out/regex_node.txt"
}

source "$here/timing.sh"

for name in markdown regex; do
  if [ "$name" = markdown ]; then input=$doc; cmd=("${run_markdown[@]}"); else input=$text; cmd=("${run_regex[@]}"); fi
  size=$(awk -v b="$(stat -c %s "$input")" 'BEGIN { printf "%.1f MB", b / 1048576 }')
  check "$name" "$input" "${cmd[@]}"
  echo "$name on $size (outputs identical to node's):"
  measure qx "$input" "${cmd[@]}"
  qx_wall=$wall
  measure node "$input" "${peer[@]}" "$name"
  awk -v a="$wall" -v b="$qx_wall" 'BEGIN { printf "  ratio node/qx (wall): %.2f\n", a / b }'
done
