#!/usr/bin/env bash
# Every tool at scale: one table over all the tools of qx, each against its
# natural peer in the same run.
#
# Usage: bench/tools_bench.sh [BUILD_DIR] [RUNS]
#   BUILD_DIR defaults to build, RUNS to 3. In the environment:
#   TOOLS_MB     the smaller input size in MB (10)
#   TOOLS_SCALE  how many times larger the second input is (4)
#   TOOLS_ONLY   an extended regular expression; only the rows whose tool
#                matches it run
#
# Tools that take a text run through `qx TOOL -` on inputs of TOOLS_MB and
# TOOLS_MB * TOOLS_SCALE megabytes (generated once into bench/out/tools/,
# git-ignored); tools whose natural input is a short line (a count, a time,
# a colour) run once on such a line. Where content that a tool recognises
# would win over the tool's name in front of it (the whole line "url a%20b"
# is a percent-encoded text), the row runs the slash form `qx /TOOL -`,
# which takes one line. The peers: coreutils base64 and
# sha1sum/sha256sum/sha512sum, GNU diff, and node running the same steps as
# the tool (tools_peer.js, converters_peer.js). Before anything is timed,
# each output is checked against the peer's: byte for byte up to the final
# line feed, or for the hashes the digests, for diff the number of changed
# lines, for uuid fifty well-formed version 4 UUIDs. A mismatch is printed and
# makes the bench fail; the other rows still run.
#
# Each row gives the medians of the wall time, the CPU time (user + system)
# and the peak memory of qx and of the peer, and the ratio peer/qx. The
# larger size's row adds the growth: time(large)/time(small) beside the
# ratio of the sizes. Targets: peer/qx above 1 (qx leads) and growth no
# faster than the size. A row that misses one is marked LOSES or SUPERLINEAR
# and listed at the end. The machine may be shared: compare ratios within one
# run, and read the CPU columns beside the wall ones.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:-$root/build}
runs=${2:-3}
small=${TOOLS_MB:-10}
scale=${TOOLS_SCALE:-4}
only=${TOOLS_ONLY:-.}
qx=$build/src/cli/qx
peer=$here/tools_peer.js
# The time tools print local times; both sides read the same zone.
export TZ=UTC

for tool in node base64 sha256sum diff /usr/bin/time; do
  command -v "$tool" > /dev/null || { echo "tools_bench: $tool is missing" >&2; exit 2; }
done
[ -x "$qx" ] || { echo "tools_bench: no qx binary at $qx" >&2; exit 2; }

source "$here/timing.sh"
# Each row's check has just run both programs on the input.
warmup=0

# ---- inputs ------------------------------------------------------------------------

# make_inputs MB: every sized input, into bench/out/tools/MB/.
make_inputs() {
  local mb=$1 dir=$here/out/tools/$1
  mkdir -p "$dir"
  gen() {  # gen FILE COMMAND...: runs COMMAND once, when FILE is missing
    local file=$dir/$1
    shift
    [ -s "$file" ] && return
    echo "Generating $file ..." >&2
    "$@"
  }
  gen text.txt node "$here/tools_gen.js" text "$dir/text.txt" "$mb"
  gen text.b64 sh -c 'base64 -w0 "$0" > "$1"' "$dir/text.txt" "$dir/text.b64"
  gen text.pct node "$here/tools_gen.js" urlenc "$dir/text.pct" "$mb" "$dir/text.txt"
  gen doc.json node "$here/gen_json.js" "$dir/doc.json" "$mb"
  gen half.json node "$here/gen_json.js" "$dir/half.json" "$(awk -v m="$mb" 'BEGIN { print m / 2 }')"
  for kind in sql curl urlparse diff; do
    gen "$kind.txt" node "$here/tools_gen.js" "$kind" "$dir/$kind.txt" "$mb"
  done
  gen diff_old.txt sh -c 'sed "/^|||\$/,\$d" "$0" > "$1"' "$dir/diff.txt" "$dir/diff_old.txt"
  gen diff_new.txt sh -c '{ sed "1,/^|||\$/d" "$0"; echo; } > "$1"' "$dir/diff.txt" "$dir/diff_new.txt"
  gen jwt.txt node "$here/tools_gen.js" jwt "$dir/jwt.txt" "$mb" "$dir/half.json"
  gen jwtgen.json node "$here/tools_gen.js" jwtgen "$dir/jwtgen.json" "$mb" "$dir/doc.json"
  gen jsondiff.txt node "$here/tools_gen.js" jsondiff "$dir/jsondiff.txt" "$mb" "$dir/half.json"
  for kind in csv yaml json xml; do
    gen "conv.$kind" node "$here/converters_gen.js" "$kind" "$dir/conv.$kind" "$mb"
  done
  gen regex_doc.md node "$here/regex_gen.js" "$dir" "$mb"
}

# ---- checks ------------------------------------------------------------------------

