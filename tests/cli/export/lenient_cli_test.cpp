// --lenient end to end: refused without it, read with it as the same
// database with classes 0, the warning shown once, the file on disk unchanged.
#include <gtest/gtest.h>

#include <filesystem>

#include "damaged_database_builder.h"
#include "run_zuved.h"
#include "sample_databases.h"

namespace zuved::test {
namespace {

namespace fs = std::filesystem;

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(CliLenient, RefusedWithoutItReadWithItAsTheSameDatabaseWithClassesZero) {
  // Of the same name, so that the outputs that name the table compare too.
  const fs::path soundDir = freshDirectory("cli-lenient-sound");
  const fs::path dir = freshDirectory("cli-lenient");
  allTypes().writeTo(soundDir, "CUST.DBA");
  refusedFieldClasses(allTypes()).writeTo(dir, "CUST.DBA");
  const std::string sound = (soundDir / "CUST.DBA").string();
  const std::string classes = (dir / "CUST.DBA").string();
  const std::string before = readFile(classes);
  const std::string warning = "zuved: " + classes +
                              ": read leniently: 14 fields carry field classes 128 to 138, which "
                              "the filter refuses (it reads 0 to 4); they were read as 0";

  for (const char* command : {"export", "schema", "info"}) {
    const CliResult refused = runZuved({command, classes});
    EXPECT_EQ(refused.exitCode, 2) << command;
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "zuved: " + classes +
                               ": field 1 \"NAME\" has field class 128 (0x80); this reader reads "
                               "field classes 0 to 4 (zuved check explains; --lenient reads it "
                               "anyway)\n")
        << command;
  }
  for (const char* format : {"csv", "json", "sql", "markdown"}) {
    const CliResult expected = runZuved({"export", sound, "-f", format, "-q"});
    const CliResult got = runZuved({"export", classes, "-f", format, "-q", "--lenient"});
    EXPECT_EQ(got.exitCode, 0) << format << got.err;
    ASSERT_EQ(expected.exitCode, 0);
    EXPECT_EQ(got.out, expected.out) << format;
    // -q hides the summary, never the warning; one warning per database,
    // before those of the values that any reading of it gives.
    std::string valueWarnings = expected.err;
    for (size_t at = 0; (at = valueWarnings.find(sound, at)) != std::string::npos;
         at += classes.size())
      valueWarnings.replace(at, sound.size(), classes);
    EXPECT_EQ(got.err, warning + " (the file on disk is unchanged)\n" + valueWarnings) << format;
  }
  for (const char* command : {"schema", "info"}) {
    const CliResult got = runZuved({command, classes, "--lenient"});
    EXPECT_EQ(got.exitCode, 0) << command << got.err;
    EXPECT_EQ(count(got.err, warning), 1u) << got.err;
  }
  // Two databases, one warning for the one that needed it; on threads too.
  numbered(40).writeTo(dir, "OTHER.DBA");
  const CliResult both =
      runZuved({"export", (dir / "OTHER.DBA").string(), classes, "--lenient", "--threads", "3",
                "-j", "2", "-o", freshDirectory("cli-lenient-out").string()});
  EXPECT_EQ(both.exitCode, 0) << both.err;
  EXPECT_EQ(count(both.err, "read leniently"), 1u) << both.err;
  EXPECT_EQ(readFile(classes), before);
}

}  // namespace
}  // namespace zuved::test
