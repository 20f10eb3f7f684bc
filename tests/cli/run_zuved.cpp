// run_zuved.cpp - running the real zuved binary and collecting its output.
#include "run_zuved.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

// Runs child programs through posix_spawnp in two ways. runProgram waits for the child and returns
// its output, read through pipes, with an exit code; runZuved only puts the path of the tested
// binary in front and calls it. startProgram returns at once with a pid, which hasEnded and
// stopProgram examine without reaping the child. waitForExit does reap it, so it has to be the
// last call on a Background.
extern char** environ;

namespace zuved::test {
namespace {

// Takes ownership of fd and closes it. End of file arrives only once no process holds the write
// end, so the parent must close its own copies before calling this.
std::string drain(int fd) {
  std::string text;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return text;
}

// The pointers lead into the strings' own buffers, so the vector must outlive them and not change
// afterwards. The closing null marks the end of the list for exec.
std::vector<char*> pointersTo(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (auto& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

CliResult runProgram(const std::vector<std::string>& args, const ProgramOptions& options) {
  std::vector<std::string> argvStore(args);
  std::vector<char*> argv = pointersTo(argvStore);
  std::vector<std::string> envStore;
  for (char** e = environ; *e != nullptr; ++e) envStore.emplace_back(*e);
  envStore.insert(envStore.end(), options.env.begin(), options.env.end());
  std::vector<char*> envp = pointersTo(envStore);

  // Close-on-exec keeps these ends out of other programs started meanwhile, which could otherwise
  // hold a pipe open; the copies made by dup2 below lose the flag and stay open in the child.
  int outPipe[2], errPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(
      &actions, STDIN_FILENO, options.stdinPath.empty() ? "/dev/null" : options.stdinPath.c_str(),
      O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  if (rc != 0) {
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    throw std::runtime_error("cannot run " + argvStore[0]);
  }
  CliResult result;
  // Standard error needs its own reader: a child blocked on a full error pipe would never finish
  // its output, and both sides would wait forever.
  std::thread errReader([&] { result.err = drain(errPipe[0]); });
  if (options.beforeReadingOutput) options.beforeReadingOutput();
  result.out = drain(outPipe[0]);
  errReader.join();
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A signal gives 128 plus its number, so SIGKILL (9) is reported as 137.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

CliResult runZuved(const std::vector<std::string>& args, const std::vector<std::string>& env,
                   const std::function<void()>& beforeReadingOutput) {
  std::vector<std::string> argv{ZUVED_TEST_CLI};
  argv.insert(argv.end(), args.begin(), args.end());
  return runProgram(argv, ProgramOptions{env, "", beforeReadingOutput});
}

Background startProgram(const std::vector<std::string>& args, const std::string& stdoutPath,
                        const std::string& stderrPath) {
  std::vector<std::string> argvStore(args);
  std::vector<char*> argv = pointersTo(argvStore);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdoutPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderrPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot run " + argvStore[0]);
  return Background{pid};
}

bool hasEnded(const Background& program) {
  // With WNOHANG, waitid also returns 0 when nothing has ended; si_pid then stays 0, hence the
  // comparison.
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(program.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == program.pid;
}

bool stopProgram(const Background& program) {
  ::kill(program.pid, SIGSTOP);
  siginfo_t info{};
  // SIGSTOP takes effect asynchronously, so this blocks for it. WEXITED lets the wait return if
  // the program has already ended, and WNOWAIT keeps its status for waitForExit.
  if (::waitid(P_PID, static_cast<id_t>(program.pid), &info, WSTOPPED | WEXITED | WNOWAIT) != 0)
    return false;
  return info.si_code == CLD_STOPPED;
}

int waitForExit(const Background& program) {
  int status = 0;
  // A stopped child does not satisfy this wait; it must be continued or killed first.
  if (::waitpid(program.pid, &status, 0) != program.pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool waitUntil(const std::function<bool()>& ready, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!ready()) {
    // The deadline is checked only after ready has failed, so ready runs at least once even for
    // zero seconds.
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace zuved::test
