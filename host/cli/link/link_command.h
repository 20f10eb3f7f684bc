// zuved link: its options, as main parses them, and the command.
#pragma once

#include <string>
#include <vector>

#include "commands.h"
#include "zuved/dates.h"

namespace zuved::cli {

struct LinkOptions {
  std::vector<std::string> databases;
  std::string output;    // the SQLite file of the tables
  bool replace = false;  // --replace: an existing file is replaced whole
  bool isoDates = true;  // --dates: the tables' dates iso (default) or delivered
  std::string dateOrder = "mdy";
  int centuryPivot = zuved::kDefaultCenturyPivot;
  bool emptyAsNull = false;
};

int runLink(const CommonOptions& common, const LinkOptions& options);

}  // namespace zuved::cli
