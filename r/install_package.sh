#!/bin/sh
# Installs the R package from a fresh copy of its sources:
#   install_package.sh STRIP R PACKAGE_DIR COPY_DIR LIBRARY LOG
# (STRIP: --strip to strip the shared object, or empty)
# (ZUVED_BUILD_DIR names the zuved build it is built over). The log is
# shown only when the install fails.
set -eu
strip="$1"
r="$2"
package="$3"
copy="$4"
library="$5"
log="$6"
rm -rf "$copy"
mkdir -p "$(dirname "$copy")" "$library"
cp -R "$package" "$copy"
rm -f "$copy"/src/Makevars "$copy"/src/*.o "$copy"/src/*.so
if ! "$r" CMD INSTALL $strip --no-test-load --library="$library" "$copy" >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
