// The zuved command: reads "DataEase 4.x" databases and exports them. Each
// subcommand is registered by a function of its own; main parses and runs
// the one chosen.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <functional>
#include <iostream>
#include <optional>

#include "check/check_command.h"
#include "commands.h"
#include "docs/docs_command.h"
#include "docs/value_names.h"
#include "exit_codes.h"
#include "export/export_command.h"
#include "export/format_help.h"
#include "make/make_command.h"
#include "output_safety.h"
#include "schema/schema_command.h"
#include "sql/sql_command.h"
#include "view/view_command.h"
#include "zuved/parallel_read.h"

#ifndef ZUVED_VERSION
#define ZUVED_VERSION "0"
#endif

using namespace zuved::cli;
using zuved::writers::FormatOption;

namespace {

// An option given with an empty value is refused: it would otherwise read
// as the option's default.
const CLI::Validator kNotEmpty(
    [](std::string& value) {
      return value.empty() ? std::string("an empty value") : std::string();
    },
    "", "NOT EMPTY");

// Every subcommand's options, filled in by the parse, and the one chosen.
struct Commands {
  explicit Commands(CLI::App& app) : app(app) {}

  // The options that every subcommand reading a database takes.
  void addCommon(CLI::App* cmd) {
    cmd->add_option(
           "--filter", filterPath,
           "the filter library to load (default: $ZUVED_FILTER, else the one installed with zuved)")
        ->check(kNotEmpty);
    cmd->add_option("--encoding", common.encoding,
                    "code page of the database's text: cp437 (default), raw, or any single-byte "
                    "code page iconv knows");
    cmd->footer(kExitCodeHelp);
  }
  // --lenient, for the subcommands that read a database through the filter.
  void addLenient(CLI::App* cmd) {
    cmd->add_flag("--lenient", common.lenient,
                  "read a definition file whose field classes the filter refuses (5 and more) "
                  "with them read as 0; the file is not changed, and a warning says so");
  }

