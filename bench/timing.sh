# Shared by the benchmark scripts (sourced): medians, timing one command, and
# running on a virtual display.

# skip_without NAME TOOL...: ends the bench as skipped (status 0) when a tool
# it needs is not installed.
skip_without() {
  local name=$1 tool
  shift
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "$name: skipped, $tool is not installed"
      exit 0
    fi
  done
}

# on_virtual_display SCRIPT ARGS...: runs the script again on a virtual X
# display with a session bus of its own; returns at once when it runs there.
on_virtual_display() {
  [ -n "${QUORVIX_BENCH_ON_DISPLAY:-}" ] && return
  export QUORVIX_BENCH_ON_DISPLAY=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- "$@"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# measure LABEL INPUT COMMAND...: one warm-up (none when $warmup is 0, for a
# caller that has just run COMMAND itself), then $runs timed runs of COMMAND
# with INPUT on standard input; prints one line and leaves the medians in
# $wall and $cpu (seconds) and $rss (KB).
measure() {
  local label=$1 input=$2
  shift 2
  local times
  times=$(mktemp)
  [ "${warmup:-1}" = 0 ] || "$@" < "$input" > /dev/null
  for _ in $(seq "$runs"); do
    /usr/bin/time -f '%e %U %S %M' -a -o "$times" "$@" < "$input" > /dev/null
  done
  wall=$(awk '{ print $1 }' "$times" | median)
  cpu=$(awk '{ print $2 + $3 }' "$times" | median)
  rss=$(awk '{ print $4 }' "$times" | median)
  rm -f "$times"
  printf '  %-8s wall %6.2f s   cpu %6.2f s   peak %7.1f MB\n' "$label" "$wall" "$cpu" \
    "$(awk -v k="$rss" 'BEGIN { print k / 1024 }')"
}

# node_desktop_bench NAME SCRIPT BUILD_DIR: runs the node bench bench/SCRIPT
# against the desktop app built in BUILD_DIR, on a virtual display; ends as
# skipped without the tools it needs.
node_desktop_bench() {
  local name=$1 script=$2 build=$3
  skip_without "$name" xvfb-run dbus-run-session xdotool xclip node
  [ -x "$build/src/shell/quorvix" ] || { echo "$name: the app is not built" >&2; exit 1; }
  on_virtual_display "$0" "$build"
  exec node "$(dirname "${BASH_SOURCE[0]}")/$script" "$build"
}
