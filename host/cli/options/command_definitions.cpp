// The subcommands of zuved: each one's line in --help and the longer
// description of its manual page, which holds the reference that --help
// has no room for.
#include "command_definitions.h"

#include <stdexcept>
#include <string>

namespace zuved::cli {

namespace {

// The constants from here on are raw string literals, so line breaks, quotes and backslashes reach
// the page as typed, and the text ends at the first closing parenthesis directly followed by a
// double quote; that pair must not occur inside a text. The lines start at column 0 because any
// indentation would become part of the text, where four blanks set off an example. The other
// marks, used alike in each text that needs them, are "## " for a heading, "| " for a table row
// and "|   " for its continuation. This text belongs to the entry with the empty name, so rules
// shared by several subcommands stand here.
constexpr std::string_view kZuved =
    R"(A database is two files: a definition file (for example `CUST.DBA`) holding
the field table, the field names, the choice lists and the digit masks, and
a data file beside it (`CUST.DBM`) holding fixed-length records. The data
file is found beside the definition file by the name the reader forms
(`CUST.DBA` gives `CUST.dbm`, also ignoring case); a `:` or `\` in a name is
a character like any other (`x:.DBA` reads `x:.dbm`).

## Where the data ends

The data ends at the first end mark (a whole record whose status byte is 16
or more) or at the end of the file. Bytes after the last whole record are a
record cut short, whatever their first byte: the export exits 3, as
`zuved check` finds `data-cut-record`, and the viewer and the Python package
say the same. Records after an early end mark that look live are not read
(the end mark is the format's own end, exit 0), but the export warns of
their number, even with `-q`, and points to `zuved check`; so does the
Python package. Reading positions are 32-bit: records past 2 GiB of the
data file are never reached, and every reader (the export, exit 3; the
check; `zuved sql` and the SQLite table, whether they scan there or seek
there by rowid; Python) says so in the same words ("past 2 GiB of the data
file: positions are 32-bit"). A database that changed between the export's
open and a reading thread's own open is refused (exit 3), naming what
moved.

## Refused definition files

When the filter refuses a definition file, `export`, `info`, `schema`,
`view` and the Python package say why, with the first reason the host
library finds in the order the filter reads the file (the same reading
`zuved check` reports), for example

    zuved: CUST.DBA: field 3 "Status" has field class 129 (0x81); this reader reads field classes 0 to 4

and, when the check finds no reason, that it finds none. Where `--lenient`
would open the file (the field class is its only reason, and an open with
the classes read as 0 succeeds), the message ends in `(zuved check explains;
--lenient reads it anyway)`. `--lenient` (`info`, `schema`, `export`,
`view`, `sql`) reads a definition file whose field records carry field
classes the filter refuses (5 and more, as files saved by later versions
do): the filter is served the file with those classes read as 0, in memory
(the file on disk is never changed), and one warning per database names how
many fields and which classes; any other reason for a refusal still refuses.

## Code pages

`--encoding` names the code page the database's text is in: `cp437`
(default), `raw` (bytes unchanged), or any single-byte code page iconv knows
that keeps ASCII as it is (`cp850`, `cp865`, ...; an empty name, a
multi-byte page or one such as `EBCDIC-US` is refused). A byte the page has
no character for (0x81 in `cp1252`) becomes U+FFFD, and the export warns
once with their count and the field and record of the first (the Python
package warns the same). `zuved check` suggests a page; the hint is never
applied. An option given an empty value (`--limit ""`, `-o ''`,
`--filter ''`) is refused, not read as its default.

## Environment

| `ZUVED_FILTER` | the filter library to load when `--filter` is not given; else the one installed with zuved)";

// Kind and role answer different questions and can differ for one column: a date field arrives
// from the filter as a string and still has the role date, and a field of data length 0 has a kind
// although its role is empty. The lists of kinds and roles are repeated in kSchema, so a kind or
// role that is added or renamed has to be changed in both texts. The code-page hint mentioned here
// is the one whose scoring kCheck describes.
constexpr std::string_view kInfo =
    R"(`zuved info DB` names the filter, both files as resolved, the record
length, the record counts (whole records, live, deleted and end records,
the bytes after the last whole record), the code-page hint of
`zuved check` and the columns. Each column shows its kind as the filter
delivers it (`int32`, `float4`, `float8`, `string`) and its role, what every
output makes of it (`text`, `digits`, `integer`, `float`, `date`, `time`,
`choice`; `empty` for one without values).)";

// The names this text promises depend on the dialect, since they follow the renaming rules given
// in kExport. Fields Name and NAME, for example, become Name and NAME_2 for sqlite and mysql,
// where case does not tell names apart, but keep both names for postgres. Only the CREATE TABLE
// form renames for a dialect, so its names can differ from those a reader knows from the
// definition file, which is why the text mentions the warning. Its kinds and roles repeat those of
// kInfo and have to stay in step with them.
constexpr std::string_view kSchema =
    R"(Prints the columns as a table, as JSON (`--json`), or as the CREATE TABLE
statement of an SQL dialect (`--sql sqlite|postgres|mysql`), named and typed
as `zuved export -f sql` makes them; a column renamed for the dialect is
warned of, as the export warns. Each column shows its kind as the filter
delivers it (`int32`, `float4`, `float8`, `string`) and its role (`text`,
`digits`, `integer`, `float`, `date`, `time`, `choice`; `empty` for one
without values).)";

constexpr std::string_view kExport =
    R"(Each database goes into the output named by `--output`, or onto standard
output; several go into an existing directory, a file each named after the
database (with `sql`, `sqlite` and `xlsx`, one file takes them all, a table
or a sheet each). An option that has no effect with the chosen format
(`--dialect` without `-f sql`, `--delimiter` without `-f csv`,
`--date-order` or `--century-pivot` without `--dates iso` or `-f sql`,
`sqlite` or `xlsx`, `--null` or `--exact` with `-f xlsx`, ...) is refused,
not ignored.

## Outputs

Every output file is written under a temporary name and renamed into place
only when complete; a replaced file keeps its mode (and, as root, its
owner), a new one gets 0666 less the umask. An output that is one of the
run's input files (after symlinks), or that has, in any case, the name of a
database's data file (a reader would take it for the data), is refused
before anything is written; an output that is a symlink keeps the link and
replaces the file it names (a dangling link creates it), the temporary file
beside that file. An interrupted export leaves the target as it was: a new
file appears only when complete, and `--append` runs in one transaction
that a failure or a signal rolls back for real (no journal stays beside the
file). A signal that comes once every output file is complete (during the
final COMMIT, or after the rename) changes nothing: the export says so and
exits 0. With `--partial`, what was read before reading stopped short is put
in place all the same (exit 3).

## Columns and records

`--columns A,B` and `--column NAME` export only these columns, in this order
(a column named twice is refused): a name matches exactly, else the one
column it matches ignoring case (one that matches several only by case is
refused, naming them); in `--columns` a name holding a comma is quoted as
in CSV (`--columns '"a,b",C'`), and each `--column` (repeatable, after those
of `--columns`) takes one name as it is written. `--limit N` exports at most
N records per database (0 to 4294967295).

`--threads N` reads and formats one database on N threads; the output, the
summary and the exit code are the same for every N. `--format xlsx` reads on
one thread; `sqlite` reads on N threads (at most 3) and inserts the rows on
3 more, each into a file of its own, which the output takes in order at the
end. `--jobs N` exports N databases at once, at most as many as the
open-file limit leaves room for. The summary line on stderr (left out with
`-q`) gives the records exported, the data file's size and where reading
stopped; warnings and errors are always shown.

## Values

Values come out as the database shows them: text trimmed of blanks, digit
strings in their layout (`(020)-794-6000`, `123-45-6789`, a mask's
`ext. 101`), dates `12/10/85`, times `09:30:00`, choices as their text,
integers in decimal, floats with the column's decimals. A field that has no
bytes in the record (data length 0, as computed fields have) is empty (null)
in every record, in every format, and keeps its field's type in SQL, the
workbook and the DataFrame. What a column is comes from its field's type in
the definition file, the same for every output and the DataFrame: text,
digit string, integer, float, date, time or choice. A text field that holds
`12/10/85` is text everywhere; a date field is a date.

Every output holds the same value of a field, by these rules (the Python
package keeps them too):

- A number's value. An integer is its 32-bit value, an 8-byte float the
  double as stored. A 4-byte float is the shortest decimal that reads back
  to the same float (`3.14159`, `60500.88`, `87331.76`; not
  `3.1415901184082031`), held as the double nearest that decimal. SQL
  scripts, the SQLite file, the workbook's number cells, the DataFrame and
  `--exact` hold that value.
- A column's decimals. CSV, TSV, JSON, NDJSON, Markdown and `view` write a
  float with its column's decimals: its value's shortest text rounded to
  them, a half away from zero. That is the text a spreadsheet shows for the
  workbook's cell, whose number format has the same decimals (`0.000000`):
  `0.125` at 2 is `0.13`, the double `2.675` (2.67499999... in binary)
  `2.68`, the 4-byte float 87331.7578125 at 6 `87331.760000`. A value that
  rounds to zero has no sign (`0.00`).
- Renamed columns. Every output names a column by its field's name, except
  where it must not: a name that an earlier field has gets `_2`, `_3`, ...
  and an empty one `column_N` (N its place), in every output; in SQLite (the
  script and the file) names that differ only in case are one name, so the
  later ones get `_2`, ...; PostgreSQL keeps 63 bytes of a name, so a longer
  one is cut at a character's end (and made unique again). Each such column
  is warned of once, with both names (also by `schema --sql`).
- Empty values. An empty integer, float, date, time or choice is null (the
  `--null` text in CSV, TSV and Markdown, NULL in SQL, null in JSON, no cell
  in the workbook, `<NA>`/`NaT`/`None` in the DataFrame). An empty text field
  is an empty text (`''` in SQL, `""` in JSON and the DataFrame; the workbook
  writes no cell for it) and an empty digit string its layout of blanks
  (`(   )-   -    `; a plain digit string without a layout, `""`). With
  `--empty-as-null` (Python: `empty_as_null=True`) both are null too, in
  every output. A CSV of one column writes an empty value as `""`.

Not finite numbers: each output has one form of NaN, +infinity, -infinity
and -0, and warns (once per column, with the counts) where it cannot hold
the value:

| CSV, TSV, Markdown, `view` | `nan`, `inf`, `-inf`; -0 is `0.00` (`-0` with `--exact`); no warning
| JSON, NDJSON | `null` for NaN and both infinities, warned of; -0 is `0.00` (`-0` with `--exact`)
| SQL, `--dialect postgres` (COPY) | `NaN`, `Infinity`, `-Infinity`, `-0` kept; no warning
| SQL, `--dialect mysql` | `NULL` for NaN and both infinities, warned of; `-0` (MariaDB loads 0)
| SQL, `--dialect sqlite` | `NULL` for NaN, warned of; `9e999`, `-9e999`; `-0` (SQLite loads 0)
| SQLite file | NULL for NaN, warned of; REAL infinity and -infinity; 0.0 (SQLite keeps no -0)
| workbook | text `nan`, `inf`, `-inf`, warned of; a number cell -0 (shown `0.00`)
| DataFrame | NaN, inf, -inf, -0.0; no warning

For example:

    zuved: CUST.DBA: column "RATE": 1 NaN, 2 inf written as null (JSON has no such numbers)
    zuved: CUST.DBA: column "NAME" is written as "NAME_2": SQLite takes names that differ only in case for one name

## Dates

Dates are their field's text, or `YYYY-MM-DD` with `--dates iso`, read by
`--date-order mdy|dmy|ymd` (default `mdy`) and `--century-pivot YY` (default
50: `49` is 2049, `50` is 1950); a date that is no calendar date stays as
delivered and is counted in a warning on stderr. The workbook and the
DataFrame make them dates, and the SQL outputs typed `DATE` and `TIME`
values, by the `--dates iso` rules whatever `--dates` says (a date that is no
calendar date, or a time that is no time of day, goes in as NULL, counted in
a warning).

## Into SQLite and SQL

`-f sqlite` writes an SQLite database file (table `CUST` for `CUST.DBA`, or
`--table`); an existing file needs `--append` (the rows added to its table of
the same name, which must have the same columns) or `--replace` (the whole
file replaced). `-f sql` writes a script for `--dialect sqlite`, `postgres`
or `mysql` (MySQL scripts load into MariaDB too). The columns are typed:

| integer | INTEGER (MySQL: INT)
| float (both widths) | REAL (PostgreSQL: DOUBLE PRECISION; MySQL: DOUBLE)
| date | DATE (SQLite: ISO text `1985-12-10`)
| time | TIME (SQLite: text `09:30:00`)
| anything else | TEXT (MySQL: TEXT `utf8mb4`)

Empty fields are NULL. Every value goes in as a bound parameter (SQLite
file), a COPY line (PostgreSQL) or a literal (SQLite and MySQL scripts, in
INSERT statements of many rows each: at most about 16 KiB a statement for
SQLite, which parses longer ones more slowly, and 1 MiB for MySQL). Floats
carry their full value, not the column's rounded one. Each NULL made of a
value is counted in that column's warning. MySQL and MariaDB keep no
negative zero (`-0` arrives as 0).

Names are quoted (`"name"`, MySQL with backquotes) whatever they hold.
SQLite and MySQL take column names that differ only in case for one name,
so the second of `Name` and `NAME` becomes `NAME_2`; a PostgreSQL name is
cut to 63 bytes and a MySQL name to 64 characters (and a MySQL name loses
trailing blanks, which MySQL refuses), made unique again. PostgreSQL and
MySQL scripts must be UTF-8: with `--encoding raw`, text that is not UTF-8
stops the export with an error. In SQLite scripts a CR or LF inside a text
goes out as `char(13)` / `char(10)`, in MySQL scripts as `\r` / `\n` (the
script switches `NO_BACKSLASH_ESCAPES` off for its session), so that no
line end stands inside a literal.

`--if-exists` says what the script does where the table exists: `fail`
(default) stops at its CREATE TABLE, adding nothing; `replace` drops it first
(`DROP TABLE IF EXISTS`), so that running the script twice gives the table
once; `append` creates it only if missing and adds the rows.

Several databases given with `-f sqlite -o FILE` or `-f sql` (into a file or
onto standard output) go into the one output, a table each, in the order
given; two that would give the same table name are refused before anything
is written (for SQLite and MySQL also `A/CUST.DBA` beside `B/cust.DBA`:
SQLite ignores the case of names, and many MySQL servers that of table
names), and the output appears only when every database is in.

Load an SQLite script with `sqlite3 -bail DB < script.sql` (or `.bail on`):
the script is one transaction, and `-bail` stops the shell at the first
error, so the transaction is never committed and the database is left as it
was. Without `-bail` the shell goes on after a failed statement and commits
what follows. A PostgreSQL script is one transaction too (`psql -v
ON_ERROR_STOP=1 -f`, or `-1`). MySQL commits at every CREATE TABLE, so a
MySQL script gives each table's rows a transaction of their own; the
`mariadb`/`mysql` client stops at the first error by default.

A new SQLite file never goes in beside another file's `-wal`, `-shm` or
`-journal`, which SQLite would apply to it: `--replace` refuses an old
database that another process has open (exit 2), and otherwise lets SQLite
write its log in and roll back its journal before the new file takes its
place; a sidecar beside a file that does not exist, or that is not an
SQLite database, is refused.

## Into spreadsheets

`-f xlsx` writes a workbook holding one sheet per database, named after it:
characters a sheet name may not hold (`[ ] : * ? / \`) become `_`, the name
is cut to 31 characters, and a name already in the book gets `_2`, `_3`, ...
The header row is bold and frozen, with an autofilter over the table, and
each column is as wide as the database shows it (at most 60). Integers and
floats are number cells; a float shows the column's decimals through its
number format (`0.00`) and holds its value, so the sheet shows what the CSV
export writes. Digit strings, text and choices are text cells, never
formulas. Date fields are date cells (`yyyy-mm-dd`) and time fields time
cells (`hh:mm:ss`); a date that is no calendar date or a time that is no
time of day stays text and is counted in a warning. Empty fields are empty
cells. A table longer than a sheet's 1,048,576 rows continues on `NAME (2)`,
`NAME (3)`, ... with the header repeated; the summary line names the sheets.
Control characters are written as the format escapes them (`_x0001_`), as is
a text that itself reads `_xHHHH_`; a text longer than a cell's 32,767
characters is cut and counted in a warning. A workbook holds only UTF-8:
with `--encoding raw`, text that is not UTF-8 stops the export (exit 4, as
any write that fails), and an `--output` that is a pipe is refused (exit 2;
a workbook is finished by seeking back). The rows go out as they are read
(memory stays flat); the book appears only when every database in it went
in whole (with `--partial`, as far as each could be read), and `--jobs` has
no effect on a single book.

## Exit status in detail

| 2 | a database, the filter or an output cannot be opened (a definition or
  data file that is a FIFO, a directory or a device is "not a regular file")
| 3 | the export is incomplete: a damaged record part-way, a value whose
  choice text or mask lies past the end of the definition file, a data file
  that changed during the export (its size, its inode or its modification
  or change time moved: cut, grown, rewritten in place or replaced) or a
  database that changed before a reading thread opened it, records past 2
  GiB of the data file, or reading that stopped before the end of the data
  file where there is no end mark (a record cut short, records that cannot
  be read); the message (shown even with `-q`) says where, and the output is
  not put in place unless `--partial` is given
| 4 | an output failed while being written (a full disk, a file size limit,
  a PostgreSQL script or a workbook refused for text that is not UTF-8);
  nothing was put in place and an `--append` was rolled back
| 129, 130, 143 | ended by SIGHUP, SIGINT or SIGTERM: temporary files
  removed, an `--append` rolled back (a signal after every output file was
  complete ends nothing)
| 141 | ended by SIGPIPE: the reader of standard output went away
  (`zuved export DB | head -1`); what it read stays read, and an output file
  is never involved)";

// The finding keys and JSON key names are read by scripts, so they have to match the report letter
// for letter. Severity decides the verdict: a database with only the note end-mark is sound, and a
// record cut short makes it problems, unless an end mark comes before the cut, when that finding
// is a note too. The limits on L2 follow from 16-byte field records and signed 16-bit words: 40
// gives two whole records and 8 bytes over, which is a problem, 15 gives none and is refused, and
// 32768 reads as -32768 and is refused as well.
constexpr std::string_view kCheck =
    R"(`zuved check` reads both files itself, by the format's description and not
through the filter, so that it sees what the filter refuses; then it opens
the database through the filter too and puts the two views side by side.
Per database it reports:

- the definition file: its size, the six length words (where each stands
  and what it holds), the field count, the positions of the tables, the
  record length, and whether the filter's open would accept the file;
- the data file: its size, the whole records and the bytes after them, live,
  deleted and end records, every status byte other than 0 with its count,
  the first end mark and what follows it;
- the library's view: whether it opened the database, the records it
  delivered and where it stopped, and whether that agrees with the live
  records the check counts before the end of the data; where they differ,
  the first offset where they part; for a definition file refused for its
  field classes, whether `--lenient` opens it (the library's own open,
  replayed on the bytes `--lenient` serves it);
- a code-page hint: the bytes above 127 in text fields and names, and for
  each of cp437, cp850, cp865, cp852 and cp866 a score: the bytes that stand
  in words it reads as words (letters only, of one script, no mix of
  capitals and small letters after the first), and the bytes standing alone
  between blanks, digits or punctuation that it reads as signs (`£5`,
  `½ off`; a Greek letter alone is a sign of mathematics, `π ≤ 3,2`), less
  the bytes it reads as symbols between two letters of a word and those of
  words it reads as Latin letters mixed with another script's (`Müller` as
  `MБller`); the best pages are suggested, with the commonest such bytes and
  what each page makes of them. The hint is never applied: give the page
  with `--encoding`;
- findings, each with a stable key, a severity (`refused`: the filter
  refuses the database for it; `problem`: values may be lost, wrong or
  unreachable; `note`: worth knowing), a message, and the field number and
  file offset where they apply.

## Findings

| `definition-empty` | refused: the definition file is empty or ends inside
  its first length word
| `length-word-missing` | refused: a length word (L1 to L5) stands past the
  end of the file, or before its start
| `field-table-empty` | refused: L2 gives no whole field record (below 16,
  or 32768 and more, which count as negative)
| `field-table-cut` | refused: the file ends inside the field table
| `field-type-refused` | refused: a field's type is above 8 (given in decimal
  and hex)
| `field-class-refused` | refused: a field's class is 5 or more (given in
  decimal and hex)
| `library-refused` | refused: the filter refused the database and the check
  finds no reason
| `leading-blocks-size` | problem: L0 and L1 do not fill the 34 bytes before
  the field table (it is read from offset 40 all the same)
| `field-table-length-not-multiple` | problem: L2 is not a whole number of
  16-byte records
| `table-length-negative`, `table-outside-file` | problem: a table's length is
  negative, or the table runs past the end of the file
| `name-outside-table`, `name-outside-file` | problem: a field's name begins or
  runs outside the name table, or past the end of the file
| `name-empty`, `name-repeated` | problem: a field has an empty name, or the
  name of an earlier field
| `choice-entry-outside-table`, `choice-entry-outside-file` | problem: a choice
  field's choice-table entry lies outside the choice table or the file
| `choice-list-outside-pool`, `choice-list-outside-file` | problem: its choice
  list lies outside the text pool, or the file ends inside it
| `mask-outside-pool`, `mask-outside-file` | problem: a digit mask lies outside
  the text pool, or runs past the end of the file
| `field-outside-record` | problem: a field's bytes lie past the end of the
  record
| `field-overlaps-status-byte`, `fields-overlap` | problem: a field covers the
  status byte, or two fields share bytes
| `date-time-display-length` | problem: a date or time field is not shown 8
  wide: no record can be delivered
| `number-width-unreadable` | problem: an integer field of a width other than
  1, 2, 4 or 8 bytes: no record can be delivered
| `record-data-length-wraps` | problem: the fields' lengths add up to more than
  the filter's 16-bit sum holds
| `record-longer-than-window` | problem: records longer than the 2048 bytes the
  filter reads at once: it reads none
| `data-file-missing` | problem: no data file beside the definition file
| `data-file-unreadable` | problem: the data file beside it cannot be opened
  (the reason given: permission denied, too many open files, not a regular
  file)
| `data-cut-record` | problem: the data file ends inside a record (N of L
  bytes after the last whole record, whatever their first byte: the export
  stops there with exit 3); a note when an end mark comes before it
| `live-after-end-mark` | problem: records after the first end mark look
  live: the export will not reach them
| `library-disagrees` | problem: the filter delivered other than the live
  records before the end, with the first offset where they part
| `definition-trailing-bytes`, `definition-partly-examined` | note: bytes after
  the text pool; a definition file of more than 4 MiB, examined in part
| `field-zero-length` | note: a field of data length 0, as a computed field
  has: its column is empty (null) in every record and every format, and
  typed by its field's type (an integer of length 0 is
  `number-width-unreadable` instead)
| `choice-list-empty`, `name-too-long` | note: a choice list of no choices; a
  name of 40 characters or more, cut to 40
| `end-mark`, `status-unusual-live`, `data-empty` | note: where the first end
  mark lies; live records with a status byte other than 0; an empty data file

## The JSON report

With `--json` each database is one line holding one object with these keys
(absent values are `null`):

| `database` | the definition file as named
| `verdict` | `sound` (no finding above a note), `problems`, or `unreadable`
  (then only `error` follows)
| `definition` | `size`, `lengthWords` (`name`, `offset`, `value` as a signed
  number), `fieldCount`, `fieldTablePos`, `choiceTablePos`, `nameTablePos`,
  `textPoolPos`, `recordDataLength`, `recordLength`, `openResult` (0, -2 or
  -3, as the filter's open would give), `refusal`, `fields` (`number`,
  `name`, `type`, `displayLen`, `dataOffset`, `dataLen`, `fieldClass`)
| `data` | `present`, `path`, `size`, `recordLength`, `wholeRecords`,
  `trailingBytes`, `live`, `deleted`, `end`, `firstEndMark`,
  `recordsAfterEndMark`, `liveAfterEndMark`, `liveBeforeEnd`, `statusBytes`
  (`value`, `count`, `meaning`)
| `library` | `opened`, `openResult` (0, -2, -3 or -5; `null` where the host
  library cannot tell), `error`, `errorCode`, `delivered`, `end`
  (`end-of-data` or `damaged`), `reason` (why reading ended, the word the
  export's reason has: `end-mark`, `end-of-file`, `cut-record`, ...),
  `stopOffset`, `agrees`, `firstDifference`, `lenientOpenResult` (for a file
  with field classes the filter refuses that it does not open: 0 when
  `--lenient` opens it, else -2, -3 or -5; `null` when not tried),
  `lenientError`
| `codePage` | `highBytes`, `suggested` (a list: several on a tie, empty
  without evidence), `letters`, `signs`, `symbolsInWords`, `mixedScripts` and
  `scores` (per page), `evidence` (`byte`, `hex`, `count`, `readings` per
  page)
| `findings` | `key`, `severity`, `message`, `field`, `offset`

The check reads at most 4 MiB of a definition file (every position the
format can name lies far below that) and the data file once from start to
end in blocks of about 1 MiB; no number inside a file decides how much it
reads or allocates. A definition file that cannot be read at all, or a
filter that cannot be loaded, is exit 2; the other databases are still
reported.)";

// The bound of 256 records comes from the remembered positions: with marks at records 1, 257, 513
// and 769, going back to record 1000 starts at 769 and reads 232 records. In the key table the N
// of NG and :N is a number the user types, whereas the N listed beside n is the letter itself. The
// text holds characters outside ASCII, such as the ellipsis, which takes three bytes in UTF-8, so
// the size of this view counts bytes and is larger than the number of characters shown.
constexpr std::string_view kView =
    R"(Shows the table full-screen: the column names stay at the top, the first
column stays in place when scrolling sideways, and every value is the text
`zuved export` prints, cut with `…` where it is wider than its
column (a column is as wide as its display width or its name, at most 40).
The viewer opens at once on a table of any size: it reads the records the
screen needs and counts on only as far as the user moves, keeping where
every 256th record begins, so that going back or jumping to a record
counted earlier reads no more than 256 records. Going far ahead, to the end
or to a record not yet counted, shows the count as it goes, and any key
stops it. The status line names the file, the record under the cursor, the
records counted so far (the total once known), the column under the cursor
with its kind and width, and the code page. Whatever the export reports as
a shortfall (a damaged record, a record cut short, records that cannot be
read, a data file that changed while it was read) is the last line, marked
`!!`, in the export's own words; the records before it can be looked at as
usual. The window may be resized at any time. With standard output not a
terminal, `view` refuses (exit 1) and points to `zuved export`.

## Keys

| Down, `j`, Enter / Up, `k` | next / previous record (`N` before it: N
  records)
| PgDn, Space, `f`, Ctrl-F / PgUp, `b`, Ctrl-B | next / previous page
| Home, `g`, `<` / End, `G`, `>` | first / last record
| `NG`, `Ng`, `:N` Enter | record N (from 1)
| Left, `h` / Right, `l` | column under the cursor, scrolling the columns
  after the first
| `/text` Enter, `?text` Enter | next / previous record with a value holding
  `text` (case as typed)
| `n` / `N` | the search again, the same way / the other way
| mouse wheel | scroll three lines, where the terminal sends wheel events
| Ctrl-L | draw the screen again
| `q`, Ctrl-C | quit, leaving the terminal as it was)";

// The sample messages at the end belong to the sample schema: Extension is its field 5 and Active,
// On hold and Closed are its choices, so reordering or renaming the sample fields makes the
// messages wrong. Balance shows the splitLen formula: 12 - 2 - 1 = 9 digits before the point, the
// 1 being the point itself. A choice is stored in one byte with 0 kept for an empty field, which
// leaves 1 to 255. The round trip promised is one of text: TextEncoder picks the lowest byte for a
// character, so in cp1252 a stored 0x8D returns as 0x81, both shown as U+FFFD.
constexpr std::string_view kMake =
    R"(Writes the definition file `--output` names and its data file beside it
(the name a reader forms: the extension replaced by `dbm`). The schema lists
the fields in order:

    {
      "fields": [
        { "name": "Customer", "type": "text", "dataLen": 24 },
        { "name": "Orders", "type": "number", "storage": "integer", "dataLen": 2 },
        { "name": "Balance", "type": "number", "storage": "float", "dataLen": 8, "displayLen": 12, "decimals": 2 },
        { "name": "Phone", "type": "digits", "format": "phone" },
        { "name": "Extension", "type": "digits", "mask": "ext. 000" },
        { "name": "Since", "type": "date" },
        { "name": "Call time", "type": "time" },
        { "name": "Status", "type": "choice", "choices": ["Active", "On hold", "Closed"] }
      ]
    }

## The keys of a field

| `name` (all) | the column's name, at most 39 characters in the code page,
  distinct
| `type` (all) | `text`, `digits`, `number`, `date`, `time` or `choice`
| `dataLen` (all) | bytes in a record: required for text; numbers 4
  (integer) or 8 (float); digits by format; date and time 6; choice 1
| `displayLen` (all) | display width: text its `dataLen`; date and time 8
  (no other); choice its longest text
| `storage` (number) | `"integer"` (1, 2 or 4 bytes; 8 bytes is a float shown
  without decimals), `"float"` (4 or 8 bytes), or the storage kind 0, 1, 2
| `decimals` or `splitLen` (number) | digits after the point, or the digits
  before it (`splitLen` = `displayLen` - `decimals` - 1; default 2 decimals)
| `format` (digits) | `"plain"` (0, the default: exactly `displayLen`
  digits), `"dashed"` (3, `ddd-dd-dddd`), `"phone"` (4, `(ddd)-ddd-dddd`),
  `"mask"` (127), or any byte (other formats show no value)
| `mask` (digits) | the layout of format 127: each `0` a digit place, any
  other character itself
| `choices` (choice) | the texts, choice 1 first; 1 to 255 of them, each at
  most 254 characters
| `spare8`, `spare11`, `spare12`, `fieldClass` (0 to 4), `spare14` (all) |
  bytes of the field record that carry no meaning, written as given (0)

## The rows

The rows are CSV (RFC 4180; `--delimiter`, `--no-header` for columns in
schema order) whose header names every field once, in any order, in the
same text forms that `zuved export` prints, so that export, make and export
again give the same text. An empty cell (or one equal to `--null TEXT`) is
an empty field: zero bytes, or the empty pattern of an integer. A float has
no empty form, so an empty cell in a float column is refused. Dates and
times may also be given as their six characters (`121085`). Only what a
database holds is stored: a digit field takes digits (and blanks where they
run out), a date must name a day of the calendar in the order of
`--date-order` (`mdy`, the default, `dmy` or `ymd`; `02/30/99` is refused in
every order, `13/01/99` unless the order is `dmy`), and a time must be a
time of day (`25:61:00` is refused). An optional column `_status` gives the
record's status byte: 0 (or empty) live, odd deleted, 16 or more ends the
data. Text is stored in the code page of `--encoding` (default `cp437`).

## Safety

`zuved make` checks both targets before it writes (a directory is refused,
and so is an output that is its own schema or rows file), writes and syncs
both files under temporary names, then renames both into place: on any
failure or signal neither target changes. A bad schema or row is refused
with a message that names the file and the line and column, and nothing is
written:

    zuved: rows.csv: line 3: column "Status": "Lost" is not one of the choices "Active", "On hold", "Closed"
    zuved: rows.csv: line 4: column "Phone": "(abc)-def-ghij" holds 'a' where the layout "(000)-000-0000" has a digit
    zuved: schema.json: field 5 "Extension", "mask": "ext. ---" has no digit place ('0')

Floats exported with their decimals are rounded; export with `--exact` to
carry every float through a round trip unchanged.)";

// The typing rule looks at a whole column, which is why a computed result has to be run to its end
// before the first row goes out. Values 1, NULL and 2.5 give a real column holding 1.0 and 2.5; 1
// and 3000000000 give BIGINT, since the second is above 2147483647; a single text among them makes
// the column text. The limit of 2^53 for a workbook is where a double stops holding every integer
// exactly. SQLite derives an entry point from the letters of the file name, so zuved_sqlite gives
// zuvedsqlite, and a renamed library would need another entry point.
constexpr std::string_view kSql =
    R"(Runs one query over the databases named, each a table under its base name
(names that differ only in case are one to SQLite, and refused), read in
place by the SQLite extension inside the command (no `.so` to load), and
writes the result in any export format. The options it shares with `zuved
export` are the export's, refused where the format does not take them as for
`export`; the date options and `--empty-as-null` are the tables', taken by
every format.

The result's columns are named as the query names them (a name twice gets
`_2`) and typed by all of their values: a column holding a text is text,
else one holding a real is `REAL`/`DOUBLE PRECISION`/`DOUBLE` (its integers
as reals), else integers are `INTEGER`/`INT`, or `BIGINT` where a value
needs 64 bits; NULLs decide nothing, and a column of NULLs alone has its
declared type, else text. So that the types are known before the first row
is written, a result whose columns are not all a table's own (declared, in
a statement without `UNION`, `INTERSECT`, `EXCEPT` or `VALUES`) is run to its
end into a temporary SQLite table first, which SQLite keeps in a temporary
file past its page cache (bounded memory, about twice the time of a
streamed result). Reals go out with their full value; a workbook holds an
integer beyond 2^53 as its text, with a warning; a file output (`-f sqlite`
and `-f sql` name their table `result`) appears only once the query has run
to its end. The query must be one statement that only reads; blanks,
semicolons and comments may follow it. The exit codes are the export's: 1
for a query SQLite refuses, 2 for a database that cannot be opened, 3 for a
damaged record or a cut data file (the output is not written), 4 for a
failed write.

## The SQLite extension

`zuved_sqlite.so`, installed with zuved, is the same SQLite extension for
any SQLite program: its virtual tables read a database where it is. The
`zuved` package installs it in the multiarch library directory, where the
dynamic loader looks for a name without a path, so `sqlite3` and Python load
it by its name alone (`.load zuved_sqlite`); from the build tree it is
`build/lib/zuved_sqlite`, and installed from source under `/usr/local` it is
loaded by its path, `/usr/local/lib/zuved_sqlite`.

    CREATE VIRTUAL TABLE cust USING zuved(path='CUST.DBA', encoding='cp865');

Its entry point is found from the file name (`sqlite3_zuvedsqlite_init`);
`sqlite3_zuved_init` is the same. An argument given twice is refused. A
table's arguments:

| `path` | the definition file; a single argument without `=` is the path too
| `encoding` | as `--encoding`, default `cp437`
| `dates` | `iso`, the default: dates as `YYYY-MM-DD` as `-f sqlite` stores
  them; `delivered`: as the database shows them
| `date_order`, `century_pivot` | as `--date-order` and `--century-pivot`
| `lenient` | 1 or 0, passed to the host library's lenient open where the
  build has one, refused otherwise
| `empty_as_null` | 1 or 0, as `--empty-as-null`
| `filter` | the filter library; default `$ZUVED_FILTER`, else the one beside
  the extension or in the build tree's `filter/`

- The columns are named and typed as `-f sqlite` names and types them
  (INTEGER, REAL, TEXT, DATE, TIME; with `dates=delivered` dates and times
  are TEXT as delivered), and every value is the one `-f sqlite` stores (a
  date that is no calendar date, or a time that is no time of day, is NULL;
  -0.0 is 0.0).
- The `rowid` is the record's offset in the data file. `WHERE rowid = N`,
  `rowid > N`, `>=`, `<`, `<=` and joins on the rowid start reading at the
  record asked for instead of scanning; `ORDER BY rowid` is the data file's
  own order and costs nothing; `LIMIT` ends the read (records are read one
  at a time, as the query asks for them). `zuved_records_read()` gives the
  records the connection's zuved tables have read so far.
- A damaged record or a cut data file is an error, `SQLITE_CORRUPT` with the
  words `zuved export` uses, never a short result; a definition file that is
  refused fails the `CREATE VIRTUAL TABLE` (or the first use of a table kept
  in a database file) with its first reason. A database whose files changed
  after the table opened it fails its statement, in the words the other
  readers use.
- The tables are read only: `INSERT`, `UPDATE` and `DELETE` fail with
  `SQLITE_READONLY`.

SQLite fixes the columns of a table-valued function before it sees its
arguments, so `SELECT * FROM zuved('CUST.DBA')` cannot have the database's
columns: a table is made with `CREATE VIRTUAL TABLE` (in `temp.` it lasts as
long as the connection).)";

// A run of this subcommand is handed to zuved-network by runNetworkPart, which passes the
// arguments on unchanged, so the options described here are read by that second binary.
// ZUVED_FILTER is set before the hand-over unless it already is, so the filter described in kZuved
// is found from where zuved stands. In the rows request the offset counts live records from 0:
// offset=200 and limit=100 give records 200 to 299, with deleted ones not counted. A short export
// can show itself only by the missing last chunk, because the HTTP status has been sent before the
// records are read.
constexpr std::string_view kServe =
    R"(Serves the databases of the folders named (the current one by default)
and the definition files named, to a browser on this machine: the list of
databases with the verdict of `zuved check`, each database as a table
scrolled through every record, a find within a column, and downloads in
every export format. The first line on standard output is the address to
open, `http://127.0.0.1:PORT/?token=TOKEN`; the server answers until
SIGINT, SIGTERM or SIGHUP, then exits 0.

## Safe by default

The server listens on 127.0.0.1 unless `--bind` names another address
(which is warned of). Every request needs the token, a random one of 256
bits made at each start: the address's `token` parameter, which the first
visit keeps in a cookie (`HttpOnly`, `SameSite=Strict`), so that the page's
links work. A request whose `Host` header names the server by anything but
the address it listens on (on a loopback address also `localhost`) is
refused (403), so that a page of another site cannot reach it through a
name made to point here; no other site is allowed to read its answers (no
CORS). Nothing of a request is used as a
path: a database is asked for by the name the server listed, and files
that a link leads to out of the folder are not served. It only reads:
GET alone is answered, requests are kept small and short, and at most 4
exports run at once.

## The API

The page's requests, which scripts may make too (each with the token):

| `GET /api/databases` | the databases: name, definition file, records, columns, verdict
| `GET /api/databases/NAME` | its columns with their roles and choices, the check, the shortfall
| `GET /api/databases/NAME/rows?offset=N&limit=M` | records N to N+M-1 (live records counted), as the JSON export writes their values
| `GET /api/databases/NAME/find?column=C&value=V&op=contains` | the next record from `from` whose column C contains (or `op=equals` is) V
| `GET /api/databases/NAME/export?format=F` | the bytes of `zuved export -f F`, with its options as parameters (`dates=iso`, `columns=A,B`, `encoding=cp850`, ...)

`encoding` and `lenient` are parameters of every one of them. An export
that falls short of the table ends without its last chunk, so that no
client takes it for complete.)";

// Each entry holds the name, the one-line help and the manual text, given by position, so their
// order has to follow the members of CommandDefinition. The first entry has an empty name and
// stands for the program as a whole; the others carry the word typed after zuved. Names must be
// unique, because commandDefinition() returns the first match and a second entry of the same name
// could be reached only by walking the table. A new subcommand needs its text constant above this
// table and one line in it; both functions below then find it without a change.
constexpr CommandDefinition kCommands[] = {
    {"", "zuved - reads \"DataEase 4.x\" databases and exports their records", kZuved},
    {"info", "the filter, both files as resolved, and the columns", kInfo},
    {"schema", "the columns of a database", kSchema},
    {"export", "export the records of one or more databases", kExport},
    {"check",
     "what both files of each database hold, what the library makes of them, and every problem",
     kCheck},
    {"make", "make a database from a schema (JSON) and rows (CSV)", kMake},
    {"view", "look at a database in the terminal", kView},
    {"sql", "run one SQL query over databases read in place, each a table under its base name",
     kSql},
    {"serve", "show the databases of a folder in a browser, served on this machine", kServe},
};

}  // namespace

