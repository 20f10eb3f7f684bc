// The tables of a link file: each database's table name and the path its
// table stores, relative to the file's folder.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace zuved::cli {

struct LinkedTable {
  std::string database;  // as given
  std::string name;      // the table, named as -f sqlite names it
  std::string path;      // the definition file, from the link file's folder
};

// A refusal before anything is written (exit 1).
class LinkRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// `database` as a path from `folder` (both made absolute, their folders'
// links followed, the file's own name kept: a link to a definition file
// stays the link, as readers open it).
std::string pathFrom(const std::string& folder, const std::string& database);

// A table per database, named after its definition file's stem; throws
// LinkRefused, naming both databases, for two that SQLite would take for
// one table (it ignores the ASCII case of names). `output` names the file
// in the message.
std::vector<LinkedTable> planTables(const std::vector<std::string>& databases,
                                    const std::string& folder, const std::string& output);

}  // namespace zuved::cli
