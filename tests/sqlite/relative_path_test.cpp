// A table kept in a database file reads a relative path from that file's
// folder, whatever the working folder: the file and its databases move
// together. An absolute path, and a table held in no file, read as given.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "extension_connection.h"
#include "sample_databases.h"

namespace zuved::test {
namespace {

namespace fs = std::filesystem;

// The working folder changed for as long as this lives.
class WorkingFolder {
 public:
  explicit WorkingFolder(const fs::path& dir) : before_(fs::current_path()) {
    fs::current_path(dir);
  }
  ~WorkingFolder() { fs::current_path(before_); }

 private:
  fs::path before_;
};

fs::path writeNames(const fs::path& dir, const std::string& file,
                    std::initializer_list<const char*> names) {
  maker::DatabaseBuilder built;
  built.text("NAME", 8);
  for (const char* name : names) built.row({name});
  built.endRecord();
  return built.writeTo(dir, file).definition;
}

const TypedRows kAdaBob = {{{SQLITE_TEXT, "Ada"}}, {{SQLITE_TEXT, "Bob"}}};
const TypedRows kCy = {{{SQLITE_TEXT, "Cy"}}};

TEST(ExtensionPaths, RelativePathsReadFromTheFolderOfTheFileThatHoldsTheTable) {
  const fs::path root = freshDirectory("extension-relative");
  const fs::path before = root / "before";
  fs::create_directories(before / "data");
  writeNames(before / "data", "CUST.DBA", {"Ada", "Bob"});
  const fs::path outside = writeNames(root, "OUTSIDE.DBA", {"Cy"});
  const fs::path elsewhere = root / "elsewhere";
  fs::create_directories(elsewhere);
  {
    // Made from a working folder that holds no data/CUST.DBA.
    const WorkingFolder cwd(elsewhere);
    ExtensionConnection db((before / "tables.sqlite").string());
    ASSERT_EQ(db.exec("CREATE VIRTUAL TABLE c USING zuved(path='data/CUST.DBA')"), SQLITE_OK);
    ASSERT_EQ(db.exec("CREATE VIRTUAL TABLE o USING zuved(path=" + sqlText(outside.string()) + ")"),
              SQLITE_OK);
    EXPECT_EQ(db.rows("SELECT NAME FROM c"), kAdaBob);
  }
  // The folder moved: the relative table follows it, the absolute one
  // stays where it was.
  const fs::path after = root / "after";
  fs::rename(before, after);
  const std::string moved = (after / "tables.sqlite").string();
  const WorkingFolder cwd(elsewhere);
  ExtensionConnection db(moved);
  EXPECT_EQ(db.rows("SELECT NAME FROM c"), kAdaBob);
  EXPECT_EQ(db.rows("SELECT NAME FROM o"), kCy);
  // Attached, a file's tables read from its own folder too.
  ExtensionConnection memory;
  ASSERT_EQ(memory.exec("ATTACH " + sqlText(moved) + " AS moved"), SQLITE_OK);
  EXPECT_EQ(memory.rows("SELECT NAME FROM moved.c"), kAdaBob);
  // A missing database is named where it was looked for.
  fs::remove(after / "data" / "CUST.DBA");
  ExtensionConnection gone(moved);
  int rc = 0;
  std::string error;
  gone.rows("SELECT NAME FROM c", &rc, &error);
  EXPECT_NE(rc, SQLITE_DONE);
  EXPECT_NE(error.find((after / "data" / "CUST.DBA").string()), std::string::npos) << error;
}

TEST(ExtensionPaths, TablesHeldInNoFileReadRelativePathsFromTheWorkingFolder) {
  const fs::path root = freshDirectory("extension-relative-memory");
  fs::create_directories(root / "data");
  writeNames(root / "data", "CUST.DBA", {"Ada", "Bob"});
  const WorkingFolder cwd(root);
  ExtensionConnection memory;
  ASSERT_EQ(memory.exec("CREATE VIRTUAL TABLE c USING zuved(path='data/CUST.DBA')"), SQLITE_OK);
  EXPECT_EQ(memory.rows("SELECT NAME FROM c"), kAdaBob);
  // temp. of a connection to a file (in a folder without data/) is in no
  // file either.
  fs::create_directories(root / "sub");
  ExtensionConnection file((root / "sub" / "other.sqlite").string());
  ASSERT_EQ(file.exec("CREATE VIRTUAL TABLE temp.c USING zuved(path='data/CUST.DBA')"), SQLITE_OK);
  EXPECT_EQ(file.rows("SELECT NAME FROM temp.c"), kAdaBob);
}

}  // namespace
}  // namespace zuved::test
