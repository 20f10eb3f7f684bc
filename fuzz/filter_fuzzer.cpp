// Fuzz target for the filter library: one database per input (see
// fuzz_input.h), served from memory and driven through the entry-point
// table the way a host drives it, from VwAllocProc to VwFreeProc.
//
// Beyond what the sanitizers catch, the host here checks what the filter
// promises it: open results, boundary kinds, one value per column in every
// delivered record, strings that end inside the text buffer, and that a
// position saved with VwGetData or handed with a record brings back the
// same records.
//
// Byte 3 of the header: bit 0 skips the section (the record loop must cope
// without it), bit 1 skips the replays.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "filter_types.h"
#include "fuzz_input.h"
#include "zuved/host_files.h"
#include "zuved_oza.h"

namespace {

using zuved::fuzz::FuzzInput;

// Not a kind of the filter's: marks a column described as a number whose
// value kind was left unwritten.
constexpr uint16_t kNumberWithoutForm = 0xFFF0;

[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "filter_fuzzer: broken promise: %s\n", what);
  std::abort();
}

void require(bool ok, const char* what) {
  if (!ok) broken(what);
}

struct Entries {
  ZuvedRoutine table[ZUVED_ENTRY_COUNT] = {};
  Entries() { VwGetRtns(table, ZUVED_ENTRY_COUNT); }
  template <typename Fn>
  Fn at(ZuvedEntry e) const {
    return reinterpret_cast<Fn>(table[e]);
  }
};

const Entries& entries() {
  static const Entries e;
  return e;
}

// FNV-1a, enough to tell two runs of records apart.
struct Digest {
  uint64_t h = 1469598103934665603ull;
  void add(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  void add(uint32_t v) { add(&v, sizeof v); }
};

struct RecordSeen {
  uint32_t position;
  uint64_t digest;
};

struct Host {
  DocumentContext* ctx = nullptr;
  std::vector<uint16_t> kinds;  // value kind of each described column
  bool columnsEnded = false;
  int sectionCalls = 0;

