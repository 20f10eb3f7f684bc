// module_arguments.cpp - the arguments of a zuved virtual table.
#include "module_arguments.h"

#include <charconv>
#include <filesystem>
#include <set>

namespace zuved::sqlite {
namespace {

// Turns the raw arguments of a zuved table into a checked TableArguments. parseTableArguments
// splits each argument into key and value, strips whitespace and quotes, and hands the pair to
// take(), which sets one field or throws std::invalid_argument. The path comes out as written;
// resolvedPath() ties a relative one to a database file's folder in a separate step.
// quoteArgument() goes the other way, from plain text to a quoted value.
std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// A value as SQLite hands it over: the token as written, quotes included.
std::string unquoted(const std::string& token) {
  const std::string t = trimmed(token);
  // Text without a matching pair of outer quotes comes back trimmed but otherwise as written, a
  // lone quote included.
  if (t.size() < 2 || (t.front() != '\'' && t.front() != '"') || t.back() != t.front()) return t;
  const char quote = t.front();
  std::string out;
  for (size_t i = 1; i + 1 < t.size(); ++i) {
    out += t[i];
    // Skips the second quote of a doubled pair: 'it''s' gives it's. The bound keeps the closing
    // quote from being taken as half of a pair.
    if (t[i] == quote && i + 2 < t.size() && t[i + 1] == quote) ++i;
  }
  return out;
}

// The match is exact and in lower case: TRUE or an empty value throws.
bool parseFlag(const std::string& key, const std::string& value) {
  if (value == "1" || value == "true" || value == "yes" || value == "on") return true;
  if (value == "0" || value == "false" || value == "no" || value == "off") return false;
  throw std::invalid_argument(key + " takes 1 or 0, not \"" + value + "\"");
}

int parsePivot(const std::string& value) {
  int pivot = -1;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), pivot);
  // Comparing end with the end of the value refuses trailing characters, so 50x fails instead of
  // being read as 50.
  if (ec != std::errc() || end != value.data() + value.size() || pivot < 0 || pivot > 100)
    throw std::invalid_argument("century_pivot takes a number from 0 to 100, not \"" + value +
                                "\"");
  return pivot;
}

void take(TableArguments& args, const std::string& key, const std::string& value) {
  if (key == "path") {
    args.path = value;
  } else if (key == "encoding") {
    args.encoding = value;
  } else if (key == "lenient") {
    args.lenient = parseFlag(key, value);
  } else if (key == "empty_as_null") {
    args.emptyAsNull = parseFlag(key, value);
  } else if (key == "dates") {
    if (value != "iso" && value != "delivered")
      throw std::invalid_argument("dates takes iso or delivered, not \"" + value + "\"");
    args.isoDates = value == "iso";
  } else if (key == "date_order") {
    const std::optional<DateOrder> order = parseDateOrder(value);
    if (!order)
      throw std::invalid_argument("date_order takes mdy, dmy or ymd, not \"" + value + "\"");
    args.dateRule.order = *order;
  } else if (key == "century_pivot") {
    args.dateRule.centuryPivot = parsePivot(value);
  } else if (key == "filter") {
    // An empty value is stored too; ModuleState::filterFor() then uses the default filter, as if
    // none were named.
    args.filter = value;
  } else {
    throw std::invalid_argument("unknown argument \"" + key +
                                "\"; zuved takes path, encoding, lenient, empty_as_null, dates, "
                                "date_order, century_pivot and filter");
  }
}

}  // namespace

TableArguments parseTableArguments(const std::vector<std::string>& arguments) {
  TableArguments args;
  std::set<std::string> given;
  for (const std::string& argument : arguments) {
    const std::string t = trimmed(argument);
    const size_t eq = t.find('=');
    // A leading quote marks the whole argument as a path, so 'A=B.DBA' is not split at its equals
    // sign.
    const bool quoted = !t.empty() && (t.front() == '\'' || t.front() == '"');
    if (eq == std::string::npos || quoted) {
      if (arguments.size() != 1)
        throw std::invalid_argument("arguments are key=value: \"" + t + "\" is not");
      args.path = unquoted(t);
      continue;
    }
    // Only the first equals sign splits: path=A=B.DBA names A=B.DBA.
    const std::string key = trimmed(t.substr(0, eq));
    // A second value would silently take the place of the first.
    if (!given.insert(key).second)
      throw std::invalid_argument("argument \"" + key + "\" is given twice");
    take(args, key, unquoted(t.substr(eq + 1)));
  }
  // Catches an empty list as well as an empty value such as path=''.
  if (args.path.empty())
    throw std::invalid_argument("no database: name its definition file, path='NAME.DBA'");
  return args;
}

std::string resolvedPath(const std::string& path, const char* databaseFile) {
  const std::filesystem::path p(path);
  if (p.is_absolute() || databaseFile == nullptr || *databaseFile == '\0') return path;
  // With /data/t.db, sub/X.DBA becomes /data/sub/X.DBA.
  return (std::filesystem::path(databaseFile).parent_path() / p).string();
}

// unquoted() undoes this: O'NEIL becomes 'O''NEIL' and reads back unchanged.
std::string quoteArgument(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

}  // namespace zuved::sqlite
