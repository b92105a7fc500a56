# bash completion for pellory                              -*- shell-script -*-

# The saved workspace names, one per line, from `pellory list`, whose lines
# read "POSITION. NAME — N apps, N windows". The suffix is matched from the end,
# so a name that holds " — " itself stays whole. A command waiting for a busy
# instance must not stall the shell, hence the short timeout.
_pellory_workspaces()
{
    timeout 2 pellory list 2>/dev/null |
        sed -n -E 's/^[0-9]+\. (.*) — [0-9]+ apps?, [0-9]+ windows?$/\1/p'
}

# Completes the word $1 as a workspace name. The word is compared the way the
# shell will read it (quotes and backslashes removed, any letter case, as the
# commands match names); the replies are quoted for the command line.
_pellory_complete_workspaces()
{
    local word=$1 typed name quote=""
    case $word in
        \'*) quote="'" typed=${word#\'} ;;
        \"*) quote='"' typed=${word#\"} ;;
        *) typed=${word//\\/} ;;
    esac
    local IFS=$'\n'
    for name in $(_pellory_workspaces); do
        [[ ${name,,} == "${typed,,}"* ]] || continue
        if [[ -n $quote ]]; then
            COMPREPLY+=("$name")
        else
            COMPREPLY+=("$(printf '%q' "$name")")
        fi
    done
}

_pellory()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD - 1]}
    local commands="capture restore list delete displays"
    COMPREPLY=()

    if ((COMP_CWORD == 1)); then
        COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
        return
    fi

    # "--behavior=VALUE" arrives as three words when "=" breaks words.
    if [[ $prev == --behavior ]] ||
        [[ $prev == = && ${COMP_WORDS[COMP_CWORD - 2]} == --behavior ]]; then
        COMPREPLY=($(compgen -W "full layout launch" -- "$cur"))
        return
    fi

    local command=${COMP_WORDS[1]} options="--help"
    case $command in
        restore) options="--behavior --help" ;;
        list | displays) options="--json --help" ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi

    # capture, restore and delete take one workspace (capturing over a saved
    # name updates it); skip the value of --behavior when counting.
    local i count=0
    for ((i = 2; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
            --behavior)
                [[ ${COMP_WORDS[i + 1]} == = ]] && ((i++))
                ((i++))
                ;;
            -* | =) ;;
            *) ((count++)) ;;
        esac
    done
    case $command in
        capture | restore | delete)
            ((count == 0)) && _pellory_complete_workspaces "$cur"
            ;;
    esac
} &&
    complete -F _pellory pellory

# ex: filetype=sh
