#!/usr/bin/env bash
# Refreshes docs/tour.png, the contact sheet of the screen tour: builds the krux program tests
# (in build-asan/, the tree tools/run-tests.sh builds, or BUILD_DIR) and the tour-sheet tool,
# plays the tour's runs (tests/port/krux_tour_gl_test.cpp, each krux on an Xvfb display of its
# own, side by side) and tiles the pictures they keep in test-artefacts/tour/ with their names.
# With --reuse it tiles the pictures of the last run without playing again. The sheet is
# written also when a run's check fails (its pictures are what to look at); the failure is
# passed on.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
build="${BUILD_DIR:-build-asan}"
reuse=0
[ "${1:-}" = "--reuse" ] && reuse=1
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR=1
status=0
if [ "$reuse" = 0 ]; then
  tools/packages.sh
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKRUX_SANITIZE=ON -DKRUX_TESTS=ON >/dev/null
  fi
  cmake --build "$build" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target test_port tour-sheet
  export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}" ALSOFT_LOGLEVEL=0 SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=1
  rm -rf "$build/test-artefacts/tour"
  ctest --test-dir "$build" -R '^KruxTour\.' -j"$(nproc)" --output-on-failure || status=$?
else
  cmake --build "$build" --target tour-sheet
fi
mkdir -p docs
"$build/tools/tour-sheet" "$build/test-artefacts/tour" docs/tour.png
exit "$status"
