#!/usr/bin/env bash
# Times `zuved export` against what a user would run instead on the same
# rows, in one hyperfine run, and prints every median as a ratio to the
# floor (2048-byte reads, every record written back out) and to sqlite3,
# and the export into a file as a ratio to dd copying its CSV with a sync
# at the end and to the same export to /dev/null;
# also the time to load the SQL scripts into sqlite3 and into a PostgreSQL
# server that the script starts on a socket of its own (COPY against
# batched INSERTs), beside -f sqlite, and --db into that server and into a
# MariaDB server of its own against the script piped into psql and mariadb.
#
#   bench/compare.sh            # 1,000,000 rows
#   ROWS=100000 RUNS=3 bench/compare.sh
#
# Environment: ROWS (records in the table), RUNS (timed runs per command),
# BUILD_DIR (default build-bench beside this script's repository),
# WORK_DIR (scratch space, default a new directory under /tmp, removed at
# the end unless KEEP=1).
#
# Machines here are shared and noisy: compare only figures of one run.
set -euo pipefail

. "$(dirname "$0")/bench_common.sh" compare
ROWS=${ROWS:-1000000}
RUNS=${RUNS:-5}

# ---- tools -------------------------------------------------------------
# Debian's own packages, installed only when a tool is missing.
need=()
command -v sqlite3 >/dev/null || need+=(sqlite3)
command -v ogr2ogr >/dev/null || need+=(gdal-bin)
command -v dbview >/dev/null || need+=(dbview)
command -v hyperfine >/dev/null || need+=(hyperfine)
[[ -x /usr/bin/time ]] || need+=(time)
/usr/bin/python3 -c 'import dbfread' 2>/dev/null || need+=(python3-dbfread)
install_packages "${need[@]}"

# ---- build -------------------------------------------------------------
build_targets -- zuved zuved_oza zuved_floor
zuved="$BUILD_DIR/bin/zuved"
floor="$BUILD_DIR/bench/zuved_floor"

# ---- the table and its copies ------------------------------------------
cd "$WORK_DIR"
say "making the benchmark table: $ROWS records"
make_table() {  # ROWS DIR: the rows as CSV, then `zuved make`
  mkdir -p "$2"
  /usr/bin/python3 "$here/table_rows.py" "$1" >"$2/rows.csv"
  "$zuved" make "$here/bench_table.schema.json" "$2/rows.csv" --output "$2/BENCH.DBA" >&2
  rm -f "$2/rows.csv"
}
make_table "$ROWS" big
make_table 1000 small
db=big/BENCH.DBA
data=big/BENCH.dbm
data_size=$(stat -c %s "$data")
# ROWS records and the end record, all of one length.
record_length=$((data_size / (ROWS + 1)))

say "exporting our CSV, the source of both copies"
"$zuved" export -q "$db" -o bench.csv
say "the dBase copy (ogr2ogr) and the SQLite copy (sqlite3 .import)"
ogr2ogr -f "ESRI Shapefile" -oo AUTODETECT_TYPE=YES -oo EMPTY_STRING_AS_NULL=YES \
  bench.dbf bench.csv -nln bench >&2
[[ -f bench.dbf ]] || { echo "ogr2ogr wrote no bench.dbf" >&2; exit 1; }
sqlite3 bench.sqlite <<'EOF'
.mode csv
.import bench.csv bench
EOF

has_sqlite_format=0
help_text=$("$zuved" export --help 2>/dev/null || true)
if [[ "$help_text" == *sqlite* ]]; then has_sqlite_format=1; fi

