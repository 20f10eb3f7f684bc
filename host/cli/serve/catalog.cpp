// Finding the databases under the folders, naming them, and keeping links
// from leading out of the folders.
#include "catalog.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <system_error>

#include "zuved/ascii_case.h"
#include "zuved/host_files.h"

namespace zuved::cli::serve {

namespace fs = std::filesystem;

namespace {

// How deep below a folder definition files are looked for, and how many
// are taken at most: a folder named by mistake (a home directory) must not
// keep the server walking.
constexpr int kDeepest = 4;
constexpr size_t kMostDatabases = 10000;

bool isDefinitionName(const std::string& name) {
  if (name.empty() || name.front() == '.') return false;  // hidden
  const size_t dot = name.rfind('.');
  return dot != std::string::npos && dot > 0 &&
         zuved::sameIgnoringAsciiCase(std::string_view(name).substr(dot), ".dba") &&
         !zuved::dataFileNameFor(name).empty();
}

std::optional<std::string> realPath(const fs::path& path) {
  std::error_code ec;
  fs::path real = fs::canonical(path, ec);
  if (ec) return std::nullopt;
  return real.string();
}

bool inside(const std::string& real, const std::string& folder) {
  return real.size() > folder.size() && real.compare(0, folder.size(), folder) == 0 &&
         (folder.back() == '/' || real[folder.size()] == '/');
}

}  // namespace

bool Catalog::staysInside(const CatalogEntry& entry) {
  const std::optional<std::string> real = realPath(entry.path);
  if (!real || !inside(*real, entry.folder)) return false;
  // Every entry the data file may be (its name in any case) beside the
  // definition file as it is reached.
  const fs::path beside = fs::path(entry.path).parent_path();
  const std::string dataName = zuved::dataFileNameFor(fs::path(entry.path).filename().string());
  std::error_code ec;
  for (fs::directory_iterator it(beside.empty() ? fs::path(".") : beside, ec), end;
       !ec && it != end; it.increment(ec)) {
    if (!zuved::sameIgnoringAsciiCase(it->path().filename().string(), dataName)) continue;
    const std::optional<std::string> data = realPath(it->path());
    if (data && !inside(*data, entry.folder)) return false;
  }
  return true;
}

Catalog::Catalog(const std::vector<std::string>& places) {
  for (const std::string& given : places) {
    std::error_code ec;
    if (fs::is_directory(given, ec)) {
      const std::optional<std::string> real = realPath(given);
      if (!real) throw std::invalid_argument(given + ": cannot be read");
      places_.push_back({*real, given, {}});
    } else if (fs::is_regular_file(given, ec)) {
      const fs::path parent =
          fs::path(given).has_parent_path() ? fs::path(given).parent_path() : fs::path(".");
      const std::optional<std::string> real = realPath(parent);
      if (!real) throw std::invalid_argument(given + ": its folder cannot be read");
      places_.push_back({*real, parent.string(), given});
    } else {
      throw std::invalid_argument(given + ": no such folder or definition file");
    }
  }
}

std::string Catalog::shown(std::string text) const {
  for (const Place& place : places_) {
    if (!place.file.empty()) continue;  // named by the user as they are
    const std::string prefix = place.folder == "/" ? "/" : place.folder + "/";
    for (size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at))
      text.erase(at, prefix.size());
  }
  return text;
}

std::vector<CatalogEntry> Catalog::scan() {
  std::vector<CatalogEntry> found;
  for (const Place& place : places_) {
    std::vector<CatalogEntry> here;
    if (!place.file.empty()) {
      here.push_back({{}, place.file, place.file, place.folder});
    } else {
      std::error_code ec;
      fs::recursive_directory_iterator it(place.folder, fs::directory_options::none, ec), end;
      for (; !ec && it != end && here.size() < kMostDatabases; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (it->is_directory(ec) && !it->is_symlink(ec)) {
          if (name.front() == '.' || it.depth() + 1 >= kDeepest) it.disable_recursion_pending();
          continue;
        }
        if (!isDefinitionName(name) || !it->is_regular_file(ec)) continue;
        const std::string relative = fs::relative(it->path(), place.folder, ec).string();
        here.push_back({{}, relative, it->path().string(), place.folder});
      }
      std::sort(here.begin(), here.end(), [](const CatalogEntry& a, const CatalogEntry& b) {
        return a.definition < b.definition;
      });
    }
    for (CatalogEntry& e : here)
      if (staysInside(e)) found.push_back(std::move(e));
  }
  // Names: the stem, and for stems met before (in any case) _2, _3, ...
  std::set<std::string> taken;
  for (CatalogEntry& e : found) {
    const std::string stem = fs::path(e.path).stem().string();
    std::string name = stem;
    for (int n = 2; taken.count(zuved::asciiLower(name)) > 0; ++n)
      name = stem + "_" + std::to_string(n);
    taken.insert(zuved::asciiLower(name));
    e.name = name;
  }
  std::lock_guard<std::mutex> hold(lock_);
  entries_ = found;
  scanned_ = true;
  return found;
}

std::optional<CatalogEntry> Catalog::find(const std::string& name) {
  auto lookUp = [&]() -> std::optional<CatalogEntry> {
    std::lock_guard<std::mutex> hold(lock_);
    if (!scanned_) return std::nullopt;
    for (const CatalogEntry& e : entries_)
      if (e.name == name) return e;
    return std::nullopt;
  };
  std::optional<CatalogEntry> entry = lookUp();
  // A name the last scan did not find may be a database added since.
  if (!entry) {
    scan();
    entry = lookUp();
  }
  // A link made to lead out since the scan is refused all the same.
  if (entry && !staysInside(*entry)) return std::nullopt;
  return entry;
}

}  // namespace zuved::cli::serve
