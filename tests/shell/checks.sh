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

# Polls CMD every 50 ms for up to SECONDS; true once it succeeds.
within() {
  local seconds=$1
  shift
  local tries=$((seconds * 20))
  while [ $tries -gt 0 ]; do
    "$@" && return 0
    sleep 0.05
    tries=$((tries - 1))
  done
  return 1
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
