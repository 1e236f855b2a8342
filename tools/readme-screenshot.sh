#!/usr/bin/env bash
# Refreshes docs/sample-level.png, the README's picture of the sample level: builds the krux
# program tests (in build-asan/, the tree tools/run-tests.sh builds, or BUILD_DIR), plays
# tests/data/sample-game.script through the end-to-end test on an Xvfb display of its own and
# copies the pictures it takes at the save crystal and of the pause menu's question
# (docs/question-box.png); and docs/bestiary.png, the contact sheet of
# the creature classes the bestiary test draws.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
tools/packages.sh
build="${BUILD_DIR:-build-asan}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR=1
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKRUX_SANITIZE=ON -DKRUX_TESTS=ON >/dev/null
fi
cmake --build "$build" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target test_port test_game
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}" ALSOFT_LOGLEVEL=0 SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=1
rm -rf "$build/test-artefacts/sample-game"
(cd "$build/tests" && ./test_port --gtest_filter='KruxSampleGame.*')
mkdir -p docs
cp "$build"/test-artefacts/sample-game/*-saved.png docs/sample-level.png
echo "docs/sample-level.png"
cp "$build"/test-artefacts/sample-game/*-question.png docs/question-box.png
echo "docs/question-box.png"
rm -f "$build/test-artefacts/bestiary/bestiary.png"
# The sheet is written also when a cell stays empty (the test names the class): copied, and the
# test's failure passed on.
status=0
(cd "$build/tests" && ./test_game --gtest_filter='BestiarySheet.*') || status=$?
cp "$build/test-artefacts/bestiary/bestiary.png" docs/bestiary.png
echo "docs/bestiary.png"
exit "$status"
