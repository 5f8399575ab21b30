#!/usr/bin/env bash
# Builds everything and runs every test, twice: on the normal build (warnings
# are errors) and on a build checked by AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer. Then it builds the fuzz targets with clang and
# runs each for a bounded time. GL and window tests run under one virtual X
# server, so no display is needed. Fails if any stage fails; every stage runs
# even after an earlier one failed, so one run shows every failure.
#
# FUZZ_SECONDS (default 20) sets how long each fuzz target runs.
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh || exit 1

jobs=$(nproc)
fuzz_seconds=${FUZZ_SECONDS:-20}
root=$PWD
failed=()
passed_tests=0
failed_tests=0

stage_start=$SECONDS
stage() {
  echo
  echo "=== $* (at $((SECONDS - stage_start)) s) ==="
}

# Adds the counts of ctest's closing line ("N tests failed out of M") to the totals.
count_ctest() {
  local log=$1 line
  line=$(grep -E 'tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [ -n "$line" ]; then
    local bad total
    bad=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
    total=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")
    passed_tests=$((passed_tests + total - bad))
    failed_tests=$((failed_tests + bad))
  fi
}

stage "normal build"
if ! { cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DWERROR=ON >/dev/null &&
  cmake --build build -j"$jobs"; }; then
  failed+=("normal build")
fi

stage "sanitizer build"
if ! { cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Release -DWERROR=ON -DSANITIZE=ON \
  >/dev/null && cmake --build build-sanitize -j"$jobs" --target cloth_tests; }; then
  failed+=("sanitizer build")
fi

stage "fuzz build"
if ! { CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Release -DFUZZ=ON \
  >/dev/null && cmake --build build-fuzz -j"$jobs" --target fuzzers; }; then
  failed+=("fuzz build")
fi

# The sanitizers' settings for every process of the checked run, the
# programs that the tests start included:
# - verify_asan_link_order=0: some tests start the programs through stdbuf,
#   whose preloaded library comes before the sanitizer runtime; it does not
#   touch the allocator, so the order does no harm.
# - the suppressions name leaks inside third-party libraries only.
export ASAN_OPTIONS=detect_leaks=1:verify_asan_link_order=0:check_initialization_order=1
export LSAN_OPTIONS=suppressions=$root/cmake/lsan_suppressions.txt:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Tests that cannot run under the sanitizers: they replace malloc and
# operator new themselves, which the sanitizer runtime owns.
export own_allocator='^lintor_physics_allocation_test$'
export jobs

# Each run writes its log and exit status beside it. Both share one virtual X server.
run_suites() {
  ctest --test-dir build --output-on-failure -j"$jobs" </dev/null >build/ctest.log 2>&1
  echo $? >build/ctest.status
  ctest --test-dir build-sanitize --output-on-failure -j"$jobs" -E "$own_allocator" \
    </dev/null >build-sanitize/ctest.log 2>&1
  echo $? >build-sanitize/ctest.status
}

runs=(build/ctest build-sanitize/ctest)
for run in "${runs[@]}"; do
  rm -f "$run.log" "$run.status"
done
stage "tests on the normal build, then on the sanitizer build"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c "$(declare -f run_suites); run_suites"
for run in "${runs[@]}"; do
  if [ -f "$run.log" ]; then
    echo "--- $run"
    cat "$run.log"
    count_ctest "$run.log"
  fi
  if [ "$(cat "$run.status" 2>/dev/null)" != 0 ]; then
    failed+=("tests: $run")
  fi
done

stage "fuzzers, ${fuzz_seconds} s each"
if [ -f build-fuzz/fuzz/fuzzers.txt ]; then
  pids=()
  names=()
  while read -r fuzzer; do
    name=$(basename "$fuzzer")
    corpus=build-fuzz/fuzz/corpus-$name
    mkdir -p "$corpus"
    # A copy of the committed seeds: what the fuzzer adds stays in the build folder.
    cp -n "fuzz/corpus/$name"/* "$corpus"/ 2>/dev/null
    dict=()
    [ -f "fuzz/$name.dict" ] && dict=(-dict="fuzz/$name.dict")
    "$fuzzer" -max_total_time="$fuzz_seconds" -close_fd_mask=3 "${dict[@]}" \
      -artifact_prefix=build-fuzz/fuzz/"$name"- "$corpus" \
      >build-fuzz/fuzz/"$name".log 2>&1 &
    pids+=($!)
    names+=("$name")
  done <build-fuzz/fuzz/fuzzers.txt
  for i in "${!pids[@]}"; do
    if wait "${pids[$i]}"; then
      echo "${names[$i]}: $(grep -E '^Done [0-9]+ runs' build-fuzz/fuzz/"${names[$i]}".log)"
      passed_tests=$((passed_tests + 1))
    else
      echo "${names[$i]}: FINDING (log and input in build-fuzz/fuzz/)"
      tail -n 60 build-fuzz/fuzz/"${names[$i]}".log
      failed+=("fuzzer ${names[$i]}")
      failed_tests=$((failed_tests + 1))
    fi
  done
else
  failed+=("fuzzers (not built)")
fi

echo
echo "=== done in $((SECONDS - stage_start)) s ==="
if [ ${#failed[@]} -gt 0 ]; then
  printf 'FAILED: %s\n' "${failed[@]}"
fi
echo "Total: $passed_tests passed, $failed_tests failed"
[ ${#failed[@]} -eq 0 ]
