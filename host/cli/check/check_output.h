// How a check report is shown: plain text for people, one JSON object per
// database for scripts.
#pragma once

#include <cstdio>
#include <nlohmann/json.hpp>

#include "check/check_report.h"
#include "zuved/code_page.h"

namespace zuved::cli::check {

void printReport(const CheckReport& report, const CodePage& names, std::FILE* out);
nlohmann::ordered_json reportJson(const CheckReport& report, const CodePage& names);

// "sound", "problems" or "unreadable".
const char* verdictOf(const CheckReport& report) noexcept;

// One line: "cp850 (reads 12 of 12 bytes above 127 within words as letters;
// cp437 10, ...)", or why there is no suggestion.
std::string codePageLine(const CodePageHint& hint);

// "1 ×2 (deleted), 16 ×1 (end)": the status bytes other than 0.
std::string statusLine(const DataFacts& data);

}  // namespace zuved::cli::check
