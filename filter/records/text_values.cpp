// text_values.cpp - load_into_Text and load_numeric: trimmed texts, and digit
// strings plain, in their two fixed layouts or shaped by a mask.
#include <cstdint>
#include <cstring>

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

// Whether the first `count` of the field's bytes are all there and none is
// zero, so that no digit runs out among them.
bool digitsWhole(const FieldBytes& bytes, int count) {
  if (count > bytes.len) return false;
  for (int i = 0; i < count; ++i)
    if (bytes.data[i] == 0) return false;
  return true;
}

// Null when the digits run out before the display is full.
const char* plainDigits(const FieldBytes& bytes, int displayLen, char* out) {
  if (!digitsWhole(bytes, displayLen)) return nullptr;
  std::memcpy(out, bytes.data, static_cast<size_t>(displayLen));
  out[displayLen] = '\0';
  return out;
}

// ddd-dd-dddd
const char* hyphenatedDigits(Digits& digits, int displayLen, char* out) {
  auto isHyphen = [](int j) { return j == 3 || j == 6; };
  int j = 0;
  while (j < displayLen) {
    if (isHyphen(j)) out[j++] = '-';
    uint8_t b = digits.take();
    if (b == 0) {
      for (; j < displayLen; ++j) out[j] = isHyphen(j) ? '-' : ' ';
      break;
    }
    out[j++] = static_cast<char>(b);
  }
  out[j] = '\0';
  return out;
}

constexpr int kPhoneDisplayLen = 14;  // (ddd)-ddd-dddd
constexpr int kPhoneDigits = 10;

// (ddd)-ddd-dddd
const char* phoneDigits(Digits& digits, int displayLen, char* out) {
  // The usual case, the whole display with all ten digits, laid out at once.
  if (displayLen == kPhoneDisplayLen && digits.bytes.len >= kPhoneDigits &&
      !anyZeroByte(digits.bytes.data, kPhoneDigits)) {
    const uint8_t* b = digits.bytes.data;
    out[0] = '(';
    std::memcpy(out + 1, b, 3);
    out[4] = ')';
    out[5] = '-';
    std::memcpy(out + 6, b + 3, 3);
    out[9] = '-';
    std::memcpy(out + 10, b + 6, 4);
    out[kPhoneDisplayLen] = '\0';
    return out;
  }
  out[0] = '(';
  int j = 1;
  auto separators = [&]() {
    if (j == 4) out[j++] = ')';
    if (j == 5 || j == 9) out[j++] = '-';
  };
  while (j < displayLen) {
    separators();
    uint8_t b = digits.take();
    if (b == 0) {
      while (j < displayLen) {
        separators();
        out[j++] = ' ';
      }
      break;
    }
    out[j++] = static_cast<char>(b);
  }
  out[j] = '\0';
  return out;
}

// The mask's '0's are digit places; every other mask character stands for
// itself. `next` gives the next mask character, or -1 at the end of the
// file. 0, or -1 when the mask cannot be read whole. One character is read
// per display position, up to the mask's zero byte, whether or not the
// digits run out on the way.
template <typename NextChar>
int32_t walkMask(NextChar next, Digits& digits, int displayLen, char* out) {
  int j = 0;
  while (j < displayLen) {
    int16_t c = next();
    if (c == -1) return -1;
    if (c == 0) break;
    if (c == '0') {
      uint8_t b = digits.take();
      if (b == 0) {
        out[j++] = ' ';
        for (; j < displayLen; ++j) {
          c = next();
          if (c == -1) return -1;
          if (c == 0) break;
          out[j] = c == '0' ? ' ' : static_cast<char>(c);
        }
        break;
      }
      out[j] = static_cast<char>(b);
    } else {
      out[j] = static_cast<char>(c);
    }
    ++j;
  }
  out[j] = '\0';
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
    case kDigitsDashed: value = hyphenatedDigits(digits, d->displayLen, out); break;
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
