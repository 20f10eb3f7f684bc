// zuved link end to end: the file holds a zuved table per database and no
// rows, reads every value as -f sqlite stores it, still reads once its
// folder has moved, and is written only as every output is.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "run_zuved.h"
#include "sample_databases.h"

namespace zuved::test {
namespace {

namespace fs = std::filesystem;

using Table = std::vector<std::vector<std::string>>;

// The rows of `sql` on the file at `path` with the extension loaded, each
// cell its type and exact value; throws when the query fails.
Table typedRows(const fs::path& path, const std::string& sql) {
  // The host library's registry lives as long as the process: the
  // extension stays loaded after a connection's close, or the leak checker
  // would take what the unloaded registry held for leaked.
  static void* const held = dlopen(ZUVED_TEST_EXTENSION, RTLD_NOW | RTLD_NODELETE);
  (void)held;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    throw std::runtime_error("cannot open " + path.string());
  }
  sqlite3_enable_load_extension(db, 1);
  char* error = nullptr;
  if (sqlite3_load_extension(db, ZUVED_TEST_EXTENSION, nullptr, &error) != SQLITE_OK) {
    const std::string message = error != nullptr ? error : "?";
    sqlite3_free(error);
    sqlite3_close(db);
    throw std::runtime_error("cannot load the extension: " + message);
  }
  sqlite3_stmt* statement = nullptr;
  int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
  Table rows;
  while (rc == SQLITE_OK || rc == SQLITE_ROW) {
    rc = sqlite3_step(statement);
    if (rc != SQLITE_ROW) break;
    std::vector<std::string> cells;
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
      const int type = sqlite3_column_type(statement, i);
      std::string cell = std::to_string(type) + ":";
      if (type == SQLITE_FLOAT) {
        const double d = sqlite3_column_double(statement, i);
        cell.append(reinterpret_cast<const char*>(&d), sizeof d);
      } else if (type != SQLITE_NULL) {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, i));
        cell.append(bytes, static_cast<size_t>(sqlite3_column_bytes(statement, i)));
      }
      cells.push_back(std::move(cell));
    }
    rows.push_back(std::move(cells));
  }
  const std::string message = sqlite3_errmsg(db);
  sqlite3_finalize(statement);
  sqlite3_close(db);
  if (rc != SQLITE_DONE) throw std::runtime_error(sql + ": " + message);
  return rows;
}

std::string text(const std::string& cell) { return cell.substr(cell.find(':') + 1); }

// The sample database and two more, in data/ and in a sibling folder.
struct Tree {
  fs::path root, data, sample, orders, other;
};

Tree makeTree(const std::string& name) {
  Tree t;
  t.root = freshDirectory(name) / "tree";
  t.data = t.root / "data";
  fs::create_directories(t.data);
  fs::create_directories(t.root / "it's");
  for (const char* file : {"SAMPLE.DBA", "SAMPLE.dbm"})
    fs::copy_file(fs::path(ZUVED_TEST_EXAMPLES) / file, t.data / file);
  t.sample = t.data / "SAMPLE.DBA";
  maker::DatabaseBuilder orders;
  orders.number("CUST", 4);
  orders.text("ITEM", 8);
  orders.row({3, "lamp"});
  orders.row({1, "desk"});
  orders.endRecord();
  t.orders = orders.writeTo(t.data, "ORDERS.DBA").definition;
  // A quote in a path goes into the schema doubled, and reads back as it is.
  t.other = numbered(3).writeTo(t.root / "it's", "OTHER.DBA").definition;
  return t;
}

// Each table's rows as the -f sqlite export stores its database.
Table exported(const fs::path& database, const fs::path& dir) {
  const fs::path out = dir / (database.stem().string() + ".export.sqlite");
  const CliResult r = runZuved(
      {"export", database.string(), "-q", "-f", "sqlite", "--dates", "iso", "-o", out.string()});
  if (r.exitCode != 0) throw std::runtime_error(r.err);
  return typedRows(out, "SELECT * FROM \"" + database.stem().string() + "\" ORDER BY rowid");
}

std::set<std::string> filesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

