// zuved view: a full-screen look at one database in the terminal.
#pragma once

#include <string>

#include "commands.h"

namespace zuved::cli {

struct ViewOptions {
  std::string database;
};

int runView(const CommonOptions& common, const ViewOptions& options);

}  // namespace zuved::cli
