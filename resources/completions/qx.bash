# bash completion for qx: options, and for the first word of the line the
# tool ids, the built-in aliases and the user's aliases, which
# `qx --names` reads from the data file at each completion.
_qx() {
  local cur=${COMP_WORDS[COMP_CWORD]} i options=1
  # Only the first word of a line names a tool or an alias; options come
  # before it ("--" ends them), and nothing after it completes.
  for ((i = 1; i < COMP_CWORD; i++)); do
    if ((options)) && [[ ${COMP_WORDS[i]} == -?* ]]; then
      [[ ${COMP_WORDS[i]} == -- ]] && options=0
      continue
    fi
    return 0
  done
  if ((options)) && [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W '--copy --json --list --names --help --version -c -h -V --' -- "$cur")
    return 0
  fi
  # Not compgen -W: it expands what it is given, and an alias name may read
  # $(...). Each name is compared as plain text.
  local word
  COMPREPLY=()
  while IFS= read -r word; do
    [[ $word == "$cur"* ]] && COMPREPLY+=("$word")
  done < <(command qx --names 2>/dev/null)
}
complete -F _qx qx
