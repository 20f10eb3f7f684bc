// insert_statements.cpp - rows gathered into INSERT statements of bounded size.
#include "insert_statements.h"

#include <cstring>

namespace zuved::writers {
namespace {

constexpr std::string_view kRowEnd = ",\n";

// Just past the line end of the last row that ends within the first `room`
// bytes; 0 when none does.
size_t endOfRowsWithin(std::string_view bytes, size_t room) {
  if (room == 0) return 0;
  const void* last = ::memrchr(bytes.data(), '\n', room);
  return last == nullptr ? 0
                         : static_cast<size_t>(static_cast<const char*>(last) - bytes.data()) + 1;
}

// Just past the first row's line end.
size_t endOfFirstRow(std::string_view bytes) {
  const void* first = std::memchr(bytes.data(), '\n', bytes.size());
  return first == nullptr ? bytes.size()
                          : static_cast<size_t>(static_cast<const char*>(first) - bytes.data()) + 1;
}

}  // namespace

void InsertStatements::rows(std::string_view bytes) {
  while (!bytes.empty()) {
    // The statement's bytes before these rows: its head, or what it holds
    // and the separator held back from its last row.
    const size_t used = open_ == 0 ? head_.size() : open_ + kRowEnd.size();
    const size_t room = limit_ > used ? limit_ - used : 0;
    size_t take = bytes.size();
    if (take > room) {
      take = endOfRowsWithin(bytes, room);
      if (take == 0 && open_ > 0) {
        end();  // not even the next row fits: it begins the next statement
        continue;
      }
      if (take == 0) take = endOfFirstRow(bytes);  // one row longer than a statement
    }
    if (open_ == 0) {
      out_.append(head_);
    } else {
      out_.append(kRowEnd);
    }
    // The last row's ",\n" is held back: a separator or the statement's end.
    const size_t kept = take >= kRowEnd.size() ? take - kRowEnd.size() : take;
    out_.append(bytes.substr(0, kept));
    open_ = used + kept;
    bytes.remove_prefix(take);
    if (!bytes.empty()) end();  // cut: the rest begins the next statement
  }
}

void InsertStatements::end() {
  if (open_ == 0) return;
  out_.append(";\n");
  open_ = 0;
}

}  // namespace zuved::writers
