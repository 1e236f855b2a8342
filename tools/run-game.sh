#!/usr/bin/env bash
# Builds krux (release) in build-release/ and runs it. With no argument it plays the
# sample installation folder that the sample-data tool assembles; otherwise the folder given.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
tools/packages.sh
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKRUX_TESTS=OFF >/dev/null
# The job count: CMAKE_BUILD_PARALLEL_LEVEL when set, else the core count.
cmake --build build-release -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target krux sample-data
if [ $# -ge 1 ]; then
  install_dir="$(cd "$1" && pwd)"
else
  install_dir="$root/build-release/sample-install"
  build-release/tools/sample-data "$install_dir" >/dev/null
fi
cd "$install_dir"
exec "$root/build-release/krux"
