#!/usr/bin/env bash
# The dropped-function check on a scratch program: a planted function with no caller and an
# archive member nothing loads are refused until listed with a reason; a listed function that
# the program reaches, and an entry without a reason, are refused too.
set -uo pipefail
check="$1"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
failures=0

cat > used.cpp <<'SRC'
namespace game { int reached(int x) { return x + 1; } int planted(int x) { return x * 3; } }
SRC
cat > alone.cpp <<'SRC'
namespace game { int neverLoaded() { return 7; } }
SRC
cat > main.cpp <<'SRC'
namespace game { int reached(int); }
int main(int argc, char**) { return game::reached(argc); }
SRC
ld=""
command -v mold >/dev/null && ld="-fuse-ld=mold"
g++ -O1 -ffunction-sections -c used.cpp alone.cpp main.cpp &&
  ar rcs libgame.a used.o alone.o &&
  g++ $ld main.o libgame.a -Wl,--gc-sections -o probe || { echo "FAIL: scratch build"; exit 1; }

# expect <name> <status> <pattern> <list lines...>
expect() {
  local name="$1" want="$2" pat="$3" out status
  shift 3
  printf '%s\n' "$@" > list
  out=$(bash "$check" probe list libgame.a main.o 2>&1); status=$?
  if [ "$status" -ne "$want" ] || ! grep -qE -- "$pat" <<<"$out"; then
    echo "FAIL $name: status $status (want $want), output lacks /$pat/:"
    echo "$out" | sed 's/^/    /'
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

expect planted-unlisted 1 'game::planted\(int\)' "game::neverLoaded()  # kept for a reason"
expect unloaded-unlisted 1 'game::neverLoaded\(\)' "game::planted(int)  # kept for a reason"
expect both-listed 0 'none new' "# comment" "game::planted(int)  # a reason" \
       "game::neverLoaded()  # another reason"
expect stale-entry 1 'reached by the game now.*' "game::planted(int)  # a reason" \
       "game::neverLoaded()  # another reason" "game::reached(int)  # stale"
expect pattern 0 'none new' "game::*()  # a pattern" "game::planted(int)  # a reason"
expect stale-pattern 1 'reached by the game now' "game::planted(int)  # a reason" \
       "game::neverLoaded()  # another reason" "other::*  # matches nothing"
expect no-reason 1 'without a reason' "game::planted(int)" "game::neverLoaded()  # a reason"
exit $((failures > 0))
