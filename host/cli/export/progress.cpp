// progress.cpp - the progress bar on stderr, drawn only on a terminal and after a second.
#include "progress.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "commands.h"
#include "stderr_lock.h"

namespace zuved::cli {

using output::stderrLock;

// The array has at least one slot even for zero jobs. The thread starts in the body, once every
// member that run() uses is initialized.
Progress::Progress(size_t jobs, bool enabled)
    : counters_(new Counters[jobs > 0 ? jobs : 1]), jobs_(jobs) {
  if (enabled) thread_ = std::thread([this] { run(); });
}

Progress::~Progress() { stop(); }

void Progress::setTotal(size_t job, uint64_t dataBytes) noexcept {
  // Relaxed order is enough: the counters guard no other data, and a slightly stale value only
  // affects one drawing.
  if (job < jobs_) counters_[job].total.store(dataBytes, std::memory_order_relaxed);
}

void Progress::update(size_t job, uint64_t records, uint64_t position) noexcept {
  if (job >= jobs_) return;
  counters_[job].records.store(records, std::memory_order_relaxed);
  counters_[job].position.store(position, std::memory_order_relaxed);
}

void Progress::stop() noexcept {
  {
    // Setting the flag under the lock keeps run() from missing the wake-up between its test and
    // its wait. The lock is released before the join because run() must retake it to leave.
    std::lock_guard guard(lock_);
    if (stopping_) return;
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void Progress::message(const std::string& line) {
  std::lock_guard guard(lock_);
  // Taken after lock_, the same order as when run() calls draw(), so the two cannot deadlock.
  const std::lock_guard stderrHeld(stderrLock());
  if (drawn_) std::fputs("\r\033[K", stderr);
  std::fputs(line.c_str(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

void Progress::run() {
  using namespace std::chrono;
  const auto start = steady_clock::now();
  std::unique_lock guard(lock_);
  while (!stopping_) {
    // The wait releases lock_, which lets message() and stop() in between drawings.
    wake_.wait_for(guard, milliseconds(200));
    if (stopping_) break;
    if (steady_clock::now() - start < seconds(1)) continue;
    draw();
  }
  if (drawn_) {
    const std::lock_guard stderrHeld(stderrLock());
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
  }
}

void Progress::draw() {
  uint64_t records = 0, position = 0, total = 0;
  for (size_t i = 0; i < jobs_; ++i) {
    records += counters_[i].records.load(std::memory_order_relaxed);
    position += counters_[i].position.load(std::memory_order_relaxed);
    total += counters_[i].total.load(std::memory_order_relaxed);
  }
  // Totals arrive as databases are opened, so the share can fall when another one starts. With 50
  // of 200 bytes read it is 0.25: 8 of 30 cells and 25%.
  const double share = total > 0 ? static_cast<double>(position) / static_cast<double>(total) : 0.0;
  const int width = 30;
  const int filled = static_cast<int>(share * width + 0.5);
  char bar[width + 1];
  for (int i = 0; i < width; ++i) bar[i] = i < filled ? '#' : '-';
  bar[width] = '\0';
  const std::lock_guard stderrHeld(stderrLock());
  std::fprintf(stderr, "\r[%s] %3d%%  %llu records", bar, static_cast<int>(share * 100 + 0.5),
               static_cast<unsigned long long>(records));
  std::fflush(stderr);
  drawn_ = true;
}

}  // namespace zuved::cli
