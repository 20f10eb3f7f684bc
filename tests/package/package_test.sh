#!/usr/bin/env bash
# Builds the Debian packages, installs them with apt-get, uses what they
# installed from a directory outside the tree (the command, its manual page
# and completion, the SQLite extension loaded by name, the Python package,
# the R package from Rscript, the headers and libraries), checks
# them with lintian, then removes them and checks that none of their files
# is left. The packages are removed even when a check fails.
#   package_test.sh SOURCE_DIR PACKAGE_BUILD_DIR
# Runs only with ZUVED_TEST_PACKAGE=1, as root: it installs system-wide.
set -euo pipefail
source_dir="$1"
build_dir="$2"
packages=(zuved python3-zuved r-cran-zuved libzuved-dev libzuved-oza0)

if [ "${ZUVED_TEST_PACKAGE:-}" != 1 ]; then
  echo "skipped: installs the packages system-wide; run with ZUVED_TEST_PACKAGE=1 (scripts/test.sh does)"
  exit 77
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: installing the packages needs root"
  exit 77
fi
fail() { echo "FAIL: $*" >&2; exit 1; }
for p in "${packages[@]}"; do
  if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    fail "$p is installed already; this test would remove it"
  fi
done

"$source_dir/scripts/package.sh" "$build_dir"
debs=()
for p in "${packages[@]}"; do debs+=("$(ls "$build_dir/${p}"_*.deb)"); done

echo "== lintian"
lintian_out="$(lintian --tag-display-limit 0 "${debs[@]}" 2>&1 | grep -v 'running with root privileges')" || true
echo "$lintian_out"
! grep -q '^E: ' <<<"$lintian_out" || fail "lintian reports errors"

work="$(mktemp -d)"
remove() {
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq "${packages[@]}" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap remove EXIT

echo "== install"
# Without what they recommend (bash-completion): the test installs only
# what it needs, and the completion is sourced directly.
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${debs[@]}"
for p in "${packages[@]}"; do dpkg -L "$p"; done | sort -u >"$work/files"

echo "== use, from $work"
cp "$source_dir/examples/SAMPLE.DBA" "$source_dir/examples/SAMPLE.dbm" "$work/"
cd "$work"
unset ZUVED_FILTER PYTHONPATH
version="$(sed -n 's/^project(zuved VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")"
[ "$(/usr/bin/zuved --version)" = "zuved $version" ] || fail "zuved --version: $(/usr/bin/zuved --version)"
[ "$(command -v zuved)" = /usr/bin/zuved ] || fail "zuved on PATH is $(command -v zuved)"
zuved export SAMPLE.DBA | grep -q "Ada Lovelace" || fail "zuved export of the sample"
/usr/bin/python3 -c "import zuved; print(zuved.read_dataframe('SAMPLE.DBA')); print(zuved.__version__, zuved.__file__)" \
  >python.out || fail "the Python package"
grep -q "Ada Lovelace" python.out && grep -q "^$version /usr/lib/python3/dist-packages/zuved/" python.out ||
  fail "the Python package read: $(cat python.out)"
# The R package, from Debian's R library, its filter the installed one.
Rscript -e 'library(zuved); x <- read_zuved("SAMPLE.DBA"); cat(x$Customer, sep = "\n"); stopifnot(nrow(x) == 4, inherits(x$Since, "Date"), is.factor(x$Status)); cat(find.package("zuved"), zuved_filter(), "\n")' \
  >r.out || fail "the R package"
grep -q "Ada Lovelace" r.out && grep -q "^/usr/lib/R/site-library/zuved /usr/lib/R/site-library/zuved/libs/libzuved_oza.so" r.out ||
  fail "the R package read: $(cat r.out)"
# zuved serve, handed over to the installed zuved-network: its first line
# the address to open.
zuved serve --port 0 . >serve.out 2>serve.err &
serve_pid=$!
for _ in $(seq 50); do [ -s serve.out ] && break; sleep 0.1; done
kill "$serve_pid"
wait "$serve_pid" || fail "zuved serve did not stop cleanly: $(cat serve.err)"
grep -q '^http://127.0.0.1:[0-9]*/?token=' serve.out || fail "zuved serve: $(cat serve.out serve.err)"
for page in zuved zuved-export zuved-check zuved-view zuved-make zuved-info zuved-schema \
  zuved-sql zuved-link zuved-serve; do
  [ "$(man -w "$page")" = "/usr/share/man/man1/$page.1.gz" ] || fail "man -w $page"
done
# The SQLite extension, loaded by its name alone: from the multiarch library
# directory, where the dynamic loader looks for a name without a path.
multiarch="$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
dpkg -L zuved | grep -qx "/usr/lib/$multiarch/zuved_sqlite.so" || fail "zuved_sqlite.so is not in /usr/lib/$multiarch"
sqlite3 -cmd '.load zuved_sqlite' :memory: \
  "CREATE VIRTUAL TABLE s USING zuved(path='SAMPLE.DBA'); SELECT Customer FROM s;" >sqlite.out ||
  fail "sqlite3 .load zuved_sqlite"
grep -q "Ada Lovelace" sqlite.out || fail "the extension's table: $(cat sqlite.out)"
/usr/bin/python3 -c "
import sqlite3
db = sqlite3.connect(':memory:'); db.enable_load_extension(True); db.load_extension('zuved_sqlite')
db.execute(\"CREATE VIRTUAL TABLE s USING zuved(path='SAMPLE.DBA')\")
print(db.execute('SELECT count(*) FROM s').fetchone()[0])" >sqlite.out || fail "Python's load_extension('zuved_sqlite')"
[ "$(cat sqlite.out)" = 4 ] || fail "the extension's table from Python: $(cat sqlite.out)"
dpkg-query -W -f='${Recommends}' zuved | grep -qw bash-completion || fail "zuved does not recommend bash-completion"
bash -c 'source /usr/share/bash-completion/completions/zuved
         COMP_WORDS=(zuved ex); COMP_CWORD=1; _zuved; [ "${COMPREPLY[*]}" = export ]' ||
  fail "the bash completion"
# The development files: the C example host built with pkg-config against
# the installed header, driving the installed library.
cc -o host "$source_dir/examples/host.c" $(pkg-config --cflags zuved_oza) -ldl
./host "/usr/lib/$multiarch/libzuved_oza.so" SAMPLE.DBA | grep -q "Ada Lovelace" ||
  fail "the example host on the installed library"
printf '#include <zuved/host.h>\nint main() { return 0; }\n' >host.cpp
g++ -std=c++20 -o hostpp host.cpp $(pkg-config --cflags --libs zuved) || fail "compiling against zuved.pc"
cd /

echo "== remove"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq "${packages[@]}"
left=()
while read -r f; do
  if [ -e "$f" ] && [ ! -d "$f" ] || [ -L "$f" ]; then left+=("$f"); fi
done <"$work/files"
((${#left[@]} == 0)) || fail "left behind: ${left[*]}"
for p in "${packages[@]}"; do
  ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || fail "$p still installed"
done
echo "packages built, installed, used and removed"
