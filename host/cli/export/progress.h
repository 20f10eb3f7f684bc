// A progress bar on stderr (records and share of the data read), drawn only
// when stderr is a terminal and the work has taken more than a second. The
// exporting threads only store counters; a thread of its own draws.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zuved::cli {

class Progress {
 public:
  // `jobs` counters, one per database; `enabled` false draws nothing.
  Progress(size_t jobs, bool enabled);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void setTotal(size_t job, uint64_t dataBytes) noexcept;
  void update(size_t job, uint64_t records, uint64_t position) noexcept;
  // Stops drawing and clears the bar; safe to call more than once.
  void stop() noexcept;
  // Writes one line to stderr, clearing the bar first if it is drawn.
  void message(const std::string& line);

 private:
  struct Counters {
    std::atomic<uint64_t> records{0};
    std::atomic<uint64_t> position{0};
    std::atomic<uint64_t> total{0};
  };
  void run();
  void draw();

  std::unique_ptr<Counters[]> counters_;
  size_t jobs_;
  std::mutex lock_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool drawn_ = false;
  std::thread thread_;
};

}  // namespace zuved::cli
