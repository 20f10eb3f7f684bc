// SQL scripts: the CREATE TABLE, then the rows (INSERT statements for
// SQLite, a COPY block in text format for PostgreSQL), all inside one
// transaction, so that a script cut short changes nothing where it is run.
// PostgreSQL accepts only UTF-8 in a UTF-8 session: a name or text that is
// not UTF-8 (possible with --encoding raw) stops the export with an error
// instead of producing a script that the server would refuse half-way.
#include <cmath>
#include <stdexcept>
#include <string>

#include "non_finite_counts.h"
#include "number_text.h"
#include "output_safety.h"
#include "sql_table.h"
#include "writer.h"

namespace zuved::cli {
namespace {

class SqlWriter final : public Writer {
 public:
  SqlWriter(const WriterOptions& options, OutputBuffer& out, SqlDialect dialect)
      : options_(options), out_(out), dialect_(dialect) {
    line_.reserve(4096);
    text_.reserve(1024);
  }

  void begin(const Table& table) override {
    columns_ = &table.columns;
    nonFinite_ = std::make_shared<NonFiniteCounts>(table.columns.size());
    const SqlNames names = sqlNames(table, dialect_);
    renamed_ = names.renamed;
    std::string head;
    if (dialect_ == SqlDialect::Postgres)
      head += "SET client_encoding = 'UTF8';\nSET standard_conforming_strings = on;\n";
    head += "BEGIN;\n";
    head += createTableStatement(table, names, dialect_);
    head += '\n';
    rowStart_.clear();
    if (dialect_ == SqlDialect::Postgres) {
      head += "COPY ";
      appendTableWithColumns(names, head);
      head += " FROM stdin;\n";
    } else {
      rowStart_ = "INSERT INTO ";
      appendQuotedIdentifier(names.table, rowStart_);
      rowStart_ += " VALUES (";
    }
    out_.append(head);
  }

  void row(const zuved::Row& row) override {
    line_.clear();
    line_ += rowStart_;
    const auto& columns = *columns_;
    for (size_t i = 0; i < columns.size(); ++i) {
      if (i > 0) line_ += dialect_ == SqlDialect::Postgres ? "\t" : ", ";
      const OutputColumn& c = columns[i];
      value(row.values[c.sourceIndex], c, i, row);
    }
    line_ += dialect_ == SqlDialect::Postgres ? "\n" : ");\n";
    out_.append(line_);
  }

  void finish() override {
    out_.append(dialect_ == SqlDialect::Postgres ? "\\.\nCOMMIT;\n" : "COMMIT;\n");
  }

  std::unique_ptr<Writer> rowFormatter(OutputBuffer& out) const override {
    auto w = std::make_unique<SqlWriter>(options_, out, dialect_);
    w->columns_ = columns_;
    w->rowStart_ = rowStart_;
    w->nonFinite_ = nonFinite_;
    return w;
  }
  void appendFormatted(std::string_view bytes, size_t) override { out_.append(bytes); }

  // SQLite holds no NaN; PostgreSQL's float8 holds all of them.
  std::vector<std::string> warnings() const override {
    std::vector<std::string> out = renamed_;
    if (!nonFinite_ || dialect_ == SqlDialect::Postgres) return out;
    for (std::string& line : nonFinite_->warnings(
             *columns_, "written as NULL (SQLite holds no NaN)", 1u << NonFiniteCounts::kNan))
      out.push_back(std::move(line));
    return out;
  }

 private:
  void value(const zuved::Value& v, const OutputColumn& column, size_t index,
             const zuved::Row& row) {
    const bool pg = dialect_ == SqlDialect::Postgres;
    switch (v.type) {
      case zuved::Value::Type::Null: line_ += pg ? "\\N" : "NULL"; return;
      case zuved::Value::Type::Int32: {
        char number[kNumberTextRoom];
        line_.append(number, formatInt32(v.i32, number));
        return;
      }
      case zuved::Value::Type::Float4:
      case zuved::Value::Type::Float8: {
        const double d = databaseReal(v);
        if (std::isnan(d)) {
          nonFinite_->add(index, NonFiniteCounts::kNan);
          line_ += pg ? "NaN" : "NULL";  // SQLite keeps no NaN
        } else if (std::isinf(d)) {
          line_ += pg ? (d < 0 ? "-Infinity" : "Infinity") : (d < 0 ? "-9e999" : "9e999");
        } else {
          char number[kNumberTextRoom];
          line_.append(number, formatDatabaseReal(v, number));
        }
        return;
      }
      case zuved::Value::Type::String:
        text_.clear();
        options_.text.codePage->append(v.text, text_);
        if (pg) {
          if (!isValidUtf8(text_))
            throw WriteError(
                "record " + std::to_string(row.index + 1) + ", column \"" + column.name +
                "\": text that is not UTF-8 cannot go to PostgreSQL; name the database's "
                "code page with --encoding");
          appendCopyField(text_, line_);
        } else {
          appendStringLiteral(text_, line_);
        }
        return;
    }
  }

  WriterOptions options_;
  OutputBuffer& out_;
  SqlDialect dialect_;
  const std::vector<OutputColumn>* columns_ = nullptr;
  std::string rowStart_;
  std::vector<std::string> renamed_;  // of the table's names
  SharedNonFiniteCounts nonFinite_;   // of this writer and its formatters
  std::string line_;
  std::string text_;
};

}  // namespace

std::unique_ptr<Writer> makeSqlWriter(const WriterOptions& options, const WriterTarget& target) {
  const std::optional<SqlDialect> dialect = parseSqlDialect(options.sqlDialect);
  if (!dialect) throw std::invalid_argument("unknown SQL dialect \"" + options.sqlDialect + "\"");
  return std::make_unique<SqlWriter>(options, *target.stream, *dialect);
}

}  // namespace zuved::cli
