#!/usr/bin/env bash
# Builds everything and runs every test, twice: on the normal build with g++ and on a build
# with clang checked by AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer, both
# with warnings as errors; then a second GLSL compiler over every program vevra creates; then it
# runs each fuzz target (built with clang) for a bounded time. Before all that it checks that
# every source is formatted by the root .clang-format. No display is needed: every test that
# opens a window or a GL context starts a virtual X server of its own
# (tests/support/own_display.cpp). Fails if any stage fails; every stage runs even after an
# earlier one failed, so one run shows every failure.
#
# The checked build is the clang one, rather than a third full build: it builds the suite in
# about 160 CPU seconds where g++'s checked build took 265, and a plain clang build would add
# some 130 more, so the whole command stays a few minutes on a two-core machine while both
# compilers build everything with warnings as errors.
#
# Everything is bounded: ctest ends any test after its time limit (cmake/Testing.cmake), and
# each stage here has a limit of its own, after which it is killed with all it started, so a
# hung program or build ends the run instead of holding it.
#
# Every temporary file of the run goes into a folder of its own (TMPDIR), and the run fails
# naming whatever is left in it at the end: no test, tool or script of ours may leave anything.
#
# FUZZ_SECONDS (default 20) sets how long each fuzz target runs; CLOTH_TEST_TIMEOUT (default
# 300) how many seconds each test may run.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
answer_help "$@"
scripts/deps.sh </dev/null || exit 1

temp_dir run_temp
export TMPDIR=$run_temp

jobs=$(nproc)
fuzz_seconds=${FUZZ_SECONDS:-20}
failed=()
passed_tests=0
failed_tests=0

# Limits in seconds, far above what a loaded two-core machine needs.
build_limit=1800
tests_limit=1200
fuzz_limit=$((fuzz_seconds + 300))

# A test that forgets to ask for its own X server must fail here, not use the user's screen.
unset DISPLAY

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

# build NAME PRESET: configures the preset's build folder and builds its targets, as
# `cmake --preset PRESET` and `cmake --build --preset PRESET` do (CMakePresets.json).
build() {
  local name=$1 preset=$2
  stage "$name"
  cmake --preset "$preset" -DCLOTH_TEST_TIMEOUT="${CLOTH_TEST_TIMEOUT:-300}" >/dev/null </dev/null &&
    bounded "$build_limit" cmake --build --preset "$preset" -j"$jobs" </dev/null ||
    failed+=("$name")
}

# Every C and C++ source of the tree must be as clang-format leaves it; the first lines of
# its report name the files and lines that differ.
stage "source format"
mkdir -p build
format_log=build/format.log
if git ls-files -z -- '*.c' '*.cpp' '*.h' |
  xargs -0 clang-format --dry-run -Werror >"$format_log" 2>&1; then
  passed_tests=$((passed_tests + 1))
else
  head -n 40 "$format_log"
  failed+=("source format")
  failed_tests=$((failed_tests + 1))
fi

build "normal build" normal
build "sanitizer build (clang)" sanitizer
build "fuzz build" fuzz

