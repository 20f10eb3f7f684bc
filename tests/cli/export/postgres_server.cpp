// postgres_server.cpp - a throw-away PostgreSQL server on a Unix socket for one test suite.
#include "postgres_server.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace zuved::test {
namespace {

namespace fs = std::filesystem;

// Debian keeps the server's tools out of PATH, one directory per version.
std::string serverBinDirectory() {
  // The variable wins without a check for initdb, so a wrong directory surfaces later as a failed
  // initdb. If it is set but empty, start() reports that no tools were found.
  if (const char* dir = std::getenv("ZUVED_PG_BINDIR")) return dir;
  std::error_code ec;
  if (fs::exists("/usr/lib/postgresql/15/bin/initdb", ec)) return "/usr/lib/postgresql/15/bin";
  std::string found;
  // With the error code passed in, a missing directory yields an empty loop and an empty result.
  // If several versions match, the last one visited is used, and the order of visiting is
  // unspecified.
  for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec))
    if (fs::exists(entry.path() / "bin" / "initdb", ec)) found = (entry.path() / "bin").string();
  return found;
}

}  // namespace

std::optional<PostgresServer> PostgresServer::start(std::string& whyNot) {
  const std::string bin = serverBinDirectory();
  if (bin.empty()) {
    whyNot = "no PostgreSQL server tools (initdb) under /usr/lib/postgresql";
    return std::nullopt;
  }
  PostgresServer server;
  char pattern[] = "/tmp/zuved-pg-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) {
    whyNot = "cannot create a temporary directory";
    return std::nullopt;
  }
  // From here an early return removes the directory through the destructor. bin_ is still empty,
  // so stop() does not try to stop a server.
  server.root_ = pattern;
  const std::string data = server.root_ + "/data";
  const std::string socket = server.root_ + "/socket";
  fs::create_directory(data);
  fs::create_directory(socket);
  ::chmod(server.root_.c_str(), 0755);  // the server's user must reach its directories
  if (::geteuid() == 0) {
    const passwd* user = ::getpwnam("nobody");
    if (user == nullptr) {
      whyNot = "running as root and there is no user \"nobody\" to run the PostgreSQL server as";
      return std::nullopt;
    }
    // Only these two directories change owner. The server's log goes into the socket directory
    // because the server's user can write there.
    for (const std::string& dir : {data, socket})
      if (::chown(dir.c_str(), user->pw_uid, user->pw_gid) != 0) {
        whyNot = "cannot hand " + dir + " to the user nobody";
        return std::nullopt;
      }
    // The "--" ends setpriv's own options, so the tool and its arguments can simply be appended.
    server.asServerUser_ = {"setpriv", "--reuid=" + std::to_string(user->pw_uid),
                            "--regid=" + std::to_string(user->pw_gid), "--clear-groups", "--"};
  }
  // Without root the prefix is empty and the tool runs directly as the current user.
  auto tool = [&](std::vector<std::string> args) {
    std::vector<std::string> argv = server.asServerUser_;
    argv.insert(argv.end(), args.begin(), args.end());
    return runCommand(argv);
  };
  // A fixed encoding and locale make the cluster independent of the environment the test runs in.
  CommandResult r = tool({bin + "/initdb", "-D", data, "-U", "postgres", "-E", "UTF8", "--locale=C",
                          "--auth=trust", "--no-sync"});
  if (r.exitCode != 0) {
    whyNot = "initdb failed: " + r.err;
    return std::nullopt;
  }
  // -w waits up to 60 seconds until the server is ready, so no polling is needed here. The options
  // after -o go to the server: -k names the socket directory, the empty listen_addresses turns TCP
  // off and -F turns off fsync.
  r = tool({bin + "/pg_ctl", "-D", data, "-l", socket + "/server.log", "-w", "-t", "60", "-o",
            "-k " + socket + " -c listen_addresses= -F", "start"});
  if (r.exitCode != 0) {
    whyNot = "the server did not start: " + r.out + r.err;
    return std::nullopt;
  }
  // Set last, because a filled bin_ tells stop() that there is a server to shut down.
  server.bin_ = bin;
  return server;
}

PostgresServer::PostgresServer(PostgresServer&& other) noexcept
    : root_(std::move(other.root_)),
      bin_(std::move(other.bin_)),
      asServerUser_(std::move(other.asServerUser_)) {
  // An empty root_ makes the source's destructor return at once, leaving the server and its
  // directory to this object.
  other.root_.clear();
  other.bin_.clear();
}

PostgresServer::~PostgresServer() { stop(); }

void PostgresServer::stop() noexcept {
  if (root_.empty()) return;
  try {
    if (!bin_.empty()) {
      std::vector<std::string> argv = asServerUser_;
      // Immediate mode skips the closing checkpoint, which is no loss as the data is deleted next.
      // -w holds back that deletion until the server has ended.
      argv.insert(argv.end(),
                  {bin_ + "/pg_ctl", "-D", root_ + "/data", "-m", "immediate", "-w", "stop"});
      runCommand(argv);
    }
    std::error_code ec;
    fs::remove_all(root_, ec);
  } catch (...) {
  }
  root_.clear();
}

CommandResult PostgresServer::psql(const std::vector<std::string>& args,
                                   const std::string& stdinPath) const {
  // A host that starts with a slash is taken as a socket directory. psql runs without the user
  // prefix, since trust authentication lets any local user log in as postgres.
  std::vector<std::string> argv{bin_ + "/psql",    "-X", "-q",       "-v", "ON_ERROR_STOP=1", "-h",
                                root_ + "/socket", "-U", "postgres", "-d", "postgres"};
  argv.insert(argv.end(), args.begin(), args.end());
  return runCommand(argv, stdinPath);
}

}  // namespace zuved::test
