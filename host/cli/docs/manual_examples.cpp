/*
 * Holds the example commands as constant tables and picks one by subcommand name. The spans
 * returned point into arrays of static lifetime, so a caller may keep them. The page maker splits
 * each command at white space and looks up the words that begin with a dash among the subcommand's
 * options, so a changed option must be changed here too.
 */
#include "manual_examples.h"

namespace zuved::cli::docs {

namespace {

// The first word without a dash after zuved selects the subcommand; --version comes with none, so
// it is looked up on zuved itself.
constexpr Example kZuved[] = {
    {"zuved export CUST.DBA", "the records of CUST.DBA (and CUST.DBM beside it) as CSV"},
    {"zuved check data/*.DBA", "what is in each database, and every problem found"},
    {"zuved serve data/", "the databases of data/ in the browser, at the address printed"},
    {"zuved --version", "the version of zuved"},
};
constexpr Example kExport[] = {
    {"zuved export CUST.DBA", "CSV on standard output"},
    {"zuved export CUST.DBA -f json -o cust.json", "JSON into a file"},
    {"zuved export CUST.DBA -f sqlite -o cust.sqlite --replace",
     "a SQLite database with the table CUST, replacing an existing file"},
    {"zuved export data/*.DBA -f xlsx -o out/ --jobs 4",
     "one workbook per database into the directory out/, four at once"},
    {"zuved export CUST.DBA --dates iso --date-order dmy",
     "dates kept day first, written as YYYY-MM-DD"},
};
constexpr Example kCheck[] = {
    {"zuved check CUST.DBA ORDERS.DBA", "a report per database, for people"},
    {"zuved check data/*.DBA --json", "one JSON object per database, one per line"},
};
constexpr Example kView[] = {
    {"zuved view CUST.DBA", "the records in the terminal"},
    {"zuved view CUST.DBA --encoding cp850", "with the text read in code page 850"},
};
constexpr Example kMake[] = {
    {"zuved make cust.schema.json cust.rows.csv --output CUST.DBA",
     "writes CUST.DBA and CUST.dbm from the fields and the rows"},
};
constexpr Example kInfo[] = {
    {"zuved info CUST.DBA", "the filter, both files as found, and the columns"},
};
constexpr Example kSchema[] = {
    {"zuved schema CUST.DBA", "the columns, one a line"},
    {"zuved schema CUST.DBA --json", "the columns as JSON"},
    {"zuved schema CUST.DBA --sql postgres", "the CREATE TABLE statement for PostgreSQL"},
};

// Quotes mean nothing to that split: the query falls apart into words such as FROM and CUST. A
// word inside a query that began with a dash would be taken for an option.
constexpr Example kSql[] = {
    {"zuved sql \"SELECT count(*) FROM CUST\" CUST.DBA",
     "the records of CUST.DBA counted in place"},
    {"zuved sql \"SELECT * FROM CUST JOIN ORDERS USING (ID)\" CUST.DBA ORDERS.DBA -f json",
     "a join of two databases, as JSON"},
};

// Here -o is looked up among the options of link; that export has one too does not count.
constexpr Example kLink[] = {
    {"zuved link data/*.DBA -o data/app.sqlite",
     "data/app.sqlite: a table per database, read in place"},
    {"zuved link CUST.DBA ORDERS.DBA -o app.sqlite --replace --encoding cp850",
     "app.sqlite made afresh, its tables reading text in code page 850"},
};

constexpr Example kServe[] = {
    {"zuved serve data/", "the databases of data/ in a browser; open the address printed"},
    {"zuved serve data/ --open", "the same, with the desktop's browser started on it"},
};

}  // namespace

std::span<const Example> examplesOf(std::string_view subcommand) {
  if (subcommand.empty()) return kZuved;
  if (subcommand == "export") return kExport;
  if (subcommand == "check") return kCheck;
  if (subcommand == "view") return kView;
  if (subcommand == "make") return kMake;
  if (subcommand == "info") return kInfo;
  if (subcommand == "schema") return kSchema;
  if (subcommand == "sql") return kSql;
  if (subcommand == "link") return kLink;
  if (subcommand == "serve") return kServe;
  // An empty span makes the page maker leave out the EXAMPLES heading, so a subcommand without a
  // table still gets a page.
  return {};
}

}  // namespace zuved::cli::docs
