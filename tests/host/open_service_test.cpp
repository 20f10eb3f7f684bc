// open_service_test.cpp - the data file's name and how the open service finds it.
#include <gtest/gtest.h>

#include <fstream>

#include "sample_databases.h"
#include "zuved/host_files.h"

namespace zuved {
namespace {

// The stream is a temporary, so the bytes are written and the file closed when the statement ends.
// An existing file is replaced, not added to.
void touch(const std::filesystem::path& path, const std::string& content = "x") {
  std::ofstream(path, std::ios::binary) << content;
}

// The last dot and what follows it give way to .dbm, so X.Y.Z becomes X.Y.dbm. The search does not
// stop at a slash: in OLD.V2/CUST the last dot is in the directory part, and the name becomes
// OLD.dbm. Without a dot, or with the only dot in first place, there is no data name and the
// result is empty.
TEST(DataFileName, FormedAsTheFilterFormsIt) {
  struct Case {
    const char* definition;
    const char* data;
  } cases[] = {
      {"CUST.DEF", "CUST.dbm"},
      {"CUST.", "CUST.dbm"},
      {"X.Y.Z", "X.Y.dbm"},
      {"OLD.V2/CUST", "OLD.dbm"},
      {"CUST", ""},
      {".X", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(dataFileNameFor(c.definition), c.data) << c.definition;
}

TEST(OpenService, RefusesNamesThatLeaveTheDirectory) {
  const auto dir = test::freshDirectory("refuse");
  touch(dir / "ok");
  DirectoryOpenService service(dir.string());
  // Both ok files that these names could reach matter here: one is in the directory from the
  // start, so sub/ok or ok/ must fail for their form, not because nothing is there.
  for (const char* name : {"", ".", "..", "sub/ok", "../ok", "/etc/passwd", "ok/"}) {
    EXPECT_FALSE(isAcceptableBareName(name)) << name;
    EXPECT_EQ(service.resolve(name), "") << name;
    EXPECT_EQ(service.openBeside(name), nullptr) << name;
  }
  EXPECT_EQ(service.resolve("ok"), "ok");
  // A ':' or '\\' is a character of an entry's name here, never a way out.
  touch(dir.parent_path() / "ok");
  for (const char* name : {"..\\ok", "c:ok"}) {
    EXPECT_TRUE(isAcceptableBareName(name)) << name;
    // With ok present in the directory and in its parent, an empty answer shows that neither
    // character was taken as a separator. The miss is not kept either: the same service finds the
    // name once the entry exists.
    EXPECT_EQ(service.resolve(name), "") << name;
    touch(dir / name);
    EXPECT_EQ(service.resolve(name), name) << name;
  }
}

// The part of the reference up to its last ':' or '\\' is put back when the rest of its stem
// equals the stem asked for. For a:b\c.DBA and c.dbm that part is a:b\, which gives a:b\c.dbm. A
// name with another stem, such as other.dbm, passes through unchanged.
TEST(OpenService, TheEntryAskedForIsTheDataNameTheFilterCutShort) {
  struct Case {
    const char* reference;
    const char* asked;
    const char* entry;
  } cases[] = {
      {"x:.DBA", ".dbm", "x:.dbm"},                                        // cut after the ':'
      {"x\\y.DBA", "y.dbm", "x\\y.dbm"},                                   // cut after the '\\'
      {"a:b\\c.DBA", "c.dbm", "a:b\\c.dbm"}, {"S.DBA", "S.dbm", "S.dbm"},  // nothing cut
      {"x:.DBA", "other.dbm", "other.dbm"},  {"", "S.dbm", "S.dbm"},       // no reference
      {":x.DBA", ":x.dbm", ":x.dbm"},  // a first character is never cut
  };
  for (const Case& c : cases)
    EXPECT_EQ(entryAskedFor(c.reference, c.asked), c.entry) << c.reference << " " << c.asked;
}

TEST(OpenService, FindsTheOneEntryThatMatchesIgnoringCase) {
  const auto dir = test::freshDirectory("case");
  touch(dir / "CUST.DBM", "data");
  std::filesystem::create_directory(dir / "cust.dir");
  DirectoryOpenService service(dir.string());
  EXPECT_EQ(service.resolve("CUST.DBM"), "CUST.DBM");
  EXPECT_EQ(service.resolve("cust.dbm"), "CUST.DBM");
  EXPECT_EQ(service.resolve("CUST.DIR"), "");  // a directory is no file
  EXPECT_EQ(service.resolve("OTHER.dbm"), "");

  HostFile* file = service.openBeside("Cust.Dbm");
  ASSERT_NE(file, nullptr);
  char bytes[8] = {};
  uint32_t got = 0;
  EXPECT_EQ(file->read(file, bytes, sizeof bytes, &got), 0);
  EXPECT_EQ(std::string(bytes, got), "data");
  // The path carries the entry's own spelling, not the Cust.Dbm that was asked for.
  EXPECT_EQ(service.lastResolvedPath(), dir.string() + "/CUST.DBM");
  EXPECT_EQ(service.lastResolvedSize(), 4u);
  closeHostFile(file);
}

// The refills of the filter's window, opened afresh each time, are served
// from bytes read ahead with the kept descriptor: what arrives is the
// file's bytes at each position, for reads inside a block, across its end
// and longer than it, and the end of a file that grew is read again.
TEST(OpenService, ReadsAtAnyPositionGiveTheFilesBytes) {
  const auto dir = test::freshDirectory("read-ahead");
  std::string content;
  // The i / 251 term shifts the letters every 251 bytes, so the text does not simply repeat every
  // 26 bytes and bytes from a wrong position are likely to show.
  for (int i = 0; i < 70000; ++i) content += static_cast<char>('a' + (i * 7 + i / 251) % 26);
  touch(dir / "D.dbm", content);
  DirectoryOpenService service(dir.string());
  struct Read {
    uint32_t at, size;
  } reads[] = {{0, 2048},     {2048, 2048}, {16000, 2048}, {16384, 1},  {100, 40000},
               {69000, 2048}, {5, 3},       {32767, 2},    {69999, 10}, {70000, 5}};
  for (const Read& r : reads) {
    HostFile* file = service.openBeside("D.dbm");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->seek(file, ZUVED_SEEK_SET, static_cast<int32_t>(r.at)), 0);
    std::string bytes(r.size, '\0');
    uint32_t got = 0;
    EXPECT_EQ(file->read(file, bytes.data(), r.size, &got), 0);
    // A read that meets the end is short but still returns 0: at 69000 only 1000 of the 2048 bytes
    // arrive, at 69999 one, and at 70000 none.
    const std::string want = r.at < content.size() ? content.substr(r.at, r.size) : "";
    EXPECT_EQ(bytes.substr(0, got), want) << r.at << "+" << r.size;
    closeHostFile(file);
  }
  // The service stays the same across the append, so whatever it kept from the earlier reads is
  // put to the test by the larger file.
  std::ofstream(dir / "D.dbm", std::ios::binary | std::ios::app) << "tail";
  HostFile* file = service.openBeside("D.dbm");
  // Two old bytes and the four new ones follow this position, so a buffer of 8 receives 6.
  ASSERT_EQ(file->seek(file, ZUVED_SEEK_SET, 69998), 0);
  char bytes[8] = {};
  uint32_t got = 0;
  EXPECT_EQ(file->read(file, bytes, sizeof bytes, &got), 0);
  EXPECT_EQ(std::string(bytes, got), content.substr(69998) + "tail");
  closeHostFile(file);
}

TEST(OpenService, TwoCandidatesLeaveTheNameUnresolvedUnlessExact) {
  const auto dir = test::freshDirectory("ambiguous");
  // The two names differ only in case, so this needs a file system that tells them apart;
  // elsewhere the second touch would rewrite the first file.
  touch(dir / "A.DBM");
  touch(dir / "a.Dbm");
  DirectoryOpenService service(dir.string());
  EXPECT_EQ(service.resolve("a.dbm"), "");
  EXPECT_EQ(service.resolve("A.DBM"), "A.DBM");
}

TEST(OpenService, KeepsWhatItResolvedWithoutScanningAgain) {
  const auto dir = test::freshDirectory("cache");
  touch(dir / "CUST.DBM");
  DirectoryOpenService service(dir.string());
  ASSERT_EQ(service.resolve("cust.dbm"), "CUST.DBM");
  // A second candidate would make a fresh scan fail; the cache answers.
  touch(dir / "Cust.dbm");
  EXPECT_EQ(service.resolve("cust.dbm"), "CUST.DBM");
  // A new service has kept nothing, so it scans, meets both spellings and gives up.
  DirectoryOpenService fresh(dir.string());
  EXPECT_EQ(fresh.resolve("cust.dbm"), "");
}

TEST(OpenService, KindOneOpensOnlyAbsolutePathsAndKindNineGoesBeside) {
  const auto dir = test::freshDirectory("kinds");
  touch(dir / "DEF.DBA", "def");
  touch(dir / "DEF.DBM", "dat");
  DirectoryOpenService service(dir.string());
  // The service goes in with the file, and the relative open further down finds its entry through
  // it, case ignored.
  HostFile* def = openPosixHostFile((dir / "DEF.DBA").string(), &service);
  ASSERT_NE(def, nullptr);

  HostFile* out = nullptr;
  EXPECT_NE(def->open(&out, ZUVED_OPEN_PATH, "DEF.DBM", 1), 0);  // relative: refused
  const std::string absolute = (dir / "DEF.DBM").string();
  ASSERT_EQ(def->open(&out, ZUVED_OPEN_PATH, absolute.c_str(), 1), 0);
  closeHostFile(out);

  RelativeFileSpec spec{};
  spec.reference = def;
  std::snprintf(spec.bareName, sizeof spec.bareName, "%s", "def.dbm");
  // Cleared because it still points at the file closed above.
  out = nullptr;
  ASSERT_EQ(def->open(&out, ZUVED_OPEN_RELATIVE, &spec, 1), 0);
  // The start value differs from the expected one, so tell has to write it. The file holds 3
  // bytes, and one back from the end is position 2.
  uint32_t pos = 99;
  EXPECT_EQ(out->seek(out, ZUVED_SEEK_END, -1), 0);
  EXPECT_EQ(out->tell(out, &pos), 0);
  EXPECT_EQ(pos, 2u);
  closeHostFile(out);

  std::snprintf(spec.bareName, sizeof spec.bareName, "%s", "..");
  EXPECT_NE(def->open(&out, ZUVED_OPEN_RELATIVE, &spec, 1), 0);
  closeHostFile(def);
}

TEST(MemoryFiles, ServeBytesAndFindNamesIgnoringCase) {
  MemoryOpenService db;
  db.add("CUST.DBA", {'d', 'e', 'f'});
  db.add("CUST.DBM", {1, 2, 3, 4, 5});
  HostFile* def = db.openFile("CUST.DBA");
  ASSERT_NE(def, nullptr);
  RelativeFileSpec spec{};
  spec.reference = def;
  std::snprintf(spec.bareName, sizeof spec.bareName, "%s", "CUST.dbm");
  HostFile* data = nullptr;
  ASSERT_EQ(def->open(&data, ZUVED_OPEN_RELATIVE, &spec, 1), 0);
  unsigned char bytes[8] = {};
  uint32_t got = 0;
  // Five bytes from position 3 leave 4 and 5, so the first read gets 2 of the 8 asked for. The
  // next one gets 0 and still succeeds: the end of the data is no error, while a position before
  // the start is.
  ASSERT_EQ(data->seek(data, ZUVED_SEEK_SET, 3), 0);
  EXPECT_EQ(data->read(data, bytes, 8, &got), 0);
  EXPECT_EQ(got, 2u);
  EXPECT_EQ(bytes[0], 4);
  EXPECT_EQ(data->read(data, bytes, 8, &got), 0);
  EXPECT_EQ(got, 0u);
  EXPECT_NE(data->seek(data, ZUVED_SEEK_SET, -1), 0);
  closeHostFile(data);
  closeHostFile(def);
}

}  // namespace
}  // namespace zuved