# The sanitizers' settings for every process of the checked run, the programs that the tests
# start and the fuzzers included: those of the sanitizer test preset, which runs the tests under
# them (the suppressions name leaks inside third-party libraries only). The programs carry
# defaults of their own beneath these (cmake/sanitizer_defaults.c).
if sanitizer_settings=$(/usr/bin/python3 -c '
import json, sys
presets = json.load(open(sys.argv[1]))["testPresets"]
for name, value in next(p for p in presets if p["name"] == "sanitizer")["environment"].items():
    print(name + "=" + value.replace("${sourceDir}", sys.argv[2]))
' "$root/CMakePresets.json" "$root"); then
  while IFS= read -r setting; do
    export "$setting"
  done <<<"$sanitizer_settings"
else
  failed+=("the sanitizer settings of CMakePresets.json")
fi

# Prints the test cases of the last ctest run in FOLDER that skipped themselves, each with the
# first line of its reason (GoogleTest's "FILE:LINE: Skipped" and the line after it): a test
# that cannot run here says so in the log of every run, never silently.
report_skips() {
  local log=$1/Testing/Temporary/LastTest.log
  [ -f "$log" ] || return 0
  awk '/: Skipped$/ { getline reason; next }
    /^\[  SKIPPED \] [^ ]+ \(/ { print "skipped: " $4 ": " reason; reason = "" }' "$log"
}

# run_tests NAME PRESET FOLDER: the tests of the preset, as `ctest --preset PRESET` runs them,
# on its build folder FOLDER; the log is printed whole with the skipped cases, the counts added
# up.
run_tests() {
  local name=$1 preset=$2 folder=$3
  stage "$name"
  bounded "$tests_limit" ctest --preset "$preset" -j"$jobs" </dev/null >"$folder/ctest.log" 2>&1
  local status=$?
  cat "$folder/ctest.log"
  report_skips "$folder"
  count_ctest "$folder/ctest.log"
  [ "$status" -eq 0 ] || failed+=("$name")
}

run_tests "tests on the normal build" normal build
run_tests "tests on the sanitizer build (clang)" sanitizer build-clang-sanitize

# Every program the simulator creates, as the shader runtime hands it to OpenGL, checked by a
# second GLSL compiler, the reference front end: GLSL that only Mesa accepts fails here, and so
# does any warning.
stage "second GLSL compiler"
# The simulator is built in the empty output folder, so that the shipped program files are the
# ones checked, not copies that happen to lie in the working directory.
glsl_folder=build/glsl-programs
rm -rf "$glsl_folder" && mkdir -p "$glsl_folder"
if bounded "$tests_limit" env -C "$glsl_folder" "$root/build/tests/support/own_display" \
  "$root/build/tests/vevra/app/vevra_glsl_programs" . </dev/null >"$glsl_folder.log" 2>&1; then
  programs=0
  errors=0
  warnings=0
  clean=true
  for program in "$glsl_folder"/*; do
    report=$(bounded "$tests_limit" glslangValidator "$program" </dev/null 2>&1)
    status=$?
    programs=$((programs + 1))
    e=$(grep -cE '^ERROR: [0-9]+:[0-9]+: ' <<<"$report")
    w=$(grep -c '^WARNING: ' <<<"$report")
    errors=$((errors + e))
    warnings=$((warnings + w))
    if [ "$status" -ne 0 ] || [ "$e" -gt 0 ] || [ "$w" -gt 0 ]; then
      clean=false
      echo "$report"
      echo "--- $program:"
      cat -n "$program"
    fi
  done
  echo "glslangValidator: $programs programs, $errors errors, $warnings warnings"
  if $clean && [ "$programs" -gt 0 ]; then
    passed_tests=$((passed_tests + 1))
  else
    failed+=("second GLSL compiler")
    failed_tests=$((failed_tests + 1))
  fi
else
  cat "$glsl_folder.log"
  failed+=("second GLSL compiler (programs not written)")
  failed_tests=$((failed_tests + 1))
fi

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
    # fuzz/NAME.dict is the fuzzer's dictionary, fuzz/NAME.flags one line of its own flags.
    extra=()
    [ -f "fuzz/$name.dict" ] && extra+=(-dict="fuzz/$name.dict")
    if [ -f "fuzz/$name.flags" ]; then
      read -r -a flags <"fuzz/$name.flags"
      extra+=("${flags[@]}")
    fi
    timeout --kill-after=30 "$fuzz_limit" "$fuzzer" -max_total_time="$fuzz_seconds" \
      -close_fd_mask=3 "${extra[@]}" -artifact_prefix=build-fuzz/fuzz/"$name"- "$corpus" \
      </dev/null >build-fuzz/fuzz/"$name".log 2>&1 &
    pids+=($!)
    cleanup_pids+=($!)
    names+=("$name")
  done <build-fuzz/fuzz/fuzzers.txt
  for i in "${!pids[@]}"; do
    if wait "${pids[$i]}"; then
      echo "${names[$i]}: $(grep -E '^Done [0-9]+ runs' build-fuzz/fuzz/"${names[$i]}".log)"
      passed_tests=$((passed_tests + 1))
    elif [ $? -eq 124 ]; then
      echo "${names[$i]}: stopped after $fuzz_limit s (log in build-fuzz/fuzz/)"
      failed+=("fuzzer ${names[$i]}")
      failed_tests=$((failed_tests + 1))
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

stage "what the run left in $TMPDIR"
left=$(cd "$TMPDIR" && find . -mindepth 1 -maxdepth 2 | sed 's|^\./||' | sort)
if [ -n "$left" ]; then
  echo "$left"
  failed+=("temporary files left behind: $(echo "$left" | grep -v / | tr '\n' ' ')")
else
  echo "nothing"
fi

echo
echo "=== done in $((SECONDS - stage_start)) s ==="
if [ ${#failed[@]} -gt 0 ]; then
  printf 'FAILED: %s\n' "${failed[@]}"
fi
echo "Total: $passed_tests passed, $failed_tests failed"
[ ${#failed[@]} -eq 0 ]
