#!/usr/bin/env bash
# Fails when the shared library exports anything of ours beyond the ABI's
# names, or misses one of them.
set -euo pipefail
lib="$1"
expected="NTypesPerFilter SUAlloc VwDezId VwGetRtns VwGetSectionData VwSetSectionData"
actual="$(nm -D --defined-only "$lib" | awk '{print $3}' | grep -v '^_' | sort | tr '\n' ' ' | sed 's/ $//')"
if [ "$actual" != "$expected" ]; then
  echo "exports differ"
  echo "  expected: $expected"
  echo "  actual:   $actual"
  exit 1
fi
echo "exports: $actual"
