// identity.cpp - the identity table, the information items and the FilterInfo record.
#include "interface/identity.h"

#include <cstring>

static_assert(sizeof(FilterIdEntry) == 44, "identity entries are 44 bytes");
static_assert(sizeof(FilterIdEntry[ZUVED_ID_ENTRIES]) == 440, "identity table is 440 bytes");

extern "C" {
const FilterIdEntry VwDezId[ZUVED_ID_ENTRIES] = {
    {ZUVED_FILE_ID, ZUVED_FILTER_TYPE, "DataEase 4.x"},
};
const int32_t NTypesPerFilter = 1;
}

namespace {

// The figures hosts are told; they describe the filter as hosts know it,
// not this build's memory layout.
constexpr uint16_t kPositionWordsSize = 8;
constexpr uint16_t kStateSizeTold = 3188;
constexpr char kBuildDate[] = "Oct 12 1995";
constexpr char kBuildTime[] = "16:50:32";
constexpr uint32_t kMagic = 0x12345678u;

void putU16(uint16_t v, void* answer) { std::memcpy(answer, &v, sizeof v); }

}  // namespace

extern "C" int32_t VwGetInfo(void* answer, uint32_t item, DocumentContext*) {
  if (answer == nullptr) return 0;
  switch (static_cast<uint16_t>(item & 0xFFFFu)) {
    case ZUVED_INFO_POSITION_SIZE: putU16(kPositionWordsSize, answer); return 1;
    case ZUVED_INFO_STATE_SIZE: putU16(kStateSizeTold, answer); return 1;
    case ZUVED_INFO_ITEM3: putU16(0, answer); return 1;
    case ZUVED_INFO_ITEM4: putU16(400, answer); return 1;
    case ZUVED_INFO_ID_TABLE_SIZE: putU16(sizeof VwDezId, answer); return 1;
    case ZUVED_INFO_TYPE_COUNT: putU16(1, answer); return 1;
    case ZUVED_INFO_FILE_IDS:
      // One id per type in use; the count agrees with NTypesPerFilter.
      putU16(VwDezId[0].fileId, answer);
      return 1;
    case ZUVED_INFO_BUILD_DATE: std::memcpy(answer, kBuildDate, sizeof kBuildDate); return 1;
    case ZUVED_INFO_BUILD_TIME: std::memcpy(answer, kBuildTime, sizeof kBuildTime); return 1;
    case ZUVED_INFO_ITEM10: putU16(0, answer); return 1;
    case ZUVED_INFO_ITEM11: putU16(0, answer); return 1;
    case ZUVED_INFO_MAGIC: std::memcpy(answer, &kMagic, sizeof kMagic); return 1;
    default: return 0;
  }
}

namespace zuved {

void fillFilterInfo(FilterInfo* info) {
  if (info == nullptr) return;
  info->filterType = VwDezId[0].filterType;
  info->word1 = 1;
  std::memcpy(info->filterName, VwDezId[0].filterName, std::strlen(VwDezId[0].filterName) + 1);
}

}  // namespace zuved