  unsigned goOn = 0;  // kind-5 boundaries answered 0 in a read
  unsigned boundariesThisRead = 0;
  size_t valuesInRecord = 0;
  Digest record;  // values of the record in progress
  Digest run;     // everything of the current read
  std::vector<RecordSeen> records;
  bool keepRecords = false;
  uint32_t lastKind = 0;
  uint32_t lastPosition = 0;
};

Host* hostOf(uint32_t user1, uint32_t user2) {
  return reinterpret_cast<Host*>(static_cast<uintptr_t>(user1) | static_cast<uintptr_t>(user2)
                                                                     << 16 << 16);
}

// Every byte of a value is read, by the column's value kind, so that a value
// built in the wrong place or cut short shows up under the sanitizers.
void takeValue(Host& h, const void* value) {
  const size_t index = h.valuesInRecord++;
  if (value == nullptr) {
    h.record.add(0xFFFFFFFFu);
    return;
  }
  const uint16_t kind = index < h.kinds.size() ? h.kinds[index] : 0xFFFF;
  switch (kind) {
    case kNumberWithoutForm: {
      // A number column whose form ColumnInfo leaves unwritten (it holds
      // the previous column's kind): its value is the zeroed 8-byte area,
      // which reads as an empty string or a zero under any kind.
      uint8_t bytes[8];
      std::memcpy(bytes, value, sizeof bytes);
      for (uint8_t b : bytes) require(b == 0, "a number without a form that is not zero");
      h.record.add(bytes, sizeof bytes);
      break;
    }
    case ZUVED_VALUE_STRING: {
      const char* text = static_cast<const char*>(value);
      const char* buf = h.ctx->state.textBuf;
      require(text >= buf && text < buf + zuved::kTextBufSize, "string outside the text buffer");
      const size_t room = static_cast<size_t>(buf + zuved::kTextBufSize - text);
      const size_t len = strnlen(text, room);
      require(len < room, "string not terminated inside the text buffer");
      h.record.add(text, len);
      break;
    }
    case ZUVED_VALUE_INT32:
    case ZUVED_VALUE_FLOAT4: {
      uint8_t bytes[4];
      std::memcpy(bytes, value, sizeof bytes);
      h.record.add(bytes, sizeof bytes);
      break;
    }
    case ZUVED_VALUE_FLOAT8: {
      uint8_t bytes[8];
      std::memcpy(bytes, value, sizeof bytes);
      h.record.add(bytes, sizeof bytes);
      break;
    }
    default:
      // A kind no column described: a host cannot know the value's size.
      h.record.add(0xFFFFFFFEu);
      break;
  }
}

int32_t onBoundary(uint32_t kind, uint32_t position, uint32_t u1, uint32_t u2) {
  Host& h = *hostOf(u1, u2);
  require(kind == ZUVED_BOUNDARY_RECORD || kind == ZUVED_BOUNDARY_FAILED, "boundary kind");
  h.lastKind = kind;
  h.lastPosition = position;
  if (kind == ZUVED_BOUNDARY_FAILED) require(position == 0, "kind 2 with a position");
  if (kind == ZUVED_BOUNDARY_RECORD && h.columnsEnded)
    require(h.valuesInRecord == h.kinds.size(), "a delivered record without one value per column");
  if (kind == ZUVED_BOUNDARY_RECORD) {
    require(h.valuesInRecord <= static_cast<size_t>(h.ctx->state.fieldCount),
            "more values than fields");
    if (h.keepRecords) h.records.push_back({position, h.record.h});
  }
  h.run.add(kind);
  h.run.add(position);
  h.run.add(&h.record.h, sizeof h.record.h);
  h.record = Digest{};
  h.valuesInRecord = 0;
  if (kind == ZUVED_BOUNDARY_FAILED) return 1;
  return h.boundariesThisRead++ < h.goOn ? 0 : 1;
}

int32_t onFieldValue(const void* value, uint32_t u1, uint32_t u2) {
  takeValue(*hostOf(u1, u2), value);
  return 0;
}

int32_t onColumnsBegin(uint32_t u1, uint32_t u2) {
  Host& h = *hostOf(u1, u2);
  h.kinds.clear();
  h.columnsEnded = false;
  return 0;
}

int32_t onColumn(const ColumnInfo* c, uint32_t u1, uint32_t u2) {
  Host& h = *hostOf(u1, u2);
  ColumnInfo copy;
  std::memcpy(&copy, c, sizeof copy);
  require(copy.size == sizeof(ColumnInfo), "ColumnInfo size");
  require(strnlen(copy.name, sizeof copy.name) <= sizeof copy.name, "column name");
  // Only number columns set numberFlag; none of them is a string.
  const bool numberWithoutForm = copy.numberFlag == 1 && copy.valueKind == ZUVED_VALUE_STRING;
  h.kinds.push_back(numberWithoutForm ? kNumberWithoutForm : copy.valueKind);
  return 0;
}

int32_t onColumnsEnd(uint32_t u1, uint32_t u2) {
  Host& h = *hostOf(u1, u2);
  h.columnsEnded = true;
  require(h.kinds.size() == static_cast<size_t>(h.ctx->state.fieldCount),
          "columns described differ from the field count");
  return 0;
}

int32_t onSectionKind(uint32_t kind, uint32_t u1, uint32_t u2) {
  require(kind == ZUVED_SECTION_KIND, "section kind");
  ++hostOf(u1, u2)->sectionCalls;
  return 0;
}

int32_t onSectionParameter(uint32_t parameter, uint32_t zero, uint32_t, uint32_t) {
  require(parameter == ZUVED_SECTION_PARAMETER && zero == 0, "section parameter");
  return 0;
}

void install(const Entries& e, DocumentContext* ctx, Host& h) {
  auto setSoRtn = e.at<VwSetSoRtnFn>(ZUVED_ENTRY_SET_SO_RTN);
  setSoRtn(SOBoundaryId, reinterpret_cast<ZuvedRoutine>(onBoundary), ctx);
  setSoRtn(SOFieldValueId, reinterpret_cast<ZuvedRoutine>(onFieldValue), ctx);
  setSoRtn(SOColumnsBeginId, reinterpret_cast<ZuvedRoutine>(onColumnsBegin), ctx);
  setSoRtn(SOColumnId, reinterpret_cast<ZuvedRoutine>(onColumn), ctx);
  setSoRtn(SOColumnsEndId, reinterpret_cast<ZuvedRoutine>(onColumnsEnd), ctx);
  setSoRtn(SOSectionKindId, reinterpret_cast<ZuvedRoutine>(onSectionKind), ctx);
  setSoRtn(SOSectionParameterId, reinterpret_cast<ZuvedRoutine>(onSectionParameter), ctx);
  // Ids outside 1 to 65 are ignored, whatever their high bits.
  setSoRtn(0, reinterpret_cast<ZuvedRoutine>(onSectionKind), ctx);
  setSoRtn(66, reinterpret_cast<ZuvedRoutine>(onSectionKind), ctx);
  const auto self = reinterpret_cast<uintptr_t>(&h);
  e.at<VwSetUserFn>(ZUVED_ENTRY_SET_USER)(static_cast<uint32_t>(self),
                                          static_cast<uint32_t>(self >> 16 >> 16), ctx);
}

// One VwStreamRead; returns the digest of everything it delivered.
uint64_t readOnce(const Entries& e, CharFile* cf, Host& h) {
  h.boundariesThisRead = 0;
  h.run = Digest{};
  e.at<VwStreamReadFn>(ZUVED_ENTRY_STREAM_READ)(cf, h.ctx);
  return h.run.h;
}

void askEveryItem(const Entries& e, DocumentContext* ctx) {
  auto getInfo = e.at<VwGetInfoFn>(ZUVED_ENTRY_GET_INFO);
  for (uint32_t item = 0; item <= 13; ++item) {
    alignas(8) uint8_t answer[64] = {};
    const int32_t r = getInfo(answer, item, ctx);
    require(r == 0 || r == 1, "VwGetInfo result");
  }
}

void drive(const FuzzInput& in) {
  const Entries& e = entries();
  zuved::MemoryOpenService files;
  files.add("F.DBA", std::vector<unsigned char>(in.definition.begin(), in.definition.end()));
  files.add("F.dbm", std::vector<unsigned char>(in.data.begin(), in.data.end()));
  HostFile* def = files.openFile("F.DBA");
  require(def != nullptr, "memory file");

  DocumentContext* ctx = e.at<VwAllocProcFn>(ZUVED_ENTRY_ALLOC_PROC)();
  if (ctx == nullptr) {
    zuved::closeHostFile(def);
    return;
  }
  Host h;
  h.ctx = ctx;
  askEveryItem(e, ctx);

  CharFile* cf = nullptr;
  e.at<VwLocalUpFn>(ZUVED_ENTRY_LOCAL_UP)(def, &cf, ctx);
  if (cf != nullptr) {
    install(e, ctx, h);
    FilterInfo info;
    std::memset(&info, 0xA5, sizeof info);
    const int32_t r = e.at<VwStreamOpenFn>(ZUVED_ENTRY_STREAM_OPEN)(cf, 0, "F.DBA", &info, ctx);
    require(r == ZUVED_OPEN_OK || r == ZUVED_OPEN_NOT_DATAEASE || r == ZUVED_OPEN_EMPTY ||
                r == ZUVED_OPEN_NO_DATA_FILE,
            "open result");
    require(
        info.filterType == ZUVED_FILTER_TYPE && std::strcmp(info.filterName, "DataEase 4.x") == 0,
        "FilterInfo");
    if (r == ZUVED_OPEN_OK) {
      if ((in.flags & 1) == 0) {
        e.at<VwStreamSectionFn>(ZUVED_ENTRY_STREAM_SECTION)(cf, ctx);
        require(h.sectionCalls == 1, "one section");
      }
      h.goOn = in.goOn % 16;
      auto getData = e.at<VwGetDataFn>(ZUVED_ENTRY_GET_DATA);
      auto setData = e.at<VwSetDataFn>(ZUVED_ENTRY_SET_DATA);
      auto readRecord = e.at<VwStreamReadRecordFn>(ZUVED_ENTRY_STREAM_READ_RECORD);

      ZuvedPosition start{}, middle{};
      getData(&start, ctx);
      h.keepRecords = true;
      const uint64_t first = readOnce(e, cf, h);
      h.keepRecords = false;
      getData(&middle, ctx);
      const uint64_t second = readOnce(e, cf, h);

      if ((in.flags & 2) == 0) {
        setData(&middle, ctx);
        require(readOnce(e, cf, h) == second, "a read after VwSetData differs");
        setData(&start, ctx);
        require(readOnce(e, cf, h) == first, "a read from the saved start differs");

        // A position handed with a record brings the same record back.
        for (size_t i = 0; i < h.records.size() && i < 4; ++i) {
          const RecordSeen seen = h.records[i];
          h.record = Digest{};
          h.valuesInRecord = 0;
          readRecord(cf, seen.position, ctx);
          require(h.lastKind == ZUVED_BOUNDARY_RECORD && h.lastPosition == seen.position,
                  "a record's own position does not deliver it again");
        }
        // Fuzzed positions, and the very top of the 32-bit range.
        for (uint32_t pos : {in.position, in.position & 0xFFFFu, in.position | 0xFFFF0000u,
                             middle.recordPos, 0xFFFFFFFFu}) {
          readRecord(cf, pos, ctx);
        }
        readOnce(e, cf, h);  // goes on from wherever the direct reads left it
      }
      e.at<VwStreamCloseFn>(ZUVED_ENTRY_STREAM_CLOSE)(cf, ctx);
    }
    HostFile* back = nullptr;
    e.at<VwLocalDownFn>(ZUVED_ENTRY_LOCAL_DOWN)(cf, &back, ctx);
    require(back == def, "VwLocalDown gives back another file");
  }
  e.at<VwFreeProcFn>(ZUVED_ENTRY_FREE_PROC)(ctx);
  zuved::closeHostFile(def);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  drive(zuved::fuzz::splitInput(data, size));
  return 0;
}
