// One value per field in every output: a table of cases (a field of a
// record) by outputs, each cell what that output's own reader gives, as the
// manual page zuved-export(1) states it under "Values". The database is made with
// `zuved make` from values/every_output.*, which the Python package's
// tests read too; the workbook is read back by openpyxl and by LibreOffice
// converting it to CSV with the cells as it shows them.
#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "read_back.h"
#include "run_zuved.h"
#include "sample_databases.h"

namespace zuved::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// What an output holds for one field: its text as the output's reader
// gives it, nullopt for a null.
using Cell = std::optional<std::string>;
// By the record's CASE text, then by column.
using Grid = std::map<std::string, std::map<std::string, Cell>>;

const std::vector<std::string> kColumns = {"CASE",  "F4D2", "F4D6", "F8D2", "TXT",
                                           "PHONE", "DAY",  "AT",   "CODE"};

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  EXPECT_TRUE(out.good()) << path;
}

// The database, made once: `zuved make`, then the date 07/07/07 of the
// record "no date" replaced by 02/31/85, which no database holds and the
// maker refuses.
const fs::path& database() {
  static const fs::path path = [] {
    const fs::path dir = freshDirectory("every-output");
    const fs::path values = fs::path(ZUVED_TEST_VALUES);
    const CliResult r = runZuved({"make", (values / "every_output.schema.json").string(),
                                  (values / "every_output.rows.csv").string(), "--output",
                                  (dir / "VALUES.DBA").string(), "--quiet"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::string data = readFile((dir / "VALUES.dbm").string());
    const size_t at = data.find("070707");
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) data.replace(at, 6, "023185");
    writeFile(dir / "VALUES.dbm", data);
    return dir / "VALUES.DBA";
  }();
  return path;
}

// Lines of `text` (without their CR LF or LF).
std::vector<std::string> lines(std::string_view text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
    start = end + 1;
  }
  return out;
}

std::vector<std::string> split(std::string_view line, std::string_view separator) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t at; (at = line.find(separator, start)) != std::string_view::npos;
       start = at + separator.size())
    out.emplace_back(line.substr(start, at - start));
  out.emplace_back(line.substr(start));
  return out;
}

// Records of fields in column order; a field equal to `null` is a null.
Grid gridOf(const std::vector<std::vector<std::string>>& records, const std::string& null) {
  Grid grid;
  for (const auto& fields : records) {
    EXPECT_EQ(fields.size(), kColumns.size()) << ::testing::PrintToString(fields);
    if (fields.size() != kColumns.size()) continue;
    auto& row = grid[fields[0]];
    for (size_t i = 0; i < fields.size(); ++i)
      row[kColumns[i]] = fields[i] == null ? Cell() : Cell(fields[i]);
  }
  return grid;
}

// The fields of a JSON object on one line, each value's text as written.
std::vector<std::string> jsonFields(std::string_view object) {
  std::vector<std::string> values;
  size_t i = 1;  // past the '{'
  while (i < object.size() && object[i] != '}') {
    // The key, then ':'.
    i = object.find("\":", object.find('"', i) + 1) + 2;
    const size_t start = i;
    bool inString = false;
    for (; i < object.size(); ++i) {
      const char c = object[i];
      if (inString) {
        if (c == '\\')
          ++i;
        else if (c == '"')
          inString = false;
      } else if (c == '"') {
        inString = true;
      } else if (c == ',' || c == '}') {
        break;
      }
    }
    values.emplace_back(object.substr(start, i - start));
    if (i < object.size() && object[i] == ',') ++i;
  }
  return values;
}

// The record's CASE is a JSON string: its text, for the grid's key.
std::vector<std::string> keyedByCase(std::vector<std::string> fields) {
  if (!fields.empty() && fields[0].size() >= 2)
    fields[0] = fields[0].substr(1, fields[0].size() - 2);
  return fields;
}

// The values of a row of an INSERT's VALUES, a line "(a, b, ...)," (or
// ending in ");"), each literal as written.
std::vector<std::string> sqlValues(std::string_view line) {
  std::string_view inside = line.substr(1, line.rfind(')') - 1);
  std::vector<std::string> values(1);
  bool quoted = false;
  for (size_t i = 0; i < inside.size(); ++i) {
    const char c = inside[i];
    if (c == '\'') quoted = !quoted;
    if (!quoted && c == ',' && i + 1 < inside.size() && inside[i + 1] == ' ') {
      values.emplace_back();
      ++i;
      continue;
    }
    values.back() += c;
  }
  if (values[0].size() >= 2) values[0] = values[0].substr(1, values[0].size() - 2);
  return values;
}

