#include "records/record_loop.h"

#include "definition/field_record.h"
#include "interface/output_routines.h"
#include "io/char_file.h"
#include "io/data_window.h"
#include "records/formatters.h"

namespace zuved {

namespace {


void boundary(DocumentContext* ctx, uint32_t kind, uint32_t position) {
  int32_t answer = callBoundary(ctx, kind, position);
  ctx->state.stopRequested = static_cast<int16_t>(answer & 0xFFFF);
}

// 0 when the field was delivered; non-zero fails the record.
int32_t deliverField(CharFile* file, const FieldDescriptor* d, DocumentContext* ctx) {
  switch (d->type) {
    case kTypeText: {
      FieldBytes f;
      if (!fieldBytes(d, &ctx->state, &f)) return -1;
      load_into_Text(f.data, d, ctx);
      return 0;
    }
    case kTypeDigits: return load_numeric(file, d, ctx);
    case kTypeNumber: return load_number(d, ctx);
    case kTypeDate: return load_date_time(file, d, 0, ctx);
    case kTypeTime: return load_date_time(file, d, 1, ctx);
    case kTypeChoice: return load_choice(file, d, ctx);
    default:
      callFieldValue(ctx, nullptr);  // a type without a formatter
      return 0;
  }
}

// The status byte of the first live record from recordPos on, stepping
// recordPos over deleted ones; -1 when the data has ended.
int findLiveRecord(FilterState* s, int32_t length) {
  if (length < 1 || length > static_cast<int32_t>(kWindowSize)) return -1;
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
  if (file == nullptr || findLiveRecord(s, length) < 0) {
    boundary(ctx, ZUVED_BOUNDARY_FAILED, 0);
    return;
  }

  // The first field record; nothing of the record has been sent if it fails.
  FieldDescriptor first;
  uint32_t fieldPos = s->fieldTablePos;
  if (VwCharSeek(file, static_cast<int32_t>(fieldPos), 0) != 0 ||
      get_field(file, fieldPos, &fieldPos, &first) != 0) {
    boundary(ctx, ZUVED_BOUNDARY_FAILED, 0);
    return;
  }

  FieldDescriptor descriptor = first;
  bool delivered = true;
  s->curField = &descriptor;
  while (s->fieldIndex < s->fieldCount) {
    if (deliverField(file, &descriptor, ctx) != 0) {
      delivered = false;
      break;
    }
    if (s->fieldIndex < s->fieldCount - 1) {
      if (VwCharSeek(file, static_cast<int32_t>(fieldPos), 0) != 0 ||
          get_field(file, fieldPos, &fieldPos, &descriptor) != 0) {
        delivered = false;
        break;
      }
    }
    ++s->fieldIndex;
  }
  s->curField = nullptr;
  s->fieldIndex = 0;

  if (!delivered) {
    // recordPos stays on this record: a later call starts at it again.
    boundary(ctx, ZUVED_BOUNDARY_FAILED, 0);
    return;
  }
  ++s->recordCount;
  s->recordPos += static_cast<uint32_t>(length);
  boundary(ctx, ZUVED_BOUNDARY_RECORD, position);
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
