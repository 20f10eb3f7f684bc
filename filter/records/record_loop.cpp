// record_loop.cpp - VwStreamRead and VwStreamReadRecord: the walk over the data
// file's records, one value per field and one boundary per call.
#include "records/record_loop.h"

#include <cstdint>

#include "definition/field_record.h"
#include "interface/output_routines.h"
#include "io/char_file.h"
#include "io/data_window.h"
#include "records/field_plan.h"
#include "records/formatters.h"

namespace zuved {

namespace {

// Closes the call with a boundary and keeps the host's answer.
void sendBoundary(uint32_t kind, uint32_t position, DocumentContext* ctx) {
  int32_t answer = callBoundary(kind, position, ctx);
  ctx->state.stopRequested = static_cast<int16_t>(answer & 0xFFFF);
}

// 0 when the field was delivered; non-zero fails the record. Inline, so
// that the dispatch on the type is the only step between the walk and the
// formatter.
[[gnu::always_inline]] inline int32_t deliverField(CharFile* file, const FieldDescriptor* d,
                                                   DocumentContext* ctx) {
  switch (d->type) {
    case kTypeText: {
      FieldBytes f;
      if (fieldBytes(d, &f, &ctx->state) != 0) return -1;
      load_into_Text(f.data, d, ctx);
      return 0;
    }
    case kTypeDigits: return load_numeric(file, d, ctx);
    case kTypeNumber: return load_number(d, ctx);
    case kTypeDate: return load_date_time(file, d, 0, ctx);
    case kTypeTime: return load_date_time(file, d, 1, ctx);
    case kTypeChoice: return load_choice(file, d, ctx);
    default:
      callFieldValue(nullptr, ctx);  // a type without a formatter
      return 0;
  }
}

// As deliverField, for the field record at `index` of a plan that holds:
// choice lists and masks come from their decoded forms where those serve.
// One dispatch on the type, the ordinary formatter taking over where the
// planned one leaves the field to it.
[[gnu::always_inline]] inline int32_t deliverPlannedField(CharFile* file, const FieldDescriptor* d,
                                                          int index, DocumentContext* ctx) {
  switch (d->type) {
    case kTypeChoice: {
      const int32_t r = plannedChoice(file, d, index, ctx);
      return r != kNotPlanned ? r : load_choice(file, d, ctx);
    }
    case kTypeDigits: {
      const int32_t r = d->format == kDigitsMask ? plannedMask(file, d, index, ctx) : kNotPlanned;
      return r != kNotPlanned ? r : load_numeric(file, d, ctx);
    }
    default: return deliverField(file, d, ctx);
  }
}

// The field record at `fieldPos` read through the reader into `own`, the
// position stepping on by 16; null when it cannot be read.
[[gnu::noinline]] const FieldDescriptor* readFieldRecord(CharFile* file, uint32_t* fieldPos,
                                                         FieldDescriptor* own) {
  if (VwCharSeek(file, static_cast<int32_t>(*fieldPos), 0) != 0 ||
      get_field(file, *fieldPos, fieldPos, own) != 0)
    return nullptr;
  return own;
}

// The field record at `fieldPos`, the position stepping on by 16: from the
// plan when it holds (the reader is then put where the seek and the read
// would have left it, and no byte is decoded again), else read into `own`.
// Null when it cannot be read. Every field of every record takes the plan,
// so that path is inline.
inline const FieldDescriptor* nextFieldRecord(CharFile* file, uint32_t* fieldPos,
                                              FieldDescriptor* own, FilterState* s) {
  const uint32_t index = (*fieldPos - s->fieldTablePos) / kFieldRecordSize;
  if (planHolds(file, s) && index < static_cast<uint32_t>(s->plan.fieldCount)) {
    *fieldPos += kFieldRecordSize;
    charStandAt(file, *fieldPos);
    return &s->plan.fields[index];
  }
  return readFieldRecord(file, fieldPos, own);
}

// The status byte of the first live record from recordPos on, stepping
// recordPos over deleted ones; -1 when the data has ended.
// A record longer than the window is still asked for: the refill shows the
// host the open, seek, read and close, and the short window then refuses it.
// Only a length that the 16-bit length argument cannot carry is refused here.
int findLiveRecord(int32_t length, FilterState* s) {
  if (length < 1 || length > INT16_MAX) return -1;
  int32_t at = myget(static_cast<int32_t>(s->recordPos), static_cast<int16_t>(length), s);
  if (at < 0) return -1;
  uint8_t status = s->window[at];
  while (format::statusDeleted(status)) {
    s->recordPos += static_cast<uint32_t>(length);
    at = myget(static_cast<int32_t>(s->recordPos), static_cast<int16_t>(length), s);
    if (at < 0) return -1;
    status = s->window[at];
  }
  return format::statusEndsData(status) ? -1 : status;
}

// The record's fields from `fieldPos` on, field record by field record,
// from fieldIndex on; with `recording`, the field records read are kept,
// and become the plan if all of them were read and the buffer did not
// change. False when a field record cannot be read or a formatter fails.
bool walkFields(CharFile* file, uint32_t fieldPos, bool recording, DocumentContext* ctx) {
  FilterState* s = &ctx->state;
  const uint32_t fillsBefore = file->fills;
  if (recording) forgetPlan(s);
  int16_t recorded = 0;

  // The first field record; nothing of the record has been sent if it fails.
  // A descriptor from the plan is used in place: a formatter reads it only
  // before it sends its value, so whatever an output routine does to the
  // document cannot change it under the formatter.
  FieldDescriptor own;
  const FieldDescriptor* d = nextFieldRecord(file, &fieldPos, &own, s);
  if (d == nullptr) return false;
  if (recording) s->plan.fields[recorded++] = *d;

  bool delivered = true;
  s->curField = d;
  while (s->fieldIndex < s->fieldCount) {
    const int index = static_cast<int>((fieldPos - s->fieldTablePos) / kFieldRecordSize) - 1;
    const bool planned = planHolds(file, s) && index < s->plan.fieldCount;
    const int32_t r =
        planned ? deliverPlannedField(file, d, index, ctx) : deliverField(file, d, ctx);
    if (r != 0) {
      delivered = false;
      break;
    }
    if (s->fieldIndex < s->fieldCount - 1) {
      d = nextFieldRecord(file, &fieldPos, &own, s);
      if (d == nullptr) {
        delivered = false;
        break;
      }
      s->curField = d;
      if (recording && recorded < kPlanFields) s->plan.fields[recorded++] = *d;
    }
    ++s->fieldIndex;
  }
  if (recording && recorded == s->fieldCount && file->fills == fillsBefore)
    adoptPlan(file, fillsBefore, s);
  return delivered;
}

// What the planned walk of a record came to.
enum class PlannedWalk { kDelivered, kFailed, kPlanLost };

// The record's fields from the plan, which holds as the walk begins: each
// field record is taken in place and the reader stood where the seek and
// the read of it would have left it, as nextFieldRecord does, with the
// plan's test made once per field. kPlanLost when the plan stops holding
// before the last field (a formatter moved the buffer): fieldIndex is then
// the field delivered last, and the rest are read from `*fieldPos` on the
// ordinary way.
PlannedWalk walkPlanned(CharFile* file, uint32_t* fieldPos, DocumentContext* ctx) {
  FilterState* s = &ctx->state;
  const int count = s->fieldCount;
  for (int i = 0; i < count; ++i) {
    const FieldDescriptor* d = &s->plan.fields[i];
    *fieldPos += kFieldRecordSize;
    charStandAt(file, *fieldPos);
    s->curField = d;
    s->fieldIndex = static_cast<int16_t>(i);
    if (deliverPlannedField(file, d, i, ctx) != 0) return PlannedWalk::kFailed;
    if (i + 1 < count && !planHolds(file, s)) return PlannedWalk::kPlanLost;
  }
  return PlannedWalk::kDelivered;
}

}  // namespace

int32_t recordLength(const FilterState* s) {
  if (s->fieldCount < 1) return 0;
  return static_cast<int32_t>(format::recordLength(s->recordDataLen, s->fieldCount));
}

}  // namespace zuved

