// module_state.cpp - the filter the zuved tables of a connection read with.
#include "module_state.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>

#ifndef ZUVED_FILTER_FILE_NAME
#define ZUVED_FILTER_FILE_NAME "libzuved_oza.so"
#endif

namespace zuved::sqlite {

std::string locateFilter() {
  if (const char* env = std::getenv("ZUVED_FILTER"); env != nullptr && *env != '\0') return env;
  // The program that loaded the extension is anywhere (sqlite3, python3):
  // the filter is looked for beside the extension's own file.
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&locateFilter), &info) != 0 &&
      info.dli_fname != nullptr) {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::canonical(info.dli_fname, ec);
    if (!ec) {
      const std::filesystem::path dir = self.parent_path();
      for (const auto& candidate :
           {dir / ZUVED_FILTER_FILE_NAME, dir / ".." / "filter" / ZUVED_FILTER_FILE_NAME})
        if (std::filesystem::exists(candidate, ec)) return candidate.lexically_normal().string();
    }
  }
  return FilterLibrary::locate(std::nullopt);
}

std::shared_ptr<const FilterLibrary> ModuleState::filterFor(
    const std::optional<std::string>& named) {
  if (named && !named->empty()) return FilterLibrary::load(*named);
  if (!defaultFilter) defaultFilter = FilterLibrary::load(locateFilter());
  return defaultFilter;
}

}  // namespace zuved::sqlite
