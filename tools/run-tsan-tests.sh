#!/usr/bin/env bash
# Builds the ThreadSanitizer tree in build-tsan/ and runs the thread-heavy test programs in it
# (under xvfb-run when no display is set): the graphics device with its render thread, the
# port (threads, events, the krux program itself), the engine (render lock, disc reader), the
# game flow (loading-screen thread, level change), the front end and the sound.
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
[ ${#programs[@]} -eq 0 ] && programs=(gfx port engine game frontend audio)
targets=()
for p in "${programs[@]}"; do targets+=("test_$p"); done

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKRUX_SANITIZE=thread -DKRUX_TESTS=ON >/dev/null
cmake --build build-tsan -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target "${targets[@]}"

logs="$root/build-tsan/tsan-logs"
mkdir -p "$logs"
# One program: a ThreadSanitizer report fails it at once; a failure without one (a GL test
# that failed at random under the shared Xvfb) runs the program once more, both logs kept.
run_one() {
  local p="$1" log="$logs/$1.log"
  (cd "$root/build-tsan/tests" && "./test_$p") >"$log" 2>&1 && return 0
  if grep -q "WARNING: ThreadSanitizer" "$log"; then return 1; fi
  mv "$log" "$logs/$p.first.log"
  (cd "$root/build-tsan/tests" && "./test_$p") >"$log" 2>&1
}

jobs_max="${CTEST_PARALLEL_LEVEL:-$(nproc)}"
declare -A pids=()
for p in "${programs[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs_max" ]; do wait -n || true; done
  run_one "$p" &
  pids[$p]=$!
done
failed=()
for p in "${programs[@]}"; do
  if wait "${pids[$p]}"; then
    echo "tsan: test_$p passed ($(grep -c 'WARNING: ThreadSanitizer' "$logs/$p.log" || true) reports)"
  else
    failed+=("$p")
  fi
done
for p in "${failed[@]}"; do
  echo "==== test_$p failed: $logs/$p.log"
  # The reports and the failed tests; the whole log stays in the file.
  grep -E -A40 "WARNING: ThreadSanitizer" "$logs/$p.log" | head -400 || true
  grep -E "^\[  FAILED  \]" "$logs/$p.log" || true
  tail -5 "$logs/$p.log"
done
[ ${#failed[@]} -eq 0 ]
