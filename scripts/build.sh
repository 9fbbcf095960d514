#!/usr/bin/env bash
# Installs what is missing, configures and builds into build/ (or $ZERDA_BUILD_DIR).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ZERDA_BUILD_DIR:-$root/build}"
bash "$root/scripts/setup.sh"
# ZERDA_STRICT=1 (CI) makes warnings errors and keeps Q_ASSERT on.
strict=OFF
[[ "${ZERDA_STRICT:-0}" == 1 ]] && strict=ON
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZERDA_STRICT="$strict" \
  >/dev/null
cmake --build "$build" --parallel "$(nproc)"
