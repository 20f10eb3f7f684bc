// The checks of an export's options and outputs, which zuved export and
// zuved sql both pass, and the writer options the options give.
#include "export_options.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "csv_delimiter.h"
#include "format_help.h"
#include "server_target.h"
#include "server_url.h"
#include "zuved/ascii_case.h"
#include "zuved/dates.h"
#include "zuved/host_files.h"

namespace zuved::cli {

using output::InputFiles;
using output::pathExists;
using output::RefusedOutput;
using writers::FormatInfo;
using writers::FormatOption;
using writers::kFormatOptions;
using writers::optionName;
using writers::WriterOptions;

namespace {

namespace fs = std::filesystem;

bool given(const ExportOptions& options, std::string_view name) {
  return std::find(options.given.begin(), options.given.end(), name) != options.given.end();
}

}  // namespace

// The definition files of the run and every file that may serve as one's
// data file (the name a reader forms, in any case), so that no output
// lands on one of them.
InputFiles inputsOf(const std::vector<std::string>& databases) {
  InputFiles inputs;
  for (const std::string& db : databases) {
    inputs.add(db);
    const fs::path path(db);
    const std::string dataName = zuved::dataFileNameFor(path.filename().string());
    if (dataName.empty()) continue;
    const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
    inputs.addDataName(dir.string(), dataName, db);
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (zuved::sameIgnoringAsciiCase(name, dataName)) inputs.add(it->path().string());
    }
  }
  return inputs;
}

const FormatInfo* exportFormat(ExportOptions& options, std::string& why) {
  if (options.db.empty()) {
    const FormatInfo* format = writers::findFormat(options.format);
    if (format == nullptr) why = unknownFormat(options.format);
    return format;
  }
  const std::optional<table::SqlDialect> dialect = writers::serverDialect(options.db);
  if (!dialect) {
    why = "--db takes a URL that begins postgresql://, postgres://, mysql:// or mariadb://";
    return nullptr;
  }
  if (given(options, "--format") && options.format != "sql") {
    why =
        "--db loads the rows into a server, as --format sql would write them; it takes no "
        "--format " +
        options.format;
    return nullptr;
  }
  const std::string name = *dialect == table::SqlDialect::Postgres ? "postgres" : "mysql";
  if (given(options, "--dialect") && options.sqlDialect != name) {
    why = "--dialect " + options.sqlDialect + " contradicts --db, whose server takes " + name;
    return nullptr;
  }
  options.sqlDialect = name;
  options.format = "sql";
  return &writers::serverFormat();
}

// An option that some formats take, given with another, would be silently
// ignored; which format takes which is for the format's entry to say.
std::optional<std::string> refusedOptions(const ExportOptions& options, const FormatInfo& format) {
  if (!usableDelimiter(options.delimiter))
    return std::string("--delimiter must be ") + kDelimiterRule;
  for (FormatOption o : kFormatOptions) {
    const std::string name(optionName(o));
    if (!given(options, name) || format.options.has(o)) continue;
    // --dates iso rewrites the dates of every format by the date options.
    const bool dateOption = o == FormatOption::DateOrder || o == FormatOption::CenturyPivot;
    if (dateOption && options.isoDates) continue;
    if (dateOption)
      return name + " works with --dates iso only, or with --format " + formatsTaking(o);
    return name + " works with --format " + formatsTaking(o) + " only";
  }
  if (options.append && options.replace)
    return std::string("--append and --replace exclude each other");
  if ((options.isoDates || format.typedDates) && !parseDateOrder(options.dateOrder))
    return std::string("--date-order must be mdy, dmy or ymd");
  return std::nullopt;
}

std::optional<std::string> refusedOutput(const ExportOptions& options, const FormatInfo& format,
                                         const std::string& path, const InputFiles& inputs) {
  try {
    inputs.refuseAsOutput(path);
  } catch (const RefusedOutput& err) {
    return std::string(err.what());
  }
  // A file that is added to may hold more than this export: it is
  // replaced or added to only when asked.
  if (format.appends && !options.append && !options.replace && pathExists(path))
    return path + " exists; --append adds the rows to it, --replace replaces the whole file";
  if (format.needsFile && path.empty())
    return "--format " + std::string(format.name) +
           " needs --output naming a file: it cannot go to standard output";
  return std::nullopt;
}

std::optional<std::string> refusedBom(const ExportOptions& options, const CodePage& codePage) {
  if (!options.bom || !codePage.isRaw()) return std::nullopt;
  return std::string(
      "--bom marks the output as UTF-8, but with --encoding raw its text is the database's "
      "bytes unchanged; name the database's code page with --encoding");
}

table::NameStyle nameStyleOf(const ExportOptions& options) {
  return table::parseNameStyle(options.names).value_or(table::NameStyle::AsIs);
}

WriterOptions writerOptionsFrom(const ExportOptions& options, const CodePage& codePage) {
  WriterOptions writerOptions;
  writerOptions.text.codePage = &codePage;
  writerOptions.text.exact = options.exact;
  writerOptions.nullText = options.nullText;
  writerOptions.delimiter = options.delimiter[0];
  writerOptions.header = !options.noHeader;
  writerOptions.eol = options.eol;
  writerOptions.quoteAll = options.quote == "all";
  writerOptions.bom = options.bom;
  writerOptions.sqlDialect = options.sqlDialect;
  writerOptions.ifExists = options.ifExists;
  writerOptions.append = options.append;
  return writerOptions;
}

}  // namespace zuved::cli
