#!/usr/bin/env bash
# Configures and builds one flavour of the project, with $ZUVED_JOBS
# compile jobs at once (default: one per core).
#   scripts/build.sh DIR [extra cmake arguments...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$1"; shift
cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
cmake --build "$dir" -j"${ZUVED_JOBS:-$(nproc)}"
