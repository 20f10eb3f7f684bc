// sql_rows.cpp - the session, the table statements and the row bytes that
// every SQL output shares.
#include "sql_rows.h"

#include <stdexcept>

namespace zuved::writers {

using table::appendQuotedIdentifier;
using table::createTableStatement;
using table::OutputColumn;
using table::SqlDialect;
using table::SqlNames;
using table::Table;

// Matches the name exactly, so "Replace" or an empty name throws, and the message quotes what was
// given.
IfExists parseIfExists(const std::string& name) {
  if (name == "fail") return IfExists::Fail;
  if (name == "replace") return IfExists::Replace;
  if (name == "append") return IfExists::Append;
  throw std::invalid_argument("--if-exists takes fail, replace or append, not \"" + name + "\"");
}

// These go ahead of the table statements, since the literals and COPY lines that follow are read
// under them. SQLite needs none and gets an empty list.
std::vector<std::string> sessionStatements(SqlDialect dialect) {
  switch (dialect) {
    case SqlDialect::Postgres:
      return {"SET client_encoding = 'UTF8';", "SET standard_conforming_strings = on;"};
    case SqlDialect::Mysql:
      // Backslashes escape in the literals, whatever the server's mode.
      return {"SET NAMES utf8mb4;",
              "SET SESSION sql_mode = REPLACE(@@sql_mode, 'NO_BACKSLASH_ESCAPES', '');"};
    case SqlDialect::Sqlite: break;
  }
  return {};
}

// Replace puts the DROP ahead of a plain CREATE TABLE. Fail adds nothing: its plain CREATE TABLE
// is what errors when the table is there. DROP and CREATE both take names.table, the fitted name,
// so they speak of the same table.
std::vector<std::string> tableStatements(const Table& table, const SqlNames& names,
                                         SqlDialect dialect, IfExists ifExists) {
  std::vector<std::string> statements;
  if (ifExists == IfExists::Replace) {
    std::string drop = "DROP TABLE IF EXISTS ";
    appendQuotedIdentifier(names.table, dialect, drop);
    drop += ';';
    statements.push_back(std::move(drop));
  }
  statements.push_back(createTableStatement(table, names, dialect, ifExists == IfExists::Append));
  return statements;
}

// The value is looked up by the column's sourceIndex, but counted under i, its place among the
// output columns, which is the index warnings() asks for. If a value throws, `out` keeps the part
// of the row already appended.
void SqlRowText::append(const zuved::Row& row, const std::vector<OutputColumn>& columns,
                        std::string& out) {
  const bool copy = dialect_ == SqlDialect::Postgres;
  if (!copy) out += '(';
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) out += copy ? "\t" : ", ";
    values_.append(row.values[columns[i].sourceIndex], i, columns[i], row, out);
  }
  out += copy ? "\n" : "),\n";
}

namespace {

// Builds each row in line_ and passes it on whole, so a value that throws leaves no half row in
// out_.
class SqlRowFormatter final : public Writer {
 public:
  SqlRowFormatter(SqlDialect dialect, const CodePage& codePage,
                  const std::vector<OutputColumn>& columns, output::OutputBuffer& out)
      : rows_(dialect, codePage, counts_), columns_(columns), out_(out) {
    line_.reserve(4096);
  }
  void begin(const Table&) override {}
  void row(const zuved::Row& row) override {
    line_.clear();
    rows_.append(row, columns_, line_);
    out_.append(line_);
  }
  void finish() override {}
  ValueCounts* valueCounts() noexcept override { return &counts_; }

 private:
  // Declared before rows_, which is constructed with a reference to it.
  ValueCounts counts_;
  SqlRowText rows_;
  const std::vector<OutputColumn>& columns_;
  output::OutputBuffer& out_;
  std::string line_;
};

}  // namespace

std::unique_ptr<Writer> makeSqlRowFormatter(SqlDialect dialect, const CodePage& codePage,
                                            const std::vector<OutputColumn>& columns,
                                            output::OutputBuffer& out) {
  return std::make_unique<SqlRowFormatter>(dialect, codePage, columns, out);
}

}  // namespace zuved::writers