  CLI::App& app;
  CommonOptions common;
  std::string filterPath;
  InfoOptions info;
  SchemaOptions schema;
  ExportOptions exp;
  std::string exportDates = "delivered";
  CheckOptions check;
  MakeOptions mk;
  ViewOptions view;
  SqlOptions sql;
  std::string sqlDates = "iso";
  std::function<int()> run;  // the chosen subcommand, once parsed
};

// zuved info
void addInfo(Commands& c) {
  CLI::App* infoCmd =
      c.app.add_subcommand("info", "the filter, both files as resolved, and the columns");
  infoCmd->add_option("DB", c.info.database, "the definition file")->required();
  c.addCommon(infoCmd);
  c.addLenient(infoCmd);
  infoCmd->callback([&c] { c.run = [&c] { return runInfo(c.common, c.info); }; });
}

// zuved schema
void addSchema(Commands& c) {
  CLI::App* schemaCmd = c.app.add_subcommand("schema", "the columns of a database");
  schemaCmd->add_option("DB", c.schema.database, "the definition file")->required();
  schemaCmd->add_flag("--json", c.schema.json, "print the columns as JSON");
  schemaCmd
      ->add_option("--sql", c.schema.sqlDialect,
                   "print the CREATE TABLE statement for sqlite, postgres or mysql")
      ->check(CLI::IsMember({"sqlite", "postgres", "mysql"}))
      ->excludes("--json");
  c.addCommon(schemaCmd);
  c.addLenient(schemaCmd);
  schemaCmd->callback([&c] { c.run = [&c] { return runSchema(c.common, c.schema); }; });
}

// zuved export: the options of the SQL and SQLite outputs.
void addExportSqlOptions(CLI::App* exportCmd, Commands& c) {
  exportCmd
      ->add_option("--dialect", c.exp.sqlDialect,
                   formatOptionHelp(FormatOption::Dialect,
                                    "sqlite (default), postgres or mysql; postgres and mysql take "
                                    "only UTF-8, so with --encoding raw text that is not UTF-8 "
                                    "stops the export"))
      ->check(CLI::IsMember({"sqlite", "postgres", "mysql"}));
  exportCmd
      ->add_option("--if-exists", c.exp.ifExists,
                   formatOptionHelp(FormatOption::IfExists,
                                    "when the script meets a table of its name: fail (default), "
                                    "replace (DROP TABLE IF EXISTS first) or append (CREATE TABLE "
                                    "IF NOT EXISTS, then the rows)"))
      ->check(CLI::IsMember({"fail", "replace", "append"}));
  exportCmd
      ->add_option("--table", c.exp.table,
                   formatOptionHelp(FormatOption::TableName,
                                    "the table's name, for one database (default: the definition "
                                    "file's base name)"))
      ->check(kNotEmpty);
  exportCmd->add_flag("--append", c.exp.append,
                      formatOptionHelp(FormatOption::Append,
                                       "add the rows to the table of an existing file (created if "
                                       "missing), all or nothing; a table of the same name must "
                                       "have the same columns"));
  exportCmd->add_flag(
      "--replace", c.exp.replace,
      formatOptionHelp(FormatOption::Replace, "replace an existing file as a whole"));
}

// zuved export
void addExport(Commands& c) {
  CLI::App* exportCmd =
      c.app.add_subcommand("export", "export the records of one or more databases");
  exportCmd->add_option("DB", c.exp.databases, "definition files")->required();
  exportCmd->add_option("-f,--format", c.exp.format, formatHelp(c.exp.format));
  exportCmd
      ->add_option("-o,--output", c.exp.output,
                   "output file (- for stdout), or an existing directory (one file per "
                   "database); default stdout")
      ->check(kNotEmpty);
  exportCmd->add_option(
      "--delimiter", c.exp.delimiter,
      formatOptionHelp(FormatOption::Delimiter, "the field delimiter (default ,)"));
  exportCmd->add_option(
      "--null", c.exp.nullText,
      formatOptionHelp(FormatOption::Null, "text written for a null value (default empty)"));
  exportCmd->add_flag("--no-header", c.exp.noHeader,
                      formatOptionHelp(FormatOption::NoHeader, "no header line"));
  exportCmd->add_option("--limit", c.exp.limitText, "export at most N records per database")
      ->check(kNotEmpty);
  exportCmd
      ->add_option("--columns", c.exp.columns,
                   "only these columns, in this order: A,B,... (a name holding a comma or a "
                   "quote in double quotes, as in CSV)")
      ->check(kNotEmpty);
  exportCmd
      ->add_option("--column", c.exp.column,
                   "only this column, taken as it is written; repeat it for more, after those "
                   "of --columns")
      ->check(kNotEmpty);
  exportCmd->add_option("-j,--jobs", c.exp.jobs, "databases exported at once (default 1)")
      ->check(CLI::Range(1u, 1024u));
  exportCmd
      ->add_option("--threads", c.exp.threads,
                   "threads reading one database (default: the cores available; 1 reads on one "
                   "thread)")
      ->check(CLI::Range(1u, 256u));
  exportCmd->add_flag("--exact", c.exp.exact,
                      formatOptionHelp(FormatOption::Exact,
                                       "floats as the shortest text that reads back exactly, not "
                                       "with the column's decimals"));
  exportCmd->add_flag("--empty-as-null", c.exp.emptyAsNull,
                      "an empty text and a digit string that holds no digit are null (the --null "
                      "text, SQL NULL, JSON null), as empty numbers, dates and choices are");
  addExportSqlOptions(exportCmd, c);
  exportCmd->add_flag("--partial", c.exp.partial,
                      "when reading stops short (exit 3), put what was read in place anyway");
  exportCmd
      ->add_option(
          "--dates", c.exportDates,
          "delivered (default: as the database shows them) or iso: dates as YYYY-MM-DD in every "
          "format; "
          "times unchanged; a date that is no calendar date stays as delivered and is counted in a "
          "warning")
      ->check(CLI::IsMember({"delivered", "iso"}));
  exportCmd
      ->add_option("--date-order", c.exp.dateOrder,
                   "for --dates iso and --format " + formatsTaking(FormatOption::DateOrder) +
                       ", the order dates were kept in: mdy (default), dmy or ymd")
      ->check(CLI::IsMember({"mdy", "dmy", "ymd"}));
  exportCmd
      ->add_option("--century-pivot", c.exp.centuryPivot,
                   "for --dates iso and --format " + formatsTaking(FormatOption::CenturyPivot) +
                       ": a two-digit year below YY is 20YY, any other 19YY (default " +
                       std::to_string(zuved::kDefaultCenturyPivot) + ")")
      ->check(CLI::Range(0, 100));
  exportCmd->add_flag("-q,--quiet", c.common.quiet, "no summary line on stderr");
  c.addCommon(exportCmd);
  c.addLenient(exportCmd);
  exportCmd->callback([&c, exportCmd] {
    for (const CLI::Option* o : exportCmd->get_options())
      if (o->count() > 0 && !o->get_lnames().empty())
        c.exp.given.push_back("--" + o->get_lnames().front());
    c.exp.isoDates = c.exportDates == "iso";
    c.run = [&c] { return runExport(c.common, c.exp); };
  });
}

// zuved check
void addCheck(Commands& c) {
  CLI::App* checkCmd = c.app.add_subcommand(
      "check",
      "what both files of each database hold, what the library makes of them, and every problem");
  checkCmd->add_option("DB", c.check.databases, "definition files")->required();
  checkCmd->add_flag("--json", c.check.json, "one JSON object per database, one per line");
  c.addCommon(checkCmd);
  checkCmd->footer(kCheckExitCodeHelp);
  checkCmd->callback([&c] { c.run = [&c] { return runCheck(c.common, c.check); }; });
}

// zuved make
void addMake(Commands& c) {
  CLI::App* makeCmd =
      c.app.add_subcommand("make", "make a database from a schema (JSON) and rows (CSV)");
  makeCmd->add_option("SCHEMA", c.mk.schema, "the fields, as JSON")->required();
  makeCmd->add_option("ROWS", c.mk.rows, "the records, as CSV in the text forms export prints")
      ->required();
  makeCmd
      ->add_option("-o,--output", c.mk.output,
                   "the definition file to write (NAME.DBA; its data file is NAME.dbm)")
      ->required()
      ->check(kNotEmpty);
  makeCmd->add_option(
      "--encoding", c.mk.encoding,
      "code page to store text in: cp437 (default), raw, or any single-byte code page iconv knows");
  makeCmd->add_option("--delimiter", c.mk.delimiter, "CSV field delimiter (default ,)");
  makeCmd->add_option("--date-order", c.mk.dateOrder,
                      "the order of the rows' dates: mdy (default), dmy or ymd; a date that "
                      "names no day of the calendar in it is refused");
  makeCmd->add_option("--null", c.mk.nullText,
                      "a cell of this text is an empty field, as an empty cell is");
  makeCmd->add_flag("--no-header", c.mk.noHeader,
                    "the rows have no header line; their columns are the fields in schema order");
  makeCmd->add_flag("-q,--quiet", c.mk.quiet, "no summary line on stderr");
  makeCmd->footer(kMakeExitCodeHelp);
  makeCmd->callback([&c] { c.run = [&c] { return runMake(c.mk); }; });
}

// zuved view
void addView(Commands& c) {
  CLI::App* viewCmd = c.app.add_subcommand("view", "look at a database in the terminal");
  viewCmd->add_option("DB", c.view.database, "the definition file")->required();
  viewCmd->add_flag("--empty-as-null", c.view.emptyAsNull,
                    "a digit string that holds no digit is shown empty, as an empty field is");
  c.addCommon(viewCmd);
  c.addLenient(viewCmd);
  viewCmd->footer(
      std::string("Keys: arrows, PgUp/PgDn/space, Home/End or g/G, NG or :N for record N,\n"
                  "/text and ?text to search, n/N to repeat, q or Ctrl-C to quit.\n") +
      kExitCodeHelp);
  viewCmd->callback([&c] { c.run = [&c] { return runView(c.common, c.view); }; });
}

// zuved sql
void addSql(Commands& c) {
  CLI::App* sqlCmd = c.app.add_subcommand(
      "sql", "run one SQL query over databases read in place, each a table under its base name");
  sqlCmd->add_option("QUERY", c.sql.query, "the query (one SELECT)")->required();
  sqlCmd->add_option("DB", c.sql.databases, "definition files")->required();
  sqlCmd->add_option("-f,--format", c.sql.format, formatHelp(c.sql.format));
  sqlCmd->add_option("-o,--output", c.sql.output, "output file (- for stdout); default stdout");
  sqlCmd->add_option("--delimiter", c.sql.delimiter, "the field delimiter (csv; default ,)");
  sqlCmd->add_option("--null", c.sql.nullText, "text written for a null value (default empty)");
  sqlCmd->add_flag("--no-header", c.sql.noHeader, "no header line (csv, tsv)");
  sqlCmd->add_option("--dialect", c.sql.sqlDialect, "sql: sqlite (default), postgres or mysql")
      ->check(CLI::IsMember({"sqlite", "postgres", "mysql"}));
  sqlCmd->add_flag("--append", c.sql.append, "sqlite: add the rows to an existing file");
  sqlCmd->add_flag("--replace", c.sql.replace, "sqlite: replace an existing file as a whole");
  sqlCmd
      ->add_option("--dates", c.sqlDates,
                   "the tables' dates: iso (default, YYYY-MM-DD as -f sqlite --dates iso stores "
                   "them) or delivered (as the database shows them)")
      ->check(CLI::IsMember({"delivered", "iso"}));
  sqlCmd
      ->add_option("--date-order", c.sql.dateOrder,
                   "the order dates were kept in: mdy (default), dmy or ymd")
      ->check(CLI::IsMember({"mdy", "dmy", "ymd"}));
  sqlCmd
      ->add_option("--century-pivot", c.sql.centuryPivot,
                   "a two-digit year below YY is 20YY, any other 19YY (default " +
                       std::to_string(zuved::kDefaultCenturyPivot) + ")")
      ->check(CLI::Range(0, 100));
  sqlCmd->add_flag("--empty-as-null", c.sql.emptyAsNull,
                   "the tables' empty texts and digit strings that hold no digit are NULL, as "
                   "empty numbers, dates and choices are");
  sqlCmd->add_flag("-q,--quiet", c.common.quiet, "no summary line on stderr");
  c.addCommon(sqlCmd);
  c.addLenient(sqlCmd);
  sqlCmd->callback([&c, sqlCmd] {
    for (const CLI::Option* o : sqlCmd->get_options())
      if (o->count() > 0 && !o->get_lnames().empty())
        c.sql.given.push_back("--" + o->get_lnames().front());
    c.sql.isoDates = c.sqlDates == "iso";
    c.run = [&c] { return runSql(c.common, c.sql); };
  });
}

// An unknown first word is a mistyped command, not a missing one: the
// refusal that names it, or nothing.
std::optional<std::string> unknownCommand(CLI::App& app, int argc, char** argv) {
  std::string known;
  bool isCommand = false;
  for (CLI::App* sub : app.get_subcommands({})) {
    if (argc > 1 && sub->check_name(argv[1])) isCommand = true;
    if (sub->get_group().empty()) continue;  // hidden: not offered
    known += (known.empty() ? "" : ", ") + sub->get_name();
  }
  if (argc > 1 && argv[1][0] != '-' && !isCommand)
    return std::string("unknown command \"") + argv[1] + "\"; the commands are " + known;
  return std::nullopt;
}

}  // namespace

