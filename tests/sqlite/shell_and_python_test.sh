#!/usr/bin/env bash
# zuved_sqlite.so loaded where users load it: the sqlite3 shell (.load, the
# entry point found from the file name) and Debian's python3 sqlite3 module
# (enable_load_extension). Both must show the sample exactly as the -f sqlite
# export stores it.
#   shell_and_python_test.sh ZUVED EXTENSION SAMPLE.DBA
set -euo pipefail
zuved=$1 extension=$2 sample=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$zuved" export "$sample" -q -f sqlite --dates iso -o "$work/sample.sqlite"

# .mode quote prints each cell as an SQL literal: its type shows.
expected=$(sqlite3 -cmd '.mode quote' "$work/sample.sqlite" 'SELECT * FROM "SAMPLE" ORDER BY rowid')
shell=$(sqlite3 -cmd ".load ${extension%.so}" -cmd '.mode quote' :memory: \
  "CREATE VIRTUAL TABLE s USING zuved(path='$sample'); SELECT * FROM s;")
if [[ "$shell" != "$expected" ]]; then
  echo "sqlite3 shell: the zuved table differs from the export" >&2
  diff <(echo "$expected") <(echo "$shell") >&2 || true
  exit 1
fi

/usr/bin/python3 - "$extension" "$sample" "$work/sample.sqlite" <<'PY'
import sqlite3, sys
extension, sample, exported = sys.argv[1:]
db = sqlite3.connect(":memory:")
db.enable_load_extension(True)
db.load_extension(extension)
db.execute("CREATE VIRTUAL TABLE s USING zuved(path=?)".replace("?", "'%s'" % sample.replace("'", "''")))
ours = db.execute("SELECT * FROM s").fetchall()
theirs = sqlite3.connect(exported).execute('SELECT * FROM "SAMPLE" ORDER BY rowid').fetchall()
typed = lambda rows: [[(type(v).__name__, v) for v in row] for row in rows]
if typed(ours) != typed(theirs):
    sys.exit("python3: the zuved table differs from the export:\n%r\n%r" % (ours, theirs))
try:
    db.execute("DELETE FROM s")
    sys.exit("python3: DELETE was not refused")
except sqlite3.OperationalError as err:
    assert "read only" in str(err), err
PY
echo "sqlite3 shell and python3 read the sample as the export stores it"
