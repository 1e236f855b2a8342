#!/usr/bin/env bash
# Claims of the README that a change elsewhere would make false:
# - the KRUX_ variables it names (and those docs/testing.md lists as the krux program's) are
#   exactly the ones the program's libraries read: a string "KRUX_..." in the sources of the
#   folders tools/layer-check names (the libraries and the game folders that make up krux);
# - its set-up commands are the ones .ci/run runs, in the same order;
# - docs/architecture.md gives the game folders in the layer check's order and names its
#   both-way pairs.
# Usage: readme_claims_test.sh <repository>
set -uo pipefail
root="${1:-$(cd "$(dirname "$0")/../.." && pwd)}"
cd "$root" || exit 1
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

# The program's folders, as the layer check declares them.
libraries=$(sed -n 's/^LIBRARIES="\(.*\)"$/\1/p' tools/layer-check)
game=$(sed -n 's/^GAME_FOLDERS="\(.*\)"$/\1/p' tools/layer-check)
folders=""
for f in $libraries $game; do [ -d "$f" ] && folders="$folders $f"; done
[ -n "$game" ] && [ -n "$folders" ] || { echo "FAIL no folder list in tools/layer-check"; exit 1; }

# shellcheck disable=SC2086
read_by_program=$(grep -rhoE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.c' \
                       --include='*.inc' --include='*.def' '"KRUX_[A-Z0-9_]+"' $folders |
                  tr -d '"' | sort -u)
[ -n "$read_by_program" ] || fail "no KRUX_ variable found in the program's sources:$folders"

# same <what> <names>: the names must be the program's, no more and no fewer.
same() {
  local missing extra
  missing=$(comm -23 <(printf '%s\n' "$read_by_program") <(printf '%s\n' "$2" | sed '/^$/d' | sort -u))
  extra=$(comm -13 <(printf '%s\n' "$read_by_program") <(printf '%s\n' "$2" | sed '/^$/d' | sort -u))
  [ -z "$missing" ] || fail "$1 lacks what the krux program reads: $(echo $missing)"
  [ -z "$extra" ] || fail "$1 names what the krux program does not read: $(echo $extra)"
  [ -n "$missing$extra" ] || echo "ok   $1: $(echo $read_by_program)"
}

same README.md "$(grep -oE 'KRUX_[A-Z0-9_]+' README.md)"
# docs/testing.md: the names in its section of the program's variables only (the tests' own
# variables have a section of their own).
section=$(awk '/^## /{on = ($0 == "## Variables the krux program reads")} on' docs/testing.md)
[ -n "$section" ] || fail "docs/testing.md has no section \"## Variables the krux program reads\""
same "docs/testing.md's variables of the krux program" "$(grep -oE 'KRUX_[A-Z0-9_]+' <<<"$section")"

# The README's set-up commands: the lines of the first sh block under "## Set-up".
readme_commands=$(awk '/^## /{on = ($0 ~ /^## Set-up/)} on && /^```/{if (block) exit; block = 1; next}
                       on && block && NF && !/^#/' README.md)
[ -n "$readme_commands" ] || fail "README.md has no sh block of set-up commands under \"## Set-up\""
# The commands .ci/run runs: from its first tools/ word to the end of each line (a wrapper such as
# xvfb-run in front is not part of the command).
ci_commands=$(grep -v '^[[:space:]]*#' .ci/run | grep -oE '(^|[[:space:]])tools/.*$' | sed 's/^[[:space:]]*//')
rest="$ci_commands"
while IFS= read -r command; do
  [ -n "$command" ] || continue
  [ -x "${command%% *}" ] || fail "README.md's command \"$command\" names no executable script"
  # In order: the command must come at or after the previous one's place in .ci/run.
  found=$(grep -nxF -- "$command" <<<"$rest" | head -1 | cut -d: -f1)
  if [ -z "$found" ]; then
    fail "README.md's set-up command \"$command\" is not run by .ci/run (in the README's order)"
  else
    rest=$(tail -n +"$((found + 1))" <<<"$rest")
    echo "ok   .ci/run runs \"$command\""
  fi
done <<<"$readme_commands"

# docs/architecture.md: the game folders' order and the both-way pairs are the layer check's.
doc_order=$(tr '\n' ' ' < docs/architecture.md | grep -oE 'The order, lowest first: [^.]*\.' | head -1 |
            grep -oE '`[a-z]+`' | tr -d '`' | tr '\n' ' ' | sed 's/ $//')
if [ "$doc_order" = "$game" ]; then
  echo "ok   docs/architecture.md's folder order"
else
  fail "docs/architecture.md's \"The order, lowest first:\" is \"$doc_order\", tools/layer-check's GAME_FOLDERS \"$game\""
fi
loops=$(sed -n "/^KNOWN_LOOPS_TABLE='\$/,/^'\$/p" tools/layer-check | sed -e '1d;$d' -e 's/#.*//' | tr -s ' \n' '  ')
for pair in $loops; do
  a=${pair%%:*} b=${pair#*:}
  if tr '\n' ' ' < docs/architecture.md | grep -qE "\`$a\` and \`$b\`|\`$b\` and \`$a\`"; then
    echo "ok   docs/architecture.md names the both-way pair $a and $b"
  else
    fail "docs/architecture.md does not name the layer check's both-way pair \`$a\` and \`$b\`"
  fi
done

exit $((failures > 0))