struct Export {
  std::string out;  // standard output, or the file written
  std::string err;
};

Export exportAs(const std::vector<std::string>& args, const std::string& file = "") {
  std::vector<std::string> argv = {"export", database().string()};
  argv.insert(argv.end(), args.begin(), args.end());
  if (!file.empty()) {
    fs::remove(file);
    argv.insert(argv.end(), {"-o", file});
  }
  const CliResult r = runZuved(argv);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return {file.empty() ? r.out : std::string(), r.err};
}

std::string shortest(double value) {
  char text[64];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// Each output read back, with the options every case takes (--dates iso
// where dates are text; --null NULL where a null is a text); `extra` adds
// to them. The warnings each printed are kept by output.
class Outputs {
 public:
  explicit Outputs(std::vector<std::string> extra, std::string name)
      : extra_(std::move(extra)), dir_(freshDirectory("every-output-" + name)) {}

  std::map<std::string, std::string> warnings;

  Grid text(const std::string& format) {
    Export e = run(format, {"-f", format, "--dates", "iso", "--null", "NULL"});
    std::vector<std::vector<std::string>> records;
    if (format == "csv") {
      records = parseCsv(e.out);
    } else if (format == "tsv") {
      for (const std::string& l : lines(e.out)) records.push_back(split(l, "\t"));
    } else {  // markdown: "| a | b |", past the header and its rule
      for (const std::string& l : lines(e.out))
        records.push_back(split(std::string_view(l).substr(2, l.size() - 4), " | "));
      records.erase(records.begin(), records.begin() + 1);
    }
    records.erase(records.begin());  // the header
    return gridOf(records, "NULL");
  }

  Grid json(const std::string& format) {
    Export e = run(format, {"-f", format, "--dates", "iso"});
    std::vector<std::vector<std::string>> records;
    for (std::string l : lines(e.out)) {
      if (l == "[" || l == "]") continue;
      if (l.back() == ',') l.pop_back();
      records.push_back(keyedByCase(jsonFields(l)));
    }
    return gridOf(records, "null");
  }

  Grid postgres() {
    Export e = run("postgres", {"-f", "sql", "--dialect", "postgres", "--dates", "iso"});
    std::vector<std::vector<std::string>> records;
    bool copying = false;
    for (const std::string& l : lines(e.out)) {
      if (l == "\\.") copying = false;
      if (copying) records.push_back(split(l, "\t"));
      if (l.starts_with("COPY ")) copying = true;
    }
    return gridOf(records, "\\N");
  }

  // The rows of the INSERTs of a script in `dialect` (sqlite or mysql).
  Grid insertScript(const std::string& dialect) {
    Export e = run(dialect + " script", {"-f", "sql", "--dialect", dialect, "--dates", "iso"});
    std::vector<std::vector<std::string>> records;
    for (const std::string& l : lines(e.out))
      if (l.starts_with("('")) records.push_back(sqlValues(l));
    return gridOf(records, "NULL");
  }

  // Each value as "TYPE VALUE", reals in their shortest text.
  Grid sqliteFile() {
    const std::string file = (dir_ / "values.sqlite").string();
    run("sqlite", {"-f", "sqlite", "--dates", "iso"}, file);
    std::string select = "SELECT \"CASE\"";
    for (size_t i = 1; i < kColumns.size(); ++i)
      select += ", typeof(\"" + kColumns[i] + "\") || ' ' || \"" + kColumns[i] + "\"";
    Rows rows = sqliteRows(file, select + " FROM \"VALUES\"");
    std::vector<std::vector<std::string>> records;
    for (const Cells& r : rows) {
      std::vector<std::string> fields;
      for (const Cell& c : r) fields.push_back(c.value_or("null"));
      // SQLite writes a real such as 1.0, and Inf for infinity.
      for (size_t i = 1; i < fields.size(); ++i)
        if (fields[i].starts_with("real ")) {
          const std::string v = fields[i].substr(5);
          fields[i] = "real " + (v == "Inf"    ? std::string("inf")
                                 : v == "-Inf" ? std::string("-inf")
                                               : shortest(std::stod(v)));
        }
      records.push_back(fields);
    }
    return gridOf(records, "null");
  }

  std::string workbook() {
    const std::string file = (dir_ / "values.xlsx").string();
    if (!fs::exists(file)) run("xlsx", {"-f", "xlsx"}, file);
    return file;
  }

  // Each cell as "n VALUE FORMAT", "s TEXT", "date ISO", "time HH:MM:SS".
  Grid openpyxl() {
    const CliResult r = runProgram({"/usr/bin/python3", ZUVED_TEST_DUMP_WORKBOOK, workbook()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const nlohmann::json rows = json::parse(r.out)["sheets"][0]["rows"];
    std::vector<std::vector<std::string>> records;
    for (size_t i = 1; i < rows.size(); ++i) {
      std::vector<std::string> fields;
      for (const nlohmann::json& c : rows[i]) {
        if (c.is_null()) {
          fields.push_back("null");
        } else if (c["t"] == "n") {
          const std::string v = c["v"].is_number_integer() ? std::to_string(c["v"].get<int64_t>())
                                                           : shortest(c["v"].get<double>());
          fields.push_back("n " + v + " " + c["f"].get<std::string>());
        } else {
          fields.push_back(c["t"].get<std::string>() + " " + c["v"].get<std::string>());
        }
      }
      fields[0] = fields[0].substr(2);  // the CASE text
      records.push_back(fields);
    }
    return gridOf(records, "null");
  }

  // The sheet as LibreOffice shows it, saved as CSV (UTF-8, each cell's
  // text as shown); a profile of its own, so that runs do not share one.
  std::optional<Grid> libreOffice() {
    if (runProgram({"sh", "-c", "command -v soffice"}).exitCode != 0) return std::nullopt;
    const fs::path out = dir_ / "lo";
    const CliResult r = runProgram(
        {"soffice", "-env:UserInstallation=file://" + (dir_ / "lo-profile").string(), "--headless",
         "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true",
         "--outdir", out.string(), workbook()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::vector<std::string>> records =
        parseCsv(readFile((out / "values.csv").string()));
    if (!records.empty()) records.erase(records.begin());
    return gridOf(records, "\x01");  // a sheet has no null: an empty cell is ""
  }

 private:
  Export run(const std::string& name, std::vector<std::string> args, const std::string& file = "") {
    args.insert(args.end(), extra_.begin(), extra_.end());
    Export e = exportAs(args, file);
    std::string mine;
    for (const std::string& l : lines(e.err))
      if (l.find(" exported;") == std::string::npos) mine += l + "\n";
    warnings[name] = mine;
    return e;
  }

  std::vector<std::string> extra_;
  fs::path dir_;
};

constexpr size_t kOutputCount = 11;
const std::array<const char*, kOutputCount> kOutputNames = {
    "csv",          "tsv",           "markdown", "json",     "ndjson",     "postgres",
    "mysql script", "sqlite script", "sqlite",   "openpyxl", "LibreOffice"};

struct Case {
  const char* name;
  const char* record;  // its CASE text
  const char* column;
  // By kOutputNames; nullptr: a null.
  std::array<const char*, kOutputCount> expected;
};

// Every output read back, in the order of kOutputNames; LibreOffice is
// missing when soffice is.
std::vector<std::optional<Grid>> readAll(Outputs& o) {
  return {o.text("csv"),    o.text("tsv"), o.text("markdown"),      o.json("json"),
          o.json("ndjson"), o.postgres(),  o.insertScript("mysql"), o.insertScript("sqlite"),
          o.sqliteFile(),   o.openpyxl(),  o.libreOffice()};
}

void expectTable(const std::vector<Case>& cases, const std::vector<std::optional<Grid>>& grids) {
  ASSERT_EQ(grids.size(), kOutputCount);
  for (size_t k = 0; k < kOutputCount; ++k) {
    if (!grids[k]) continue;
    for (const Case& c : cases) {
      const auto row = grids[k]->find(c.record);
      ASSERT_NE(row, grids[k]->end()) << kOutputNames[k] << " has no record " << c.record;
      const Cell& got = row->second.at(c.column);
      const Cell want = c.expected[k] ? Cell(c.expected[k]) : Cell();
      EXPECT_EQ(got, want) << c.name << " in " << kOutputNames[k];
    }
  }
}

TEST(EveryOutput, HoldsOneValuePerField) {
  const std::vector<Case> cases = {
      // clang-format off
      //                                     csv, tsv, markdown, json, ndjson, postgres, mysql script, sqlite script, sqlite, openpyxl, LibreOffice
      {"4-byte 3.14159 at 2", "pi", "F4D2",
       {"3.14", "3.14", "3.14", "3.14", "3.14", "3.14159", "3.14159", "3.14159", "real 3.14159", "n 3.14159 0.00", "3.14"}},
      {"4-byte 3.14159 at 6", "pi", "F4D6",
       {"3.141590", "3.141590", "3.141590", "3.141590", "3.141590", "3.14159", "3.14159", "3.14159", "real 3.14159", "n 3.14159 0.000000", "3.141590"}},
      {"4-byte 60500.87890625 at 6", "60500", "F4D6",
       {"60500.880000", "60500.880000", "60500.880000", "60500.880000", "60500.880000", "60500.88", "60500.88", "60500.88", "real 60500.88", "n 60500.88 0.000000", "60500.880000"}},
      {"4-byte 87331.7578125 at 6", "87331", "F4D6",
       {"87331.760000", "87331.760000", "87331.760000", "87331.760000", "87331.760000", "87331.76", "87331.76", "87331.76", "real 87331.76", "n 87331.76 0.000000", "87331.760000"}},
      {"double 0.125 at 2", "pi", "F8D2",
       {"0.13", "0.13", "0.13", "0.13", "0.13", "0.125", "0.125", "0.125", "real 0.125", "n 0.125 0.00", "0.13"}},
      {"double 2.675 (2.67499999...) at 2", "2.675", "F8D2",
       {"2.68", "2.68", "2.68", "2.68", "2.68", "2.675", "2.675", "2.675", "real 2.675", "n 2.675 0.00", "2.68"}},
      {"NaN", "nan", "F8D2",
       {"nan", "nan", "nan", nullptr, nullptr, "NaN", nullptr, nullptr, nullptr, "s nan", "nan"}},
      {"+infinity", "inf", "F8D2",
       {"inf", "inf", "inf", nullptr, nullptr, "Infinity", nullptr, "9e999", "real inf", "s inf", "inf"}},
      {"-infinity", "-inf", "F8D2",
       {"-inf", "-inf", "-inf", nullptr, nullptr, "-Infinity", nullptr, "-9e999", "real -inf", "s -inf", "-inf"}},
      {"-0", "-0", "F8D2",
       {"0.00", "0.00", "0.00", "0.00", "0.00", "-0", "-0", "-0", "real 0", "n 0 0.00", "0.00"}},
      {"empty text", "empty", "TXT",
       {"", "", "", "\"\"", "\"\"", "", "''", "''", "text ", nullptr, ""}},
      {"empty digit string", "empty", "PHONE",
       {"(   )-   -    ", "(   )-   -    ", "(   )-   -    ", "\"(   )-   -    \"", "\"(   )-   -    \"", "(   )-   -    ", "'(   )-   -    '", "'(   )-   -    '", "text (   )-   -    ", "s (   )-   -    ", "(   )-   -    "}},
      {"empty plain digit string", "empty", "CODE",
       {"", "", "", "\"\"", "\"\"", "", "''", "''", "text ", nullptr, ""}},
      {"plain digit string", "pi", "CODE",
       {"12345", "12345", "12345", "\"12345\"", "\"12345\"", "12345", "'12345'", "'12345'", "text 12345", "s 12345", "12345"}},
      {"date", "pi", "DAY",
       {"1985-12-10", "1985-12-10", "1985-12-10", "\"1985-12-10\"", "\"1985-12-10\"", "1985-12-10", "'1985-12-10'", "'1985-12-10'", "text 1985-12-10", "date 1985-12-10", "1985-12-10"}},
      {"a date that is no date", "no date", "DAY",
       {"02/31/85", "02/31/85", "02/31/85", "\"02/31/85\"", "\"02/31/85\"", nullptr, nullptr, nullptr, nullptr, "s 02/31/85", "02/31/85"}},
      {"time", "pi", "AT",
       {"09:30:00", "09:30:00", "09:30:00", "\"09:30:00\"", "\"09:30:00\"", "09:30:00", "'09:30:00'", "'09:30:00'", "text 09:30:00", "time 09:30:00", "09:30:00"}},
      // clang-format on
  };
  Outputs outputs({}, "default");
  const std::vector<std::optional<Grid>> grids = readAll(outputs);
  expectTable(cases, grids);

  // One warning line per column and output, with the counts of each kind,
  // where a value cannot be held as it is; none where it can.
  const std::string nonFinite = "VALUES.DBA: column \"F8D2\": ";
  EXPECT_NE(outputs.warnings["json"].find(
                nonFinite + "1 NaN, 1 inf, 1 -inf written as null (JSON has no such numbers)\n"),
            std::string::npos)
      << outputs.warnings["json"];
  EXPECT_EQ(outputs.warnings["ndjson"], outputs.warnings["json"]);
  for (const char* sqlite : {"sqlite script", "sqlite"})
    EXPECT_NE(
        outputs.warnings[sqlite].find(nonFinite + "1 NaN went in as NULL (SQLite holds no NaN)\n"),
        std::string::npos)
        << outputs.warnings[sqlite];
  EXPECT_NE(outputs.warnings["mysql script"].find(
                nonFinite + "1 NaN and 2 infinities went in as NULL (MySQL's DOUBLE holds none)\n"),
            std::string::npos)
      << outputs.warnings["mysql script"];
  // A date that is no calendar date: NULL in every SQL output, counted.
  for (const char* sql : {"postgres", "mysql script", "sqlite script", "sqlite"})
    EXPECT_NE(outputs.warnings[sql].find(
                  "column \"DAY\": 1 date that is no calendar date went in as NULL\n"),
              std::string::npos)
        << sql << ": " << outputs.warnings[sql];
  EXPECT_NE(
      outputs.warnings["xlsx"].find(
          nonFinite + "1 NaN, 1 inf, 1 -inf written as text (a workbook has no such numbers)"),
      std::string::npos)
      << outputs.warnings["xlsx"];
  for (const char* quiet : {"csv", "tsv", "markdown", "postgres"})
    EXPECT_EQ(outputs.warnings[quiet].find("F8D2"), std::string::npos)
        << quiet << ": " << outputs.warnings[quiet];
  if (!grids.back())
    GTEST_SKIP() << "soffice is not installed: the LibreOffice column was not read";
}

// --exact: the value itself, in its shortest text; -0 keeps its sign, and
// JSON still has no NaN.
TEST(EveryOutput, ExactGivesTheValue) {
  Outputs outputs({"--exact"}, "exact");
  const Grid csv = outputs.text("csv");
  const Grid json = outputs.json("ndjson");
  const std::vector<std::array<const char*, 4>> cases = {
      // record, column, csv, ndjson
      {"pi", "F4D2", "3.14159", "3.14159"},
      {"60500", "F4D6", "60500.88", "60500.88"},
      {"87331", "F4D6", "87331.76", "87331.76"},
      {"2.675", "F8D2", "2.675", "2.675"},
      {"-0", "F8D2", "-0", "-0"},
      {"nan", "F8D2", "nan", nullptr},
      {"-inf", "F8D2", "-inf", nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(csv.at(c[0]).at(c[1]), Cell(c[2])) << c[0] << " " << c[1];
    EXPECT_EQ(json.at(c[0]).at(c[1]), c[3] ? Cell(c[3]) : Cell()) << c[0] << " " << c[1];
  }
}

// --empty-as-null: the empty text and the digit strings without a digit
// (in a layout or plain) are nulls in every output; a workbook shows no cell, which LibreOffice
// saves as an empty field.
TEST(EveryOutput, EmptyAsNullMakesEmptyValuesNull) {
  const std::vector<Case> cases = {
      {"empty text",
       "empty",
       "TXT",
       {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
        ""}},
      {"empty digit string",
       "empty",
       "PHONE",
       {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
        ""}},
      {"empty plain digit string",
       "empty",
       "CODE",
       {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
        ""}},
      {"a text",
       "pi",
       "TXT",
       {"text", "text", "text", "\"text\"", "\"text\"", "text", "'text'", "'text'", "text text",
        "s text", "text"}},
  };
  Outputs outputs({"--empty-as-null"}, "empty-as-null");
  const std::vector<std::optional<Grid>> grids = readAll(outputs);
  expectTable(cases, grids);
  if (!grids.back())
    GTEST_SKIP() << "soffice is not installed: the LibreOffice column was not read";
}

}  // namespace
}  // namespace zuved::test
