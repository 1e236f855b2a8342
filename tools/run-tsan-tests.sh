#!/usr/bin/env bash
# Builds the ThreadSanitizer tree in build-tsan/ and runs the thread-heavy test programs in it
# (under xvfb-run when no display is set): the graphics device with its render thread, the
# port (threads, events, the krux program itself), the engine (render lock, disc reader), the
# game flow (loading-screen thread, level change), the front end, the sound and the movies
# (their decoder and sound feed).
# Arguments name the programs to run (default: all of them), e.g. `tools/run-tsan-tests.sh gfx`.
# Any ThreadSanitizer report fails the run. Mesa's own reports are suppressed by library name
# (tests/support/tsan.supp); a frame of ours is never suppressed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
tools/packages.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${KRUX_IN_XVFB:-}" ]; then
  exec env KRUX_IN_XVFB=1 xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" "$@"
fi
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR=1
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}" ALSOFT_LOGLEVEL=0 SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=1
export KRUX_SOURCE_DIR="$root"
# The krux program the port tests start inherits these too.
export TSAN_OPTIONS="suppressions=$root/tests/support/tsan.supp:halt_on_error=0:exitcode=66:second_deadlock_stack=1${TSAN_OPTIONS:+:$TSAN_OPTIONS}"

programs=("$@")
[ ${#programs[@]} -eq 0 ] && programs=(gfx port engine game frontend audio movies)
targets=()
for p in "${programs[@]}"; do targets+=("test_$p"); done

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKRUX_SANITIZE=thread -DKRUX_TESTS=ON >/dev/null
cmake --build build-tsan -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target "${targets[@]}"

logs="$root/build-tsan/tsan-logs"
mkdir -p "$logs"
# test_port starts the krux program for a minute or more a test (most of the run, one after
# another): it runs as four shards side by side (gtest's sharding), started first. The movie
# loop's tests mostly wait out frame periods (a minute of wall time to a few seconds of work
# each): two shards.
declare -A shards=([port]=4 [movies]=2)
# The krux program's long plays (the boss fights, the soak, the damaged-file matrix, the walk
# through the creatures' room, the screen tour) run the same threads as its shorter tests do,
# for minutes of game logic each: the ASan test command plays them, this run leaves them out.
declare -A filters=([port]='-KruxBossFights.*:KruxBossFights2.*:KruxSoak.*:*/KruxDamagedFile.*:KruxBestiary.*:KruxTour.*')
runs=()
for p in "${programs[@]}"; do
  n="${shards[$p]:-1}"
  if [ "$n" -gt 1 ]; then
    runs=($(for ((i = 0; i < n; ++i)); do echo "$p.$i"; done) "${runs[@]}")
  else
    runs+=("$p")
  fi
done
# "port.2": the third shard of test_port.
describe() {
  local p="${1%%.*}"
  if [ "$1" = "$p" ]; then echo "test_$p"; else echo "test_$p (shard $((${1#*.} + 1)) of ${shards[$p]})"; fi
}

# One run: a ThreadSanitizer report fails it at once; a failure without one (a GL test
# that failed at random under the shared Xvfb) runs it once more, both logs kept.
run_one() {
  local r="$1" p="${1%%.*}" log="$logs/$1.log" shard=()
  [ "$r" != "$p" ] && shard=(GTEST_TOTAL_SHARDS="${shards[$p]}" GTEST_SHARD_INDEX="${r#*.}")
  [ -n "${filters[$p]:-}" ] && shard+=(GTEST_FILTER="${filters[$p]}")
  (cd "$root/build-tsan/tests" && env "${shard[@]}" "./test_$p") >"$log" 2>&1 && return 0
  if grep -q "WARNING: ThreadSanitizer" "$log"; then return 1; fi
  mv "$log" "$logs/$r.first.log"
  (cd "$root/build-tsan/tests" && env "${shard[@]}" "./test_$p") >"$log" 2>&1
}

jobs_max="${CTEST_PARALLEL_LEVEL:-$(nproc)}"
declare -A pids=()
for r in "${runs[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs_max" ]; do wait -n || true; done
  run_one "$r" &
  pids[$r]=$!
done
failed=()
for r in "${runs[@]}"; do
  if wait "${pids[$r]}"; then
    echo "tsan: $(describe "$r") passed ($(grep -c 'WARNING: ThreadSanitizer' "$logs/$r.log" || true) reports)"
  else
    failed+=("$r")
  fi
done
for r in "${failed[@]}"; do
  echo "==== $(describe "$r") failed: $logs/$r.log"
  # The reports and the failed tests; the whole log stays in the file.
  grep -E -A40 "WARNING: ThreadSanitizer" "$logs/$r.log" | head -400 || true
  grep -E "^\[  FAILED  \]" "$logs/$r.log" || true
  tail -5 "$logs/$r.log"
done
[ ${#failed[@]} -eq 0 ]
