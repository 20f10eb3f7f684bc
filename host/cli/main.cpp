// The zuved command: reads "DataEase 4.x" databases and exports them. Each
// subcommand is registered by a function of its own; main parses and runs
// the one chosen.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/check_command.h"
#include "command_definitions.h"
#include "commands.h"
#include "docs/docs_command.h"
#include "exit_codes.h"
#include "export/export_command.h"
#include "link/link_command.h"
#include "make/make_command.h"
#include "network_part.h"
#include "option_definitions.h"
#include "output_safety.h"
#include "schema/schema_command.h"
#include "serve/serve_command.h"
#include "sql/sql_command.h"
#include "view/view_command.h"
#include "zuved/closest_names.h"
#include "zuved/parallel_read.h"

#ifndef ZUVED_VERSION
// Stands in when the build names no version. It has to stay a string literal, because main joins
// it to "zuved " by literal concatenation; with this fallback --version prints "zuved 0".
#define ZUVED_VERSION "0"
#endif

using namespace zuved::cli;
using zuved::writers::FormatOption;

namespace {

// The long names of the options given to `cmd`, for the refusals that
// depend on which were given.
std::vector<std::string> givenOptions(const CLI::App* cmd) {
  std::vector<std::string> given;
  // count() is how often the parse met the option, so an option left at its default is not listed,
  // and the answer is right only once the command is parsed. One typed by its short name or an
  // alias is listed under its first long name; a positional without a long name is skipped.
  for (const CLI::Option* o : cmd->get_options())
    if (o->count() > 0 && !o->get_lnames().empty()) given.push_back("--" + o->get_lnames().front());
  return given;
}

// The subcommand `name`, by its definition.
CLI::App* addCommand(CLI::App& app, std::string_view name) {
  // The app owns the subcommand; the pointer is only borrowed and is good for as long as the app
  // lives.
  return app.add_subcommand(std::string(name), std::string(commandDefinition(name).summary));
}

// Every subcommand's options, filled in by the parse, and the one chosen.
struct Commands {
  // The parse writes into the fields below and the callbacks capture this object by reference, so
  // it must stay at one address from the first add function until run has returned. main keeps it
  // as a local for all that time.
  explicit Commands(CLI::App& app) : app(app) {}

  // The options that every subcommand reading a database takes.
  void addCommon(CLI::App* cmd) {
    flags::add(cmd, flags::filter(), filterPath);
    flags::add(cmd, flags::encoding(), common.encoding);
    // Setting a footer replaces the one before, so a subcommand with exit codes or keys of its own
    // to explain must call footer() after addCommon, as check, view and serve do.
    cmd->footer(kExitCodeHelp);
  }
  // --lenient, for the subcommands that read a database through the filter.
  void addLenient(CLI::App* cmd) { flags::add(cmd, flags::lenient(), common.lenient); }

