// The filter library, loaded with dlopen and checked to be the
// "DataEase 4.x" filter before any document is given to it.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "zuved_oza.h"

namespace zuved {

// The entry points of the table VwGetRtns fills, by their own types.
using EntryPoints = ZuvedEntryPoints;

struct FilterIdentity {
  std::string name;         // "DataEase 4.x"
  unsigned fileId = 0;      // 1205
  unsigned filterType = 0;  // 122
  std::string buildDate;    // information item 8
  std::string buildTime;    // information item 9
  unsigned stateSize = 0;   // information item 2
};

class FilterLibrary {
 public:
  // Loads and checks the library at `path`; throws Error.
  static std::shared_ptr<const FilterLibrary> load(const std::string& path);

  // The library to load when the caller names none: `explicitPath` if
  // given, else $ZUVED_FILTER, else the one built or installed with the
  // running program.
  static std::string locate(const std::optional<std::string>& explicitPath);

  ~FilterLibrary();
  FilterLibrary(const FilterLibrary&) = delete;
  FilterLibrary& operator=(const FilterLibrary&) = delete;

  const EntryPoints& entries() const noexcept { return entries_; }
  const FilterIdentity& identity() const noexcept { return identity_; }
  const std::string& path() const noexcept { return path_; }

 private:
  FilterLibrary() = default;
  void* handle_ = nullptr;
  std::string path_;
  EntryPoints entries_;
  FilterIdentity identity_;
};

}  // namespace zuved
