// zuved view: a full-screen look at one database in the terminal.
#pragma once

#include <string>

#include "commands.h"

namespace zuved::cli {

struct ViewOptions {
  std::string database;
  bool emptyAsNull = false;  // --empty-as-null: empty texts and blank digit strings shown empty
};

int runView(const CommonOptions& common, const ViewOptions& options);

}  // namespace zuved::cli
