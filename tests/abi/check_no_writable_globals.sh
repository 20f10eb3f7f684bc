#!/usr/bin/env bash
# The library keeps no writable global state: none of its objects may
# define a symbol in a data or bss section. Constants live in read-only data.
set -euo pipefail
found="$(nm --defined-only "$@" 2>/dev/null | awk '$2 ~ /^[bBdDgGsS]$/ {print $3}' || true)"
if [ -n "$found" ]; then
  echo "writable globals in the filter library:"
  echo "$found"
  exit 1
fi
echo "no writable globals"
