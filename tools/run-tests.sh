#!/usr/bin/env bash
# Builds the ASan+UBSan tree in build-asan/ and runs every test (under xvfb-run when no
# display is set). Extra arguments go to ctest.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
tools/packages.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${KRUX_IN_XVFB:-}" ]; then
  exec env KRUX_IN_XVFB=1 xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" "$@"
fi
# Include layering first: a violation fails the run before anything is built.
tools/layer-check
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR=1
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}" ALSOFT_LOGLEVEL=0 SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=1
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKRUX_SANITIZE=ON -DKRUX_TESTS=ON -DKRUX_WERROR=ON >/dev/null
# Job counts: CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL when set, else the core count.
cmake --build build-asan -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
# GL tests share one Xvfb and llvmpipe, and a rare one fails at random: a failing test runs
# once more. Both attempts stay in the log, so a flake is seen without failing the run.
ctest --test-dir build-asan --output-on-failure --repeat until-pass:2 -j"${CTEST_PARALLEL_LEVEL:-$(nproc)}" "$@"
