#!/usr/bin/env bash
# Rules of the sources that no compiler checks. Each prints the places that
# break it; the test fails when any does.
set -uo pipefail
root=${1:?usage: source_rules.sh SOURCE_DIR}
cd "$root" || exit 2
failed=0

# libstdc++ 12 hands resize_and_overwrite's operation the new capacity
# instead of the count asked for, so an operation returning its argument
# keeps bytes nobody wrote. text::fillString is the one way in.
hits=$(grep -rn --include='*.cc' --include='*.h' 'resize_and_overwrite' src tests fuzz bench |
  grep -v '^src/text/string_fill\.h:')
if [ -n "$hits" ]; then
  printf 'resize_and_overwrite outside text/string_fill.h (use text::fillString):\n%s\n' "$hits"
  failed=1
fi

# A clone is the whole project: nothing reads beside it.
hits=$(grep -rnI '\.\./shared/' src tests fuzz bench web/src web/test dev .ci 2>/dev/null)
if [ -n "$hits" ]; then
  printf 'paths outside the project (keep such data under tests/conformance):\n%s\n' "$hits"
  failed=1
fi

exit $failed