# Drops one final line feed, which the peers and qx place differently.
drop_final_lf() { [ "$(tail -c 1 "$1" | od -An -c | tr -d ' ')" = '\n' ] && truncate -s -1 "$1" || true; }

# same_KIND OURS THEIRS: whether two outputs agree in the row's way.
same_bytes() { drop_final_lf "$1"; drop_final_lf "$2"; cmp -s "$1" "$2"; }
same_hashes() { cmp -s <(awk '{ print $2 }' "$1") <(awk '{ print $1 }' "$2"); }
same_changes() {
  local ours theirs
  ours=$(grep -c '^- ' "$1" || true)
  theirs=$(grep -c '^<' "$2" || true)
  [ "$ours" = "$theirs" ] || echo "  $ours changed lines against $theirs" >&2
  [ "$ours" = "$theirs" ] && [ "$ours" -gt 0 ]
}
same_uuids() {
  local v4='^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$' file
  for file in "$1" "$2"; do
    [ "$(grep -cE "$v4" "$file")" = 50 ] && [ "$(wc -l < "$file")" -le 50 ] || return 1
  done
}

# ---- the table ---------------------------------------------------------------------

failures=()
losers=()
superlinear=()

mb_of() { awk -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.1f", b / 1048576 }'; }
# A time under the timer's 10 ms step reads as 0: against it, the ratio is
# a lower bound (">10" for a peer of 0.1 s), or "-" when both read 0.
ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN {
    if (b > 0) printf "%.2f", a / b; else if (a > 0) printf ">%.0f", a / 0.01; else printf "-" }'
}
mb_of_kb() { awk -v k="$1" 'BEGIN { printf "%.0f", k / 1024 }'; }

printf '%-12s %-14s %7s | %-22s | %-9s %-22s | %-11s | %s\n' \
  tool input MB "qx wall/cpu s, MB" peer "wall/cpu s, MB" "peer/qx" "growth (target: <= size x)"
printf '%-12s %-14s %7s | %-22s | %-9s %-22s | %-11s |\n' "" "" "" "" "" "" "(target >1)"

# row TOOL LABEL INPUT SAME PEER_LABEL PEER_COMMAND...: checks, times and
# prints one row (TOOL is qx's first word: a tool id or a slash command); leaves $wall and $cpu of qx in qx_wall and qx_cpu.
row() {
  local tool=$1 label=$2 input=$3 same=$4 peer_label=$5
  shift 5
  local ours=$here/out/tools/ours.txt theirs=$here/out/tools/theirs.txt
  if ! "$qx" "$tool" - < "$input" > "$ours" 2>&1; then
    echo "tools_bench: qx $tool failed on $input: $(head -c 300 "$ours")" >&2
    failures+=("$tool ($label, $(basename "$input")): qx failed")
    return 1
  fi
  if ! "$@" < "$input" > "$theirs"; then
    echo "tools_bench: the peer of $tool failed on $input" >&2
    failures+=("$tool ($label, $(basename "$input")): $peer_label failed")
    return 1
  fi
  if ! "same_$same" "$ours" "$theirs"; then
    echo "tools_bench: MISMATCH: the $tool output on $input differs from the peer's ($same):" >&2
    cmp "$ours" "$theirs" >&2 || true
    failures+=("$tool ($label, $(basename "$input")): output differs from $peer_label")
    return 1
  fi
  rm -f "$ours" "$theirs"
  measure qx "$input" "$qx" "$tool" - > /dev/null
  qx_wall=$wall qx_cpu=$cpu
  local qx_rss=$rss
  measure peer "$input" "$@" > /dev/null
  local lead
  lead=$(ratio "$wall" "$qx_wall")
  printf '%-12s %-14s %7s | %6.3f %6.3f %6s MB | %-9s %6.3f %6.3f %6s MB | %5s %5s' \
    "${tool#/}" "$label" "$(mb_of "$input")" "$qx_wall" "$qx_cpu" "$(mb_of_kb "$qx_rss")" \
    "$peer_label" "$wall" "$cpu" "$(mb_of_kb "$rss")" "$lead" "$(ratio "$cpu" "$qx_cpu")"
  if awk -v r="$lead" 'BEGIN { exit !(r ~ /^[0-9.]+$/ && r < 1) }'; then
    printf ' LOSES'
    losers+=("${tool#/} ($label, $(mb_of "$input") MB): peer/qx $lead")
  fi
}

