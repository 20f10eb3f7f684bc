// The databases the server shows: the definition files found under the
// folders named on the command line (and the definition files named
// themselves), each under a name of its own. A request names a database
// only by that name; no part of a request is ever used as a path.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zuved::cli::serve {

struct CatalogEntry {
  std::string name;        // in the API's paths: the file's stem, made unique
  std::string definition;  // the definition file relative to its folder, as listed
  std::string path;        // the definition file on disk
  std::string folder;      // the real path of the folder it lies in
};

class Catalog {
 public:
  // `places`: folders and definition files. Throws std::invalid_argument
  // for one that is neither.
  explicit Catalog(const std::vector<std::string>& places);

  // Looks through the places again: the databases now found, by name.
  std::vector<CatalogEntry> scan();
  // The database called `name` by the last scan (scanning again when it
  // holds no such name), when its files still lie inside its folder.
  std::optional<CatalogEntry> find(const std::string& name);

  // Whether both files of the database lie inside its folder, links
  // followed: a link that leads out of it is never served.
  static bool staysInside(const CatalogEntry& entry);

  // `text` (a message, a report) with the folders' own paths taken out of
  // the paths it holds, so that files are named as the list names them and
  // nothing tells where the folders lie.
  std::string shown(std::string text) const;

 private:
  struct Place {
    std::string folder;  // real path
    std::string given;   // as given on the command line
    std::string file;    // a definition file named itself; empty for a folder
  };
  std::vector<Place> places_;
  std::mutex lock_;
  bool scanned_ = false;
  std::vector<CatalogEntry> entries_;
};

}  // namespace zuved::cli::serve
