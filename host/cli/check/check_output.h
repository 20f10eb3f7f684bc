// How a check report is shown to people: plain text. The JSON form for
// scripts is the host library's (zuved/examine/check_database.h).
#pragma once

#include <cstdio>
#include <string>

#include "zuved/code_page.h"
#include "zuved/examine/check_database.h"

namespace zuved::cli::check {

// The check itself is the host library's, which reads both files for every
// front end; the command shows its report.
using namespace zuved::examine;

void printReport(const CheckReport& report, const CodePage& names, std::FILE* out);

// One line: "cp850 (reads 12 of 12 bytes above 127 within words as letters;
// cp437 10, ...)", or why there is no suggestion.
std::string codePageLine(const CodePageHint& hint);

// "1 ×2 (deleted), 16 ×1 (end)": the status bytes other than 0.
std::string statusLine(const DataFacts& data);

}  // namespace zuved::cli::check