extern "C" void VwStreamReadRecord(CharFile* file, uint32_t position, DocumentContext* ctx) {
  using namespace zuved;
  if (ctx == nullptr) return;
  FilterState* s = &ctx->state;
  s->defFile = file;
  if (s->inRead == 0) s->recordPos = position;
  s->fieldIndex = 0;

  const int32_t length = recordLength(s);
  if (file == nullptr || findLiveRecord(length, s) < 0) {
    sendBoundary(ZUVED_BOUNDARY_FAILED, 0, ctx);
    return;
  }

  bool delivered = false;
  if (planHolds(file, s) && s->plan.fieldCount == s->fieldCount) {
    uint32_t fieldPos = s->fieldTablePos;
    switch (walkPlanned(file, &fieldPos, ctx)) {
      case PlannedWalk::kDelivered: delivered = true; break;
      case PlannedWalk::kFailed: break;
      case PlannedWalk::kPlanLost:
        ++s->fieldIndex;
        delivered = walkFields(file, fieldPos, false, ctx);
        break;
    }
  } else {
    // A walk that finds no plan holding records one: it holds from the next
    // record on if every field record was read and the buffer did not change.
    const bool recording = !planHolds(file, s) && s->fieldCount <= kPlanFields;
    delivered = walkFields(file, s->fieldTablePos, recording, ctx);
  }
  s->curField = nullptr;
  s->fieldIndex = 0;

  if (!delivered) {
    // recordPos stays on this record: a later call starts at it again.
    sendBoundary(ZUVED_BOUNDARY_FAILED, 0, ctx);
    return;
  }
  ++s->recordCount;
  s->recordPos += static_cast<uint32_t>(length);
  sendBoundary(ZUVED_BOUNDARY_RECORD, position, ctx);
}

extern "C" int32_t VwStreamRead(CharFile* file, DocumentContext* ctx) {
  if (ctx == nullptr) return 0;
  zuved::FilterState* s = &ctx->state;
  s->defFile = file;
  s->inRead = 1;
  do {
    VwStreamReadRecord(file, s->recordPos, ctx);
  } while (s->stopRequested == 0);
  s->inRead = 0;
  return 0;
}
