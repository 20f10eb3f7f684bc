#!/bin/sh
# R CMD build, then R CMD check of the package built, in DIR:
#   check_package.sh R PACKAGE_DIR DIR
# ZUVED_BUILD_DIR names the zuved build the package is built over. Fails
# on any ERROR or WARNING of the check (R CMD check itself fails on an
# ERROR only); NOTEs are shown.
set -eu
r="$1"
package="$2"
dir="$3"
rm -rf "$dir"
mkdir -p "$dir"
cd "$dir"
"$r" CMD build --no-build-vignettes "$package"
tarball="$(ls zuved_*.tar.gz)"
status=0
_R_CHECK_FORCE_SUGGESTS_=false MAKEFLAGS=-j4 "$r" CMD check --no-manual "$tarball" || status=$?
log=zuved.Rcheck/00check.log
if [ ! -f "$log" ]; then echo "check_package.sh: no check log" >&2; exit 1; fi
if [ "$status" -ne 0 ] || grep -E '\.\.\. (ERROR|WARNING)$|^(ERROR|WARNING)' "$log" >/dev/null; then
  echo "check_package.sh: R CMD check found errors or warnings:" >&2
  cat "$log" >&2
  for f in zuved.Rcheck/00install.out zuved.Rcheck/tests/testthat.Rout.fail; do
    [ -f "$f" ] && cat "$f" >&2
  done
  exit 1
fi
grep -E '\.\.\. NOTE$' "$log" || true
echo "R CMD check: no error, no warning"
