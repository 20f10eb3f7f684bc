// Every option and argument of the zuved command, each defined once: its
// names, the name of its value, the values it takes, the check of its value
// and its help. The subcommands register these definitions (`add`), and
// --help, the manual pages and the bash completion are all made from what
// they register, so that no two places can say different things of one
// option. An option that `zuved sql` shares with `zuved export` is the
// export's definition; one whose name has another meaning in `zuved make`
// (which reads CSV where the export writes it) is a definition of its own.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <vector>

namespace zuved::cli::flags {

struct Definition {
  std::string names;                    // "-f,--format", or a positional's name, "DB"
  std::string valueName;                // "FILE"; empty for a flag, which takes no value
  std::vector<std::string> allowed;     // the only values the parser takes; empty: any
  std::optional<CLI::Validator> check;  // a further check of the value (a range, not empty)
  std::string help;
};

// Registers `definition` on `cmd`, its value (or for a flag, whether it was
// given) into `target`.
template <typename T>
CLI::Option* add(CLI::App* cmd, const Definition& definition, T& target) {
  CLI::Option* option = nullptr;
  if (definition.valueName.empty()) {
    option = cmd->add_flag(definition.names, target, definition.help);
  } else {
    option = cmd->add_option(definition.names, target, definition.help);
    option->type_name(definition.valueName);
  }
  if (!definition.allowed.empty()) option->check(CLI::IsMember(definition.allowed));
  if (definition.check) option->check(*definition.check);
  return option;
}

// The arguments.
Definition database();    // DB: one definition file
Definition databases();   // DB...: definition files
Definition query();       // QUERY, of zuved sql
Definition schemaFile();  // SCHEMA, of zuved make
Definition rowsFile();    // ROWS, of zuved make

// Every subcommand that reads a database.
Definition filter();
Definition encoding();
Definition lenient();

// zuved schema, zuved check, zuved view.
Definition schemaJson();
Definition schemaSql();
Definition checkJson();
Definition viewEmptyAsNull();

// The outputs of zuved export and zuved sql.
enum class Outputs {
  OneFile,          // zuved sql: its one result
  FileOrDirectory,  // zuved export: one file, or a directory of a file per database
};
// Whose dates the date options are.
enum class Dates {
  Export,  // the export's: delivered unless --dates iso, typed by some formats
  Tables,  // zuved sql's tables': iso unless --dates delivered
};
Definition format();
Definition output(Outputs outputs);
Definition delimiter();
Definition null();
Definition noHeader();
Definition dialect();
Definition append();
Definition replace();
Definition emptyAsNull();
Definition dates(Dates whose);
Definition dateOrder(Dates whose);
Definition centuryPivot(Dates whose);
Definition quiet();

// zuved export alone.
Definition limit();
Definition columns();
Definition column();
Definition jobs();
Definition threads();
Definition exact();
Definition ifExists();
Definition table();
Definition partial();

// zuved make: the CSV it reads, the database it writes.
Definition makeOutput();
Definition makeEncoding();
Definition makeDelimiter();
Definition makeDateOrder();
Definition makeNull();
Definition makeNoHeader();

// zuved serve.
Definition servePlaces();  // DIR|DB...
Definition bindAddress();
Definition port();
Definition openBrowser();

// zuved _docs.
Definition manDirectory();
Definition completionFile();

}  // namespace zuved::cli::flags
