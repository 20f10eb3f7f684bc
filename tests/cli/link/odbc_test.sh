#!/usr/bin/env bash
# A link file read through the SQLite ODBC driver, by a DSN-less connection
# string whose LoadExt= names the extension: from Debian's python3 (pyodbc)
# and from isql, after the folder of the file and its databases has moved.
# Each must see the sample as the -f sqlite export stores it. Exits 77
# (skipped) only where the driver or a client is not installed.
#   odbc_test.sh ZUVED EXTENSION SAMPLE.DBA
set -euo pipefail
zuved=$1 extension=$2 sample=$3
if ! odbcinst -q -d -n SQLite3 >/dev/null 2>&1 || ! command -v isql >/dev/null ||
  ! /usr/bin/python3 -c 'import pyodbc' 2>/dev/null; then
  echo "the SQLite ODBC driver, isql or python3-pyodbc is not installed: skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/before/data"
cp "$sample" "${sample%.*}".dbm "$work/before/data/"
"$zuved" link "$work/before/data/SAMPLE.DBA" -q -o "$work/before/app.sqlite"
"$zuved" export "$sample" -q -f sqlite --dates iso -o "$work/export.sqlite"
# The folder moves; nothing is left where it was.
cp -r "$work/before" "$work/after"
rm -rf "$work/before"
connection="DRIVER=SQLite3;Database=$work/after/app.sqlite;LoadExt=$extension;NoCreat=1"

/usr/bin/python3 - "$connection" "$work/export.sqlite" <<'PY'
import pyodbc, sqlite3, sys
connection, exported = sys.argv[1:]
db = pyodbc.connect(connection)
tables = [t.table_name for t in db.cursor().tables(tableType="TABLE")]
if tables != ["SAMPLE"]:
    sys.exit("pyodbc: the tables are %r, not ['SAMPLE']" % tables)
ours = [tuple(r) for r in db.cursor().execute("SELECT * FROM SAMPLE ORDER BY rowid")]
theirs = sqlite3.connect(exported).execute('SELECT * FROM "SAMPLE" ORDER BY rowid').fetchall()
# The driver gives DATE and TIME columns as dates and times; the export
# holds their ISO texts.
iso = lambda v: v.isoformat() if hasattr(v, "isoformat") else v
typed = lambda rows: [[(type(v).__name__, v) for v in map(iso, row)] for row in rows]
if len(ours) != 4 or typed(ours) != typed(theirs):
    sys.exit("pyodbc: the table differs from the export:\n%r\n%r" % (ours, theirs))
PY

# isql exits 0 whatever the statement did: its output is the check.
expected=$(sqlite3 -separator '|' "$work/export.sqlite" \
  'SELECT count(*), group_concat("Customer", "|") FROM (SELECT * FROM "SAMPLE" ORDER BY rowid)')
got=$(echo 'SELECT count(*), group_concat("Customer", "|") FROM (SELECT * FROM SAMPLE ORDER BY rowid)' |
  isql -k -b -d'|' "$connection" 2>&1)
if [[ "$got" != "$expected" ]]; then
  echo "isql: the table differs from the export" >&2
  diff <(echo "$expected") <(echo "$got") >&2 || true
  exit 1
fi
echo "pyodbc and isql read the moved link file as the export stores the sample"
