// A throw-away PostgreSQL server for one test suite: a cluster in a fresh
// temporary directory, listening only on a Unix socket there, with trust
// authentication for its superuser "postgres". The server refuses to run as
// root, so under root it runs as the unprivileged user "nobody".
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "run_command.h"

namespace zuved::test {

class PostgresServer {
 public:
  // Starts the server; on failure returns nullopt and sets `whyNot`.
  static std::optional<PostgresServer> start(std::string& whyNot);

  PostgresServer(PostgresServer&& other) noexcept;
  PostgresServer& operator=(PostgresServer&&) = delete;
  ~PostgresServer();

  // Runs psql on the server's database with `args` added (no .psqlrc,
  // stop at the first error).
  CommandResult psql(const std::vector<std::string>& args, const std::string& stdinPath = "") const;

  // A libpq connection URI of the server's database "postgres" as its
  // superuser, through the socket; `extra` is added to its parameters.
  std::string url(const std::string& extra = "") const {
    return "postgresql:///postgres?host=" + root_ + "/socket&user=postgres" + extra;
  }

 private:
  PostgresServer() = default;
  void stop() noexcept;
  std::string root_;                       // the temporary directory
  std::string bin_;                        // the server tools; empty until the server runs
  std::vector<std::string> asServerUser_;  // prefix that runs a tool as the server's user
};

}  // namespace zuved::test
