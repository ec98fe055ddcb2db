#!/usr/bin/env bash
# The manual pages say what --help says: every option a program's --help
# names is in its page, and the page names no option --help does not.
#
#   man_pages_test.sh BUILD_DIR
#
# Exits 77 (skipped) where the pages were not made (no help2man) or man is
# missing.
set -uo pipefail

BUILD=$1
SKIP=77
command -v man >/dev/null 2>&1 || { echo "SKIP: man is not installed"; exit $SKIP; }
[ -f "$BUILD/man/qx.1" ] || { echo "SKIP: no manual pages were built (help2man missing)"; exit $SKIP; }

failures=0
# The options a text names: --long and -s words, each once, sorted.
options() { grep -oE '(^|[^[:alnum:]-])--?[[:alpha:]][[:alnum:]-]*' | sed -E 's/^[^-]*//' | sort -u; }

for program in qx quorvix quorvix-headless; do
  binary=$(find "$BUILD/src" -maxdepth 2 -type f -name "$program" -perm -u+x | head -n 1)
  page=$BUILD/man/$program.1
  help=$("$binary" --help)
  # Rendered as a reader sees it, without hyphenation or line breaks in words.
  text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man --nh --nj -l "$page" 2>/dev/null | col -b)
  from_help=$(options <<<"$help")
  from_page=$(options <<<"$text")
  if [ "$from_help" = "$from_page" ]; then
    echo "ok   - $program: the page and --help name the same options ($(wc -w <<<"$from_help"))"
  else
    echo "FAIL - $program: the page and --help name different options"
    diff <(echo "$from_help") <(echo "$from_page") | sed 's/^/       /'
    failures=$((failures + 1))
  fi
  # Every line of --help's own text is in the page, apart from spacing.
  squeeze() { tr -s ' \t\n' ' '; }
  missing=0
  while IFS= read -r line; do
    line=$(squeeze <<<"$line" | sed 's/^ //; s/ $//')
    [ -z "$line" ] && continue
    case $line in
      Usage:* | or:*) continue ;;  # the page sets the synopsis its own way
      *[a-z]:)
        # A heading of --help is a section of the page.
        [[ $line =~ ^[A-Z][a-z\ ]*:$ ]] && line=$(tr '[:lower:]' '[:upper:]' <<<"${line%:}")
        ;;
    esac
    grep -qF -- "$line" <<<"$(squeeze <<<"$text")" || { missing=$((missing + 1)); echo "       not in the page: $line"; }
  done <<<"$(sed -E 's/^ *-[^ ]*( [A-Z]+)?,? *(--[^ ]*( [A-Z]+)?)? {2,}//' <<<"$help")"
  if [ "$missing" -eq 0 ]; then
    echo "ok   - $program: every line of --help is in the page"
  else
    echo "FAIL - $program: $missing line(s) of --help are not in the page"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ]