  CLI::App& app;
  CommonOptions common;
  // Kept apart from common.filterPath, which main overwrites only when this is not empty; without
  // the option, the value CommonOptions starts with stands.
  std::string filterPath;
  InfoOptions info;
  SchemaOptions schema;
  ExportOptions exp;
  // The --dates texts are held here because the option structs want a bool: each callback compares
  // its text with "iso". The defaults differ: export starts from "delivered", sql and link from
  // "iso".
  std::string exportDates = "delivered";
  CheckOptions check;
  MakeOptions mk;
  ViewOptions view;
  SqlOptions sql;
  std::string sqlDates = "iso";
  LinkOptions link;
  std::string linkDates = "iso";
  ServeOptions serve;
  // Stays empty when the chosen subcommand has no callback, as serve in a ZUVED_NETWORK_APART
  // build; main tests it before calling.
  std::function<int()> run;  // the chosen subcommand, once parsed
};

// zuved info
void addInfo(Commands& c) {
  CLI::App* infoCmd = addCommand(c.app, "info");
  flags::add(infoCmd, flags::database(), c.info.database)->required();
  c.addCommon(infoCmd);
  c.addLenient(infoCmd);
  // Two steps, here and in the other subcommands: the outer lambda runs inside app.parse and only
  // stores the inner one, which main calls later. Work done in the outer one would start before
  // main has copied the filter path into common, and its exceptions would pass through the parser.
  infoCmd->callback([&c] { c.run = [&c] { return runInfo(c.common, c.info); }; });
}

// zuved schema
void addSchema(Commands& c) {
  CLI::App* schemaCmd = addCommand(c.app, "schema");
  flags::add(schemaCmd, flags::database(), c.schema.database)->required();
  flags::add(schemaCmd, flags::schemaJson(), c.schema.json);
  // excludes() looks the other option up by name at once, so --json must be registered before this
  // line. The exclusion works both ways, whichever is typed first.
  flags::add(schemaCmd, flags::schemaSql(), c.schema.sqlDialect)->excludes("--json");
  c.addCommon(schemaCmd);
  c.addLenient(schemaCmd);
  schemaCmd->callback([&c] { c.run = [&c] { return runSchema(c.common, c.schema); }; });
}

// zuved export
void addExport(Commands& c) {
  using flags::Dates;
  CLI::App* exportCmd = addCommand(c.app, "export");
  ExportOptions& e = c.exp;
  flags::add(exportCmd, flags::databases(), e.databases)->required();
  flags::add(exportCmd, flags::format(), e.format);
  flags::add(exportCmd, flags::output(flags::Outputs::FileOrDirectory), e.output);
  // Relies on --output having been added on the line before; giving both is a parse error, which
  // main ends with kExitUsage.
  flags::add(exportCmd, flags::db(), e.db)->excludes("--output");
  flags::add(exportCmd, flags::delimiter(), e.delimiter);
  flags::add(exportCmd, flags::null(), e.nullText);
  flags::add(exportCmd, flags::noHeader(), e.noHeader);
  flags::add(exportCmd, flags::eol(), e.eol);
  flags::add(exportCmd, flags::quote(), e.quote);
  flags::add(exportCmd, flags::bom(), e.bom);
  flags::add(exportCmd, flags::limit(), e.limitText);
  flags::add(exportCmd, flags::columns(), e.columns);
  flags::add(exportCmd, flags::column(), e.column);
  flags::add(exportCmd, flags::jobs(), e.jobs);
  flags::add(exportCmd, flags::threads(), e.threads);
  flags::add(exportCmd, flags::exact(), e.exact);
  flags::add(exportCmd, flags::emptyAsNull(), e.emptyAsNull);
  flags::add(exportCmd, flags::dialect(), e.sqlDialect);
  flags::add(exportCmd, flags::ifExists(), e.ifExists);
  flags::add(exportCmd, flags::table(), e.table);
  flags::add(exportCmd, flags::names(), e.names);
  flags::add(exportCmd, flags::append(), e.append);
  flags::add(exportCmd, flags::replace(), e.replace);
  flags::add(exportCmd, flags::partial(), e.partial);
  flags::add(exportCmd, flags::dates(Dates::Export), c.exportDates);
  flags::add(exportCmd, flags::dateOrder(Dates::Export), e.dateOrder);
  flags::add(exportCmd, flags::centuryPivot(Dates::Export), e.centuryPivot);
  flags::add(exportCmd, flags::quiet(), c.common.quiet);
  c.addCommon(exportCmd);
  c.addLenient(exportCmd);
  exportCmd->callback([&c, exportCmd] {
    // Collected in the callback, since at registration no option has a count yet and the list
    // would be empty.
    c.exp.given = givenOptions(exportCmd);
    c.exp.isoDates = c.exportDates == "iso";
    c.run = [&c] { return runExport(c.common, c.exp); };
  });
}

// zuved check
void addCheck(Commands& c) {
  CLI::App* checkCmd = addCommand(c.app, "check");
  flags::add(checkCmd, flags::databases(), c.check.databases)->required();
  flags::add(checkCmd, flags::checkJson(), c.check.json);
  c.addCommon(checkCmd);
  // Must follow addCommon, whose general exit code help it replaces.
  checkCmd->footer(kCheckExitCodeHelp);
  checkCmd->callback([&c] { c.run = [&c] { return runCheck(c.common, c.check); }; });
}

// zuved make
void addMake(Commands& c) {
  CLI::App* makeCmd = addCommand(c.app, "make");
  flags::add(makeCmd, flags::schemaFile(), c.mk.schema)->required();
  flags::add(makeCmd, flags::rowsFile(), c.mk.rows)->required();
  flags::add(makeCmd, flags::makeOutput(), c.mk.output)->required();
  flags::add(makeCmd, flags::makeEncoding(), c.mk.encoding);
  flags::add(makeCmd, flags::makeDelimiter(), c.mk.delimiter);
  flags::add(makeCmd, flags::makeDateOrder(), c.mk.dateOrder);
  flags::add(makeCmd, flags::makeNull(), c.mk.nullText);
  flags::add(makeCmd, flags::makeNoHeader(), c.mk.noHeader);
  // make takes no CommonOptions, so its quiet and encoding live in MakeOptions and addCommon is
  // not called; that is also why it sets its footer itself.
  flags::add(makeCmd, flags::quiet(), c.mk.quiet);
  makeCmd->footer(kMakeExitCodeHelp);
  makeCmd->callback([&c] { c.run = [&c] { return runMake(c.mk); }; });
}

// zuved view
void addView(Commands& c) {
  CLI::App* viewCmd = addCommand(c.app, "view");
  flags::add(viewCmd, flags::database(), c.view.database)->required();
  flags::add(viewCmd, flags::viewEmptyAsNull(), c.view.emptyAsNull);
  c.addCommon(viewCmd);
  c.addLenient(viewCmd);
  viewCmd->footer(
      std::string("Keys: arrows, PgUp/PgDn/space, Home/End or g/G, NG or :N for record N,\n"
                  "/text and ?text to search, n/N to repeat, q or Ctrl-C to quit.\n") +
      kExitCodeHelp);
  viewCmd->callback([&c] { c.run = [&c] { return runView(c.common, c.view); }; });
}

// zuved sql: the result's options are the export's definitions, into the
// export's options.
void addSql(Commands& c) {
  using flags::Dates;
  CLI::App* sqlCmd = addCommand(c.app, "sql");
  // A reference into c.sql, so the parse fills the result's options in place. Export options not
  // registered here, such as the limit, the column choice and the jobs, keep their ExportOptions
  // defaults.
  ExportOptions& e = c.sql.result;
  flags::add(sqlCmd, flags::query(), c.sql.query)->required();
  flags::add(sqlCmd, flags::databases(), e.databases)->required();
  flags::add(sqlCmd, flags::format(), e.format);
  flags::add(sqlCmd, flags::output(flags::Outputs::OneFile), e.output);
  flags::add(sqlCmd, flags::db(), e.db)->excludes("--output");
  flags::add(sqlCmd, flags::delimiter(), e.delimiter);
  flags::add(sqlCmd, flags::null(), e.nullText);
  flags::add(sqlCmd, flags::noHeader(), e.noHeader);
  flags::add(sqlCmd, flags::eol(), e.eol);
  flags::add(sqlCmd, flags::quote(), e.quote);
  flags::add(sqlCmd, flags::bom(), e.bom);
  flags::add(sqlCmd, flags::dialect(), e.sqlDialect);
  flags::add(sqlCmd, flags::names(), e.names);
  flags::add(sqlCmd, flags::ifExists(), e.ifExists);
  flags::add(sqlCmd, flags::table(), e.table);
  flags::add(sqlCmd, flags::append(), e.append);
  flags::add(sqlCmd, flags::replace(), e.replace);
  flags::add(sqlCmd, flags::dates(Dates::Tables), c.sqlDates);
  flags::add(sqlCmd, flags::dateOrder(Dates::Tables), e.dateOrder);
  flags::add(sqlCmd, flags::centuryPivot(Dates::Tables), e.centuryPivot);
  flags::add(sqlCmd, flags::emptyAsNull(), e.emptyAsNull);
  flags::add(sqlCmd, flags::quiet(), c.common.quiet);
  c.addCommon(sqlCmd);
  c.addLenient(sqlCmd);
  sqlCmd->callback([&c, sqlCmd] {
    c.sql.result.given = givenOptions(sqlCmd);
    // Goes into SqlOptions itself, not into the export options nested in it, unlike the list of
    // given options above.
    c.sql.isoDates = c.sqlDates == "iso";
    c.run = [&c] { return runSql(c.common, c.sql); };
  });
}

// zuved link: the tables' date options are zuved sql's.
void addLink(Commands& c) {
  using flags::Dates;
  CLI::App* linkCmd = addCommand(c.app, "link");
  LinkOptions& l = c.link;
  flags::add(linkCmd, flags::databases(), l.databases)->required();
  // Required, as a link has no form for standard output. A "-" still passes the parser and is
  // refused by checkOutput in link_command.cpp.
  flags::add(linkCmd, flags::linkOutput(), l.output)->required();
  flags::add(linkCmd, flags::linkReplace(), l.replace);
  flags::add(linkCmd, flags::dates(Dates::Tables), c.linkDates);
  flags::add(linkCmd, flags::dateOrder(Dates::Tables), l.dateOrder);
  flags::add(linkCmd, flags::centuryPivot(Dates::Tables), l.centuryPivot);
  flags::add(linkCmd, flags::emptyAsNull(), l.emptyAsNull);
  flags::add(linkCmd, flags::quiet(), c.common.quiet);
  c.addCommon(linkCmd);
  c.addLenient(linkCmd);
  linkCmd->callback([&c] {
    // With no --dates the text is "iso" and the tables are created with dates=iso; "delivered"
    // makes this false and createTable writes dates=delivered.
    c.link.isoDates = c.linkDates == "iso";
    c.run = [&c] { return runLink(c.common, c.link); };
  });
}

// zuved serve
void addServe(Commands& c) {
  CLI::App* serveCmd = addCommand(c.app, "serve");
  // Not required, so serve also parses with no place named.
  flags::add(serveCmd, flags::servePlaces(), c.serve.places);
  flags::add(serveCmd, flags::bindAddress(), c.serve.bind);
  flags::add(serveCmd, flags::port(), c.serve.port);
  flags::add(serveCmd, flags::openBrowser(), c.serve.openBrowser);
  c.addCommon(serveCmd);
  c.addLenient(serveCmd);
  serveCmd->footer(kServeExitCodeHelp);
#if !ZUVED_NETWORK_APART  // zuved hands serve over to zuved-network once parsed
  // Where the network part is apart, the options above are still registered, so help and mistyped
  // options are answered here, and main recognises serve by name instead of through run.
  serveCmd->callback([&c] { c.run = [&c] { return runServe(c.common, c.serve); }; });
#endif
}

// An unknown first word is a mistyped command, not a missing one: the
// refusal that names it and the commands closest to it, or nothing.
std::optional<std::string> unknownCommand(CLI::App& app, int argc, char** argv) {
  std::vector<std::string> known;
  bool isCommand = false;
  // The empty filter asks for every registered subcommand; called without an argument,
  // get_subcommands would give only the parsed ones, and nothing is parsed yet.
  for (CLI::App* sub : app.get_subcommands({})) {
    // Tested before hidden commands are passed over, so a hidden command is accepted when typed
    // though it is never suggested or listed.
    if (argc > 1 && sub->check_name(argv[1])) isCommand = true;
    if (sub->get_group().empty()) continue;  // hidden: not offered
    known.push_back(sub->get_name());
  }
  // The parser handles these: no word at all, an option first (zuved --version) and a known
  // command. The argc test comes first because argv[1] is no string without it. An empty first
  // word is not let through: it is refused as unknown command "".
  if (argc <= 1 || argv[1][0] == '-' || isCommand) return std::nullopt;
  std::string refusal = std::string("unknown command \"") + argv[1] + "\"";
  if (const std::vector<std::string> near = zuved::closestNames(argv[1], known); !near.empty())
    refusal += "; did you mean " + zuved::orList(near) + "?";
  std::string list;
  for (const std::string& name : known) list += (list.empty() ? "" : ", ") + name;
  return refusal + " (the commands are " + list + ")";
}

// The refusal of options the command does not have (CLI11's ExtrasError),
// each unknown option with the closest of the command's own: the command
// named last, or zuved itself.
std::string unknownOptions(const CLI::App& app, const CLI::ExtrasError& error) {
  const CLI::App* cmd = &app;
  // Goes down through the parsed subcommands to the last: for "zuved export --fromat=csv" from the
  // app to export, which has none below it. With no subcommand parsed, cmd stays the app.
  for (const CLI::App* sub = &app; sub != nullptr;) {
    cmd = sub;
    const std::vector<const CLI::App*> parsed =
        sub->get_subcommands([](const CLI::App* s) { return s->parsed(); });
    sub = parsed.empty() ? nullptr : parsed.front();
  }
  std::vector<std::string> spellings;
  for (const CLI::Option* o : cmd->get_options()) {
    // Spelled with their dashes, because the leftover words are compared with dashes on.
    for (const std::string& l : o->get_lnames()) spellings.push_back("--" + l);
    for (const std::string& n : o->get_snames()) spellings.push_back("-" + n);
  }
  std::string refusal = error.what();
  const std::vector<std::string> extras = cmd->remaining();
  for (const std::string& extra : extras) {
    // A stray word without a dash, or a lone "-", is no mistyped option; it gets no suggestion but
    // remains in what CLI11 reports.
    if (extra.size() < 2 || extra[0] != '-') continue;
    // Cut at "=" so that the value does not count in the comparison: "--fromat=csv" gives
    // "--fromat". Without "=", find returns npos and substr keeps the whole word.
    const std::string typed = extra.substr(0, extra.find('='));  // --fromat=csv
    const std::vector<std::string> near = zuved::closestNames(typed, spellings);
    if (near.empty()) continue;
    // A single leftover needs no naming, as CLI11's text already shows it. With several, each hint
    // names its word; stray words count too, so one bad option beside one stray word takes the
    // longer form.
    refusal += extras.size() == 1 ? "; did you mean " : "; " + typed + ": did you mean ";
    refusal += zuved::orList(near) + "?";
  }
  return refusal;
}

}  // namespace

