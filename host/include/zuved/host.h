// The host library of zuved: loads the filter, opens databases and streams
// their records.
#pragma once

#include "zuved/document.h"
#include "zuved/error.h"
#include "zuved/filter_library.h"
#include "zuved/host_files.h"
#include "zuved/number_value.h"
#include "zuved/parallel_read.h"
#include "zuved/value.h"
