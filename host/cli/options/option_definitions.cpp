// The options and arguments of every zuved subcommand, each defined once.
#include "option_definitions.h"

#include "format_help.h"
#include "zuved/dates.h"

namespace zuved::cli::flags {

using writers::FormatOption;

namespace {

// An option given with an empty value is refused: it would otherwise read
// as the option's default.
CLI::Validator notEmpty() {
  return CLI::Validator(
      [](std::string& value) {
        return value.empty() ? std::string("an empty value") : std::string();
      },
      "", "NOT EMPTY");
}

const std::vector<std::string> kDialects = {"sqlite", "postgres", "mysql"};
const std::vector<std::string> kDateOrders = {"mdy", "dmy", "ymd"};

// Where the date options of `whose` apply: the export's under --dates iso,
// and always for the formats whose dates are typed.
std::string dateOptionReach(Dates whose, FormatOption option, std::string_view then) {
  if (whose == Dates::Tables) return "";
  return "for --dates iso and --format " + formatsTaking(option) + std::string(then);
}

}  // namespace

Definition database() { return {"DB", "FILE", {}, {}, "the definition file"}; }
Definition databases() { return {"DB", "FILE", {}, {}, "definition files"}; }
Definition query() { return {"QUERY", "SQL", {}, {}, "the query (one SELECT)"}; }
Definition schemaFile() { return {"SCHEMA", "FILE", {}, {}, "the fields, as JSON"}; }
Definition rowsFile() {
  return {"ROWS", "FILE", {}, {}, "the records, as CSV in the text forms export prints"};
}

Definition filter() {
  return {"--filter",
          "FILE",
          {},
          notEmpty(),
          "the filter library to load (default: $ZUVED_FILTER, else the one installed with "
          "zuved)"};
}
Definition encoding() {
  return {"--encoding",
          "PAGE",
          {},
          {},
          "code page of the database's text: cp437 (default), raw, or any single-byte code page "
          "iconv knows"};
}
Definition lenient() {
  return {"--lenient",
          "",
          {},
          {},
          "read a definition file whose field classes the filter refuses (5 and more) with them "
          "read as 0; the file is not changed, and a warning says so"};
}

Definition schemaJson() { return {"--json", "", {}, {}, "print the columns as JSON"}; }
Definition schemaSql() {
  return {"--sql",
          "DIALECT",
          kDialects,
          {},
          "print the CREATE TABLE statement for sqlite, postgres or mysql"};
}
Definition checkJson() {
  return {"--json", "", {}, {}, "one JSON object per database, one per line"};
}
Definition viewEmptyAsNull() {
  return {"--empty-as-null",
          "",
          {},
          {},
          "a digit string that holds no digit is shown empty, as an empty field is"};
}

Definition format() { return {"-f,--format", "FORMAT", {}, {}, formatHelp("csv")}; }
Definition output(Outputs outputs) {
  if (outputs == Outputs::OneFile)
    return {"-o,--output", "FILE", {}, notEmpty(), "output file (- for stdout); default stdout"};
  return {"-o,--output",
          "PATH",
          {},
          notEmpty(),
          "output file (- for stdout), or an existing directory (one file per database); "
          "default stdout"};
}
Definition delimiter() {
  return {"--delimiter",
          "CHAR",
          {},
          {},
          formatOptionHelp(FormatOption::Delimiter, "the field delimiter (default ,)")};
}
Definition null() {
  return {"--null",
          "TEXT",
          {},
          {},
          formatOptionHelp(FormatOption::Null, "text written for a null value (default empty)")};
}
Definition noHeader() {
  return {"--no-header", "", {}, {}, formatOptionHelp(FormatOption::NoHeader, "no header line")};
}
Definition dialect() {
  return {"--dialect",
          "DIALECT",
          kDialects,
          {},
          formatOptionHelp(FormatOption::Dialect,
                           "sqlite (default), postgres or mysql; postgres and mysql take only "
                           "UTF-8, so with --encoding raw text that is not UTF-8 stops the "
                           "export")};
}
Definition append() {
  return {"--append",
          "",
          {},
          {},
          formatOptionHelp(FormatOption::Append,
                           "add the rows to the table of an existing file (created if missing), "
                           "all or nothing; a table of the same name must have the same "
                           "columns")};
}
Definition replace() {
  return {"--replace",
          "",
          {},
          {},
          formatOptionHelp(FormatOption::Replace, "replace an existing file as a whole")};
}
Definition emptyAsNull() {
  return {"--empty-as-null",
          "",
          {},
          {},
          "an empty text and a digit string that holds no digit are null (the --null text, SQL "
          "NULL, JSON null), as empty numbers, dates and choices are"};
}
Definition dates(Dates whose) {
  if (whose == Dates::Tables)
    return {"--dates",
            "FORM",
            {"delivered", "iso"},
            {},
            "the tables' dates: iso (default, YYYY-MM-DD as -f sqlite --dates iso stores them) "
            "or delivered (as the database shows them)"};
  return {"--dates",
          "FORM",
          {"delivered", "iso"},
          {},
          "delivered (default: as the database shows them) or iso: dates as YYYY-MM-DD in every "
          "format; times unchanged; a date that is no calendar date stays as delivered and is "
          "counted in a warning"};
}
Definition dateOrder(Dates whose) {
  return {"--date-order",
          "ORDER",
          kDateOrders,
          {},
          dateOptionReach(whose, FormatOption::DateOrder, ", ") +
              "the order dates were kept in: mdy (default), dmy or ymd"};
}
Definition centuryPivot(Dates whose) {
  return {"--century-pivot",
          "YY",
          {},
          CLI::Range(0, 100),
          dateOptionReach(whose, FormatOption::CenturyPivot, ": ") +
              "a two-digit year below YY is 20YY, any other 19YY (default " +
              std::to_string(zuved::kDefaultCenturyPivot) + ")"};
}
Definition quiet() { return {"-q,--quiet", "", {}, {}, "no summary line on stderr"}; }

Definition limit() {
  return {"--limit", "N", {}, notEmpty(), "export at most N records per database"};
}
Definition columns() {
  return {"--columns",
          "NAMES",
          {},
          notEmpty(),
          "only these columns, in this order: A,B,... (a name holding a comma or a quote in "
          "double quotes, as in CSV)"};
}
Definition column() {
  return {"--column",
          "NAME",
          {},
          notEmpty(),
          "only this column, taken as it is written; repeat it for more, after those of "
          "--columns"};
}
Definition jobs() {
  return {"-j,--jobs", "N", {}, CLI::Range(1u, 1024u), "databases exported at once (default 1)"};
}
Definition threads() {
  return {"--threads",
          "N",
          {},
          CLI::Range(1u, 256u),
          "threads reading one database (default: the cores available; 1 reads on one thread)"};
}
Definition exact() {
  return {"--exact",
          "",
          {},
          {},
          formatOptionHelp(FormatOption::Exact,
                           "floats as the shortest text that reads back exactly, not with the "
                           "column's decimals")};
}
Definition ifExists() {
  return {"--if-exists",
          "ACTION",
          {"fail", "replace", "append"},
          {},
          formatOptionHelp(FormatOption::IfExists,
                           "when the script meets a table of its name: fail (default), replace "
                           "(DROP TABLE IF EXISTS first) or append (CREATE TABLE IF NOT EXISTS, "
                           "then the rows)")};
}
Definition table() {
  return {"--table",
          "NAME",
          {},
          notEmpty(),
          formatOptionHelp(FormatOption::TableName,
                           "the table's name, for one database (default: the definition file's "
                           "base name)")};
}
Definition partial() {
  return {"--partial",
          "",
          {},
          {},
          "when reading stops short (exit 3), put what was read in place anyway"};
}

Definition makeOutput() {
  return {"-o,--output",
          "FILE",
          {},
          notEmpty(),
          "the definition file to write (NAME.DBA; its data file is NAME.dbm)"};
}
Definition makeEncoding() {
  return {"--encoding",
          "PAGE",
          {},
          {},
          "code page to store text in: cp437 (default), raw, or any single-byte code page iconv "
          "knows"};
}
Definition makeDelimiter() {
  return {"--delimiter", "CHAR", {}, {}, "CSV field delimiter (default ,)"};
}
// The maker refuses an unknown order itself, in its own words: the parser
// lets every value through.
Definition makeDateOrder() {
  return {"--date-order",
          "ORDER",
          {},
          {},
          "the order of the rows' dates: mdy (default), dmy or ymd; a date that names no day of "
          "the calendar in it is refused"};
}
Definition makeNull() {
  return {"--null", "TEXT", {}, {}, "a cell of this text is an empty field, as an empty cell is"};
}
Definition makeNoHeader() {
  return {"--no-header",
          "",
          {},
          {},
          "the rows have no header line; their columns are the fields in schema order"};
}

Definition servePlaces() {
  return {"PLACE",
          "DIR|DB",
          {},
          {},
          "folders whose databases are served, and definition files (default: .)"};
}
Definition bindAddress() {
  return {"--bind",
          "ADDR",
          {},
          notEmpty(),
          "the address to listen on (default 127.0.0.1); another is warned of: anyone who reaches "
          "it and has the token can read the databases"};
}
Definition port() {
  return {"--port", "N", {}, CLI::Range(0, 65535), "the port to listen on (default 0: a free one)"};
}
Definition openBrowser() {
  return {"--open", "", {}, {}, "start the desktop's browser on the page"};
}

Definition manDirectory() {
  return {"--man", "DIR", {}, {}, "directory to write the manual pages into"};
}
Definition completionFile() { return {"--completion", "FILE", {}, {}, "the bash completion file"}; }

}  // namespace zuved::cli::flags