// The span refers to the static table itself, so nothing is copied and it stays valid for the
// whole run of the program. Its length follows from the array, so a new entry needs no count to be
// updated. The entries come in the order of the table, and the first is the program's own with the
// empty name, so a caller that lists subcommands meets it too and has to treat it apart.
std::span<const CommandDefinition> commandDefinitions() { return kCommands; }

// Finds an entry by a plain scan of the table, comparing the whole name with case, so "export" is
// found while "Export" and "exp" are not. An empty name is a valid request and gives the entry for
// the program as a whole. The result refers into the static table, so a caller may keep it for as
// long as the program runs. There is no empty result for an unknown name: the call throws, so a
// name typed by a user needs either a check against commandDefinitions() first or a handler for
// the exception.
const CommandDefinition& commandDefinition(std::string_view name) {
  // The loop variable has to be a reference, because its address is what the return hands out: a
  // copy would be gone once the function returns, leaving the caller with a dangling reference.
  // The scan stops at the first equal name; "sql", for example, is compared with the empty name
  // and the six names after it before it matches the eighth entry. With a table this short, a scan
  // needs no index that would have to be kept in step.
  for (const CommandDefinition& c : kCommands)
    if (c.name == name) return c;
  // Reached only when no entry matched. The name is copied into a std::string because a
  // string_view need not end in a null character; the copy takes exactly its length, and the
  // exception then owns its message and does not depend on the caller's buffer. The quotes around
  // the name make stray blanks visible, as in "info ", which differs from "info" and so ends up
  // here. std::out_of_range derives from std::exception, so a general handler catches it as well.
  throw std::out_of_range("no subcommand \"" + std::string(name) + "\"");
}

}  // namespace zuved::cli
