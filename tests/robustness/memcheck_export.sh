#!/usr/bin/env bash
# Runs `zuved export` under valgrind's memcheck in every format on a small
# database of every field type: any memory error or leak fails.
#   memcheck_export.sh ZUVED MAKE_DATABASE WORKDIR
set -euo pipefail
zuved="$1" make_database="$2" work="$3"
rm -rf "$work"
mkdir -p "$work/out"
"$make_database" "$work" ALL.DBA 50
for format in csv tsv json ndjson markdown sql sqlite; do
  valgrind --quiet --error-exitcode=99 --leak-check=full --show-leak-kinds=definite,indirect \
    --errors-for-leak-kinds=definite,indirect \
    "$zuved" export "$work/ALL.DBA" --format "$format" --output "$work/out/all.$format" --quiet
  test -s "$work/out/all.$format"
done
valgrind --quiet --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect \
  "$zuved" export "$work/MISSING.DBA" >/dev/null 2>&1 && exit 1
status=$?
# 2: cannot open; anything else (99 in particular) is a failure.
test "$status" -eq 2 || { echo "missing database: exit $status"; exit 1; }
echo "memcheck clean"
