// date_choice_values.cpp - load_date_time and load_choice: dates and times with
// their separators, choice numbers as the texts of their choice lists.
#include <cstring>

#include "delivered_date_time.h"
#include "interface/output_routines.h"
#include "io/char_file.h"
#include "records/byte_scan.h"
#include "records/formatters.h"

namespace zuved {

// Every failure returns 1 before a value is sent, so a failed record never gets half a field. The
// file argument is unused, since the separators come from constants picked by kind.
int32_t load_date_time(CharFile*, const FieldDescriptor* d, int16_t kind, DocumentContext* ctx) {
  if (d->displayLen != format::kDateTimeDisplayLen) return 1;
  FilterState* s = &ctx->state;
  FieldBytes f;
  if (fieldBytes(d, &f, s) != 0) return 1;
  // A zero byte among the six characters, or a field too short for six,
  // is an empty date.
  if (f.len < format::kDateTimeStoredLen || anyZeroByte(f.data, format::kDateTimeStoredLen)) {
    callFieldValue(nullptr, ctx);
    return 0;
  }
  char* out = s->textBuf;
  format::layDateTime(f.data, kind == 0 ? format::kDateSeparator : format::kTimeSeparator, out);
  out[format::kDateTimeDisplayLen] = '\0';
  callFieldValue(out, ctx);
  return 0;
}

// Follows the field's format number to a table entry, the entry to a list in the text pool, and
// the list to the chosen text. Also serves the fields that plannedChoice leaves with kNotPlanned.
int32_t load_choice(CharFile* file, const FieldDescriptor* d, DocumentContext* ctx) {
  FilterState* s = &ctx->state;
  int chosen = 0;
  if (chosenNumber(d, ctx, &chosen) != 0) return 1;
  // chosenNumber has already sent the null; going on would send a second value.
  if (chosen == 0) return 0;

  uint32_t entry = s->choiceTablePos + static_cast<uint32_t>(kChoiceTableEntrySize * d->format);
  if (VwCharSeek(file, static_cast<int32_t>(entry), 0) != 0) return 1;
  uint8_t e[kChoiceTableEntrySize];
  if (const uint8_t* buffered = charTake(file, kChoiceTableEntrySize)) {
    std::memcpy(e, buffered, kChoiceTableEntrySize);
  } else {
    for (uint8_t& byte : e) {
      int16_t c = VwCharGet(file);
      if (c == -1) return 1;
      byte = static_cast<uint8_t>(c);
    }
  }
  // The offset is little-endian and signed: bytes 0x10, 0xFF give 0xFF10, or -240, so the unsigned
  // sum below wraps to 240 bytes before textPoolPos.
  int16_t listOffset = static_cast<int16_t>(e[4] | e[5] << 8);
  uint32_t list = s->textPoolPos + static_cast<uint32_t>(static_cast<int32_t>(listOffset));
  if (VwCharSeek(file, static_cast<int32_t>(list), 0) != 0) return 1;

  // The list opens with its count byte, and choices number from 1: choice 3 needs a count of at
  // least 3 and skips two texts.
  int16_t count = VwCharGet(file);
  if (count == -1 || count < chosen) return 1;
  for (int skipped = 1; skipped < chosen; ++skipped) {
    // The texts before the chosen one, each through its zero byte.
    if (const int through = charBufferedThroughZero(file, file->remaining)) {
      charTake(file, through);
      continue;
    }
    int16_t c;
    do {
      c = VwCharGet(file);
      if (c == -1) return 1;
    } while (c != 0);
  }
  char* out = s->textBuf;
  int n = 0;
  if (const int through = charBufferedThroughZero(file, kLongestChoiceText)) {
    std::memcpy(out, charTake(file, through), static_cast<size_t>(through));  // zero included
    callFieldValue(out, ctx);
    return 0;
  }
  // Reached when no zero byte turned up among the buffered bytes looked at. A text that reaches
  // kLongestChoiceText is cut there, not refused, so textBuf needs one byte more for the zero.
  while (n < kLongestChoiceText) {
    int16_t c = VwCharGet(file);
    if (c == -1) return 1;
    if (c == 0) break;
    out[n++] = static_cast<char>(c);
  }
  out[n] = '\0';
  callFieldValue(out, ctx);
  return 0;
}

// plannedChoice passes a pointer into the reader's buffer, so the text is cut and terminated in
// textBuf, leaving those bytes unchanged for later records.
void sendChoiceText(const uint8_t* text, int length, DocumentContext* ctx) {
  const int n = length < kLongestChoiceText ? length : kLongestChoiceText;
  char* out = ctx->state.textBuf;
  std::memcpy(out, text, static_cast<size_t>(n));
  out[n] = '\0';
  callFieldValue(out, ctx);
}

}  // namespace zuved
