#!/usr/bin/env bash
# The sanitizer lane: builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ (or $ZERDA_ASAN_BUILD_DIR) and runs the test programs there; any finding fails.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ZERDA_ASAN_BUILD_DIR:-$root/build-asan}"
bash "$root/scripts/setup.sh"
# Light optimisation and line tables only: quicker to build, still readable stack traces.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
  -DZERDA_SANITIZE=ON -DZERDA_STRICT=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)"
cd "$build"
# The embedded browser's engine frees some of its objects through a base of another size; that
# check is left to the engine's own builds.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:new_delete_type_mismatch=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The sanitizers slow the programs down several times; the tests' time limits stretch with them.
export ZERDA_TEST_TIME_FACTOR=5
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
# The hardening checks look for what a release build has; a sanitizer build has other things. The
# PostgreSQL runs of the server tests go through the same code as their SQLite runs.
ctest --output-on-failure --timeout 900 --parallel "$(nproc)" -E '^tst_hardening$|_pg$' "$@"
