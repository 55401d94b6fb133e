#!/usr/bin/env bash
# Builds everything and runs every test. Under CI (CI=true) it also builds
# with AddressSanitizer + UndefinedBehaviorSanitizer and runs every test again,
# runs the thread-heavy tests under ThreadSanitizer, and runs each fuzz target briefly.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

passed=0
failed=0
run_suite() { # dir cmake-args... ; ctest-args come from CTEST_ARGS
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  local status=0
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 600 ${CTEST_ARGS:-}) | tee "$dir/ctest.log" || status=$?
  # "N% tests passed, F tests failed out of T"
  local line total bad
  line=$(grep -E 'tests failed out of [0-9]+' "$dir/ctest.log" | tail -1)
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
  bad=$(sed -E 's/.*, ([0-9]+) tests failed.*/\1/' <<<"$line")
  passed=$((passed + ${total:-0} - ${bad:-0}))
  failed=$((failed + ${bad:-0}))
  return $status
}

run_suite "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo

if [ "${CI:-}" = "true" ] || [ "${VILO_FULL:-}" = "1" ]; then
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export LSAN_OPTIONS=suppressions="$root/scripts/lsan.supp"
  run_suite "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DVILO_SANITIZE=ON -DVILO_BENCH=OFF
  # Qt is not built for the thread checker: its internals are named in tsan.supp.
  export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions="$root/scripts/tsan.supp"
  CTEST_ARGS="-L threaded" run_suite "$root/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVILO_TSAN=ON -DVILO_BENCH=OFF
  if [ -n "$(ls "$root"/tests/fuzz/*.cmake 2>/dev/null)" ]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVILO_FUZZ=ON >/dev/null
    cmake --build "$root/build-fuzz" -j "$jobs"
    # Readers that take whole files get inputs well past libFuzzer's 4 KB default.
    declare -A max_len=([datapacket]=65536 [ini]=65536)
    pids=(); names=()
    for f in "$root"/build-fuzz/tests/fuzz/fuzz_*; do
      [ -f "$f" ] && [ -x "$f" ] || continue
      name=$(basename "$f"); short=${name#fuzz_}; corpus="$root/tests/fuzz/corpus/$short"
      args=(-max_total_time=20 -rss_limit_mb=2048)
      [ -n "${max_len[$short]:-}" ] && args+=(-max_len="${max_len[$short]}")
      dirs=()
      [ -d "$corpus" ] && dirs=("$(mktemp -d)" "$corpus")
      echo "fuzz: $name ${args[*]}"
      "$f" "${args[@]}" "${dirs[@]}" >/dev/null 2>"$root/build-fuzz/$name.log" &
      pids+=($!); names+=("$name")
    done
    # The targets run side by side; each failure is shown.
    fuzz_failed=0
    for i in "${!pids[@]}"; do
      if ! wait "${pids[$i]}"; then
        echo "fuzz: ${names[$i]} failed"; tail -50 "$root/build-fuzz/${names[$i]}.log"; fuzz_failed=1
      fi
    done
    [ $fuzz_failed -eq 0 ] || exit 1
    echo "fuzz: all targets ran clean"
  fi
fi

echo "all suites: $passed passed, $failed failed"