// The help or the version, once printed: exit 4 if it could not be written
// (a full disk, a closed pipe), as for any output.
int printedOrFailed(int code) {
  std::cout.flush();
  if (!std::cout || std::fflush(stdout) != 0 || std::ferror(stdout)) {
    printError("cannot write to standard output");
    return kExitWriteFailed;
  }
  return code;
}

int main(int argc, char** argv) {
  CLI::App app{"zuved - reads \"DataEase 4.x\" databases and exports their records"};
  app.footer(kExitCodeHelp);
  app.set_version_flag("--version", "zuved " ZUVED_VERSION);
  app.require_subcommand(1);
  // CLI11's own messages say whose they are, like every other.
  app.failure_message([](const CLI::App*, const CLI::Error& e) {
    return std::string("zuved: ") + e.what() + "\nRun with --help for more information.\n";
  });

  Commands c(app);
  addInfo(c);
  addSchema(c);
  addExport(c);
  addCheck(c);
  addMake(c);
  addView(c);
  addSql(c);
  addDocsCommand(app, ZUVED_VERSION, c.run);  // hidden; walks the commands above
  zuved::cli::docs::nameValues(app);

  if (std::optional<std::string> refusal = unknownCommand(app, argc, argv)) {
    printError(*refusal);
    return kExitUsage;
  }
  zuved::output::interrupts::install();
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return printedOrFailed(app.exit(e));
  } catch (const CLI::CallForAllHelp& e) {
    return printedOrFailed(app.exit(e));
  } catch (const CLI::CallForVersion& e) {
    return printedOrFailed(app.exit(e));
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return kExitUsage;
  }
  if (!c.filterPath.empty()) c.common.filterPath = c.filterPath;
  return c.run ? c.run() : kExitUsage;
}
