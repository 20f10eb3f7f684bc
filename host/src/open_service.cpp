// open_service.cpp - the open routine of every HostFile: a name of kind 1 or 9 to the OpenService.
#include <cstring>

#include "host_file_base.h"

namespace zuved::detail {

int32_t openServiceRoutine(HostFile** out, uint32_t kind, const void* name,
                           uint32_t /*mode: every open here is read-only*/) {
  if (out == nullptr || name == nullptr) return -1;
  try {
    HostFile* opened = nullptr;
    if (kind == ZUVED_OPEN_RELATIVE) {
      const auto* relative = static_cast<const RelativeFileSpec*>(name);
      OpenService* service = serviceOf(relative->reference);
      const size_t len = strnlen(relative->bareName, sizeof relative->bareName);
      if (service == nullptr || len == sizeof relative->bareName) return -1;
      opened =
          service->openBeside(std::string_view(relative->bareName, len),
                              reinterpret_cast<const HostFileBase*>(relative->reference)->name);
    } else if (kind == ZUVED_OPEN_PATH) {
      const char* path = static_cast<const char*>(name);
      if (path[0] != '/') return -1;
      opened = openAbsolutePath(path);
    }
    if (opened == nullptr) return -1;
    *out = opened;
    return 0;
  } catch (...) {
    return -1;  // nothing may unwind into the filter
  }
}

}  // namespace zuved::detail
