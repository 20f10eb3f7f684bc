// database_files.cpp - a built database's two files written to a directory.
#include <fstream>

#include "zuved/maker/data_file_name.h"
#include "zuved/maker/database_builder.h"

namespace zuved::maker {
namespace {

void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw BuildError("cannot create " + path.string());
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw BuildError("cannot write " + path.string());
}

}  // namespace

WrittenFiles DatabaseBuilder::writeTo(const std::filesystem::path& directory,
                                      const std::string& definitionName) const {
  return writeTo(directory, definitionName, dataFileNameFor(definitionName));
}

WrittenFiles DatabaseBuilder::writeTo(const std::filesystem::path& directory,
                                      const std::string& definitionName,
                                      const std::string& dataName) const {
  // Both files are composed before either is written, so that a refusal
  // leaves nothing behind.
  const Bytes definition = definitionFile();
  const Bytes data = dataFile();
  WrittenFiles files{directory / definitionName, directory / dataName};
  writeFile(files.definition, definition);
  writeFile(files.data, data);
  return files;
}

}  // namespace zuved::maker