TEST(LinkCommand, EveryDatabaseIsATableThatReadsAsTheExportAndMovesWithItsFolder) {
  const Tree t = makeTree("link-tables");
  const fs::path file = t.data / "app.sqlite";
  const CliResult r = runZuved(
      {"link", t.sample.string(), t.orders.string(), t.other.string(), "-o", file.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("3 tables, SAMPLE, ORDERS, OTHER"), std::string::npos) << r.err;
  // The schema alone: three zuved tables, their paths from the file's folder.
  EXPECT_EQ(typedRows(file,
                      "SELECT type, name, sql LIKE 'CREATE VIRTUAL TABLE%USING zuved(%' "
                      "FROM sqlite_schema ORDER BY name"),
            (Table{{"3:table", "3:ORDERS", "1:1"},
                   {"3:table", "3:OTHER", "1:1"},
                   {"3:table", "3:SAMPLE", "1:1"}}));
  const Table paths = typedRows(file, "SELECT sql FROM sqlite_schema ORDER BY name");
  EXPECT_NE(text(paths[0][0]).find("path='ORDERS.DBA'"), std::string::npos) << paths[0][0];
  EXPECT_NE(text(paths[1][0]).find("path='../it''s/OTHER.DBA'"), std::string::npos) << paths[1][0];
  // No rows copied: one page of schema.
  EXPECT_EQ(typedRows(file, "PRAGMA page_count"), (Table{{"1:1"}}));

  const fs::path exports = freshDirectory("link-tables-exports");
  const Table sample = exported(t.sample, exports);
  const Table orders = exported(t.orders, exports);
  const Table other = exported(t.other, exports);
  ASSERT_EQ(sample.size(), 4u);
  const auto readsAsExported = [&](const fs::path& at) {
    EXPECT_EQ(typedRows(at, "SELECT * FROM SAMPLE ORDER BY rowid"), sample);
    EXPECT_EQ(typedRows(at, "SELECT * FROM ORDERS"), orders);
    EXPECT_EQ(typedRows(at, "SELECT * FROM other"), other);
  };
  readsAsExported(file);
  // The tree moved: the file reads the databases where they are now, and
  // not where they were (nothing is left there).
  const fs::path moved = t.root.parent_path() / "moved";
  fs::rename(t.root, moved);
  readsAsExported(moved / "data" / "app.sqlite");
}

TEST(LinkCommand, OptionsGoIntoTheTablesArguments) {
  const Tree t = makeTree("link-options");
  const fs::path file = t.root / "app.sqlite";
  const CliResult r = runZuved({"link", t.sample.string(), "-o", file.string(), "-q", "--dates",
                                "delivered", "--empty-as-null", "--encoding", "cp850"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string sql = text(typedRows(file, "SELECT sql FROM sqlite_schema")[0][0]);
  for (const char* argument : {"path='data/SAMPLE.DBA'", "encoding='cp850'", "dates=delivered",
                               "empty_as_null=1", "lenient=0"})
    EXPECT_NE(sql.find(argument), std::string::npos) << argument << " in " << sql;
  EXPECT_EQ(sql.find("filter"), std::string::npos) << sql;
  // Delivered dates; Grace Hopper's blank account is NULL.
  EXPECT_EQ(typedRows(file, "SELECT Since, typeof(Account) FROM SAMPLE LIMIT 3"),
            (Table{{"3:12/10/85", "3:text"}, {"3:03/01/98", "3:text"}, {"5:", "3:null"}}));
}

TEST(LinkCommand, RefusesWhatWouldLoseOrMisleadAndLeavesNothingBehind) {
  const Tree t = makeTree("link-refusals");
  fs::create_directories(t.root / "b");
  fs::copy_file(t.orders, t.root / "b" / "orders.DBA");
  fs::copy_file(t.data / "ORDERS.dbm", t.root / "b" / "orders.dbm");
  maker::DatabaseBuilder refused = refusedFieldType();
  const fs::path refusedDb = refused.writeTo(t.data, "REFUSED.DBA").definition;
  const fs::path existing = t.data / "old.sqlite";
  { std::ofstream(existing) << "keep me"; }
  const std::string out = (t.data / "app.sqlite").string();
  const std::set<std::string> before = filesIn(t.data);
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::vector<std::string> said;
  };
  const std::string orders = t.orders.string(), lower = (t.root / "b" / "orders.DBA").string();
  const Case cases[] = {
      {{orders, lower, "-o", out}, 1, {orders + " and " + lower + " would both be table"}},
      {{orders, "-o", existing.string()}, 1, {"exists; --replace"}},
      {{orders, "-o", orders, "--replace"}, 1, {orders}},
      {{orders, "-o", (t.data / "orders.DBM").string(), "--replace"}, 1, {"ORDERS.DBA"}},
      {{orders, "-o", "-"}, 1, {"standard output"}},
      {{orders, "-o", t.root.string()}, 1, {"is a directory"}},
      {{orders, (t.data / "MISSING.DBA").string(), "-o", out},
       2,
       {"MISSING.DBA", out + " was not written"}},
      {{refusedDb.string(), "-o", out}, 2, {"REFUSED.DBA", "was not written"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"link"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliResult r = runZuved(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args[2] << "\n" << r.err;
    for (const std::string& s : c.said) EXPECT_NE(r.err.find(s), std::string::npos) << r.err;
    EXPECT_EQ(filesIn(t.data), before) << r.err;
    EXPECT_EQ(readFile(existing.string()), "keep me");
  }
  // --replace replaces the file as a whole.
  const CliResult r = runZuved({"link", orders, "-o", existing.string(), "--replace", "-q"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(typedRows(existing, "SELECT count(*) FROM ORDERS"), (Table{{"1:2"}}));
}

}  // namespace
}  // namespace zuved::test
