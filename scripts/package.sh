#!/usr/bin/env bash
# Builds the Debian packages: libzuved-oza0, zuved, libzuved-dev and
# python3-zuved, as DIR/<package>_<version>_<arch>.deb.
#   scripts/package.sh [-j N | --jobs N] [DIR]   (default build-deb)
# N is how many compile jobs run at once: by default $ZUVED_JOBS, else one
# per core.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
usage() { echo "usage: scripts/package.sh [-j N | --jobs N] [DIR]" >&2; exit 2; }
jobs="${ZUVED_JOBS:-$(nproc)}"
dir=
while [[ $# -gt 0 ]]; do
  case "$1" in
    -j | --jobs) [[ $# -ge 2 ]] || usage; jobs="$2"; shift 2 ;;
    -j* ) jobs="${1#-j}"; shift ;;
    --jobs=*) jobs="${1#--jobs=}"; shift ;;
    -*) usage ;;
    *) [[ -z $dir ]] || usage; dir="$1"; shift ;;
  esac
done
if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
  echo "scripts/package.sh: the jobs count must be a whole number from 1, not \"$jobs\"" >&2
  exit 2
fi
dir="$(realpath -m "${dir:-$root/build-deb}")"
ZUVED_JOBS="$jobs" "$root/scripts/build.sh" "$dir" -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_BUILD_TYPE=Release -DZUVED_BUILD_TESTS=OFF -DZUVED_BUILD_BENCHMARKS=OFF \
  -DZUVED_SANITIZE= -DZUVED_FUZZ=OFF
rm -f "$dir"/*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
ls "$dir"/*.deb
