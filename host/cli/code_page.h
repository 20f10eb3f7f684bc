// The host library's code pages, as the command's parts name them.
#pragma once

#include "zuved/code_page.h"

namespace zuved::cli {
using zuved::CodePage;
}
