// filter_library.cpp - loading the filter library, checking it and typing its entry table.
#include "zuved/filter_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "zuved/error.h"

#ifndef ZUVED_FILTER_FILE_NAME
#define ZUVED_FILTER_FILE_NAME "libzuved_oza.so"
#endif

namespace zuved {
namespace {

// load() compares this with the name in the library's own table, exactly and with regard to case.
constexpr const char kFilterName[] = "DataEase 4.x";

// Relies on Linux's /proc. If the link cannot be read the path is empty, and locate() skips the
// places beside the program.
std::filesystem::path executableDirectory() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path();
}

}  // namespace

// The first source that applies wins. A path given by the caller or by ZUVED_FILTER is returned
// without a look at the disk, so a wrong one shows up as an error in load() and does not fall
// through to another copy. Empty values count as not given.
std::string FilterLibrary::locate(const std::optional<std::string>& explicitPath) {
  if (explicitPath && !explicitPath->empty()) return *explicitPath;
  if (const char* env = std::getenv("ZUVED_FILTER"); env != nullptr && *env != '\0') return env;
  // Beside the program in the build tree (bin/ next to filter/), then in an
  // installed tree (bin/ next to the library directory), then the path the
  // build was configured to install into.
  std::filesystem::path dir = executableDirectory();
  if (!dir.empty()) {
    const std::filesystem::path candidates[] = {
        dir / ".." / "filter" / ZUVED_FILTER_FILE_NAME,
#ifdef ZUVED_INSTALL_LIBDIR_RELATIVE
        dir / ".." / ZUVED_INSTALL_LIBDIR_RELATIVE / ZUVED_FILTER_FILE_NAME,
#endif
    };
    // The error code form does not throw; a place that cannot be examined is passed over.
    // Normalising turns bin/../filter into filter by text alone.
    for (const auto& candidate : candidates) {
      std::error_code ec;
      if (std::filesystem::exists(candidate, ec)) return candidate.lexically_normal().string();
    }
  }
#ifdef ZUVED_INSTALL_LIBDIR_ABSOLUTE
  {
    std::filesystem::path installed =
        std::filesystem::path(ZUVED_INSTALL_LIBDIR_ABSOLUTE) / ZUVED_FILTER_FILE_NAME;
    std::error_code ec;
    if (std::filesystem::exists(installed, ec)) return installed.string();
  }
#endif
  // Left to the dynamic loader's own search path.
  return ZUVED_FILTER_FILE_NAME;
}

std::shared_ptr<const FilterLibrary> FilterLibrary::load(const std::string& path) {
  // The object owns the handle from the moment it is opened, so each throw below also closes the
  // library through the destructor.
  std::shared_ptr<FilterLibrary> lib(new FilterLibrary());
  lib->path_ = path;
  // RTLD_NOW makes unresolved functions fail here and not at a later call; RTLD_LOCAL keeps the
  // filter's symbols from serving libraries loaded afterwards.
  lib->handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (lib->handle_ == nullptr) {
    const char* why = dlerror();
    throw Error(ErrorCode::FilterNotLoadable, path,
                "cannot load the filter " + path + ": " + (why ? why : "unknown reason"));
  }
  auto getRtns = reinterpret_cast<VwGetRtnsFn>(dlsym(lib->handle_, "VwGetRtns"));
  auto ids = static_cast<const FilterIdEntry*>(dlsym(lib->handle_, "VwDezId"));
  auto typeCount = static_cast<const int32_t*>(dlsym(lib->handle_, "NTypesPerFilter"));
  if (getRtns == nullptr || ids == nullptr || typeCount == nullptr)
    throw Error(ErrorCode::NotTheFilter, path,
                path + " is not a zuved filter: VwGetRtns, VwDezId or NTypesPerFilter is missing");

  // Zeroed first, so that a routine the library does not fill in stays null and is caught by the
  // completeness test.
  ZuvedRoutine table[ZUVED_ENTRY_COUNT] = {};
  getRtns(table, ZUVED_ENTRY_COUNT);
  EntryPoints& e = lib->entries_;
  zuvedTypeEntries(table, &e);
  const bool complete = e.streamOpen && e.streamSection && e.streamRead && e.getInfo && e.getData &&
                        e.setData && e.localUp && e.localDown && e.allocProc && e.freeProc &&
                        e.setUser && e.setSoRtn && e.streamClose && e.streamReadRecord;
  if (!complete)
    throw Error(ErrorCode::NotTheFilter, path,
                path + " is not a zuved filter: its entry-point table is incomplete");

  // Identity: the exported table and the information items must agree.
  uint16_t word = 0;
  uint16_t fileIdFromInfo = 0;
  const bool answered = e.getInfo(&word, ZUVED_INFO_TYPE_COUNT, nullptr) == 1 && word >= 1 &&
                        e.getInfo(&fileIdFromInfo, ZUVED_INFO_FILE_IDS, nullptr) == 1;
  // One byte longer than the table's field, so the name ends in a zero even if it fills the field.
  char name[sizeof ids[0].filterName + 1] = {};
  std::memcpy(name, ids[0].filterName, sizeof ids[0].filterName);
  if (!answered || *typeCount < 1 || ids[0].fileId != ZUVED_FILE_ID ||
      fileIdFromInfo != ZUVED_FILE_ID || std::strcmp(name, kFilterName) != 0)
    throw Error(
        ErrorCode::NotTheFilter, path,
        path + " is not the \"" + kFilterName + "\" filter (it names itself \"" + name + "\")");

  // Filled after the checks have passed. The dates and the state size are optional: an item the
  // filter does not answer keeps its default.
  FilterIdentity& id = lib->identity_;
  id.name = name;
  id.fileId = ids[0].fileId;
  id.filterType = ids[0].filterType;
  char text[16] = {};
  if (e.getInfo(text, ZUVED_INFO_BUILD_DATE, nullptr) == 1)
    id.buildDate.assign(text, strnlen(text, 12));
  // Cleared so that nothing of the date is left behind a shorter time.
  std::memset(text, 0, sizeof text);
  if (e.getInfo(text, ZUVED_INFO_BUILD_TIME, nullptr) == 1)
    id.buildTime.assign(text, strnlen(text, 9));
  uint16_t stateSize = 0;
  if (e.getInfo(&stateSize, ZUVED_INFO_STATE_SIZE, nullptr) == 1) id.stateSize = stateSize;
  return lib;
}

FilterLibrary::~FilterLibrary() {
  // The handle is null when dlopen failed. After closing, the entry points taken from this library
  // must not be called, so users have to hold the shared pointer for as long as they call them.
  if (handle_ != nullptr) dlclose(handle_);
}

}  // namespace zuved
