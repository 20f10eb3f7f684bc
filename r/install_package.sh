#!/bin/sh
# Installs the R package from a fresh copy of its sources:
#   install_package.sh R PACKAGE_DIR COPY_DIR LIBRARY LOG
# (ZUVED_BUILD_DIR names the zuved build it is built over). The log is
# shown only when the install fails.
set -eu
r="$1"
package="$2"
copy="$3"
library="$4"
log="$5"
rm -rf "$copy"
mkdir -p "$(dirname "$copy")" "$library"
cp -R "$package" "$copy"
rm -f "$copy"/src/Makevars "$copy"/src/*.o "$copy"/src/*.so
if ! "$r" CMD INSTALL --no-test-load --library="$library" "$copy" >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
