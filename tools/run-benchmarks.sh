#!/usr/bin/env bash
# Builds the benchmarks (release) in build-bench/ and runs every bench_<folder> (under
# xvfb-run when no display is set), each repeated so that its ratios are judged on the median.
# Exits with 1 when a ratio misses its goal. Arguments go to every program, e.g.
# --benchmark_filter=Ring or --benchmark_repetitions=9.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
tools/packages.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${KRUX_IN_XVFB:-}" ]; then
  exec env KRUX_IN_XVFB=1 xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" "$@"
fi
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}" ALSOFT_LOGLEVEL=0 SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=1
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKRUX_TESTS=ON >/dev/null
programs=()
for dir in bench/*/; do
  name="$(basename "$dir")"
  [ "$name" = support ] && continue
  programs+=("bench_$name")
done
cmake --build build-bench -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target "${programs[@]}"
status=0
for program in "${programs[@]}"; do
  echo "=== $program"
  if ! build-bench/bench/"$program" --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true --fail_on_missed_goal "$@"; then
    status=1
    # On a shared virtual machine whole runs of the ring's dispatch come out half again as slow
    # while the header walk holds steady: a rerun pinned to one processor shows whether the
    # code or the machine missed. The goals stay; the first run's verdict stands.
    if [ "$program" = bench_gfx ]; then
      cpu=$(( $(nproc) - 1 ))
      echo "=== $program pinned rerun (taskset -c $cpu; load average $(cut -d' ' -f1-3 /proc/loadavg))"
      taskset -c "$cpu" build-bench/bench/"$program" --benchmark_repetitions=5 \
        --benchmark_report_aggregates_only=true "$@" || true
    fi
  fi
done
exit "$status"
