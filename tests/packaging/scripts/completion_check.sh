#!/usr/bin/env bash
# The bash completion (data/korvan.bash-completion) offers, at each place of a command line, the
# options and the file names of the formats that place takes.
# Usage: completion_check.sh COMPLETION_FILE WORK
set -uo pipefail
completion=$1
work=$2
[ -r /usr/share/bash-completion/bash_completion ] ||
  { echo "needs bash-completion (scripts/deps.sh --test)"; exit 1; }
# shellcheck disable=SC1091
source /usr/share/bash-completion/bash_completion
# shellcheck disable=SC1090
source "$completion"
rm -rf "$work" && mkdir -p "$work/songs" && cd "$work" || exit 1
touch a.mod B.S3M c.kvs d.wav e.flac f.txt g.okt h.nti i.voc

# complete LINE: what the completion offers for LINE (the cursor at its end), sorted, one line.
complete_line() {
  local line=$1
  read -ra COMP_WORDS <<<"$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  local spec function
  spec=$(complete -p "${COMP_WORDS[0]}")
  function=${spec#*-F }
  function=${function%% *}
  "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

failed=0
check() {
  local got
  got=$(complete_line "$1")
  if [ "$got" != "$2" ]; then
    echo "\"$1\": offered \"$got\", not \"$2\""
    failed=1
  fi
}
check "korvan --re" "--render"
check "korvan " "B.S3M a.mod c.kvs g.okt songs"
check "korvan --window " "B.S3M a.mod c.kvs g.okt songs"
check "korvan --info " "B.S3M a.mod c.kvs g.okt songs"
check "korvan --convert a.mod " "B.S3M c.kvs songs"
check "korvan --render " "- d.wav e.flac songs"
check "korvan --render d.wav --format " "16m 16s 8m 8s"
check "korvan --render d.wav --st" "--stems"
check "korvan --render d.wav --stems " "songs"
check "korvan --version " ""
check "korvset --t" "--terminal"
check "wavin " "d.wav songs"
check "wavout h.nti " "d.wav songs"
check "vocin " "i.voc songs"
check "lyzconv " "g.okt songs"
check "pcout --" "--help"
[ $failed -eq 0 ] && echo "all completions as expected"
exit $failed
