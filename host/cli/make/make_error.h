// The refusals of `zuved make`: bad input (a schema or rows that describe no
// sound database) or a file that cannot be read or written. The message
// names the file and, where it can, the line and column.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace zuved::cli::make {

class MakeError : public std::runtime_error {
 public:
  enum class Kind { BadInput, File, Write };  // Write: a failure while writing an output
  MakeError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  Kind kind() const noexcept { return kind_; }

 private:
  Kind kind_;
};

inline MakeError badInput(const std::string& message) {
  return MakeError(MakeError::Kind::BadInput, message);
}

// A value as a message shows it: quoted, control characters escaped, and
// cut after 60 bytes so that a runaway cell cannot flood the terminal.
std::string shown(std::string_view text);

}  // namespace zuved::cli::make
