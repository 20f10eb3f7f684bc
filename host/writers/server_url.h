// The URL of a database server that an export loads its rows into (--db):
// its kind from the scheme, the form of it that messages show (with any
// password masked), and for MariaDB the parts of the connection, which its
// client library takes one by one. PostgreSQL's client library reads its
// own URL, and its password from the URL, PGPASSWORD or ~/.pgpass.
#pragma once

#include <optional>
#include <string>

#include "sql_quoting.h"

namespace zuved::writers {

// postgresql:// or postgres:// is Postgres; mysql:// or mariadb:// is
// Mysql; anything else nothing.
std::optional<table::SqlDialect> serverDialect(const std::string& url);

// `url` with the password of its user part and any password= parameter
// written as ***: what a message may show.
std::string maskedUrl(const std::string& url);

// USER[:PASSWORD]@HOST[:PORT]/DATABASE[?unix_socket=PATH], percent-escapes
// decoded. A part not given is empty (port 0): the client library's
// default. Throws std::invalid_argument for a URL that is none.
struct MariadbUrl {
  std::string user;
  std::optional<std::string> password;
  std::string host;
  unsigned port = 0;
  std::string database;
  std::string socket;
};
MariadbUrl parseMariadbUrl(const std::string& url);

}  // namespace zuved::writers
