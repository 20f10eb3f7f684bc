// data_file_name.cpp - "dbm" in place of the definition file's extension.
#include "zuved/maker/data_file_name.h"

#include "zuved/maker/build_error.h"

namespace zuved::maker {

std::string dataFileNameFor(std::string_view definitionName) {
  const size_t dot = definitionName.rfind('.');
  if (dot == std::string_view::npos || dot == 0) {
    throw BuildError("the name \"" + std::string(definitionName) +
                     "\" has no extension to replace by dbm");
  }
  std::string name(definitionName.substr(0, dot + 1));
  name += "dbm";
  return name;
}

}  // namespace zuved::maker
