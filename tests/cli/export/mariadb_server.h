// A throw-away MariaDB server for one test suite: a data directory made
// afresh in a temporary directory, the server listening only on a Unix
// socket there (no network), its root user reached through that socket
// without a password. It is stopped, and its directory removed, when the
// object goes, whatever the tests did.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "run_command.h"

namespace zuved::test {

class MariadbServer {
 public:
  // Starts the server with an empty database "test"; on failure returns
  // nullopt and sets `whyNot`.
  static std::optional<MariadbServer> start(std::string& whyNot);

  MariadbServer(MariadbServer&& other) noexcept;
  MariadbServer& operator=(MariadbServer&&) = delete;
  ~MariadbServer();

  // Runs the client on the database "test" with `args` added (no option
  // files read; it stops at the first error of a script).
  CommandResult client(const std::vector<std::string>& args,
                       const std::string& stdinPath = "") const;

  // A mysql:// URL of the database "test" as `user` (`password` added
  // when not empty), through the socket.
  std::string url(const std::string& user = "root", const std::string& password = "") const {
    return "mysql://" + user + (password.empty() ? "" : ":" + password) +
           "@localhost/test?unix_socket=" + root_ + "/socket";
  }

 private:
  MariadbServer() = default;
  void stop() noexcept;
  std::string root_;  // the temporary directory
  int pid_ = -1;      // the server; -1 once stopped
};

}  // namespace zuved::test
