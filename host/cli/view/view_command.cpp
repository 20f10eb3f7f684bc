// zuved view DB: opens the database and hands it to the screen.
#include "view_command.h"
#include "command_setup.h"

#include <unistd.h>

#include <clocale>
#include <filesystem>
#include <optional>

#include "exit_codes.h"
#include "record_store.h"
#include "screen.h"
#include "table_columns.h"
#include "zuved/code_page.h"
#include "zuved/column_names.h"
#include "zuved/host.h"

namespace zuved::cli {

// Checks that output is a terminal, then loads the code page and the filter library, opens the
// database, and only then starts the full-screen loop. Each step returns its own exit code on
// failure, so later steps can rely on the earlier results. Errors up to that point are printed on
// the normal terminal, before curses takes over.
int runView(const CommonOptions& common, const ViewOptions& options) {
  if (!isatty(STDOUT_FILENO)) {
    printError(
        "view shows a database on a terminal, and standard output is not one; to write the records "
        "to a file or a pipe use: zuved export " +
        options.database);
    return kExitUsage;
  }
  const std::optional<CodePage> codePage = loadCodePage(common);
  if (!codePage) return kExitUsage;
  const std::shared_ptr<const zuved::FilterLibrary> filter = loadFilter(common);
  if (!filter) return kExitCannotOpen;
  std::optional<zuved::Document> doc;
  try {
    zuved::OpenOptions open = openOptionsFor(common, *codePage);
    open.emptyAsNull = options.emptyAsNull;
    doc.emplace(zuved::Document::open(filter, options.database, open));
  } catch (const zuved::Error& err) {
    printError(err.what());
    return kExitCannotOpen;
  }
  warnIfLenient(*doc, options.database);

  // The terminal's own character set, so that wide characters are drawn.
  std::setlocale(LC_ALL, "");
  // The store keeps a reference to the document, so the document must be declared earlier and
  // outlive it.
  view::RecordStore store(*doc, *codePage);
  view::ScreenSetup setup;
  setup.fileName = std::filesystem::path(options.database).filename().string();
  setup.database = options.database;
  setup.codePage = codePage->name();
  setup.columns = doc->columns();
  setup.names = zuved::columnNames(doc->columns(), *codePage);
  std::string error;
  // The screen lives inside the try block, so unwinding ends curses mode before the handler
  // prints; otherwise the message would be lost with the screen.
  try {
    view::Screen screen(store, std::move(setup));
    if (!screen.run(error)) {
      printError("view: " + error);
      return kExitCannotOpen;
    }
  } catch (const std::exception& err) {
    // The screen is restored by then; say what stopped the viewer.
    printError(options.database + ": " + err.what());
    return kExitCannotOpen;
  }
  return kExitOk;
}

}  // namespace zuved::cli
