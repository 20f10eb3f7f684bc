// csv_reader.cpp - RFC 4180 records read from a file in large blocks.
#include "make/csv_reader.h"

#include "make/make_error.h"

namespace zuved::cli::make {
namespace {

// get() and peek() give bytes as 0 to 255, so -1 cannot be mistaken for one; a 0xFF byte arrives
// as 255.
constexpr int kEnd = -1;
constexpr size_t kBufferSize = 1 << 16;

}  // namespace

CsvReader::CsvReader(std::istream& in, std::string source, char delimiter)
    : in_(in), source_(std::move(source)), delimiter_(delimiter), buffer_(kBufferSize) {}

// Replaces the whole buffer, so it may run only once at_ has reached end_. A short read marks the
// input as exhausted. Input of exactly 65536 bytes fills the buffer, and the next call then reads
// 0 bytes and returns false.
bool CsvReader::fill() {
  if (exhausted_) return false;
  in_.read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  end_ = static_cast<size_t>(in_.gcount());
  at_ = 0;
  // A short last read sets the stream's eof and fail bits as well, so only the bad bit counts as
  // an error.
  if (in_.bad()) throw MakeError(MakeError::Kind::File, source_ + ": cannot be read");
  if (end_ < buffer_.size()) exhausted_ = true;
  if (atStart_) {
    atStart_ = false;
    if (end_ >= 3 && buffer_[0] == '\xEF' && buffer_[1] == '\xBB' && buffer_[2] == '\xBF') at_ = 3;
  }
  return at_ < end_;
}

int CsvReader::get() {
  if (at_ == end_ && !fill()) return kEnd;
  return static_cast<unsigned char>(buffer_[at_++]);
}

int CsvReader::peek() {
  if (at_ == end_ && !fill()) return kEnd;
  return static_cast<unsigned char>(buffer_[at_]);
}

void CsvReader::refuse(uint64_t line, const std::string& what) const {
  throw badInput(source_ + ": line " + std::to_string(line) + ": " + what);
}

bool CsvReader::next() {
  text_.clear();
  ends_.clear();
  fields_.clear();
  blank_ = false;
  recordLine_ = line_;
  int c = get();
  // A line end that closes the last record therefore yields no extra, empty record after it.
  if (c == kEnd) return false;

  // peek() refills the buffer when needed, so a CRLF split between two blocks still counts as one
  // line end.
  auto endOfLine = [&](int ch) {
    // CRLF, LF or a lone CR end the record.
    if (ch == '\r' && peek() == '\n') get();
    ++line_;
  };
  bool quotedAny = false;
  for (;;) {
    // One field; c is its first character.
    if (c == '"') {
      quotedAny = true;
      const uint64_t opened = line_;
      for (;;) {
        c = get();
        if (c == kEnd) refuse(opened, "a quoted field is not closed before the end of the file");
        if (c == '"') {
          if (peek() == '"') {
            get();
            text_.push_back('"');
            continue;
          }
          c = get();
          break;
        }
        // Inside quotes a CRLF is counted once, at its LF, while both bytes stay in the field.
        if (c == '\n' || (c == '\r' && peek() != '\n')) ++line_;
        text_.push_back(static_cast<char>(c));
      }
      if (c != kEnd && c != delimiter_ && c != '\r' && c != '\n')
        refuse(line_, "text after the closing quote of a field");
    } else {
      while (c != kEnd && c != delimiter_ && c != '\r' && c != '\n') {
        if (c == '"')
          refuse(line_,
                 "a quote inside a field that does not begin with one (quote the field and double "
                 "the quote)");
        text_.push_back(static_cast<char>(c));
        c = get();
      }
    }
    ends_.push_back(text_.size());
    // Reading on after a delimiter gives "a," a second, empty field even when the input ends
    // there.
    if (c == delimiter_) {
      c = get();
      continue;
    }
    if (c != kEnd) endOfLine(c);
    break;
  }
  blank_ = ends_.size() == 1 && text_.empty() && !quotedAny;
  // The views are made only now because text_ may reallocate while it grows. For "ab,,c" text_ is
  // "abc" and ends_ is 2, 2, 3, which gives "ab", "" and "c".
  size_t begin = 0;
  for (size_t end : ends_) {
    fields_.emplace_back(text_.data() + begin, end - begin);
    begin = end;
  }
  return true;
}

}  // namespace zuved::cli::make
