#!/usr/bin/env bash
# The SQL executor's tests under ThreadSanitizer: the engine, its services and the test helpers
# compiled with -fsanitize=thread into BUILD/tsan (the native build's AddressSanitizer cannot
# be mixed with it). Runs the two-thread binding test, or the tests named by a gtest filter.
#   donnees/engine/test/thread_sanitizer.sh ['NamedParameters.*']
set -euo pipefail
cd "$(dirname "$0")/../../.."
out=${QUILOR_BUILD:-build}/tsan
mkdir -p "$out"
flags=(-std=c++17 -O1 -g -fsanitize=thread -Idonnees/engine -Idonnees/engine/test -Idonnees/com
       -I/usr/src/googletest/googletest/include -I/usr/src/googletest/googletest)
sources=$(ls donnees/engine/*.cpp donnees/com/*.cpp donnees/engine/test/*.cpp | grep -v -E '_test|_fuzz|bench_|_win\.cpp')
objects=()
for f in $sources /usr/src/googletest/googletest/src/gtest-all.cc /usr/src/googletest/googletest/src/gtest_main.cc; do
  o="$out/$(basename "${f%.*}").o"
  objects+=("$o")
  [ "$o" -nt "$f" ] || echo "$f $o"
done | xargs -r -P "${QUILOR_JOBS:-4}" -n 2 sh -c 'g++ '"${flags[*]}"' -c "$0" -o "$1"'
objects=()
for f in $sources gtest-all gtest_main; do objects+=("$out/$(basename "${f%.*}").o"); done
shared=$(cd .. && pwd)/shared
[ -d "$shared/fixtures" ] || shared=$(cd ../.. && pwd)/shared
g++ "${flags[@]}" -DQUILOR_FIXTURES="\"$shared/fixtures\"" -DQUILOR_SOURCE_DIR="\"$PWD\"" \
  -DQUILOR_TEST_DIR="\"$PWD/donnees/engine\"" -DQUILOR_BIN_DIR="\"$PWD/$out\"" \
  donnees/engine/sql_executor_test.cpp "${objects[@]}" -lpthread -o "$out/sql_executor_test"
TSAN_OPTIONS=halt_on_error=1 "$out/sql_executor_test" --gtest_filter="${1:-NamedParameters.*}"
