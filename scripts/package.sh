#!/usr/bin/env bash
# Builds the two Debian packages, zerda-appserver and zerda-b2b, into dist/ (or the folder given):
# an optimised build of its own in build-package/, then CPack. Install them with
#   sudo apt install ./dist/zerda-appserver_*.deb ./dist/zerda-b2b_*.deb
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-$root/dist}"
build="${ZERDA_PACKAGE_BUILD_DIR:-$root/build-package}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target zerda-appserver zerda-b2b zerda-workstation-id
mkdir -p "$out"
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
rm -rf "$out/_CPack_Packages"
ls -1 "$out"/*.deb
