// server_writers.cpp - the writer of the server a URL names, for the
// binary that links the servers' client libraries.
#include <stdexcept>

#include "server_target.h"
#include "server_url.h"

namespace zuved::writers {

std::unique_ptr<Writer> makeServerWriter(const WriterOptions& options, const WriterTarget& target) {
  const std::optional<table::SqlDialect> dialect = serverDialect(target.server);
  if (dialect == table::SqlDialect::Postgres) return makePostgresTarget(options, target.server);
  if (dialect == table::SqlDialect::Mysql) return makeMariadbTarget(options, target.server);
  throw std::invalid_argument(
      "--db takes a postgresql://, postgres://, mysql:// or mariadb:// URL");
}

}  // namespace zuved::writers
