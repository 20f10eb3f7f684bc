#!/usr/bin/env bash
# Applies .clang-format to the tree's C and C++ sources, or to the files
# named; with --check, changes nothing and fails when a file differs.
#   scripts/format.sh [--check] [FILE...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

check=0
if [[ ${1:-} == --check ]]; then check=1; shift; fi

if [[ $# -gt 0 ]]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files -- '*.c' '*.h' '*.cpp')
fi
[[ ${#files[@]} -gt 0 ]] || exit 0

if [[ $check == 1 ]]; then
  different=0
  for f in "${files[@]}"; do
    if ! clang-format --style=file "$f" | cmp -s - "$f"; then
      echo "not formatted: $f"
      different=1
    fi
  done
  exit "$different"
fi
clang-format --style=file -i "${files[@]}"
