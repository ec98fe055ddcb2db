# The desktop tests' way of saying what held: sourced, it counts failures
# in $failures.
failures=0

pass() { echo "ok   - $*"; }
fail() {
  echo "FAIL - $*"
  failures=$((failures + 1))
}
check() {
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}

# Polls CMD every 50 ms for up to SECONDS; true once it succeeds. The
# deadline is on the clock, not a count of tries: a check that reads
# megabytes from the clipboard takes a while itself.
within() {
  local deadline=$(($(date +%s%N) / 1000000 + $1 * 1000))
  shift
  while true; do
    "$@" && return 0
    [ $(($(date +%s%N) / 1000000)) -ge $deadline ] && return 1
    sleep 0.05
  done
}

# True when CMD holds now and still holds every half second for SECONDS:
# what must stay so after the last action, not merely come about.
holds() {
  local tries=$(($1 * 2))
  shift
  "$@" || return 1
  while [ $tries -gt 0 ]; do
    sleep 0.5
    "$@" || return 1
    tries=$((tries - 1))
  done
}