# sized TOOL LABEL FILE SAME PEER_LABEL PEER_COMMAND...: the row at both
# sizes, the second with the growth. "@" in the command stands for the
# size's input folder.
sized() {
  local tool=$1 label=$2 file=$3 same=$4 peer_label=$5
  shift 5
  [[ ${tool#/} =~ $only ]] || return 0
  local mb first_wall first_cpu first_size size_ratio growth cpu_growth arg
  for mb in "$small" "$large"; do
    local dir=$here/out/tools/$mb command=()
    for arg in "$@"; do command+=("${arg//@/$dir}"); done
    if ! row "$tool" "$label" "$dir/$file" "$same" "$peer_label" "${command[@]}"; then
      first_wall=0
      continue
    fi
    if [ "$mb" = "$small" ]; then
      first_wall=$qx_wall first_cpu=$qx_cpu first_size=$(stat -c %s "$dir/$file")
      echo
      continue
    fi
    [ "$first_wall" = 0 ] && { echo; continue; }
    size_ratio=$(ratio "$(stat -c %s "$dir/$file")" "$first_size")
    growth=$(ratio "$qx_wall" "$first_wall")
    cpu_growth=$(ratio "$qx_cpu" "$first_cpu")
    printf ' | %sx wall, %sx cpu for %sx size' "$growth" "$cpu_growth" "$size_ratio"
    # Past the size ratio by a fifth in both wall and CPU time; the rest is noise.
    if awk -v g="$growth" -v c="$cpu_growth" -v s="$size_ratio" \
      'BEGIN { exit !(g > 1.2 * s && c > 1.2 * s) }'; then
      printf ' SUPERLINEAR'
      superlinear+=("${tool#/} ($label): ${growth}x wall, ${cpu_growth}x cpu for ${size_ratio}x size")
    fi
    echo
  done
}

# line TOOL LABEL TEXT SAME PEER_LABEL PEER_COMMAND...: a tool whose natural
# input is one short line, timed once on it.
line() {
  local tool=$1 label=$2 text=$3
  shift 3
  [[ ${tool#/} =~ $only ]] || return 0
  local input=$here/out/tools/$tool.line
  printf '%s\n' "$text" > "$input"
  row "$tool" "$label" "$input" "$@" && printf ' | a short line: size is no knob\n' || true
}

large=$((small * scale))
mkdir -p "$here/out/tools"
make_inputs "$small"
make_inputs "$large"

sized jwt          "token"        jwt.txt           bytes node     node "$peer" jwt
sized base64       "encode text"  text.txt          bytes base64   base64 -w0
sized base64       "decode"       text.b64          bytes base64   base64 -d
sized json         "pretty-print" doc.json          bytes node     node "$peer" json
line  epoch        "seconds"      1700000000        bytes node     node "$peer" epoch
sized url          "encode text"  text.txt          bytes node     node "$peer" url
sized /url         "decode"       text.pct          bytes node     node "$peer" url
sized regex        "\\d{3}-\\d{4}" regex_input.txt  bytes node     node "$peer" regex
sized hash         "sha1/256/512" text.txt          hashes sha*sum \
  sh -c 'sha1sum "$0"; sha256sum "$0"; sha512sum "$0"' @/text.txt
sized yamljson     "YAML to JSON"  conv.yaml         bytes node     node "$peer" yamljson
sized yamljson     "JSON to YAML"  conv.json         bytes node     node "$peer" yamljson
sized curl-fetch   "POST, body"   curl.txt          bytes node     node "$peer" curl-fetch
sized curl-axios   "POST, body"   curl.txt          bytes node     node "$peer" curl-axios
line  uuid         "count 50 (max)" 50              uuids node     node "$peer" uuid
sized html-escape  "escape text"  text.txt          bytes node     node "$peer" html-escape
sized sql          "statements"   sql.txt           bytes node     node "$peer" sql
line  cron         "5 fields"     "*/5 1-3 * 1 0"   bytes node     node "$peer" cron
sized diff         "line pairs"   diff.txt          changes diff \
  sh -c 'diff "$0" "$1"; [ $? -le 1 ]' @/diff_old.txt @/diff_new.txt
line  color        "rgb()"        "rgb(255,102,0)"  bytes node     node "$peer" color
sized jsondiff     "two docs"     jsondiff.txt      bytes node     node "$peer" jsondiff
sized jwtgen       "payload"      jwtgen.json       bytes node     node "$peer" jwtgen
line  timezone     "ISO date"     2024-03-10T12:00:00Z bytes node  node "$peer" timezone
sized csvjson      "CSV to JSON"   conv.csv          bytes node     node "$peer" csvjson
sized csvjson      "JSON to CSV"   conv.json         bytes node     node "$peer" csvjson
sized xmljson      "catalogue"    conv.xml          bytes node     node "$peer" xmljson
sized markdown     "document"     regex_doc.md      bytes node     node "$peer" markdown
sized urlparse     "long query"   urlparse.txt      bytes node     node "$peer" urlparse

echo
report() {  # report TITLE ITEMS...
  local title=$1
  shift
  if [ $# -eq 0 ]; then echo "$title: none"; return; fi
  echo "$title:"
  printf '  %s\n' "$@"
}
report "Losing to the peer (target peer/qx > 1)" "${losers[@]}"
report "Growing faster than the input (target: no faster than linear)" "${superlinear[@]}"
report "Failures (the bench fails)" "${failures[@]}"
[ ${#failures[@]} -eq 0 ]
