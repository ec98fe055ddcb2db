#!/usr/bin/env bash
# Typing at the end of a text too large for the page's box: the launcher
# (quorvix-headless, the same code the app runs) takes a one-line text of MB
# megabytes that no tool runs on, as a paste, then KEYS characters added at
# its end, each as the page sends it. A key's cost is the CPU time of the run
# with the keys, less that of the paste alone, divided by the keys; medians
# of RUNS runs. KIND=json (the default) is a JSON document cut short of its
# last bracket; KIND=markup is words and markup, with a ">" every few bytes
# (each a chain separator).
#
#   typing_bench.sh BUILD_DIR      MB=20 KEYS=50 RUNS=3 KIND=json
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
headless=$build/src/ui/quorvix-headless
MB=${MB:-20}
KEYS=${KEYS:-50}
RUNS=${RUNS:-3}
KIND=${KIND:-json}
source "$here/timing.sh"  # median

[ -x "$headless" ] || { echo "typing_bench: no quorvix-headless at $headless" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

node -e '
const [mb, keys, dir, kind] = [Number(process.argv[1]), Number(process.argv[2]), process.argv[3], process.argv[4]];
const items = [];
let size = 2;
for (let i = 0; size < mb * 1e6; i++) {
  const item = kind === "markup" ? "<p>item " + i + "</p>"
    : JSON.stringify({ id: i, name: "item " + i, tags: ["alpha", "beta"] });
  items.push(item);
  size += item.length + 1;
}
// Cut short of its last bracket, or words before the markup, so that the
// paste does not run a tool: the keys alone are timed.
const text = kind === "markup" ? "notes " + items.join(" ") : "[" + items.join(",");
const paste = [JSON.stringify({ type: "paste", seq: 1, text }),
  JSON.stringify({ type: "advance", ms: 1000 })];
const typed = [];
for (let k = 0; k < keys; k++) {
  typed.push(JSON.stringify({ type: "append", seq: k + 2, text: "x" }), JSON.stringify({ type: "advance", ms: 16 }));
}
require("fs").writeFileSync(dir + "/paste.jsonl", paste.join("\n") + "\n");
require("fs").writeFileSync(dir + "/typed.jsonl", [...paste, ...typed].join("\n") + "\n");
require("fs").writeFileSync(dir + "/bytes", String(text.length + keys));
' "$MB" "$KEYS" "$work" "$KIND"

# The CPU seconds (user + system) of one run of SCRIPT, in a home of its own.
cpu_of() {
  rm -rf "$work/home" && mkdir "$work/home"
  HOME=$work/home XDG_DATA_HOME=$work/home /usr/bin/time -f '%U %S' -o "$work/time" \
    "$headless" <"$work/$1" >"$work/out"
  awk '{ print $1 + $2 }' "$work/time"
}

pasted=() typed=()
for _ in $(seq "$RUNS"); do
  pasted+=("$(cpu_of paste.jsonl)")
  typed+=("$(cpu_of typed.jsonl)")
done
# The last run was one with the keys: its last snapshot must count the whole
# text and every key.
grep -q "\"inputBytes\":$(cat "$work/bytes")[,}]" <(tail -n 1 "$work/out") ||
  { echo "typing_bench: the text and its keys did not stay whole" >&2; exit 1; }
p=$(printf '%s\n' "${pasted[@]}" | median)
t=$(printf '%s\n' "${typed[@]}" | median)
echo "typing at the end of a ${MB} MB one-line text ($KIND), $KEYS keys, medians of $RUNS runs"
awk -v p="$p" -v t="$t" -v k="$KEYS" 'BEGIN {
  printf "  the paste alone %.2f s CPU; with the keys %.2f s\n", p, t
  printf "  a key costs %.1f ms of CPU (target: within one frame, 16.7 ms)\n", (t - p) * 1000 / k }'
