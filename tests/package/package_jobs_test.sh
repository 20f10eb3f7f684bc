#!/usr/bin/env bash
# scripts/package.sh takes how many compile jobs run at once: -j N, --jobs N
# or $ZUVED_JOBS, by default one per core; a count that is none is refused
# before anything is built. cmake and cpack are stand-ins here that write
# down how they were called.
#   package_jobs_test.sh SOURCE_DIR
set -euo pipefail
source_dir="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir "$work/bin"
cat >"$work/bin/cmake" <<'STUB'
#!/bin/sh
echo "cmake $*" >>"$CALLS"
prev=
for a; do [ "$prev" = -B ] && mkdir -p "$a"; prev="$a"; done
exit 0
STUB
cat >"$work/bin/cpack" <<'STUB'
#!/bin/sh
echo "cpack $*" >>"$CALLS"; touch zuved_0_all.deb
STUB
chmod +x "$work/bin/cmake" "$work/bin/cpack"
export CALLS="$work/calls"

built_with() {  # built_with EXPECTED-JOBS [ENV...] -- [ARGS...]: the build's -j
  local expected="$1"; shift
  local env=()
  while [ "$1" != -- ]; do env+=("$1"); shift; done
  shift
  rm -f "$CALLS"
  env -u ZUVED_JOBS "${env[@]}" PATH="$work/bin:$PATH" \
    "$source_dir/scripts/package.sh" "$@" "$work/deb" >/dev/null || fail "package.sh $* failed"
  grep -qxF -- "cmake --build $work/deb -j$expected" "$CALLS" ||
    fail "package.sh ${env[*]} $*: built with '$(grep -- --build "$CALLS")', not -j$expected"
}
built_with 3 -- -j 3
built_with 4 -- --jobs=4
built_with 2 -- -j2
built_with 6 -- --jobs 6
built_with 5 ZUVED_JOBS=5 --
built_with 7 ZUVED_JOBS=5 -- -j 7
built_with "$(nproc)" --

for bad in 0 x -1 ""; do
  rm -f "$CALLS"
  if env PATH="$work/bin:$PATH" "$source_dir/scripts/package.sh" -j "$bad" "$work/deb" 2>"$work/err"; then
    fail "package.sh -j '$bad' succeeded"
  fi
  [ ! -e "$CALLS" ] || fail "package.sh -j '$bad' built: $(cat "$CALLS")"
  grep -q "jobs count" "$work/err" || fail "package.sh -j '$bad' says: $(cat "$work/err")"
done
echo "package.sh builds with the jobs count asked for"
