#!/usr/bin/env bash
# A fuzzing campaign: builds the libFuzzer tree (clang 14, ASan+UBSan) in build-fuzz/, writes
# the builder seeds, then runs each target for a set time on a corpus of its own grown from
# its seeds (with fuzz/dict/<target>.dict when the format has one), several targets at once,
# and prints a table per target: executions, executions a second, coverage and features after
# the seeds and at the end, the features the run added, and findings. A finding (crash, leak,
# timeout, out-of-memory input) is kept under <out>/findings/<target>/: replay it with the
# target binary, mend the cause, then keep it under fuzz/found/<target>/ (ctest replays that
# folder) and make it a seed and a test.
#
#   tools/fuzz-campaign.sh [-t seconds] [-j parallel] [-o out] [-B] [target ...]
#     -t  seconds per target (default 600)
#     -j  targets run at once (default 1)
#     -o  output folder (default build-fuzz/campaign)
#     -B  skip the build (the tree is built already)
#     targets: names as in fuzz/<name>.cpp (default: every target)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

seconds=600
jobs=1
out="$root/build-fuzz/campaign"
build=1
while getopts "t:j:o:Bh" opt; do
  case "$opt" in
    t) seconds="$OPTARG" ;;
    j) jobs="$OPTARG" ;;
    o) out="$(mkdir -p "$OPTARG" && cd "$OPTARG" && pwd)" ;;
    B) build=0 ;;
    *) sed -n '2,15p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in fuzz/*.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi
for t in "${targets[@]}"; do
  [ -f "fuzz/$t.cpp" ] || { echo "no fuzz target named $t" >&2; exit 2; }
done

tree="$root/build-fuzz"
if [ "$build" = 1 ]; then
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR=1
  CC=clang-14 CXX=clang++-14 cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DKRUX_SANITIZE=ON -DKRUX_TESTS=ON -DKRUX_LIBFUZZER=ON >/dev/null
  build_targets=(fuzz-seeds)
  for t in "${targets[@]}"; do build_targets+=("fuzz_$t"); done
  cmake --build "$tree" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target "${build_targets[@]}"
fi

rm -rf "$out/seeds"
mkdir -p "$out/seeds" "$out/corpus" "$out/findings" "$out/logs" "$out/work"
"$tree/tools/fuzz-seeds" "$out/seeds" >/dev/null

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp:print_suppressions=0"
export ALSOFT_DRIVERS=null ALSOFT_LOGLEVEL=0 KRUX_SOURCE_DIR="$root"

# One target: its corpus folder is written to, the seed folder only read. Each runs in a
# working folder of its own, since some targets use the working folder as their data folder.
run_one() {
  local t="$1"
  local args=(-max_total_time="$seconds" -print_final_stats=1 -timeout=30 -rss_limit_mb=4096
              -artifact_prefix="$out/findings/$t/")
  [ -f "$root/fuzz/dict/$t.dict" ] && args+=(-dict="$root/fuzz/dict/$t.dict")
  mkdir -p "$out/corpus/$t" "$out/findings/$t" "$out/work/$t" "$out/seeds/$t"
  echo "$(date +%T) start $t"
  local began=$SECONDS
  # A finding stops libFuzzer with a non-zero status; the table reports it.
  (cd "$out/work/$t" && "$tree/fuzz/fuzz_$t" "${args[@]}" "$out/corpus/$t" "$out/seeds/$t") \
    >"$out/logs/$t.log" 2>&1 || true
  echo $((SECONDS - began)) >"$out/logs/$t.seconds"
  echo "$(date +%T) done  $t"
}

running=0
for t in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_one "$t" &
  running=$((running + 1))
done
wait

# The table. libFuzzer prints "INITED cov: C ft: F" once the seeds have run, then a status
# line per new coverage, and with -print_final_stats the run's counters.
field() { sed -n "s/.*$1: *\([0-9]*\).*/\1/p" "$2" | tail -1; }
printf '%-22s %6s %10s %7s %13s %15s %7s %8s\n' target seconds execs exec/s "cov seeds>end" "ft seeds>end" "new ft" findings
for t in "${targets[@]}"; do
  log="$out/logs/$t.log"
  inited=$(grep -m1 -E 'INITED|INITIALIZED' "$log" || true)
  cov0=$(echo "$inited" | sed -n 's/.*cov: *\([0-9]*\).*/\1/p')
  ft0=$(echo "$inited" | sed -n 's/.*ft: *\([0-9]*\).*/\1/p')
  last=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
  cov1=$(echo "$last" | sed -n 's/.*cov: *\([0-9]*\).*/\1/p')
  ft1=$(echo "$last" | sed -n 's/.*ft: *\([0-9]*\).*/\1/p')
  execs=$(field stat::number_of_executed_units "$log")
  rate=$(field stat::average_exec_per_sec "$log")
  took=$(cat "$out/logs/$t.seconds" 2>/dev/null || true)
  findings=$(find "$out/findings/$t" -type f | wc -l)
  newft=""
  [ -n "$ft0" ] && [ -n "$ft1" ] && newft=$((ft1 - ft0))
  printf '%-22s %6s %10s %7s %13s %15s %7s %8s\n' "$t" "${took:-?}" "${execs:-?}" "${rate:-?}" \
    "${cov0:-?}>${cov1:-?}" "${ft0:-?}>${ft1:-?}" "${newft:-?}" "$findings"
done | tee "$out/table.txt"
if grep -q -E ' [1-9][0-9]*$' "$out/table.txt"; then
  echo "findings under $out/findings" >&2
  exit 1
fi