# ---- SQL scripts and a PostgreSQL server of our own ---------------------
# The scripts each run loads: SQLite's batched INSERTs (into sqlite3), and
# PostgreSQL's COPY beside the same batched INSERTs (into a server started
# here, on a socket in WORK_DIR only, stopped at the end). --if-exists
# replace makes every run start from no table.
has_sql_load=0
if [[ "$help_text" == *--if-exists* ]]; then has_sql_load=1; fi
has_pg=0
pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n1 || true)
if ((has_sql_load)) && [[ -x "$pg_bin/initdb" ]]; then
  pg_dir="$WORK_DIR/pg"
  mkdir -p "$pg_dir/data" "$pg_dir/socket"
  as_pg=()
  if [[ $(id -u) == 0 ]]; then  # the server refuses to run as root
    chmod 755 "$WORK_DIR" "$pg_dir"
    chown nobody: "$pg_dir/data" "$pg_dir/socket"
    as_pg=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
  fi
  stop_pg() {
    "${as_pg[@]}" "$pg_bin/pg_ctl" -D "$pg_dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  }
  trap 'stop_pg; [[ "$KEEP" == 1 ]] || rm -rf "$WORK_DIR"' EXIT
  say "starting a PostgreSQL server on $pg_dir/socket"
  if "${as_pg[@]}" "$pg_bin/initdb" -D "$pg_dir/data" -U postgres -E UTF8 --locale=C \
       --auth=trust --no-sync >/dev/null &&
     "${as_pg[@]}" "$pg_bin/pg_ctl" -D "$pg_dir/data" -l "$pg_dir/socket/log" -w \
       -o "-k $pg_dir/socket -c listen_addresses= -F" start >/dev/null; then
    has_pg=1
  fi
fi
psql_cmd="$pg_bin/psql -X -q -v ON_ERROR_STOP=1 -h $WORK_DIR/pg/socket -U postgres -d postgres"
pg_url="postgresql:///postgres?host=$WORK_DIR/pg/socket&user=postgres"

# A MariaDB server of our own as well, on a socket in WORK_DIR only (no
# network), its root reached through it without a password; stopped at
# the end. --db loads into both servers beside the script piped into
# their own clients.
has_db=0
if [[ "$help_text" == *--db* ]]; then has_db=1; fi
has_mariadb=0
my_dir="$WORK_DIR/mariadb"
if ((has_db)) && [[ -x /usr/sbin/mariadbd ]]; then
  as_my=()
  if [[ $(id -u) == 0 ]]; then as_my=(--user=root); fi
  stop_my() {
    if [[ -f "$my_dir/server.pid" ]]; then
      kill "$(cat "$my_dir/server.pid")" 2>/dev/null || true
      for _ in $(seq 60); do [[ -e "$my_dir/socket" ]] || break; sleep 0.5; done
    fi
  }
  trap 'stop_my; if declare -F stop_pg >/dev/null; then stop_pg; fi; [[ "$KEEP" == 1 ]] || rm -rf "$WORK_DIR"' EXIT
  say "starting a MariaDB server on $my_dir/socket"
  mkdir -p "$my_dir/tmp"
  if mariadb-install-db --no-defaults --datadir="$my_dir/data" --tmpdir="$my_dir/tmp" \
       --auth-root-authentication-method=normal --skip-test-db "${as_my[@]}" >/dev/null 2>&1; then
    /usr/sbin/mariadbd --no-defaults --skip-networking --socket="$my_dir/socket" \
      --datadir="$my_dir/data" --tmpdir="$my_dir/tmp" --pid-file="$my_dir/server.pid" \
      --innodb-flush-log-at-trx-commit=0 "${as_my[@]}" >"$my_dir/server.log" 2>&1 &
    for _ in $(seq 120); do [[ -S "$my_dir/socket" ]] && break; sleep 0.5; done
    if mariadb --no-defaults --socket="$my_dir/socket" --user=root -e "CREATE DATABASE bench"; then
      has_mariadb=1
    fi
  fi
fi
my_cmd="mariadb --no-defaults --socket=$my_dir/socket --user=root --database=bench"
my_url="mysql://root@localhost/bench?unix_socket=$my_dir/socket"
if ((has_sql_load)); then
  say "exporting the SQL scripts"
  "$zuved" export -q "$db" -f sql --if-exists replace -o bench-sqlite.sql
  if ((has_pg)); then
    "$zuved" export -q "$db" -f sql --dialect postgres --if-exists replace -o bench-copy.sql
    # The same batched INSERTs for PostgreSQL: its REAL is 4 bytes wide.
    sed '1,4s/ REAL\([,)]\)/ DOUBLE PRECISION\1/g' bench-sqlite.sql >bench-insert.sql
  fi
fi

# ---- one hyperfine run -------------------------------------------------
# The default thread count, then every count from 1 to the cores on its
# own, so that the scaling shows step by step and a machine with few cores
# shows what the default does there.
cores=$(nproc)
names=(floor cat zuved-csv)
cmds=("$floor $data $record_length"
      "cat $data"
      "$zuved export -q $db")
for ((n = 1; n <= cores; n++)); do
  names+=("zuved-csv-t$n")
  cmds+=("$zuved export -q --threads $n $db")
done
# Into a file of its own (made durable before it is put in place), beside
# the two floors of that: the same export to /dev/null, and dd copying the
# export's own CSV with a sync at its end.
names+=(zuved-csv-file zuved-csv-file-t1 zuved-ndjson-file dd-fsync)
cmds+=("$zuved export -q $db -o out.csv"
       "$zuved export -q --threads 1 $db -o out.csv"
       "$zuved export -q --format ndjson $db -o out.ndjson"
       "dd if=bench.csv of=dd-copy.csv bs=1M conv=fsync status=none")
names+=(zuved-ndjson zuved-ndjson-t1)
cmds+=("$zuved export -q --format ndjson $db"
       "$zuved export -q --threads 1 --format ndjson $db")
if ((has_sqlite_format)); then
  names+=(zuved-sqlite)
  cmds+=("rm -f out.sqlite; $zuved export -q --format sqlite $db -o out.sqlite")
fi
if ((has_sql_load)); then
  names+=(load-sqlite3-insert)
  cmds+=("rm -f load.sqlite; sqlite3 -bail load.sqlite < bench-sqlite.sql")
fi
if ((has_pg)); then
  names+=(load-psql-copy load-psql-insert)
  cmds+=("$psql_cmd -f bench-copy.sql" "$psql_cmd -f bench-insert.sql")
fi
# Export and load in one: --db against the script piped into the client.
if ((has_pg && has_db)); then
  names+=(zuved-db-postgres pipe-psql)
  cmds+=("$zuved export -q $db --db '$pg_url' --if-exists replace"
         "$zuved export -q $db -f sql --dialect postgres --if-exists replace | $psql_cmd")
fi
if ((has_mariadb)); then
  names+=(zuved-db-mariadb pipe-mariadb)
  cmds+=("$zuved export -q $db --db '$my_url' --if-exists replace"
         "$zuved export -q $db -f sql --dialect mysql --if-exists replace | $my_cmd")
fi
has_xlsx_format=0
if [[ "$help_text" == *xlsx* ]]; then has_xlsx_format=1; fi
if ((has_xlsx_format)); then
  # A workbook from the database, beside what a user would pick instead: a
  # workbook from the dBase copy.
  names+=(zuved-xlsx ogr2ogr-xlsx)
  cmds+=("$zuved export -q --format xlsx $db -o out.xlsx"
         "rm -f og.xlsx; ogr2ogr -f XLSX og.xlsx bench.dbf")
fi
names+=(sqlite3-csv ogr2ogr-csv dbfread dbview)
cmds+=("sqlite3 -csv bench.sqlite 'SELECT * FROM bench'"
       "ogr2ogr -f CSV /vsistdout/ bench.dbf"
       "/usr/bin/python3 -c 'import csv,sys,dbfread; w=csv.writer(sys.stdout); [w.writerow(r.values()) for r in dbfread.DBF(\"bench.dbf\")]'"
       "dbview -b -t bench.dbf")

args=()
for i in "${!names[@]}"; do args+=(--command-name "${names[$i]}" "${cmds[$i]} > /dev/null"); done
say "timing ${#names[@]} commands, $RUNS runs each"
hyperfine --warmup 1 --runs "$RUNS" --style basic --export-json times.json "${args[@]}" >&2

# ---- peak memory -------------------------------------------------------
peak_kb() {  # command... ; prints the maximum resident set size in KiB
  /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}'
}
{
  echo "zuved-csv-1k $(peak_kb "$zuved" export -q small/BENCH.DBA)"
  echo "zuved-csv-${ROWS} $(peak_kb "$zuved" export -q "$db")"
  echo "zuved-ndjson-1k $(peak_kb "$zuved" export -q --format ndjson small/BENCH.DBA)"
  echo "zuved-ndjson-${ROWS} $(peak_kb "$zuved" export -q --format ndjson "$db")"
  # Into a file: the writes' own buffers on top of the stream's.
  echo "zuved-csv-file-${ROWS} $(peak_kb "$zuved" export -q "$db" -o m.csv)"
  echo "zuved-ndjson-file-${ROWS} $(peak_kb "$zuved" export -q --format ndjson "$db" -o m.ndjson)"
  if ((has_sqlite_format)); then
    rm -f s.sqlite; echo "zuved-sqlite-1k $(peak_kb "$zuved" export -q --format sqlite small/BENCH.DBA -o s.sqlite)"
    rm -f s.sqlite; echo "zuved-sqlite-${ROWS} $(peak_kb "$zuved" export -q --format sqlite "$db" -o s.sqlite)"
  fi
  if ((has_xlsx_format)); then
    echo "zuved-xlsx-1k $(peak_kb "$zuved" export -q --format xlsx small/BENCH.DBA -o s.xlsx)"
    echo "zuved-xlsx-${ROWS} $(peak_kb "$zuved" export -q --format xlsx "$db" -o s.xlsx)"
    rm -f og.xlsx; echo "ogr2ogr-xlsx $(peak_kb ogr2ogr -f XLSX og.xlsx bench.dbf)"
  fi
  echo "floor $(peak_kb "$floor" "$data" "$record_length")"
  echo "sqlite3-csv $(peak_kb sqlite3 -csv bench.sqlite 'SELECT * FROM bench')"
  echo "dbview $(peak_kb dbview -b -t bench.dbf)"
} >memory.txt

