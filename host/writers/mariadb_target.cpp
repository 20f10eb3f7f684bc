// The rows loaded into a MariaDB server through its client library: the
// session the script sets, then per table its statements and its rows in
// INSERT statements of many rows each, the statements the script would
// hold, in a transaction of the table's own (the server commits at every
// CREATE TABLE, so no transaction spans two tables). A table that this
// run made and could not fill is dropped again, so that a failed table
// leaves nothing behind; with --if-exists replace the rows go into a new
// table that takes the old one's place only once they are all in, so that
// a failed load leaves the old table as it was. A server's error is told with the table and the
// record it names ("at row N" of a statement), or the records of the
// statement it refused.
#include <mysql.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

#include "insert_statements.h"
#include "output_safety.h"
#include "server_target.h"
#include "server_url.h"
#include "sql_rows.h"
#include "writer_limits.h"

namespace zuved::writers {

using output::OutputBuffer;
using output::WriteError;
using table::appendQuotedIdentifier;
using table::appendTableWithColumns;
using table::OutputColumn;
using table::SqlDialect;
using table::SqlNames;
using table::sqlNames;
using table::Table;
namespace interrupts = output::interrupts;

namespace {

constexpr std::string_view kStatementEnd = ";\n";

class MariadbTarget;

// The bytes of InsertStatements, each whole statement sent to the server
// as it ends. Only a statement's end is ";\n": the literals write line
// ends as escapes.
class StatementStream final : public OutputBuffer {
 public:
  explicit StatementStream(MariadbTarget& target) : target_(target) {}
  // Drops a statement begun but not sent.
  void discard() { pending_.clear(); }

 protected:
  void drain(const char* bytes, size_t size) override;

 private:
  MariadbTarget& target_;
  std::string pending_;
};

class MariadbTarget final : public Writer {
 public:
  MariadbTarget(const WriterOptions& options, const std::string& url)
      : options_(options), shown_(maskedUrl(url)), ifExists_(parseIfExists(options.ifExists)) {
    MariadbUrl parts;
    try {
      parts = parseMariadbUrl(url);
    } catch (const std::invalid_argument& err) {
      throw std::runtime_error(err.what());
    }
    // The password of the URL, else MYSQL_PWD's.
    if (!parts.password)
      if (const char* pwd = std::getenv("MYSQL_PWD")) parts.password = pwd;
    interrupts::beginRollbackWork();
    rollbackPending_ = true;
    try {
      db_ = mysql_init(nullptr);
      if (db_ == nullptr)
        throw std::runtime_error("cannot connect to " + shown_ + ": out of memory");
      mysql_options(db_, MYSQL_SET_CHARSET_NAME, "utf8mb4");
      auto text = [](const std::string& s) { return s.empty() ? nullptr : s.c_str(); };
      if (mysql_real_connect(db_, text(parts.host), text(parts.user),
                             parts.password ? parts.password->c_str() : nullptr,
                             text(parts.database), parts.port, text(parts.socket), 0) == nullptr)
        throw std::runtime_error("cannot connect to " + shown_ + ": " + mysql_error(db_));
      for (const std::string& statement : sessionStatements(SqlDialect::Mysql)) run(statement);
    } catch (...) {
      close();
      throw;
    }
  }

  ~MariadbTarget() override { close(); }

  void begin(const Table& table) override {
    if (statements_) endTable();
    ++tablesBegun_;
    columns_ = &table.columns;
    counts_.clear();
    const SqlNames names = sqlNames(table, SqlDialect::Mysql);
    renamed_ = names.renamed;
    table_ = names.table;
    // --if-exists replace: the rows go into a table of a name of their
    // own, which takes the old table's place only once they are all in.
    SqlNames into = names;
    loadInto_ = names.table;
    if (ifExists_ == IfExists::Replace) {
      loadInto_ = into.table = loadName("new");
      run(tableStatements(table, into, SqlDialect::Mysql, IfExists::Fail).back());
    } else {
      for (const std::string& statement :
           tableStatements(table, names, SqlDialect::Mysql, ifExists_))
        run(statement);
    }
    // A table this run made is dropped again if it cannot be filled.
    made_ = ifExists_ != IfExists::Append;
    run("START TRANSACTION");
    inTransaction_ = true;
    std::string insert = "INSERT INTO ";
    appendTableWithColumns(into, insert);
    insert += " VALUES\n";
    statements_.emplace(stream_, std::move(insert), kMysqlInsertStatementBytes);
    rows_.emplace(SqlDialect::Mysql, *options_.text.codePage, counts_);
    recordsBefore_ = 0;
  }

  void row(const zuved::Row& row) override {
    line_.clear();
    rows_->append(row, *columns_, line_);
    statements_->rows(line_);
  }

  std::unique_ptr<Writer> rowFormatter(OutputBuffer& out) const override {
    return makeSqlRowFormatter(SqlDialect::Mysql, *options_.text.codePage, *columns_, out);
  }
  void appendFormatted(std::string_view bytes, size_t) override { statements_->rows(bytes); }
  ValueCounts* valueCounts() noexcept override { return &counts_; }

  std::vector<std::string> warnings() const override {
    return rows_->warnings(renamed_, *columns_);
  }

  void endRows() override {
    if (statements_) endTable();
  }

  void finish() override {
    if (statements_) endTable();
    close();
  }

