/*
 * Builds the bash completion script as one string from the CLI11 tree. bashCompletion writes fixed
 * shell helpers, a counter of positional arguments and the dispatcher _zuved, into which
 * subcommandCase puts one branch for each visible subcommand. A branch looks first at the previous
 * word, which may be an option waiting for its value, then at a leading dash, and last at how many
 * positional arguments already stand before the cursor. The shell functions share cur, prev and
 * cmd_at through bash's dynamic scoping, so the helpers work only when called from _zuved.
 */
#include "bash_completion.h"

#include <sstream>

#include "command_tree.h"

namespace zuved::cli::docs {

namespace {

// What the code pages offered are: the default, raw bytes, and the DOS and
// Windows single-byte pages such databases were kept in (iconv knows more).
constexpr std::string_view kCodePages =
    "cp437 raw cp737 cp775 cp850 cp852 cp855 cp857 cp860 cp861 cp862 cp863 cp865 cp866 cp869 "
    "cp1250 cp1251 cp1252";

// A raw string, so the shell's quotes and backslashes stand as bash will read them. The "!" before
// the glob makes compgen -X drop the names that do not match it.
constexpr std::string_view kHelpers = R"(_zuved_files() {
  # $1: the glob of the files offered first, with the directories; all
  # files when none matches.
  local IFS=$'\n'
  compopt -o filenames 2>/dev/null || true  # only inside a completion
  COMPREPLY=($(compgen -f -X "!$1" -- "$cur") $(compgen -d -- "$cur"))
  ((${#COMPREPLY[@]})) || COMPREPLY=($(compgen -f -- "$cur"))
}

_zuved_words() {
  COMPREPLY=($(compgen -W "$1" -- "$cur"))
}

)";

// The glob of the files a positional argument names.
std::string_view positionalGlob(const std::string& name) {
  // The bracket pairs match either letter case, since the glob itself is case-sensitive. An
  // argument name not listed here is offered every file.
  if (name == "DB") return "*.[Dd][Bb][Aa]";
  if (name == "SCHEMA") return "*.[Jj][Ss][Oo][Nn]";
  if (name == "ROWS") return "*.[Cc][Ss][Vv]";
  return "*";
}

std::string joined(const std::vector<std::string>& words, std::string_view sep) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : std::string(sep)) + w;
  return out;
}

// The completion of an option's value: a shell command, offering nothing
// for free text.
std::string valueCompletion(const CLI::Option& o, const std::string& formats) {
  // The special cases go by the first long name, so renaming one of these options silently loses
  // its completion. They come before the allowedValues fallback because their values are file
  // names or lists kept elsewhere.
  const std::string name = o.get_lnames().empty() ? "" : o.get_lnames().front();
  if (name == "format") return "_zuved_words \"" + formats + "\"";
  if (name == "encoding") return "_zuved_words \"" + std::string(kCodePages) + "\"";
  if (name == "filter") return "_zuved_files '*.so*'";
  if (name == "output") return "_zuved_files '*'";
  std::vector<std::string> values = allowedValues(o);
  return values.empty() ? "COMPREPLY=()" : "_zuved_words \"" + joined(values, " ") + "\"";
}

// Writes the branch of one subcommand. The names of options that take a value are gathered in the
// same pass that writes their value completions, because _zuved_arguments needs them to tell a
// value from a positional argument.
void subcommandCase(std::ostream& out, const CLI::App& cmd, const std::string& formats) {
  std::vector<std::string> valued, all;
  out << "    " << cmd.get_name() << ")\n      case \"$prev\" in\n";
  for (const CLI::Option* o : namedOptions(cmd)) {
    std::vector<std::string> names = optionSpellings(*o);
    all.insert(all.end(), names.begin(), names.end());
    // A flag has no value to complete, and listing it as valued would make the counter skip the
    // word after it.
    if (!takesValue(*o)) continue;
    valued.insert(valued.end(), names.begin(), names.end());
    out << "        " << joined(names, "|") << ") " << valueCompletion(*o, formats)
        << "; return ;;\n";
  }
  // This test follows the one on the previous word, so a dash typed as an option's value is not
  // taken for the start of an option.
  out << "      esac\n"
      << "      if [[ $cur == -* ]]; then _zuved_words \"" << joined(all, " ") << "\"; return; fi\n"
      << "      args=$(_zuved_arguments \"" << joined(valued, " ") << "\")\n"
      << "      case $args in\n";
  // The last positional gets the pattern "*", so it also serves the further words of a repeated
  // argument. With SCHEMA and ROWS, a count of 0 offers JSON files and a count of 1 or more offers
  // CSV files.
  std::vector<const CLI::Option*> args = positionals(cmd);
  for (size_t i = 0; i < args.size(); ++i)
    out << "        " << (i + 1 == args.size() ? "*" : std::to_string(i)) << ") _zuved_files '"
        << positionalGlob(args[i]->get_name()) << "' ;;\n";
  out << "      esac\n      ;;\n";
}

}  // namespace

std::string bashCompletion(const CLI::App& app, std::span<const std::string_view> formats) {
  std::string formatList;
  for (std::string_view f : formats) formatList += (formatList.empty() ? "" : " ") + std::string(f);
  std::vector<std::string> commands;
  for (const CLI::App* sub : visibleSubcommands(app)) commands.push_back(sub->get_name());

  std::ostringstream out;
  // For "zuved export -f json CUST.DBA" with the cursor on the next word, the counter starts after
  // cmd_at, skips -f and json, counts CUST.DBA and prints 1.
  out << "# bash completion for zuved; made by `zuved _docs` from the command's option\n"
      << "# definitions.\n\n"
      << kHelpers << "# The arguments before the cursor that are no option and no option's value;\n"
      << "# $1: the options that take a value.\n"
      << "_zuved_arguments() {\n"
      << "  local i n=0 skip=0\n"
      << "  for ((i = cmd_at + 1; i < COMP_CWORD; i++)); do\n"
      << "    if ((skip)); then skip=0; continue; fi\n"
      << "    case \" $1 \" in *\" ${COMP_WORDS[i]} \"*) skip=1; continue ;; esac\n"
      << "    [[ ${COMP_WORDS[i]} == -* ]] || n=$((n + 1))\n"
      << "  done\n"
      << "  echo $n\n"
      << "}\n\n"
      << "_zuved() {\n"
      << "  local cur=\"${COMP_WORDS[COMP_CWORD]}\" prev=\"${COMP_WORDS[COMP_CWORD - 1]}\"\n"
      << "  local cmd=\"\" cmd_at=0 args i\n"
      << "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
      << "    if [[ ${COMP_WORDS[i]} != -* ]]; then cmd=${COMP_WORDS[i]}; cmd_at=$i; break; fi\n"
      << "  done\n"
      << "  case \"$cmd\" in\n"
      << "    \"\") _zuved_words \"" << joined(commands, " ") << " --help --version\" ;;\n";
  for (const CLI::App* sub : visibleSubcommands(app)) subcommandCase(out, *sub, formatList);
  out << "  esac\n}\n\ncomplete -F _zuved zuved\n";
  return out.str();
}

}  // namespace zuved::cli::docs