# ---- what each thread count costs the system ----------------------------
# Per count, csv and ndjson, three runs each: the system time, the
# voluntary and involuntary context switches and the minor page faults from
# the resource usage of the run (microseconds, where /usr/bin/time gives
# hundredths of a second), and the peak memory as /usr/bin/time tells it
# (a child of Python's would count Python's own pages from before the exec).
say "system time, context switches and memory by thread count"
/usr/bin/python3 - "$zuved" "$db" "$cores" >threads.txt <<'EOF'
import os, subprocess, sys
zuved, db, cores = sys.argv[1], sys.argv[2], int(sys.argv[3])
for fmt in ("csv", "ndjson"):
    for n in range(1, cores + 1):
        for run in range(3):
            child = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", "peak.txt", zuved,
                                      "export", "-q", "--threads", str(n), "--format", fmt, db],
                                     stdout=subprocess.DEVNULL)
            _, status, use = os.wait4(child.pid, 0)
            if status != 0:
                sys.exit(f"{fmt} --threads {n} failed")
            peak = open("peak.txt").read().split()[-1]
            print(fmt, n, use.ru_stime, use.ru_nvcsw, use.ru_nivcsw, use.ru_minflt, peak)
EOF

# ---- the table ---------------------------------------------------------
/usr/bin/python3 - "$ROWS" "$cores" <<'EOF'
import json, statistics, sys
rows, cores = int(sys.argv[1]), int(sys.argv[2])
results = {r["command"]: r for r in json.load(open("times.json"))["results"]}
med = {name: statistics.median(r["times"]) for name, r in results.items()}
floor, sqlite = med["floor"], med["sqlite3-csv"]
print(f"\n{rows:,} records; medians of one hyperfine run\n")
print(f"{'command':<14} {'median s':>9} {'x floor':>8} {'x sqlite3':>10} {'records/s':>12}")
for name, t in med.items():
    print(f"{name:<14} {t:9.3f} {t / floor:8.2f} {t / sqlite:10.2f} {rows / t:12,.0f}")
