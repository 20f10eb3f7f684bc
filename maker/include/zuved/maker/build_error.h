// build_error.h - the one exception the database maker throws.
//
// Every refusal names what was refused (a field, a value, a table) so that
// the command built on this library can pass the text on to its user with
// the line and column it knows.
#ifndef ZUVED_MAKER_BUILD_ERROR_H
#define ZUVED_MAKER_BUILD_ERROR_H

#include <stdexcept>
#include <string>

namespace zuved::maker {

class BuildError : public std::runtime_error {
 public:
  explicit BuildError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace zuved::maker

#endif  // ZUVED_MAKER_BUILD_ERROR_H
