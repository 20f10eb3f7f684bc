// mariadb_server.cpp - a throw-away MariaDB server on a Unix socket for one test suite.
#include "mariadb_server.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace zuved::test {
namespace {

namespace fs = std::filesystem;

// Sets up a private MariaDB server in a temporary directory and tears it down again. start() goes
// strictly in order: directory, data files, server process, socket, database "test", each step
// needing the one before. The directory and process id are stored in the object as soon as they
// exist, so an early return lets the destructor clean up whatever was made. client() reaches the
// server through the socket in that same directory.
const char kServer[] = "/usr/sbin/mariadbd";

// The client accepts --no-defaults only as its first option, so further arguments have to be
// appended after this list.
std::vector<std::string> clientBase(const std::string& root) {
  return {"mariadb", "--no-defaults", "--socket=" + root + "/socket", "--user=root"};
}

}  // namespace

std::optional<MariadbServer> MariadbServer::start(std::string& whyNot) {
  std::error_code ec;
  if (!fs::exists(kServer, ec)) {
    whyNot = std::string("no MariaDB server at ") + kServer;
    return std::nullopt;
  }
  MariadbServer server;
  char pattern[] = "/tmp/zuved-mariadb-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) {
    whyNot = "cannot create a temporary directory";
    return std::nullopt;
  }
  server.root_ = pattern;
  const std::string data = server.root_ + "/data";
  // Temporary tables in a directory of the server's own: servers of other
  // suites at the same time clear theirs from a shared /tmp.
  const std::string tmp = server.root_ + "/tmp";
  fs::create_directory(tmp);
  // The server runs as the user that runs the test; as root it must be told.
  std::vector<std::string> asUser;
  if (::geteuid() == 0) asUser.push_back("--user=root");
  std::vector<std::string> install{"mariadb-install-db",
                                   "--no-defaults",
                                   "--datadir=" + data,
                                   "--tmpdir=" + tmp,
                                   "--auth-root-authentication-method=normal",
                                   "--skip-test-db"};
  install.insert(install.end(), asUser.begin(), asUser.end());
  CommandResult r = runCommand(install);
  if (r.exitCode != 0) {
    whyNot = "mariadb-install-db failed: " + r.out + r.err;
    return std::nullopt;
  }
  std::vector<std::string> serve{kServer,
                                 "--no-defaults",
                                 "--skip-networking",
                                 "--socket=" + server.root_ + "/socket",
                                 "--datadir=" + data,
                                 "--tmpdir=" + tmp,
                                 "--pid-file=" + server.root_ + "/server.pid",
                                 "--innodb-flush-log-at-trx-commit=0"};
  serve.insert(serve.end(), asUser.begin(), asUser.end());
  server.pid_ = startProgram(serve, server.root_ + "/server.out", server.root_ + "/server.err").pid;
  // The socket appears once the server takes connections.
  const std::string socket = server.root_ + "/socket";
  const bool up = waitUntil(
      [&] {
        std::error_code missing;
        return hasEnded(Background{server.pid_}) || fs::exists(socket, missing);
      },
      60);
  if (!up || hasEnded(Background{server.pid_})) {
    whyNot = "the server did not start: " + readFile(server.root_ + "/server.err");
    return std::nullopt;
  }
  r = server.client({"--database=mysql", "-e", "CREATE DATABASE test"});
  if (r.exitCode != 0) {
    whyNot = "cannot create the database test: " + r.err;
    return std::nullopt;
  }
  return server;
}

MariadbServer::MariadbServer(MariadbServer&& other) noexcept
    : root_(std::move(other.root_)), pid_(other.pid_) {
  // The source must give up both the directory and the process, or its destructor would stop the
  // server and delete the files this object now owns.
  other.root_.clear();
  other.pid_ = -1;
}

MariadbServer::~MariadbServer() { stop(); }

// Runs from the destructor, so exceptions are swallowed. Resetting pid_ and root_ makes a second
// call do nothing.
void MariadbServer::stop() noexcept {
  try {
    if (pid_ > 0) {
      // SIGTERM is the server's own orderly shutdown; a server that does
      // not end within a while is killed.
      ::kill(pid_, SIGTERM);
      const Background server{pid_};
      if (!waitUntil([&] { return hasEnded(server); }, 30)) ::kill(pid_, SIGKILL);
      // The process has to be gone before its data directory is removed below.
      waitForExit(server);
      pid_ = -1;
    }
    if (!root_.empty()) {
      std::error_code ec;
      fs::remove_all(root_, ec);
      root_.clear();
    }
  } catch (...) {
  }
}

CommandResult MariadbServer::client(const std::vector<std::string>& args,
                                    const std::string& stdinPath) const {
  std::vector<std::string> argv = clientBase(root_);
  bool database = false;
  // Only the joined form counts: "--database=mysql" suppresses the default, while "--database" and
  // "mysql" as two arguments would not.
  for (const std::string& a : args) database = database || a.rfind("--database=", 0) == 0;
  if (!database) argv.push_back("--database=test");
  argv.insert(argv.end(), args.begin(), args.end());
  return runCommand(argv, stdinPath);
}

}  // namespace zuved::test
