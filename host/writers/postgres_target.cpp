// The rows loaded into a PostgreSQL server through libpq: the session the
// script sets, then per table its statements and a COPY of its rows in
// text format, the COPY lines the script would hold, streamed; the whole
// run one transaction, committed by finish(). A server's error is told
// with the table and, for a row that it refused, the record.
#include <libpq-fe.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

#include "output_safety.h"
#include "server_target.h"
#include "server_url.h"
#include "sql_rows.h"

namespace zuved::writers {

using output::OutputBuffer;
using output::WriteError;
using table::appendTableWithColumns;
using table::OutputColumn;
using table::SqlDialect;
using table::SqlNames;
using table::sqlNames;
using table::Table;
namespace interrupts = output::interrupts;

namespace {

// The server's words without libpq's line ends.
std::string trimmed(const char* text) {
  std::string s = text == nullptr ? "" : text;
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  for (char& c : s)
    if (c == '\n') c = ' ';
  return s;
}

// The COPY's line that the server refused, from the context of its error
// ("COPY t, line 3, column N: ..."); 0 when it names none.
unsigned long copyLine(const char* context) {
  if (context == nullptr) return 0;
  const char* at = std::strstr(context, ", line ");
  return at == nullptr ? 0 : std::strtoul(at + 7, nullptr, 10);
}

class PostgresTarget;

// The COPY's bytes, sent on to the server as the buffer fills: in the
// buffer's own 64 KiB, which keeps the server fed better than larger
// sends that it waits for.
class CopyStream final : public OutputBuffer {
 public:
  explicit CopyStream(PostgresTarget& target) : target_(target) {}

 protected:
  void drain(const char* bytes, size_t size) override;

 private:
  PostgresTarget& target_;
};

class PostgresTarget final : public Writer {
 public:
  PostgresTarget(const WriterOptions& options, const std::string& url)
      : options_(options), shown_(maskedUrl(url)), ifExists_(parseIfExists(options.ifExists)) {
    // From here a signal waits for the rollback instead of ending the
    // command part-way through a statement.
    interrupts::beginRollbackWork();
    rollbackPending_ = true;
    try {
      readPasswords(url);
      conn_ = PQconnectdb(url.c_str());
      if (conn_ == nullptr || PQstatus(conn_) != CONNECTION_OK)
        throw std::runtime_error("cannot connect to " + shown_ + ": " +
                                 hidden(trimmed(conn_ ? PQerrorMessage(conn_) : "out of memory")));
      // The server's notices (a DROP TABLE IF EXISTS of no table) are not
      // the export's to show.
      PQsetNoticeProcessor(
          conn_, [](void*, const char*) {}, nullptr);
      for (const std::string& statement : sessionStatements(SqlDialect::Postgres))
        run(statement, "");
      run("BEGIN", "");
    } catch (...) {
      close();
      throw;
    }
  }

  ~PostgresTarget() override { close(); }

  void begin(const Table& table) override {
    if (copying_) endCopy();
    columns_ = &table.columns;
    counts_.clear();
    const SqlNames names = sqlNames(table, SqlDialect::Postgres);
    renamed_ = names.renamed;
    table_ = names.table;
    for (const std::string& statement :
         tableStatements(table, names, SqlDialect::Postgres, ifExists_))
      run(statement, table_);
    std::string copy = "COPY ";
    appendTableWithColumns(names, copy);
    copy += " FROM STDIN";
    PGresult* result = PQexec(conn_, copy.c_str());
    const bool copying = PQresultStatus(result) == PGRES_COPY_IN;
    std::string why = copying ? "" : serverError(result);
    PQclear(result);
    if (!copying) throw WriteError(tableFailure(why));
    copying_ = true;
    rows_.emplace(SqlDialect::Postgres, *options_.text.codePage, counts_);
  }

  void row(const zuved::Row& row) override {
    line_.clear();
    rows_->append(row, *columns_, line_);
    copy_.append(line_);
  }

  std::unique_ptr<Writer> rowFormatter(OutputBuffer& out) const override {
    return makeSqlRowFormatter(SqlDialect::Postgres, *options_.text.codePage, *columns_, out);
  }
  void appendFormatted(std::string_view bytes, size_t) override { copy_.append(bytes); }
  ValueCounts* valueCounts() noexcept override { return &counts_; }

  std::vector<std::string> warnings() const override {
    return rows_->warnings(renamed_, *columns_);
  }

  void endRows() override {
    if (copying_) endCopy();
  }

  void finish() override {
    if (copying_) endCopy();
    // A signal noted while the rows went in: they are rolled back, not
    // committed and then told as rolled back.
    if (interrupts::interrupted()) throw WriteError("interrupted before committing to " + shown_);
    run("COMMIT", "");
    committed_ = true;
    // The rows are in: a signal from here on is too late to change them.
    interrupts::outputComplete();
    close();
  }

