#!/usr/bin/env bash
# Builds the Debian packages: libzuved-oza0, zuved, libzuved-dev and
# python3-zuved, as DIR/<package>_<version>_<arch>.deb.
#   scripts/package.sh [DIR]   (default build-deb)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$(realpath -m "${1:-$root/build-deb}")"
"$root/scripts/build.sh" "$dir" -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_BUILD_TYPE=Release \
  -DZUVED_BUILD_TESTS=OFF -DZUVED_BUILD_BENCHMARKS=OFF -DZUVED_SANITIZE= -DZUVED_FUZZ=OFF
rm -f "$dir"/*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
ls "$dir"/*.deb