print()
c, c1 = med["zuved-csv"], med["zuved-csv-t1"]
n, n1 = med["zuved-ndjson"], med["zuved-ndjson-t1"]
print(f"goal csv >= 2x faster than sqlite3 -csv: {sqlite / c:.2f}x faster")
print(f"goal csv faster than dbview:             {med['dbview'] / c:.2f}x faster")
print(f"goal csv (default threads) <= 1.2x floor: {c / floor:.2f}x the floor")
slower = [n for n in range(2, cores + 1)
          if med[f"zuved-csv-t{n}"] > med[f"zuved-csv-t{n - 1}"]]
print("goal every N no slower than N - 1:       " +
      ("met" if not slower else "missed at N = " + ", ".join(map(str, slower))))
print(f"goal csv --threads 1 <= 6x floor:        {c1 / floor:.2f}x the floor")
dd, cf, cf1 = med["dd-fsync"], med["zuved-csv-file"], med["zuved-csv-file-t1"]
print(f"goal csv to a file <= 1.0x dd conv=fsync: {cf / dd:.2f}x dd ({cf / c:.2f}x the export to /dev/null)")
print(f"goal csv --threads 1 to a file <= 2.5x dd: {cf1 / dd:.2f}x dd ({cf1 / c1:.2f}x the export to /dev/null)")
print(f"ndjson to a file:                        {med['zuved-ndjson-file'] / dd:.2f}x dd ({med['zuved-ndjson-file'] / n:.2f}x the export to /dev/null)")
print(f"goal ndjson within 1.2x of csv:          {n / c:.2f}x (default), {n1 / c1:.2f}x (--threads 1)")
if "zuved-sqlite" in med:
    print(f"goal sqlite export >= 1.2M records/s:    {rows / med['zuved-sqlite']:,.0f} records/s")
