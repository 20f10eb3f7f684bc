// zuved info and zuved schema: what the filter is and what a database holds.
#include "schema_command.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "cell_text.h"
#include "check/check_command.h"
#include "command_setup.h"
#include "exit_codes.h"
#include "sql_table.h"
#include "table_columns.h"
#include "zuved/code_page.h"
#include "zuved/column_names.h"
#include "zuved/host.h"

namespace zuved::cli {

using table::buildTable;
using table::createTableStatement;
using table::parseSqlDialect;
using table::SqlDialect;
using table::SqlNames;
using table::sqlNames;
using table::Table;

namespace {

// Members are destroyed in reverse order, so the document goes before the filter it was opened
// through. The two optionals are empty until their step of openDatabase succeeds; after kExitOk
// all three members are set, and the commands dereference them without a test.
struct Opened {
  std::shared_ptr<const zuved::FilterLibrary> filter;
  std::optional<zuved::Document> doc;
  std::optional<CodePage> codePage;
};

// Loads what both commands need; returns an exit code other than 0 when
// something cannot be had.
int openDatabase(const CommonOptions& common, const std::string& database, Opened& out) {
  // The code page comes first because the open options below are made from it, and a bad one then
  // ends as a usage error before the filter is loaded.
  out.codePage = loadCodePage(common);
  if (!out.codePage) return kExitUsage;
  out.filter = loadFilter(common);
  if (!out.filter) return kExitCannotOpen;
  try {
    // Only zuved::Error becomes an exit code here; an exception of another type goes on to the
    // caller.
    out.doc.emplace(
        zuved::Document::open(out.filter, database, openOptionsFor(common, *out.codePage)));
  } catch (const zuved::Error& err) {
    printError(err.what());
    return kExitCannotOpen;
  }
  warnIfLenient(*out.doc, database);
  return kExitOk;
}

// A negative count means the column has no decimals and prints as a dash, so that a real count of
// 0 still shows as 0.
std::string decimalsText(const zuved::Column& c) {
  const int d = c.decimals();
  return d < 0 ? "-" : std::to_string(d);
}

// The names are padded by the columns they take on a terminal, as the
// viewer measures them (in the terminal's own character set), so that a
// name beyond ASCII keeps its row in line. "kind" is how the filter
// delivers a column's values, "role" what every output makes of them (a
// date, a time and a choice all arrive as strings).
void printColumnTable(const zuved::Document& doc, const CodePage& codePage) {
  // A program starts in the "C" locale; this takes the character set from the environment and must
  // run before the first displayWidth. It changes the whole process, but only LC_CTYPE, so numbers
  // are still printed in the "C" form.
  std::setlocale(LC_CTYPE, "");
  const auto names = zuved::columnNames(doc.columns(), codePage);
  // 4 is the length of the heading "name", so the column is never narrower than its heading. Names
  // 2 and 9 columns wide give a width of 9.
  size_t nameWidth = 4;
  for (const auto& n : names) nameWidth = std::max(nameWidth, displayWidth(n));
  // printf counts bytes in a width such as %-6s, so the names are padded beforehand and printed
  // with a plain %s. The field widths here and in the row format below must stay the same, or the
  // headings leave their columns.
  std::printf("%3s  %s  %-6s  %-7s  %5s  %6s  %8s\n", "#", padToWidth("name", nameWidth).c_str(),
              "kind", "role", "width", "extent", "decimals");
  for (size_t i = 0; i < names.size(); ++i) {
    const zuved::Column& c = doc.columns()[i];
    std::printf("%3zu  %s  %-6s  %-7s  %5u  %6u  %8s\n", i + 1,
                padToWidth(names[i], nameWidth).c_str(), zuved::kindName(c.kind),
                zuved::roleName(c.role), c.width, c.extent, decimalsText(c).c_str());
  }
}

}  // namespace

// The database is opened before the first line is printed, so a failed open returns its code with
// no part of the report written here. After that the exit code is finishOutput's, which tells
// whether the text reached standard output.
int runInfo(const CommonOptions& common, const InfoOptions& options) {
  Opened o;
  if (int code = openDatabase(common, options.database, o); code != kExitOk) return code;
  const zuved::FilterIdentity& id = o.filter->identity();
  std::error_code ec;
  // With an error code passed in, absolute does not throw; where it fails the path is empty and
  // the report goes on. lexically_normal later folds the path by its text alone, so /a/../b prints
  // as /b.
  const auto definition = std::filesystem::absolute(o.doc->definitionPath(), ec);
  const auto data = std::filesystem::absolute(o.doc->dataPath(), ec);
  std::printf("filter:      %s (type %u, file id %u, built %s %s)\n", id.name.c_str(),
              id.filterType, id.fileId, id.buildDate.c_str(), id.buildTime.c_str());
  std::printf("library:     %s\n", o.filter->path().c_str());
  std::printf("definition:  %s\n", definition.lexically_normal().c_str());
  std::printf("data file:   %s (%llu bytes)\n", data.lexically_normal().c_str(),
              static_cast<unsigned long long>(o.doc->dataFileSize()));
  std::printf("fields:      %zu\n", o.doc->columns().size());
  printInfoRecords(options.database, *o.codePage);
  std::printf("\n");
  printColumnTable(*o.doc, *o.codePage);
  return finishOutput();
}

// Prints one of three forms. The dialect is tested before json, so when both are set the SQL
// statement is printed; with neither it is the column table that runInfo also shows.
int runSchema(const CommonOptions& common, const SchemaOptions& options) {
  Opened o;
  if (int code = openDatabase(common, options.database, o); code != kExitOk) return code;
  if (!options.sqlDialect.empty()) {
    // The table is named after the file without its directory and extension: data/orders.def gives
    // orders. The JSON form below takes its "database" from the same stem.
    const Table table = buildTable(std::filesystem::path(options.database).stem().string(),
                                   o.doc->columns(), *o.codePage, {});
    const SqlDialect dialect = parseSqlDialect(options.sqlDialect).value_or(SqlDialect::Sqlite);
    try {
      const SqlNames names = sqlNames(table, dialect);
      // The notes on renamed columns go to stderr, so standard output holds the statement alone
      // and can be piped into a database.
      for (const std::string& renamed : names.renamed)
        printError(options.database + ": " + renamed);
      std::puts(createTableStatement(table, names, dialect).c_str());
    } catch (const std::invalid_argument& err) {
      // Reached from sqlNames or createTableStatement. The statement is complete before puts gets
      // it, so a refusal here leaves no half of one on standard output.
      printError(err.what());
      return kExitUsage;
    }
    return finishOutput();
  }
  if (!options.json) {
    printColumnTable(*o.doc, *o.codePage);
    return finishOutput();
  }
  // ordered_json keeps the keys in the order they are added; plain json would sort them by name.
  const auto names = zuved::columnNames(o.doc->columns(), *o.codePage);
  nlohmann::ordered_json columns = nlohmann::ordered_json::array();
  for (size_t i = 0; i < names.size(); ++i) {
    const zuved::Column& c = o.doc->columns()[i];
    nlohmann::ordered_json col = {{"name", names[i]},
                                  {"kind", zuved::kindName(c.kind)},
                                  {"role", zuved::roleName(c.role)},
                                  {"width", c.width},
                                  {"extent", c.extent}};
    // A column without decimals gets null instead of losing the key, so every column object has
    // the same keys.
    if (c.decimals() >= 0)
      col["decimals"] = c.decimals();
    else
      col["decimals"] = nullptr;
    columns.push_back(std::move(col));
  }
  nlohmann::ordered_json doc = {
      {"database", std::filesystem::path(options.database).stem().string()},
      {"columns", std::move(columns)}};
  // The error handler puts a replacement character where a name is not valid UTF-8; the default
  // handler would throw. puts adds the final newline.
  std::puts(doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
  return finishOutput();
}

}  // namespace zuved::cli
