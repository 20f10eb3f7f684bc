// zuved check and the refusals of export, info and schema, through the real
// binary.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include <unistd.h>

#include "damaged_database_builder.h"
#include "run_zuved.h"
#include "sample_databases.h"

namespace zuved::test {
namespace {

namespace fs = std::filesystem;
using maker::DatabaseBuilder;

// Runs the built command on databases written into fresh directories and compares exit code,
// standard output and standard error. customers makes the shared database, which the tests extend,
// cut short or make unreadable before the run; contains and jsonLines then pick the output apart.
// The exit codes expected here are 0 for a sound database, 1 for a missing argument, 2 for a
// database that cannot be read and 3 for problems that check reports.
bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Gives two live rows, one deleted row and an end record, the counts the tests below expect. A
// statusClass outside 0 to 4 makes field 3 a reason for refusal. A row added to the result comes
// after the end record.
DatabaseBuilder customers(uint8_t statusClass = 0) {
  DatabaseBuilder db;
  db.text("Name", 12);
  db.number("Orders", 2);
  db.choice("Status", {"Active", "Closed"}).fieldClass(statusClass);
  db.row({"Smith", 3, "Active"});
  db.deletedRow({"Gone", 1, "Closed"});
  db.row({"Jones", 7, "Closed"});
  db.endRecord();
  return db;
}

// The output holds one JSON object per line, one for each database. A line that is not JSON makes
// parse throw, which fails the test.
std::vector<nlohmann::json> jsonLines(const std::string& out) {
  std::vector<nlohmann::json> objects;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) objects.push_back(nlohmann::json::parse(line));
  return objects;
}

TEST(CheckCli, SoundProblemsAndUnreadableHaveTheirExitCodes) {
  const fs::path dir = freshDirectory("check-cli");
  customers().writeTo(dir, "CUST.DBA");
  DatabaseBuilder late = customers();
  late.row({"Late", 1, "Active"});  // after the end mark
  late.writeTo(dir, "LATE.DBA");
  const std::string cust = (dir / "CUST.DBA").string(), lateDb = (dir / "LATE.DBA").string(),
                    missing = (dir / "NONE.DBA").string();

  CliResult r = runZuved({"check", cust});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(contains(r.out, cust + ": sound")) << r.out;
  EXPECT_TRUE(contains(r.out, "live 2, deleted 1, end 1")) << r.out;
  EXPECT_TRUE(contains(r.out, "library: delivered 2 records")) << r.out;
  EXPECT_TRUE(contains(r.out, "agrees with the check")) << r.out;

  // One sound database and one with a problem in the same run give the problem's exit code, and
  // the objects follow the order of the arguments.
  r = runZuved({"check", cust, lateDb, "--json"});
  EXPECT_EQ(r.exitCode, 3) << r.err;
  const auto objects = jsonLines(r.out);
  ASSERT_EQ(objects.size(), 2u) << r.out;
  EXPECT_EQ(objects[0]["database"], cust);
  EXPECT_EQ(objects[0]["verdict"], "sound");
  EXPECT_EQ(objects[1]["verdict"], "problems");
  EXPECT_EQ(objects[1]["data"]["liveAfterEndMark"], 1);
  bool found = false;
  for (const auto& f : objects[1]["findings"]) found = found || f["key"] == "live-after-end-mark";
  EXPECT_TRUE(found) << objects[1].dump();

  // The missing database's 2 wins over the 3 for problems. It still gets an object of its own,
  // while the system's reason goes to standard error.
  r = runZuved({"check", lateDb, missing, "--json"});
  EXPECT_EQ(r.exitCode, 2);
  ASSERT_EQ(jsonLines(r.out).size(), 2u);
  EXPECT_EQ(jsonLines(r.out)[1]["verdict"], "unreadable");
  EXPECT_TRUE(contains(r.err, "zuved: " + missing + ": cannot open: No such file or directory"))
      << r.err;

  EXPECT_EQ(runZuved({"check"}).exitCode, 1);
}

TEST(CheckCli, ADataFileThatCannotBeOpenedIsNotCalledMissing) {
  const fs::path dir = freshDirectory("check-data-unreadable");
  customers().writeTo(dir, "CUST.DBA");
  // Only the data file loses its permissions; the definition file stays readable, so the check can
  // get as far as the data.
  fs::permissions(dir / "CUST.dbm", fs::perms::none);
  // Root opens any file: run as nobody, who cannot open it.
  std::vector<std::string> argv;
  if (::geteuid() == 0) argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  for (const std::string& a : {std::string(ZUVED_TEST_CLI), std::string("check"),
                               (dir / "CUST.DBA").string(), std::string("--json")})
    argv.push_back(a);
  const CliResult r = runProgram(argv);
  EXPECT_EQ(r.exitCode, 3) << r.err;
  const auto objects = jsonLines(r.out);
  ASSERT_EQ(objects.size(), 1u) << r.out << r.err;
  std::vector<std::string> keys;
  for (const auto& f : objects[0]["findings"]) keys.push_back(f["key"]);
  // Comparing the whole list, not just looking for one key, shows that no finding of a missing
  // data file stands beside this one.
  EXPECT_EQ(keys, std::vector<std::string>{"data-file-unreadable"}) << r.out;
  EXPECT_TRUE(contains(objects[0]["findings"][0]["message"].get<std::string>(),
                       "CUST.dbm cannot be opened: Permission denied"))
      << r.out;
}

TEST(CheckCli, RefusalsNameTheirReasonInEveryCommand) {
  const fs::path dir = freshDirectory("check-refusals");
  customers(129).writeTo(dir, "CUST.DBA");
  const std::string path = (dir / "CUST.DBA").string();
  for (const char* command : {"export", "info", "schema"}) {
    const CliResult r = runZuved({command, path});
    EXPECT_EQ(r.exitCode, 2) << command;
    EXPECT_TRUE(contains(
        r.err, "zuved: " + path +
                   ": field 3 \"Status\" has field class 129 (0x81); this reader reads field "
                   "classes 0 to 4"))
        << command << ": " << r.err;
    // A refused database leaves standard output empty, so a redirected export holds no message in
    // place of data.
    EXPECT_EQ(r.out, "");
  }
  const CliResult r = runZuved({"check", path});
  // check reports the refusal as a finding of its own, hence 3 where the other commands give 2.
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_TRUE(
      contains(r.out, "refused field-class-refused: field 3 \"Status\" has field class 129"))
      << r.out;
  EXPECT_TRUE(
      contains(r.out, "\n  --lenient: opens it, with the field classes of 1 field read as 0\n"))
      << r.out;
}

TEST(CheckCli, ADataFileNamedForItsDefinitionFileIsSaidToBeOne) {
  const fs::path dir = freshDirectory("check-data-named");
  customers().writeTo(dir, "CUST.DBA");
  const std::string data = (dir / "CUST.dbm").string();
  for (const char* command : {"export", "info", "schema"}) {
    const CliResult r = runZuved({command, data});
    EXPECT_EQ(r.exitCode, 2) << command;
    EXPECT_TRUE(contains(r.err, "(CUST.dbm is named like a data file: name its definition file)"))
        << command << ": " << r.err;
  }
  // A definition file is not taken for one.
  EXPECT_FALSE(contains(runZuved({"export", (dir / "CUST.DBA").string()}).err, "named like"));
}

TEST(CheckCli, InfoShowsRecordsAndTheCodePage) {
  const fs::path dir = freshDirectory("check-info");
  testing::DamagedDatabaseBuilder db(customers());
  // The end record is the last one in the file. With 4 of its bytes gone it no longer counts as a
  // record, which leaves 3 whole records, no end mark and length - 4 bytes over.
  db.truncateData(db.dataSize() - 4);
  db.writeTo(dir, "CUST.DBA");
  const CliResult r = runZuved({"info", (dir / "CUST.DBA").string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const uint32_t length = db.recordLength();
  EXPECT_TRUE(contains(r.out, "record len:  " + std::to_string(length) + " bytes")) << r.out;
  EXPECT_TRUE(contains(r.out, "records:     3 whole (2 live, 1 deleted, 0 end), " +
                                  std::to_string(length - 4) + " bytes after them"))
      << r.out;
  // The sample's texts are plain ASCII, so no byte in them could tell one code page from another.
  EXPECT_TRUE(contains(r.out, "code page:   no bytes above 127")) << r.out;
}

}  // namespace
}  // namespace zuved::test
