/*
 * Starts the command as a child process with its standard output and standard error on two pipes,
 * and gathers both texts and the exit code. A second thread drains standard error while the
 * calling thread runs the caller's hook and then drains standard output, so a full error pipe
 * cannot block the child meanwhile. The child is waited for once both pipes have ended.
 */
#include "run_zuved.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char **environ;

namespace zuved::test {
namespace {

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

}  // namespace

CliResult runZuved(const std::vector<std::string> &args, const std::vector<std::string> &env,
                   const std::function<void()> &beforeReadingOutput) {
  std::vector<std::string> argvStore{ZUVED_TEST_CLI};
  argvStore.insert(argvStore.end(), args.begin(), args.end());
  // These pointers lead into argvStore, which must not grow or change until the spawn is done.
  std::vector<char *> argv;
  for (auto &a : argvStore) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> envStore;
  for (char **e = environ; *e != nullptr; ++e) envStore.emplace_back(*e);
  envStore.insert(envStore.end(), env.begin(), env.end());
  std::vector<char *> envp;
  for (auto &e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  int outPipe[2], errPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  // The parent's write ends are closed next: while one stayed open, drain would wait for an end of
  // file that cannot come.
  posix_spawn_file_actions_destroy(&actions);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  if (rc != 0) throw std::runtime_error("cannot run " + argvStore[0]);
  CliResult result;
  std::thread errReader([&] { result.err = drain(errPipe[0]); });
  if (beforeReadingOutput) beforeReadingOutput();
  result.out = drain(outPipe[0]);
  errReader.join();
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal gives 128 plus its number, so SIGKILL (9) gives 137.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace zuved::test