loads = [n for n in ("load-sqlite3-insert", "load-psql-copy", "load-psql-insert") if n in med]
if loads:
    print("\nSQL scripts loaded (export not counted), beside -f sqlite")
    if "zuved-sqlite" in med:
        print(f"  {'zuved-sqlite':<20} {med['zuved-sqlite']:7.3f} s")
    for name in loads:
        print(f"  {name:<20} {med[name]:7.3f} s {rows / med[name]:12,.0f} records/s")
    if "load-psql-copy" in med and "load-psql-insert" in med:
        print(f"  COPY is {med['load-psql-insert'] / med['load-psql-copy']:.2f}x as fast as batched INSERT")
for db, pipe in (("zuved-db-postgres", "pipe-psql"), ("zuved-db-mariadb", "pipe-mariadb")):
    if db in med and pipe in med:
        print(f"goal {db} no slower than {pipe}: {med[pipe] / med[db]:.2f}x as fast "
              f"({rows / med[db]:,.0f} against {rows / med[pipe]:,.0f} records/s)")
if "zuved-xlsx" in med:
    print(f"goal xlsx >= 3x faster than ogr2ogr:     {med['ogr2ogr-xlsx'] / med['zuved-xlsx']:.2f}x faster")
print("\ncsv by thread count (speed-up over --threads 1, and over N - 1)")
for n in range(1, cores + 1):
    t = med[f"zuved-csv-t{n}"]
    step = med[f"zuved-csv-t{n - 1}"] / t if n > 1 else 1.0
    print(f"  {'zuved-csv-t' + str(n):<14} {t:7.3f} s {c1 / t:6.2f}x {step:6.2f}x")
print(f"  {'zuved-csv':<14} {c:7.3f} s {c1 / c:6.2f}x   (default)")

by = {}
for line in open("threads.txt"):
    fmt, n, sys_s, vol, invol, minor, kb = line.split()
    by.setdefault((fmt, int(n)), []).append(
        (float(sys_s), int(vol), int(invol), int(minor), int(kb)))
print("\nby thread count, medians of 3 runs: system time and context switches")
print("per 1,000 records, minor page faults, peak memory")
print(f"  {'format':<7} {'N':>3} {'sys ms':>8} {'vol cs':>8} {'invol cs':>9} "
      f"{'faults':>8} {'MiB':>6}")
over = []
for (fmt, n), runs in sorted(by.items()):
    m = [statistics.median(r[k] for r in runs) for k in range(5)]
    if m[4] / 1024 > 16: over.append(f"{fmt} N={n}")
    print(f"  {fmt:<7} {n:3d} {m[0] * 1e6 / rows:8.3f} {m[1] * 1000 / rows:8.3f} "
          f"{m[2] * 1000 / rows:9.3f} {m[3]:8.0f} {m[4] / 1024:6.1f}")
print("  (sys ms and cs per 1,000 records)")
for line in open("memory.txt"):
    name, kb = line.split()
    if name.startswith("zuved-") and "-file-" in name and int(kb) / 1024 > 16: over.append(name)
print("goal peak memory <= 16 MiB at every N:   " +
      ("met" if not over else "missed: " + ", ".join(over)))
print("\npeak memory (maximum resident set size)")
for line in open("memory.txt"):
    name, kb = line.split()
    print(f"  {name:<22} {int(kb) / 1024:8.1f} MiB")
EOF
