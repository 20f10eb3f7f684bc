// The check over a database in memory, as the command runs it over files.
#include "check_support.h"

#include <cstdio>
#include <memory>

#include "zuved/examine/check_database.h"
#include "zuved/host.h"

namespace zuved::test {

// Builds the database in memory and gives it to the check in two ways: as raw definition bytes
// with a stream over the data, and as files the filter library opens by name. The check reads the
// first itself and calls the two open functions for the library's view. The report comes back
// together with its parsed JSON and the set of finding keys, so a test can look at any of the
// three.
Checked checkBuilt(const maker::DatabaseBuilder& db, bool withData) {
  static const auto filter = zuved::FilterLibrary::load(ZUVED_TEST_FILTER);
  static const CodePage names = CodePage::load("cp437");
  static const examine::CodePageCandidates candidates;

  const maker::BuiltDatabase built = db.build();
  zuved::MemoryOpenService files;
  files.add("T.DBA", std::vector<unsigned char>(built.definition.begin(), built.definition.end()));
  if (withData)
    files.add("T.dbm", std::vector<unsigned char>(built.data.begin(), built.data.end()));

  // fmemopen takes a writable buffer and does not copy it, so this copy is declared before the
  // stream and outlives it.
  std::vector<uint8_t> data = built.data;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(nullptr, &std::fclose);
  // fmemopen may refuse a length of 0, so an empty data file is read from /dev/null instead.
  // Without data the stream stays null.
  if (withData)
    stream.reset(data.empty() ? std::fopen("/dev/null", "rb")
                              : ::fmemopen(data.data(), data.size(), "rb"));

  examine::DatabaseInput input;
  input.name = "T.DBA";
  input.definition = built.definition;
  input.definitionSize = built.definition.size();
  input.data = stream.get();
  input.dataSize = data.size();
  input.dataPath = "T.dbm";
  input.dataLookedFor = "T.dbm";
  input.openThroughLibrary = [&] { return zuved::Document::open(filter, files, "T.DBA"); };
  input.openLeniently = [&] {
    zuved::OpenOptions lenient;
    lenient.lenient = true;
    return zuved::Document::open(filter, files, "T.DBA", lenient);
  };

  Checked out;
  out.report = examine::checkDatabase(input, names, candidates);
  out.json = nlohmann::ordered_json::parse(examine::checkReportJson(out.report, names));
  for (const auto& f : out.json["findings"]) out.keys.insert(f["key"].get<std::string>());
  return out;
}

}  // namespace zuved::test
