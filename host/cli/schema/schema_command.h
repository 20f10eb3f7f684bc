// zuved info and zuved schema: their options, as main parses them, and the
// commands.
#pragma once

#include <string>

#include "commands.h"

namespace zuved::cli {

struct InfoOptions {
  std::string database;
};

struct SchemaOptions {
  std::string database;
  bool json = false;
  std::string sqlDialect;  // --sql: print the CREATE TABLE for this dialect
};

int runInfo(const CommonOptions& common, const InfoOptions& options);
int runSchema(const CommonOptions& common, const SchemaOptions& options);

}  // namespace zuved::cli
