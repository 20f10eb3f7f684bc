// What every request of one server shares: the command line's defaults, the
// filter, the databases found and each one's reading state, the code pages
// asked for, the check reports made so far.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "catalog.h"
#include "commands.h"
#include "served_database.h"
#include "zuved/code_page.h"
#include "zuved/examine/check_database.h"
#include "zuved/filter_library.h"
#include "zuved/host_files.h"

namespace zuved::cli::serve {

// The check of one database as last made, with the files it was made of.
struct CheckEntry {
  examine::CheckReport report;
  std::string json;  // as `zuved check --json` prints it
};

class ServerState {
 public:
  // `places`: the folders and definition files served. Throws
  // std::invalid_argument for a place that is neither, or a code page
  // --encoding does not name.
  ServerState(const CommonOptions& common, std::shared_ptr<const zuved::FilterLibrary> filter,
              const std::vector<std::string>& places);

  const CommonOptions& defaults() const noexcept { return common_; }
  Catalog& catalog() noexcept { return catalog_; }
  std::atomic<bool>& stopping() noexcept { return stopping_; }
  const std::shared_ptr<const zuved::FilterLibrary>& filter() const noexcept { return filter_; }

  // The code page called `name` (empty: --encoding's); throws
  // std::invalid_argument for one that cannot be had.
  std::shared_ptr<const CodePage> codePage(const std::string& name);
  // The reading state of `entry`, opened leniently or not.
  std::shared_ptr<ServedDatabase> database(const CatalogEntry& entry, bool lenient);
  // `zuved check` of `entry`, its text through `page`: made again only when
  // either file is not what it was.
  std::shared_ptr<const CheckEntry> check(const CatalogEntry& entry, const CodePage& page);

  // Exports at once: a place is taken, or false when all are.
  bool takeExport();
  void endExport();

 private:
  using FilesSeen = std::pair<std::optional<FileIdentity>, std::optional<FileIdentity>>;
  FilesSeen filesOf(const CatalogEntry& entry) const;

  CommonOptions common_;
  std::shared_ptr<const zuved::FilterLibrary> filter_;
  Catalog catalog_;
  CodePage names_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> exports_{0};
  std::optional<examine::CodePageCandidates> candidates_;

  std::mutex lock_;
  std::map<std::string, std::shared_ptr<const CodePage>> pages_;
  std::map<std::pair<std::string, bool>, std::shared_ptr<ServedDatabase>> databases_;
  struct CheckSlot {
    FilesSeen files;
    std::shared_ptr<const CheckEntry> check;
  };
  std::map<std::pair<std::string, std::string>, CheckSlot> checks_;  // (path, page)
};

// At most this many exports run at once; another waits for none, it is
// refused (503) until one ends.
inline constexpr int kMostExports = 4;

}  // namespace zuved::cli::serve