  // The bytes of the COPY in hand to the server.
  void send(const char* bytes, size_t size) {
    if (interrupts::interrupted()) throw WriteError("interrupted");
    if (PQputCopyData(conn_, bytes, static_cast<int>(size)) != 1) {
      // The server refused an earlier row and ended the COPY: its error.
      copying_ = false;
      throw WriteError(tableFailure(copyResult()));
    }
  }

 private:
  // The passwords the connection may use, so that no message shows them
  // even where libpq's or the server's words would quote one. libpq's own
  // refusal of the URL may quote any part of it, so it is not shown.
  void readPasswords(const std::string& url) {
    char* why = nullptr;
    PQconninfoOption* options = PQconninfoParse(url.c_str(), &why);
    if (options == nullptr) {
      PQfreemem(why);
      throw std::runtime_error("cannot connect to " + shown_ +
                               ": libpq cannot read it as a connection URI (its words are not "
                               "shown, for they may quote the password)");
    }
    for (const PQconninfoOption* o = options; o->keyword != nullptr; ++o)
      if (std::strcmp(o->keyword, "password") == 0 && o->val != nullptr && *o->val != '\0')
        passwords_.emplace_back(o->val);
    PQconninfoFree(options);
    if (const char* env = std::getenv("PGPASSWORD"); env != nullptr && *env != '\0')
      passwords_.emplace_back(env);
  }

  std::string hidden(std::string text) const {
    for (const std::string& password : passwords_)
      for (size_t at; (at = text.find(password)) != std::string::npos;)
        text.replace(at, password.size(), "***");
    return text;
  }

  // Runs a statement that returns no rows; `table`: the table it is of,
  // for the message.
  void run(const std::string& sql, const std::string& table) {
    PGresult* result = PQexec(conn_, sql.c_str());
    const ExecStatusType status = PQresultStatus(result);
    const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    std::string why = ok ? "" : serverError(result);
    PQclear(result);
    if (ok) return;
    if (table.empty()) throw WriteError(shown_ + ": " + hidden(why));
    throw WriteError(tableFailure(why));
  }

  // The server's error of `result` (or the connection's), and the record
  // of the COPY line it refused.
  std::string serverError(const PGresult* result) {
    std::string why =
        trimmed(result != nullptr ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr);
    if (why.empty()) why = trimmed(PQerrorMessage(conn_));
    if (result == nullptr) return why;
    const char* context = PQresultErrorField(result, PG_DIAG_CONTEXT);
    if (const unsigned long line = copyLine(context); line > 0)
      why = "record " + std::to_string(line) + ": " + why + " (" + trimmed(context) + ")";
    return why;
  }

  std::string tableFailure(const std::string& why) const {
    return "table \"" + table_ + "\" of " + shown_ + ": " + hidden(why) +
           (interrupts::interrupted() ? " (interrupted)" : "");
  }

  // The COPY's end and the server's word on it: empty when it took every
  // row, else its error.
  std::string copyResult() {
    std::string why;
    while (PGresult* result = PQgetResult(conn_)) {
      if (PQresultStatus(result) != PGRES_COMMAND_OK && why.empty()) why = serverError(result);
      PQclear(result);
    }
    return why;
  }

  void endCopy() {
    copy_.flush();
    copying_ = false;
    if (PQputCopyEnd(conn_, nullptr) != 1)
      throw WriteError(tableFailure(trimmed(PQerrorMessage(conn_))));
    if (std::string why = copyResult(); !why.empty()) throw WriteError(tableFailure(why));
  }

  // Everything not committed rolled back, the connection closed, then a
  // signal that waited for it is let on.
  void close() noexcept {
    if (conn_ != nullptr) {
      if (!committed_ && PQstatus(conn_) == CONNECTION_OK) {
        if (copying_) {
          PQputCopyEnd(conn_, "the export stopped");
          copyResult();
        }
        PQclear(PQexec(conn_, "ROLLBACK"));
      }
      PQfinish(conn_);
      conn_ = nullptr;
    }
    if (rollbackPending_) {
      rollbackPending_ = false;
      interrupts::endRollbackWork();
    }
  }

  WriterOptions options_;
  std::string shown_;                   // the URL, masked
  std::vector<std::string> passwords_;  // of the URL and PGPASSWORD, never shown
  IfExists ifExists_;
  PGconn* conn_ = nullptr;
  bool rollbackPending_ = false;
  bool copying_ = false;
  bool committed_ = false;
  CopyStream copy_{*this};
  const std::vector<OutputColumn>* columns_ = nullptr;
  std::string table_;
  std::vector<std::string> renamed_;
  ValueCounts counts_;
  std::optional<SqlRowText> rows_;
  std::string line_;
};

void CopyStream::drain(const char* bytes, size_t size) { target_.send(bytes, size); }

}  // namespace

std::unique_ptr<Writer> makePostgresTarget(const WriterOptions& options, const std::string& url) {
  return std::make_unique<PostgresTarget>(options, url);
}

}  // namespace zuved::writers
