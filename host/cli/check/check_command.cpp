// zuved check DB...: reads each database's files through the format's
// description, puts the library's view beside it, and reports.
#include "check/check_command.h"

#include <cstdio>
#include <memory>
#include <optional>

#include "check/check_output.h"
#include "command_setup.h"
#include "exit_codes.h"
#include "zuved/code_page.h"
#include "zuved/examine/check_database.h"
#include "zuved/host.h"

namespace zuved::cli {

// Works through the databases in order and does not stop at a bad one, so each gets its report
// before the exit code is chosen. The names page, the hint's candidates and the filter are loaded
// once beforehand and shared by all the checks; if one of them fails to load, the command ends
// before any report is printed.
int runCheck(const CommonOptions& common, const CheckOptions& options) {
  const std::optional<CodePage> names = loadCodePage(common);
  if (!names) return kExitUsage;
  // Optional, so that the construction that may throw happens inside the try while the object
  // lives on for the loop.
  std::optional<check::CodePageCandidates> candidates;
  try {
    candidates.emplace();
  } catch (const std::invalid_argument& err) {
    // The pages the hint weighs come from iconv, not from the user.
    printError(std::string("the code pages of the hint cannot be loaded: ") + err.what());
    return kExitCannotOpen;
  }
  const std::shared_ptr<const zuved::FilterLibrary> filter = loadFilter(common);
  if (!filter) return kExitCannotOpen;
  bool unreadable = false, problems = false;
  for (size_t i = 0; i < options.databases.size(); ++i) {
    const check::CheckReport report =
        check::checkDatabaseOnDisk(options.databases[i], *names, *candidates, filter);
    if (options.json) {
      // puts ends each report with a newline; several databases give one JSON document after
      // another, with no array around them.
      std::puts(check::checkReportJson(report, *names).c_str());
    } else {
      if (i > 0) std::fputc('\n', stdout);
      check::printReport(report, *names, stdout);
    }
    // sound() is asked only of a readable report.
    if (!report.readable) {
      printError(report.error);
      unreadable = true;
    } else if (!report.sound()) {
      problems = true;
    }
  }
  // A failed write outranks every finding. After that, unreadable outranks problems: one
  // unreadable database and one with problems give kExitCannotOpen.
  if (const int written = finishOutput(); written != kExitOk) return written;
  if (unreadable) return kExitCannotOpen;
  return problems ? kExitProblemsFound : kExitOk;
}

void printInfoRecords(const std::string& database, const CodePage& names) {
  std::optional<check::CodePageCandidates> candidates;
  try {
    candidates.emplace();
  } catch (const std::invalid_argument&) {
    // These lines are an addition to other output, so without candidates they are left out
    // silently.
    return;
  }
  // The files alone, without the library's view.
  const check::CheckReport r = check::checkDatabaseOnDisk(database, names, *candidates, nullptr);
  if (!r.readable) return;
  const check::DataFacts& d = r.data;
  std::printf("record len:  %d bytes\n", r.definition.recordLength);
  std::printf(
      "records:     %llu whole (%llu live, %llu deleted, %llu end), %llu bytes after them\n",
      static_cast<unsigned long long>(d.wholeRecords), static_cast<unsigned long long>(d.live),
      static_cast<unsigned long long>(d.deleted), static_cast<unsigned long long>(d.ended),
      static_cast<unsigned long long>(d.trailingBytes));
  // Tests whether a mark was found, not its offset, so a mark at offset 0 is still printed.
  if (d.firstEndMark)
    std::printf("end mark:    at offset %llu; %llu live records after it\n",
                static_cast<unsigned long long>(*d.firstEndMark),
                static_cast<unsigned long long>(d.liveAfterEndMark));
  std::printf("code page:   %s\n", check::codePageLine(r.codePage).c_str());
}

}  // namespace zuved::cli
