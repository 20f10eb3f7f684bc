// The shared state of the server.
#include "server_state.h"

#include <filesystem>
#include <stdexcept>

#include "zuved/host_files.h"

namespace zuved::cli::serve {

namespace {

// Code pages are small tables; a few dozen names cover every page there is,
// and names that are not pages are refused before they are kept.
constexpr size_t kMostCodePages = 64;

}  // namespace

ServerState::ServerState(const CommonOptions& common,
                         std::shared_ptr<const zuved::FilterLibrary> filter,
                         const std::vector<std::string>& places)
    : common_(common),
      filter_(std::move(filter)),
      catalog_(places),
      names_(CodePage::load(common.encoding)) {
  candidates_.emplace();  // the pages the check's hint weighs
}

std::shared_ptr<const CodePage> ServerState::codePage(const std::string& name) {
  const std::string wanted = name.empty() ? common_.encoding : name;
  std::lock_guard<std::mutex> hold(lock_);
  if (auto it = pages_.find(wanted); it != pages_.end()) return it->second;
  auto page = std::make_shared<const CodePage>(CodePage::load(wanted));
  if (pages_.size() < kMostCodePages) pages_.emplace(wanted, page);
  return page;
}

std::shared_ptr<ServedDatabase> ServerState::database(const CatalogEntry& entry, bool lenient) {
  std::lock_guard<std::mutex> hold(lock_);
  auto& slot = databases_[{entry.path, lenient}];
  // A name that now means another file (after a rescan) starts afresh.
  if (!slot || slot->entry().path != entry.path || slot->entry().name != entry.name)
    slot = std::make_shared<ServedDatabase>(filter_, entry, lenient, names_, stopping_);
  return slot;
}

ServerState::FilesSeen ServerState::filesOf(const CatalogEntry& entry) const {
  namespace fs = std::filesystem;
  const fs::path def(entry.path);
  const std::string dataName = zuved::dataFileNameFor(def.filename().string());
  std::optional<FileIdentity> data;
  std::error_code ec;
  for (fs::directory_iterator it(def.has_parent_path() ? def.parent_path() : fs::path("."), ec),
       end;
       !ec && it != end; it.increment(ec))
    if (zuved::sameIgnoringAsciiCase(it->path().filename().string(), dataName))
      data = zuved::identityOfPath(it->path().string());
  return {zuved::identityOfPath(entry.path), data};
}

std::shared_ptr<const CheckEntry> ServerState::check(const CatalogEntry& entry,
                                                     const CodePage& page) {
  const FilesSeen files = filesOf(entry);
  const std::pair<std::string, std::string> key{entry.path, page.name()};
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (auto it = checks_.find(key); it != checks_.end() && it->second.files == files)
      return it->second.check;
  }
  // Made outside the lock: a check of a large database reads all of it.
  auto made = std::make_shared<CheckEntry>();
  made->report = examine::checkDatabaseOnDisk(entry.path, page, *candidates_, filter_);
  made->report.database = entry.definition;
  made->json = examine::checkReportJson(made->report, page);
  std::lock_guard<std::mutex> hold(lock_);
  checks_[key] = CheckSlot{files, made};
  return made;
}

bool ServerState::takeExport() {
  int now = exports_.load();
  while (now < kMostExports)
    if (exports_.compare_exchange_weak(now, now + 1)) return true;
  return false;
}

void ServerState::endExport() { --exports_; }

}  // namespace zuved::cli::serve