// The help or the version, once printed: exit 4 if it could not be written
// (a full disk, a closed pipe), as for any output.
int printedOrFailed(int code) {
  std::cout.flush();
  // A full disk may show only when buffered text is flushed, so both the stream and stdio are
  // flushed before judging. ferror also catches a write that failed earlier, which a later
  // successful fflush would not report.
  if (!std::cout || std::fflush(stdout) != 0 || std::ferror(stdout)) {
    printError("cannot write to standard output");
    return kExitWriteFailed;
  }
  return code;
}

int main(int argc, char** argv) {
  CLI::App app{std::string(commandDefinition("").summary)};
  app.footer(kExitCodeHelp);
  app.set_version_flag("--version", "zuved " ZUVED_VERSION);
  // Exactly one subcommand; none at all is a parse error.
  app.require_subcommand(1);
  // CLI11's own messages say whose they are, like every other.
  app.failure_message([](const CLI::App*, const CLI::Error& e) {
    // Used when app.exit prints a parse error. The unknown-option refusal goes through printError
    // instead and so adds the --help line itself.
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
  addLink(c);
  addServe(c);
  // Must come last, after the commands it walks are registered; it gets run by reference, to set
  // it as the other callbacks do.
  addDocsCommand(app, ZUVED_VERSION, c.run);  // hidden; walks the commands above

  if (std::optional<std::string> refusal = unknownCommand(app, argc, argv)) {
    printError(*refusal);
    return kExitUsage;
  }
  zuved::output::interrupts::install();
  try {
    // The help, version and extras exceptions all derive from ParseError, so its handler has to
    // stay last or it would take them all and end a plain --help with kExitUsage.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return printedOrFailed(app.exit(e));
  } catch (const CLI::CallForAllHelp& e) {
    return printedOrFailed(app.exit(e));
  } catch (const CLI::CallForVersion& e) {
    return printedOrFailed(app.exit(e));
  } catch (const CLI::ExtrasError& e) {
    printError(unknownOptions(app, e) + "\nRun with --help for more information.");
    return kExitUsage;
  } catch (const CLI::ParseError& e) {
    // Called for the message it prints; CLI11's own exit code is dropped, so that every parse
    // error ends with the same code.
    app.exit(e);
    return kExitUsage;
  }
#if ZUVED_NETWORK_APART
  // Comes after the parse, so usage errors are reported here first. The other part gets the raw
  // argv, not the options parsed into c. Besides serve, an export or sql with a --db target goes
  // there.
  if (app.got_subcommand("serve") || !c.exp.db.empty() || !c.sql.result.db.empty())
    return runNetworkPart(argv);
#endif
  if (!c.filterPath.empty()) c.common.filterPath = c.filterPath;
  return c.run ? c.run() : kExitUsage;
}
