// text_values.cpp - load_into_Text and load_numeric: trimmed texts, and digit
// strings plain, in their two fixed layouts or shaped by a mask.
#include <cstdint>
#include <cstring>

#include "digit_string_layout.h"
#include "interface/output_routines.h"
#include "io/char_file.h"
#include "io/data_window.h"
#include "records/byte_scan.h"
#include "records/formatters.h"

namespace zuved {

void load_into_Text(const uint8_t* bytes, const FieldDescriptor* d, DocumentContext* ctx) {
  char* out = ctx->state.textBuf;
  const int len = d->dataLen;
  // Leading blanks go; the text ends at its first zero byte or with the
  // field; trailing blanks go. Eight bytes are tested at a time, never
  // past the field's own bytes.
  int begin = 0;
  while (begin + 8 <= len && wordAt(bytes + begin) == kEightBlanks) begin += 8;
  while (begin < len && bytes[begin] == ' ') ++begin;
  int end = begin;
  while (end + 8 <= len && !hasZeroByte(wordAt(bytes + end))) end += 8;
  // The field's last eight bytes, which overlap what was tested already:
  // every byte before `end` is known not to be zero.
  if (len >= 8 && end + 8 > len && !hasZeroByte(wordAt(bytes + len - 8))) end = len;
  while (end < len && bytes[end] != 0) ++end;
  while (end - begin >= 8 && wordAt(bytes + end - 8) == kEightBlanks) end -= 8;
  while (end > begin && bytes[end - 1] == ' ') --end;
  std::memcpy(out, bytes + begin, static_cast<size_t>(end - begin));
  out[end - begin] = '\0';
  callFieldValue(out, ctx);
}

namespace {

// Walks the field's digits one by one; a zero byte, or the end of the
// field's own bytes, means the digits have run out.
struct Digits {
  FieldBytes bytes;
  int next = 0;
  uint8_t take() { return bytes.at(next++); }
};

// Writes each shown character at `out`, one after the other.
struct PutAt {
  char* out;
  constexpr void operator()(char c) { *out++ = c; }
};

// Null when the digits run out before the display is full. A display
// longer than the field runs out at the field's end; inside the field only a
// zero byte can end the digits, so no byte needs the test of Digits::take.
const char* plainDigits(const FieldBytes& bytes, int displayLen, char* out) {
  if (displayLen > bytes.len) return nullptr;
  const uint8_t* next = bytes.data;
  if (!format::layPlainDigits([&] { return *next++; }, displayLen, PutAt{out})) return nullptr;
  out[displayLen] = '\0';
  return out;
}

const char* dashedDigits(Digits& digits, int displayLen, char* out) {
  out[format::layDashedDigits([&] { return digits.take(); }, displayLen, PutAt{out})] = '\0';
  return out;
}

const char* phoneDigits(Digits& digits, int displayLen, char* out) {
  // The usual case, the whole display with all ten digits, laid out at once.
  if (displayLen == format::kPhoneDisplayLen && digits.bytes.len >= format::kPhoneDigits &&
      !anyZeroByte(digits.bytes.data, format::kPhoneDigits)) {
    const uint8_t* b = digits.bytes.data;
    out[0] = '(';
    std::memcpy(out + 1, b, 3);
    out[4] = ')';
    out[5] = '-';
    std::memcpy(out + 6, b + 3, 3);
    out[9] = '-';
    std::memcpy(out + 10, b + 6, 4);
    out[format::kPhoneDisplayLen] = '\0';
    return out;
  }
  out[format::layPhoneDigits([&] { return digits.take(); }, displayLen, PutAt{out})] = '\0';
  return out;
}

// The mask through `next`, its next character or -1 at the end of the
// file: 0, or -1 when the mask cannot be read as far as the layout needs.
template <typename NextChar>
int32_t walkMask(NextChar next, Digits& digits, int displayLen, char* out) {
  const int laid = format::layMaskedDigits(
      next, [&] { return digits.take(); }, displayLen, PutAt{out});
  if (laid < 0) return -1;
  out[laid] = '\0';
  return 0;
}

// The mask read from the definition file: 0, or -1 when it cannot be
// sought or read whole.
int32_t maskedDigits(CharFile* file, const FieldDescriptor* d, Digits& digits, char* out,
                     FilterState* s) {
  if (VwCharSeek(file, static_cast<int32_t>(s->textPoolPos + maskOffset(d)), 0) != 0) return -1;
  return walkMask([file] { return VwCharGet(file); }, digits, d->displayLen, out);
}

}  // namespace

void sendMaskedDigits(const FieldBytes& bytes, const uint8_t* mask, int count,
                      const FieldDescriptor* d, DocumentContext* ctx) {
  Digits digits;
  digits.bytes = bytes;
  int read = 0;
  auto next = [&]() -> int16_t { return read < count ? mask[read++] : 0; };
  char* out = ctx->state.textBuf;
  walkMask(next, digits, d->displayLen, out);
  callFieldValue(out, ctx);
}

int32_t load_numeric(CharFile* file, const FieldDescriptor* d, DocumentContext* ctx) {
  FilterState* s = &ctx->state;
  Digits digits;
  if (fieldBytes(d, &digits.bytes, s) != 0) return -1;
  char* out = s->textBuf;
  const char* value;
  switch (d->format) {
    case kDigitsPlain: value = plainDigits(digits.bytes, d->displayLen, out); break;
    case kDigitsDashed: value = dashedDigits(digits, d->displayLen, out); break;
    case kDigitsPhone: value = phoneDigits(digits, d->displayLen, out); break;
    case kDigitsMask:
      if (maskedDigits(file, d, digits, out, s) != 0) return 1;
      value = out;
      break;
    default: value = nullptr; break;
  }
  callFieldValue(value, ctx);
  return 0;
}

}  // namespace zuved
