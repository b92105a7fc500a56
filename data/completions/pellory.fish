# fish completion for pellory

# The saved workspace names from `pellory list`, whose lines read
# "POSITION. NAME — N apps, N windows"; the suffix is matched from the end, so
# a name holding " — " stays whole. The timeout keeps a busy instance from
# stalling the shell.
function __pellory_workspaces
    timeout 2 pellory list 2>/dev/null |
        string replace -r -f '^[0-9]+\. (.*) — [0-9]+ apps?, [0-9]+ windows?$' '$1'
end

# True while the command line holds a workspace command and no workspace yet.
function __pellory_needs_workspace
    set -l words (commandline -opc)
    contains -- "$words[2]" capture restore delete; or return 1
    set -l count 0
    set -l skip 0
    for word in $words[3..-1]
        if test $skip -eq 1
            set skip 0
        else if test "$word" = --behavior
            set skip 1
        else if not string match -q -- '-*' $word
            set count (math $count + 1)
        end
    end
    test $count -eq 0
end

set -l commands capture restore list delete displays
complete -c pellory -f
complete -c pellory -n "not __fish_seen_subcommand_from $commands" -a capture -d 'Capture the windows on screen as a workspace'
complete -c pellory -n "not __fish_seen_subcommand_from $commands" -a restore -d 'Restore a workspace by name or position'
complete -c pellory -n "not __fish_seen_subcommand_from $commands" -a list -d 'List the saved workspaces'
complete -c pellory -n "not __fish_seen_subcommand_from $commands" -a delete -d 'Delete a workspace by name or position'
complete -c pellory -n "not __fish_seen_subcommand_from $commands" -a displays -d 'Show the connected displays'
complete -c pellory -n "not __fish_seen_subcommand_from $commands" -l version -d 'Show the version'
complete -c pellory -s h -l help -d 'Show the usage text'
complete -c pellory -n __pellory_needs_workspace -a '(__pellory_workspaces)' -d Workspace
complete -c pellory -n '__fish_seen_subcommand_from restore' -l behavior -x -a 'full layout launch' -d 'What to restore'
complete -c pellory -n '__fish_seen_subcommand_from list displays' -l json -d 'Print JSON'
