# Shared by the benchmark scripts (sourced): medians, and timing one command.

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
