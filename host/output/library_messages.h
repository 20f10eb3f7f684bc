// library_messages.h - a writing library's own lines on stderr, dropped.
// The workbook library prints lines of its own on stderr when a call fails
// ("[ERROR][./src/worksheet.c:200]: ..."), beside the message the export
// gives for the same failure. Its calls run with stderr pointed at
// /dev/null, under the lock every message of the command takes, so that no
// message of another thread is lost meanwhile.
#pragma once

#include <cerrno>
#include <mutex>

namespace zuved::output {

class LibraryMessages {
 public:
  LibraryMessages();  // /dev/null and a copy of stderr, opened ahead
  ~LibraryMessages();
  LibraryMessages(const LibraryMessages&) = delete;
  LibraryMessages& operator=(const LibraryMessages&) = delete;

  // The result of `call()`, its own lines on stderr dropped; errno as the
  // call left it.
  template <typename Call>
  auto quietly(Call&& call) {
    const Silence silence(*this);
    return call();
  }

 private:
  class Silence {
   public:
    explicit Silence(const LibraryMessages& owner);
    ~Silence();
    Silence(const Silence&) = delete;
    Silence& operator=(const Silence&) = delete;

   private:
    const LibraryMessages& owner_;
    std::unique_lock<std::mutex> hold_;
    bool redirected_ = false;
  };
  int null_ = -1;
  int saved_ = -1;
};

}  // namespace zuved::output
