// zuved serve: loads what every request needs, binds, prints the address
// with its token, and answers until SIGINT, SIGTERM or SIGHUP, which stop it
// cleanly (exit 0): the signals are taken by a thread of their own, so that
// no request is cut off by a handler.
#include "serve/serve_command.h"

#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <thread>

#include "command_setup.h"
#include "exit_codes.h"
#include "serve/access_guard.h"
#include "serve/api_routes.h"
#include "serve/server_state.h"

extern char** environ;

namespace zuved::cli {

namespace {

using serve::AccessGuard;
using serve::ServerState;

// The address to open: a wildcard address is reached on this machine by
// its loopback address.
std::string urlHost(const std::string& address) {
  if (address == "0.0.0.0") return "127.0.0.1";
  if (address == "::") return "[::1]";
  return address.find(':') != std::string::npos ? "[" + address + "]" : address;
}

// The desktop's browser on `url`, in the background; a failure is told and
// the server goes on.
void openBrowser(const std::string& url) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // The browser should not inherit the signals held back here.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  std::string program = "xdg-open";
  char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
  if (posix_spawnp(&pid, "xdg-open", &actions, &attributes, argv, environ) != 0)
    printError("--open: no browser could be started (xdg-open); open the address yourself");
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
}

}  // namespace

int runServe(const CommonOptions& common, const ServeOptions& options) {
  if (!loadCodePage(common)) return kExitUsage;
  const std::shared_ptr<const zuved::FilterLibrary> filter = loadFilter(common);
  if (!filter) return kExitCannotOpen;
  std::optional<ServerState> state;
  try {
    state.emplace(common, filter,
                  options.places.empty() ? std::vector<std::string>{"."} : options.places);
  } catch (const std::invalid_argument& err) {
    printError(err.what());
    return kExitUsage;
  }
  std::string token;
  try {
    token = serve::newToken();
  } catch (const std::system_error& err) {
    printError(err.what());
    return kExitCannotOpen;
  }

  // Held back on every thread from here on, the server's too, and taken by
  // the signal thread alone.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  ::signal(SIGPIPE, SIG_IGN);  // a client gone is a failed write, not the end

  httplib::Server server;
  server.new_task_queue = [] { return new httplib::ThreadPool(8); };
  server.set_payload_max_length(64 * 1024);  // requests are GETs; nothing larger is read
  server.set_read_timeout(10);
  server.set_write_timeout(30);  // a client that stops reading a download
  // An idle connection is closed after 1 s: a stop waits for the idle ones.
  server.set_keep_alive_timeout(1);
  int port = options.port;
  if (port == 0) {
    port = server.bind_to_any_port(options.bind);
  } else if (!server.bind_to_port(options.bind, port)) {
    port = -1;
  }
  if (port <= 0) {
    printError("cannot listen on " + options.bind + " port " + std::to_string(options.port) + ": " +
               std::strerror(errno));
    return kExitCannotOpen;
  }
  const AccessGuard guard(token, options.bind, port);
  serve::addRoutes(server, *state, guard);
  if (!serve::isLoopback(options.bind))
    printError("warning: listening on " + options.bind +
               ": anyone who reaches this address and has the token can read the databases");

  const std::string url =
      "http://" + urlHost(options.bind) + ":" + std::to_string(port) + "/?token=" + token;
  std::printf("%s\n", url.c_str());
  std::fflush(stdout);
  if (options.openBrowser) openBrowser(url);

  std::atomic<bool> ended{false};
  std::atomic<bool> signalled{false};
  std::thread signals([&] {
    const timespec wait{0, 200 * 1000 * 1000};
    while (!ended.load()) {
      if (sigtimedwait(&stopSignals, nullptr, &wait) > 0) {
        signalled = true;
        state->stopping() = true;
        server.stop();
        return;
      }
    }
  });
  const bool listened = server.listen_after_bind();
  ended = true;
  signals.join();
  if (!signalled && !listened) {
    printError("the server stopped listening");
    return kExitCannotOpen;
  }
  return kExitOk;
}

}  // namespace zuved::cli
