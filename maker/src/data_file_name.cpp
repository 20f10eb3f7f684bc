// data_file_name.cpp - the data file's name for the maker, refusing by throwing.
#include "zuved/maker/data_file_name.h"

#include "database_format.h"
#include "zuved/maker/build_error.h"

namespace zuved::maker {

std::string dataFileNameFor(std::string_view definitionName) {
  const int64_t dot = format::dataNameStop(definitionName.data(), definitionName.size());
  if (dot < 0) {
    throw BuildError("the name \"" + std::string(definitionName) +
                     "\" has no extension to replace by dbm");
  }
  std::string name(definitionName.substr(0, static_cast<size_t>(dot) + 1));
  name += format::kDataExtension;
  return name;
}

}  // namespace zuved::maker
