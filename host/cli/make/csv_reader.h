// Records of a CSV file by RFC 4180: fields separated by a delimiter,
// records ended by CRLF, LF or a lone CR; a field in double quotes may hold
// the delimiter, line ends and quotes (doubled). A UTF-8 byte-order mark at
// the start is passed over. Reads through a buffer of its own, so that a
// file of any size streams through in constant memory.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace zuved::cli::make {

class CsvReader {
 public:
  // `source` names the input in messages.
  CsvReader(std::istream& in, std::string source, char delimiter = ',');

  // Reads the next record. False at the end of the input. Throws a
  // bad-input MakeError for a quote inside an unquoted field, text after a
  // closing quote, or a quoted field the input ends in; a MakeError of kind
  // File when the input cannot be read.
  bool next();

  // The fields of the record read last; valid until the next call.
  const std::vector<std::string_view>& fields() const { return fields_; }
  // The line on which that record began, counting from 1.
  uint64_t line() const { return recordLine_; }
  // Whether the record was an empty line (one empty field, no quotes).
  bool blank() const { return blank_; }
  const std::string& source() const { return source_; }

 private:
  int get();
  int peek();
  bool fill();
  [[noreturn]] void refuse(uint64_t line, const std::string& what) const;

  std::istream& in_;
  std::string source_;
  char delimiter_;
  std::vector<char> buffer_;
  size_t at_ = 0;
  size_t end_ = 0;
  bool atStart_ = true;
  bool exhausted_ = false;
  uint64_t line_ = 1;
  uint64_t recordLine_ = 0;
  bool blank_ = false;
  std::string text_;          // the record's fields, back to back
  std::vector<size_t> ends_;  // where each field ends in text_
  std::vector<std::string_view> fields_;
};

}  // namespace zuved::cli::make
