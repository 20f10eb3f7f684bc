// The rows of an export loaded straight into a database server (--db): the
// tables, types and values of the SQL script of the server's dialect
// (sql_rows.h), sent over the server's own client library instead of a
// script, in the script's transactions: on PostgreSQL the whole run is one
// transaction, on MariaDB each table's rows (MariaDB commits at every
// CREATE TABLE). Until a transaction commits, a signal waits for its
// rollback; a run that fails or is stopped commits nothing more.
#pragma once

#include <string>

#include "format_registry.h"

namespace zuved::writers {

// The format of an export into a server: the sql format's options
// (--if-exists, --table, the date options), several tables into one
// target, rows formatted on the reading threads; its writer connects to
// WriterTarget::server. The connection fails with std::runtime_error (a
// target that cannot be opened), the load with WriteError, each naming the
// server by its masked URL and never its password.
const FormatInfo& serverFormat();

// What became of the run's rows when it stopped before the end, for the
// server of `url`: nothing committed, or the tables before committed.
std::string uncommittedFate(const std::string& url);

// The writer of the server `target` names: the PostgreSQL or the MariaDB
// one (server_writers.cpp). Only zuved-network links the servers' client
// libraries; the zuved command links server_writers_apart.cpp instead and
// hands a run with --db over to zuved-network before any writer is made.
std::unique_ptr<Writer> makeServerWriter(const WriterOptions& options, const WriterTarget& target);

// The servers' writers, each in its file.
std::unique_ptr<Writer> makePostgresTarget(const WriterOptions& options, const std::string& url);
std::unique_ptr<Writer> makeMariadbTarget(const WriterOptions& options, const std::string& url);

}  // namespace zuved::writers
