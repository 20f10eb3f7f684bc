// SQL scripts: for each table its CREATE TABLE (after a DROP TABLE IF
// EXISTS, or IF NOT EXISTS, as --if-exists says), then its rows: a COPY
// block in text format for PostgreSQL, INSERT statements of many rows for
// SQLite and MySQL. SQLite and PostgreSQL run the whole script as one
// transaction, so that a script cut short changes nothing where it is run;
// MySQL commits at every CREATE TABLE, so there each table's rows are one
// transaction of their own.
//
// PostgreSQL and MySQL take only UTF-8 in a UTF-8 session: a name or text
// that is not UTF-8 (possible with --encoding raw) stops the export with an
// error instead of producing a script that the server would refuse
// half-way.
#include <cmath>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

#include "insert_statements.h"
#include "number_text.h"
#include "output_safety.h"
#include "sql_rows.h"
#include "sql_table.h"
#include "writer.h"
#include "writer_limits.h"
#include "zuved/dates.h"

namespace zuved::writers {

using output::OutputBuffer;
using table::appendTableWithColumns;
using table::OutputColumn;
using table::parseSqlDialect;
using table::SqlDialect;
using table::SqlNames;
using table::sqlNames;
using table::Table;

namespace {

// The statements before the first table's.
std::string scriptHead(SqlDialect dialect) {
  std::string head;
  for (const std::string& statement : sessionStatements(dialect)) head += statement + '\n';
  // MySQL commits at every CREATE TABLE: its transactions are the tables'.
  if (dialect != SqlDialect::Mysql) head += "BEGIN;\n";
  return head;
}

class SqlWriter final : public Writer {
 public:
  SqlWriter(const WriterOptions& options, OutputBuffer& out, SqlDialect dialect)
      : options_(options),
        out_(out),
        dialect_(dialect),
        ifExists_(parseIfExists(options.ifExists)),
        rowText_(dialect, *options.text.codePage, counts_) {
    line_.reserve(4096);
  }

  void begin(const Table& table) override {
    if (tables_++ == 0) {
      out_.append(scriptHead(dialect_));
    } else {
      endTable();
    }
    columns_ = &table.columns;
    counts_.clear();
    const SqlNames names = sqlNames(table, dialect_);
    renamed_ = names.renamed;
    out_.append(tableHead(table, names));
    if (dialect_ != SqlDialect::Postgres) {
      std::string insert = "INSERT INTO ";
      appendTableWithColumns(names, insert);
      insert += " VALUES\n";
      statements_.emplace(
          out_, std::move(insert),
          dialect_ == SqlDialect::Mysql ? kMysqlInsertStatementBytes : kSqliteInsertStatementBytes);
    }
  }

  void row(const zuved::Row& row) override {
    formatRow(row);
    rowsOut(line_);
  }

  void finish() override {
    if (tables_ == 0) return;  // no table began: an empty script
    endTable();
    if (dialect_ != SqlDialect::Mysql) out_.append("COMMIT;\n");
  }

  std::unique_ptr<Writer> rowFormatter(OutputBuffer& out) const override {
    return makeSqlRowFormatter(dialect_, *options_.text.codePage, *columns_, out);
  }
  void appendFormatted(std::string_view bytes, size_t) override { rowsOut(bytes); }

  ValueCounts* valueCounts() noexcept override { return &counts_; }
  std::vector<std::string> warnings() const override {
    return rowText_.warnings(renamed_, *columns_);
  }

 private:
  // What comes before a table's rows: its table made, and the COPY that
  // takes them or (MySQL) the transaction that they go in.
  std::string tableHead(const Table& table, const SqlNames& names) const {
    std::string head;
    for (const std::string& statement : tableStatements(table, names, dialect_, ifExists_))
      head += statement + '\n';
    if (dialect_ == SqlDialect::Postgres) {
      head += "COPY ";
      appendTableWithColumns(names, head);
      head += " FROM stdin;\n";
    } else if (dialect_ == SqlDialect::Mysql) {
      head += "START TRANSACTION;\n";
    }
    return head;
  }

  void endTable() {
    if (dialect_ == SqlDialect::Postgres) {
      out_.append("\\.\n");
      return;
    }
    statements_->end();
    if (dialect_ == SqlDialect::Mysql) out_.append("COMMIT;\n");
  }

  // A row's bytes: a COPY line, or the row of an INSERT's VALUES ended by
  // ",\n", which the statements turn into a separator or an end.
  void formatRow(const zuved::Row& row) {
    line_.clear();
    rowText_.append(row, *columns_, line_);
  }

  void rowsOut(std::string_view bytes) {
    if (statements_) {
      statements_->rows(bytes);
    } else {
      out_.append(bytes);
    }
  }

  WriterOptions options_;
  OutputBuffer& out_;
  SqlDialect dialect_;
  IfExists ifExists_;
  ValueCounts counts_;
  std::vector<std::string> renamed_;  // of the table's names, for the warnings
  SqlRowText rowText_;
  size_t tables_ = 0;  // begun
  const std::vector<OutputColumn>* columns_ = nullptr;
  std::optional<InsertStatements> statements_;  // not for PostgreSQL
  std::string line_;
};

}  // namespace

std::unique_ptr<Writer> makeSqlWriter(const WriterOptions& options, const WriterTarget& target) {
  const std::optional<SqlDialect> dialect = parseSqlDialect(options.sqlDialect);
  if (!dialect) throw std::invalid_argument("unknown SQL dialect \"" + options.sqlDialect + "\"");
  return std::make_unique<SqlWriter>(options, *target.stream, *dialect);
}

}  // namespace zuved::writers
