// linked_tables.cpp - the names and stored paths of a link file's tables.
#include "linked_tables.h"

#include <filesystem>
#include <map>

#include "output_table.h"
#include "sql_table.h"

namespace zuved::cli {

namespace fs = std::filesystem;

namespace {

// The folder made absolute with its links followed, as far as it exists.
fs::path realFolder(const fs::path& folder) {
  return fs::weakly_canonical(fs::absolute(folder.empty() ? fs::path(".") : folder));
}

}  // namespace

std::string pathFrom(const std::string& folder, const std::string& database) {
  const fs::path file(database);
  const fs::path real = realFolder(file.parent_path()) / file.filename();
  return real.lexically_relative(realFolder(folder)).string();
}

std::vector<LinkedTable> planTables(const std::vector<std::string>& databases,
                                    const std::string& folder, const std::string& output) {
  std::vector<LinkedTable> tables;
  std::map<std::string, std::string> seen;  // the name's key, its database
  for (const std::string& database : databases) {
    table::Table named;
    named.name = fs::path(database).stem().string();
    LinkedTable t{database, table::sqlNames(named, table::SqlDialect::Sqlite).table,
                  pathFrom(folder, database)};
    const auto [at, fresh] =
        seen.emplace(table::sqlTableKey(t.name, table::SqlDialect::Sqlite), database);
    if (!fresh)
      throw LinkRefused(at->second + " and " + database + " would both be table \"" + t.name +
                        "\" of " + output +
                        " (SQLite ignores the case of names); link them into separate files or "
                        "rename one");
    tables.push_back(std::move(t));
  }
  return tables;
}

}  // namespace zuved::cli
