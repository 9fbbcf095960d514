#!/usr/bin/env bash
# The style lane: every C++ source formatted as .clang-format says, and the checks of .clang-tidy
# clean on the C++ files the latest changes touched (since $ZERDA_TIDY_BASE, by default the last
# five commits). Needs the compile commands of a configured build in build/ (or $ZERDA_BUILD_DIR).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ZERDA_BUILD_DIR:-$root/build}"
cd "$root"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
base="${ZERDA_TIDY_BASE:-HEAD~5}"
git rev-parse -q --verify "$base^{commit}" >/dev/null || base="$(git rev-list --max-parents=0 HEAD)"
mapfile -t changed < <(git diff --name-only --diff-filter=d "$base" -- \
  'client/*.cpp' 'appserver/*.cpp' 'protocol/*.cpp')
echo "clang-tidy on ${#changed[@]} changed file(s) since $base"
if ((${#changed[@]})); then
  printf '%s\n' "${changed[@]}" | xargs -P "$(nproc)" -n 1 clang-tidy -p "$build" --quiet
fi
