// field_plan.cpp - the decoded choice lists and masks of a field plan, built
// from the reader's buffer the first time a record needs them.
#include "records/field_plan.h"

#include <cstring>

#include "interface/output_routines.h"
#include "io/char_file.h"
#include "records/formatters.h"

namespace zuved {

namespace {

// The buffer index of `offset` when `count` bytes from it are buffered, so
// that a seek there and reads of them make no host call; -1 otherwise.
int32_t bufferedAt(const CharFile* file, uint32_t offset, uint32_t count) {
  if (offset < file->bufPos) return -1;
  const uint64_t into = offset - file->bufPos;
  if (into + count > file->bufLen) return -1;
  return static_cast<int32_t>(into);
}

void buildChoice(const CharFile* file, const FieldDescriptor* d, int index, FilterState* s) {
  FieldPlan& plan = s->plan;
  ChoiceListPlan& c = plan.choices[index];
  // Fields of one list share its decoded form.
  for (int j = 0; j < index; ++j) {
    if (plan.fields[j].type == kTypeChoice && plan.fields[j].format == d->format &&
        plan.choices[j].state == kPlanReady) {
      c = plan.choices[j];
      return;
    }
  }
  c.state = kPlanUnusable;
  const uint32_t entry =
      s->choiceTablePos + static_cast<uint32_t>(kChoiceTableEntrySize * d->format);
  const int32_t e = bufferedAt(file, entry, kChoiceTableEntrySize);
  if (e < 0) return;
  const int16_t listOffset = static_cast<int16_t>(file->buffer[e + 4] | file->buffer[e + 5] << 8);
  const uint32_t list = s->textPoolPos + static_cast<uint32_t>(static_cast<int32_t>(listOffset));
  const int32_t at = bufferedAt(file, list, 1);
  if (at < 0) return;
  const uint8_t count = file->buffer[at];
  if (plan.textsUsed + count + 1 > kPlanTexts) return;

  // The starts of the texts whose zero byte is buffered, then where the
  // text after the last of them would begin.
  uint16_t* starts = plan.textStart + plan.textsUsed;
  uint32_t p = static_cast<uint32_t>(at) + 1;
  int usable = 0;
  while (usable < count && p < file->bufLen) {
    const void* zero = std::memchr(file->buffer + p, 0, file->bufLen - p);
    if (zero == nullptr) break;
    starts[usable++] = static_cast<uint16_t>(p);
    p = static_cast<uint32_t>(static_cast<const uint8_t*>(zero) - file->buffer) + 1;
  }
  starts[usable] = static_cast<uint16_t>(p);
  c.count = count;
  c.usable = static_cast<uint16_t>(usable);
  c.first = plan.textsUsed;
  plan.textsUsed = static_cast<uint16_t>(plan.textsUsed + usable + 1);
  c.state = kPlanReady;
}

void buildMask(const CharFile* file, const FieldDescriptor* d, int index, FilterState* s) {
  MaskPlan& m = s->plan.masks[index];
  m.state = kPlanUnusable;
  const int displayLen = d->displayLen;
  if (displayLen == 0) return;
  const int32_t at = bufferedAt(file, s->textPoolPos + maskOffset(d), 1);
  if (at < 0) return;
  // One character per display position, up to and including a zero byte;
  // a mask that runs past the buffer is left to the reader.
  int consumed = 0;
  while (consumed < displayLen) {
    const uint32_t i = static_cast<uint32_t>(at + consumed);
    if (i >= file->bufLen) return;
    ++consumed;
    if (file->buffer[i] == 0) break;
  }
  m.at = static_cast<uint16_t>(at);
  m.consumed = static_cast<uint16_t>(consumed);
  m.state = kPlanReady;
}

}  // namespace

void adoptPlan(const CharFile* file, uint32_t fills, FilterState* s) {
  FieldPlan& plan = s->plan;
  plan.file = file;
  plan.fills = fills;
  plan.fieldCount = s->fieldCount;
  plan.textsUsed = 0;
  const size_t n = static_cast<size_t>(s->fieldCount);
  std::memset(plan.choices, 0, n * sizeof plan.choices[0]);
  std::memset(plan.masks, 0, n * sizeof plan.masks[0]);
}

int32_t plannedChoice(CharFile* file, const FieldDescriptor* d, int index, DocumentContext* ctx) {
  FilterState* s = &ctx->state;
  ChoiceListPlan& c = s->plan.choices[index];
  if (c.state == kPlanUnbuilt) buildChoice(file, d, index, s);
  if (c.state != kPlanReady) return kNotPlanned;
  int chosen = 0;
  if (chosenNumber(d, ctx, &chosen) != 0) return 1;
  if (chosen == 0) return 0;
  // A choice past the list's count, or past its buffered texts, is read
  // the ordinary way.
  if (chosen > c.count || chosen > c.usable) return kNotPlanned;
  const uint16_t* starts = s->plan.textStart + c.first;
  const int start = starts[chosen - 1];
  const int length = starts[chosen] - start - 1;
  // The reader stops after the zero byte, or after the longest text.
  const int read = length + 1 < kLongestChoiceText ? length + 1 : kLongestChoiceText;
  charStandAt(file, file->bufPos + static_cast<uint32_t>(start + read));
  sendChoiceText(file->buffer + start, length, ctx);
  return 0;
}

int32_t plannedMask(CharFile* file, const FieldDescriptor* d, int index, DocumentContext* ctx) {
  FilterState* s = &ctx->state;
  MaskPlan& m = s->plan.masks[index];
  if (m.state == kPlanUnbuilt) buildMask(file, d, index, s);
  if (m.state != kPlanReady) return kNotPlanned;
  FieldBytes f;
  if (fieldBytes(d, &f, s) != 0) return -1;
  charStandAt(file, file->bufPos + m.at + m.consumed);
  sendMaskedDigits(f, file->buffer + m.at, m.consumed, d, ctx);
  return 0;
}

}  // namespace zuved
