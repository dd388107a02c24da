# Sourced by scripts/test and scripts/buildtime: runs every test binary of a build once
# as a whole, besides ctest's one entry per test file.
#
# zarn5_whole_binaries <root> <build> <jobs> [seed]: each tests_* binary in one process,
# its tests in an order shuffled with the seed (a random one when none is given), jobs
# binaries at a time. A test that passes in its own entry but leans on rows or caches that
# another test left behind (or on their absence) fails here. Prints the seed, so a run can
# be repeated with the same order, and the failures of each failing binary; returns 1 when
# any binary fails. Binaries are found by name, so a new test folder needs nothing here.
zarn5_whole_binaries() {
  local root=$1 build=$2 jobs=$3 seed=${4:-$((RANDOM % 99999 + 1))}
  local logs status=0 b
  logs=$(mktemp -d /tmp/zarn5-whole.XXXXXX)
  echo "Each test binary whole, in an order shuffled with --gtest_random_seed=$seed"
  # The biggest binaries (most tests) first, so the long ones do not start last.
  ls -S "$build"/tests/tests_* 2>/dev/null | while read -r b; do [ -x "$b" ] && [ -f "$b" ] && echo "$b"; done |
    ZARN5_SOURCE_DIR="$root" QT_QPA_PLATFORM=offscreen xargs -r -P "$jobs" -I{} sh -c '
      name=$(basename "$1")
      start=$(date +%s)
      if timeout 1500 "$1" --gtest_shuffle --gtest_random_seed="$2" >"$3/$name.log" 2>&1; then
        echo "  $name passed whole ($(( $(date +%s) - start )) s)"
      else
        echo "  $name FAILED whole ($(( $(date +%s) - start )) s)"
        echo "$name" >>"$3/failed"
      fi' _ {} "$seed" "$logs"
  if [ -s "$logs/failed" ]; then
    status=1
    while read -r b; do
      echo "---- $b --gtest_shuffle --gtest_random_seed=$seed"
      grep -E '^\[  FAILED  \]|Failure$|^Expected|^  Actual|Which is|^Value of|Timeout|terminate' "$logs/$b.log" |
        head -n 80 || true
      tail -n 3 "$logs/$b.log"
    done <"$logs/failed"
  fi
  rm -rf "$logs"
  return "$status"
}
