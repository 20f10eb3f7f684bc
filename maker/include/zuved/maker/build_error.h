// build_error.h - the one exception the database maker throws.
//
// Every refusal names what was refused (a field, a value, a table) so that
// the command built on this library can pass the text on to its user with
// the line and column it knows.
#pragma once

#include <stdexcept>
#include <string>

namespace zuved::maker {

class BuildError : public std::runtime_error {
 public:
  explicit BuildError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace zuved::maker