  // One INSERT statement, ";\n" and all, to the server.
  void send(std::string_view statement) {
    if (interrupts::interrupted()) throw WriteError("interrupted");
    // Its rows: one line end after the head, and one after each row.
    const uint64_t rows =
        static_cast<uint64_t>(std::count(statement.begin(), statement.end(), '\n')) - 1;
    statement.remove_suffix(kStatementEnd.size());
    if (mysql_real_query(db_, statement.data(), statement.size()) != 0) {
      const uint64_t first = recordsBefore_ + 1;
      std::string why = mysql_error(db_);
      // "... at row N": the statement's row, which is a record.
      const size_t at = why.rfind(" at row ");
      const unsigned long n =
          at == std::string::npos ? 0 : std::strtoul(why.c_str() + at + 8, nullptr, 10);
      const std::string records = n > 0       ? "record " + std::to_string(first + n - 1)
                                  : rows == 1 ? "record " + std::to_string(first)
                                              : "records " + std::to_string(first) + " to " +
                                                    std::to_string(first + rows - 1);
      fail(records + ": " + why);
    }
    recordsBefore_ += rows;
  }

 private:
  void run(const std::string& sql) {
    if (mysql_real_query(db_, sql.data(), sql.size()) != 0) fail(mysql_error(db_));
  }

  [[noreturn]] void fail(const std::string& why) const {
    std::string where = table_.empty() ? shown_ : "table \"" + table_ + "\" of " + shown_;
    throw WriteError(where + ": " + why + (interrupts::interrupted() ? " (interrupted)" : ""));
  }

  // The table's last statement sent and its transaction committed.
  void endTable() {
    statements_->end();
    stream_.flush();
    if (interrupts::interrupted()) fail("interrupted before committing");
    run("COMMIT");
    statements_.reset();
    inTransaction_ = false;
    if (ifExists_ == IfExists::Replace) {
      // The new table takes the old one's place in one step; the old one
      // then goes.
      const std::string old = loadName("old");
      std::string rename = "RENAME TABLE IF EXISTS ";
      appendQuotedIdentifier(table_, SqlDialect::Mysql, rename);
      rename += " TO ";
      appendQuotedIdentifier(old, SqlDialect::Mysql, rename);
      rename += ", ";
      appendQuotedIdentifier(loadInto_, SqlDialect::Mysql, rename);
      rename += " TO ";
      appendQuotedIdentifier(table_, SqlDialect::Mysql, rename);
      run(rename);
      made_ = false;
      std::string drop = "DROP TABLE IF EXISTS ";
      appendQuotedIdentifier(old, SqlDialect::Mysql, drop);
      if (mysql_real_query(db_, drop.data(), drop.size()) != 0)
        fail("the new rows are in, but the table they replaced is left as \"" + old +
             "\": " + mysql_error(db_));
    }
    made_ = false;
    // These rows are in: a signal from here on leaves them as they are.
    interrupts::outputComplete();
  }

  // A table name of this connection's own for `what` the load needs
  // beside the table: no other session's load takes it.
  std::string loadName(const char* what) const {
    return "zuved-" + std::string(what) + "-" + std::to_string(mysql_thread_id(db_)) + "-" +
           std::to_string(tablesBegun_);
  }

  // The table in hand rolled back (and dropped when this run made it),
  // the connection closed, then a signal that waited for it is let on.
  void close() noexcept {
    if (db_ != nullptr) {
      if (inTransaction_) mysql_query(db_, "ROLLBACK");
      if (made_) {
        std::string drop = "DROP TABLE IF EXISTS ";
        appendQuotedIdentifier(loadInto_, SqlDialect::Mysql, drop);
        mysql_real_query(db_, drop.data(), drop.size());
      }
      mysql_close(db_);
      db_ = nullptr;
    }
    stream_.discard();
    if (rollbackPending_) {
      rollbackPending_ = false;
      interrupts::endRollbackWork();
    }
  }

  WriterOptions options_;
  std::string shown_;  // the URL, masked
  IfExists ifExists_;
  MYSQL* db_ = nullptr;
  bool rollbackPending_ = false;
  bool inTransaction_ = false;
  bool made_ = false;  // the table in hand was made by this run
  StatementStream stream_{*this};
  std::optional<InsertStatements> statements_;
  const std::vector<OutputColumn>* columns_ = nullptr;
  std::string table_;
  std::string loadInto_;  // the table the rows go into: table_, or a new one that replaces it
  size_t tablesBegun_ = 0;
  std::vector<std::string> renamed_;
  ValueCounts counts_;
  std::optional<SqlRowText> rows_;
  std::string line_;
  uint64_t recordsBefore_ = 0;  // of the table, in statements the server took
};

void StatementStream::drain(const char* bytes, size_t size) {
  pending_.append(bytes, size);
  size_t from = 0;
  for (size_t end; (end = pending_.find(kStatementEnd, from)) != std::string::npos;
       from = end + kStatementEnd.size())
    target_.send(std::string_view(pending_).substr(from, end + kStatementEnd.size() - from));
  pending_.erase(0, from);
}

}  // namespace

std::unique_ptr<Writer> makeMariadbTarget(const WriterOptions& options, const std::string& url) {
  return std::make_unique<MariadbTarget>(options, url);
}

}  // namespace zuved::writers
