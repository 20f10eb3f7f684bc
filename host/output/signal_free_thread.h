// signal_free_thread.h - a thread started with every signal blocked, so that
// signals stay with the thread that reads, whose blocked calls they are meant
// to break.
#pragma once

#include <signal.h>

#include <thread>
#include <utility>

namespace zuved::output {

template <typename Body>
std::thread startSignalFreeThread(Body&& body) {
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  try {
    std::thread started(std::forward<Body>(body));
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return started;
  } catch (...) {
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    throw;
  }
}

}  // namespace zuved::output
