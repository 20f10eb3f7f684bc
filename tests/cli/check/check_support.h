// Runs the check on a database made by the maker, held in memory, with the
// real filter library for the library's view.
#pragma once

#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "zuved/examine/check_report.h"
#include "zuved/maker/database_builder.h"

namespace zuved::test {

struct Checked {
  examine::CheckReport report;
  nlohmann::ordered_json json;
  std::set<std::string> keys;  // the findings' keys
};

// `withData` false: the database has no data file.
Checked checkBuilt(const maker::DatabaseBuilder& db, bool withData = true);

}  // namespace zuved::test
