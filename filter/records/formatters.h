// formatters.h - the value formatters of the record loop, one per field
// type. Each finds its field's bytes at recordPos + dataOffset, and either
// hands the host exactly one value (or null) and returns 0, or hands over
// nothing and returns non-zero, which fails the record.
#pragma once

#include "filter_types.h"
#include "interface/output_routines.h"
#include "io/data_window.h"

namespace zuved {

// The field's bytes in the window, with their count; the count is the
// field's dataLen, so no reader of a field goes past its own bytes.
struct FieldBytes {
  const uint8_t* data;
  int len;
  // The i-th byte, or 0 (digits run out) past the field's last byte.
  uint8_t at(int i) const { return i < len ? data[i] : 0; }
};

// Text: trimmed of code 32 at both ends; never null.
void load_into_Text(const uint8_t* bytes, const FieldDescriptor* d, DocumentContext* ctx);
// Digit strings: formats 0, 3, 4 and 127 (mask); other formats are null.
int32_t load_numeric(CharFile* file, const FieldDescriptor* d, DocumentContext* ctx);
// Numbers: integers as int32, floating point as the stored bytes.
int32_t load_number(const FieldDescriptor* d, DocumentContext* ctx);
int32_t get_double(uint8_t* dest, const FieldDescriptor* d, DocumentContext* ctx);
int32_t get_4_byte_double(const FieldDescriptor* d, uint8_t* dest, DocumentContext* ctx);
// Format 127 with the mask's characters at hand: `count` of them, as many
// as a walk of the mask reads (see maskOffset), and the field's bytes.
void sendMaskedDigits(const FieldBytes& bytes, const uint8_t* mask, int count,
                      const FieldDescriptor* d, DocumentContext* ctx);
// Dates (kind 0) and times (any other kind): "ab/cd/ef", "ab:cd:ef".
int32_t load_date_time(CharFile* file, const FieldDescriptor* d, int16_t kind,
                       DocumentContext* ctx);
// Choices: the chosen text from the field's choice list.
int32_t load_choice(CharFile* file, const FieldDescriptor* d, DocumentContext* ctx);
// Sends a choice text of `length` bytes (without its zero byte), cut to the
// longest text handed over.
void sendChoiceText(const uint8_t* text, int length, DocumentContext* ctx);

inline constexpr int kChoiceTableEntrySize = static_cast<int>(format::kChoiceEntrySize);
inline constexpr int kLongestChoiceText = static_cast<int>(format::kLongestChoiceText);

// The mask's offset in the text pool: masks lie anywhere in the text pool,
// not only in its first 256 bytes.
inline uint32_t maskOffset(const FieldDescriptor* d) { return d->maskOffset(); }

// Brings the field's bytes into the window: 0, or -1 when they cannot be.
// Every formatter asks, nearly always with a hit, so it is inline.
inline int32_t fieldBytes(const FieldDescriptor* d, FieldBytes* out, FilterState* s) {
  uint32_t offset = s->recordPos + d->dataOffset;
  int32_t at = myget(static_cast<int32_t>(offset), d->dataLen, s);
  if (at < 0) return -1;
  out->data = s->window + at;
  out->len = d->dataLen;
  return 0;
}

// A choice field's stored choice number into `chosen`: 1 when the field's
// byte cannot be had; 0 otherwise, with a choice of 0 (none) already handed
// over as null.
inline int32_t chosenNumber(const FieldDescriptor* d, DocumentContext* ctx, int* chosen) {
  FieldBytes f;
  if (fieldBytes(d, &f, &ctx->state) != 0) return 1;
  *chosen = f.at(0);
  if (*chosen == 0) callFieldValue(nullptr, ctx);
  return 0;
}

}  // namespace zuved
