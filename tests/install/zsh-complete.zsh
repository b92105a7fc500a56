# zsh -f zsh-complete.zsh FPATH_DIR LINE...
#
# Types each LINE into one interactive zsh on a pseudo-terminal, presses Tab,
# and prints the candidates the completion system offered, one per line,
# followed by a line "<end>"; then clears the line for the next one. compadd
# is wrapped to print what it adds, and a post-completion hook prints a marker,
# so no fixed wait is needed. One shell serves every line: compinit is slow.
zmodload zsh/zpty || exit 1
zpty probe zsh -f -i
# Only the completion system itself and the function under test: compinit reads
# every file on fpath, and the full set takes seconds on a loaded machine.
zpty -w probe "fpath=(${(q)1} \${(M)fpath:#*/Completion(|/Base)}); autoload -Uz compinit; compinit -u -D"
zpty -w probe 'zstyle ":completion:*" verbose no; bindkey "^I" complete-word'
zpty -w probe 'compadd() {
  local -a __hits
  builtin compadd -O __hits "$@"
  (( $#__hits )) && print -r -- ${(pj:\n:)${(@)__hits/#/<hit>}}
  builtin compadd "$@"
}'
zpty -w probe 'probe_done() { print -r -- "<done>"; }; comppostfuncs=(probe_done)'
zpty -w probe 'print -r -- "<ready>"'
while zpty -r probe line; do [[ $line == '<ready>'* ]] && break; done
shift
for typed in "$@"; do
  zpty -w -n probe "$typed"$'\t'
  typeset -aU hits=()
  while zpty -r probe line; do
    line=${${line//$'\r'/}%$'\n'}
    [[ $line == *'<done>'* ]] && break
    [[ $line == *'<hit>'* ]] && hits+=("${line#*<hit>}")
  done
  print -r -l -- ${hits:#}
  print -r -- '<end>'
  # Ctrl-U empties the line; comppostfuncs is reset after every completion.
  zpty -w -n probe $'\025'
  zpty -w probe 'comppostfuncs=(probe_done)'
done
zpty -d probe
