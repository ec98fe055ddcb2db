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

# Both node programs read standard input as qx does (its last line feed
# belongs to the pipe) and print the tool's output and a line feed.
node_markdown='let s = require("fs").readFileSync(0, "utf8"); if (s.endsWith("\n")) s = s.slice(0, -1);
process.stdout.write(s.trim()
  .replace(/^### (.+)$/gm, "<h3>$1</h3>").replace(/^## (.+)$/gm, "<h2>$1</h2>")
  .replace(/^# (.+)$/gm, "<h1>$1</h1>").replace(/\*\*(.+?)\*\*/g, "<strong>$1</strong>")
  .replace(/\*(.+?)\*/g, "<em>$1</em>").replace(/`(.+?)`/g, "<code>$1</code>")
  .replace(/^\- (.+)$/gm, "<li>$1</li>").replace(/^\d+\. (.+)$/gm, "<li>$1</li>")
  .replace(/\[(.+?)\]\((.+?)\)/g, "<a href=\"$2\">$1</a>").replace(/^---$/gm, "<hr>")
  .replace(/\n\n/g, "<br><br>").replace(/^> (.+)$/gm, "<blockquote>$1</blockquote>") + "\n");'
node_regex='let s = require("fs").readFileSync(0, "utf8"); if (s.endsWith("\n")) s = s.slice(0, -1);
const m = s.match(/^\/(.+?)\/([gimsuy]*)\s+(.+)$/s);
const re = new RegExp(m[1], m[2].includes("g") ? m[2] : m[2] + "g");
const lines = []; let i = 0;
for (const x of m[3].matchAll(re)) lines.push("Match " + (++i) + ": \"" + x[0] + "\"" +
  (x.length > 1 ? " Groups: " + x.slice(1).map(g => g ?? "").join(", ") : ""));
process.stdout.write((lines.length ? lines.join("\n") : "No matches") + "\n");'

check() {
  local name=$1 input=$2
  shift 2
  local script=node_$name
  "$@" < "$input" > "$out/regex_ours.txt"
  node -e "${!script}" < "$input" > "$out/regex_node.txt"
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
  script=node_$name
  measure node "$input" node -e "${!script}"
  awk -v a="$wall" -v b="$qx_wall" 'BEGIN { printf "  ratio node/qx (wall): %.2f\n", a / b }'
done
