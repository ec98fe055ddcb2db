# fish completion for qx: options, and for the first word of the line the
# tool ids, the built-in aliases and the user's aliases (`qx --names`).

function __qx_at_first_word
    set -l words (commandline -opc)
    for word in $words[2..-1]
        switch $word
            case '-?*'
                continue
        end
        return 1
    end
    return 0
end

complete -c qx -f
complete -c qx -s c -l copy -d 'Print the copy text instead of the output'
complete -c qx -l json -d 'Print the whole result as one JSON object'
complete -c qx -l list -d 'List the tools'
complete -c qx -l names -d 'List the tool ids and aliases'
complete -c qx -s h -l help -d 'Show the help'
complete -c qx -s V -l version -d 'Show the version'
complete -c qx -n __qx_at_first_word -a '(qx --names 2>/dev/null)' -d 'Tool or alias'
