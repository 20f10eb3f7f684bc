// number_values.cpp - load_number: integers sign-extended to 32 bits with
// their empty patterns as null; floating-point numbers as their stored bytes.
#include <cstring>

#include "interface/output_routines.h"
#include "records/formatters.h"

namespace zuved {

namespace {

// The stored little-endian integer of 1, 2 or 4 bytes, as its bits; the
// caller has checked the width.
uint32_t storedBits(const FieldBytes& f) {
  const uint8_t* b = f.data;
  switch (f.len) {
    case 1: return b[0];
    case 2: return static_cast<uint32_t>(b[0] | b[1] << 8);
    default:
      return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
             static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
  }
}

// The empty pattern, the sign bit alone: the most negative number of its
// width, handed over as null.
bool emptyInteger(uint32_t bits, int width) { return bits == 1u << (8 * width - 1); }

// The stored integer sign-extended to 32 bits.
int32_t signExtended(uint32_t bits, int width) {
  const int shift = 32 - 8 * width;
  // Two's-complement reinterpretation and arithmetic right shift, both
  // defined in C++20.
  return static_cast<int32_t>(bits << shift) >> shift;
}

// Copies up to `width` stored bytes: 0, or -1 when the field's bytes cannot
// be brought into the window. A field shorter than that is padded with zeros
// rather than read past its end.
[[gnu::always_inline]] inline int32_t copyStored(const FieldDescriptor* d, int width, uint8_t* dest,
                                                 DocumentContext* ctx) {
  FieldBytes f;
  if (fieldBytes(d, &f, &ctx->state) != 0) return -1;
  // Inline, the width is a constant (4 or 8): a fixed-width copy but for a
  // short field.
  if (f.len >= width) {
    std::memcpy(dest, f.data, static_cast<size_t>(width));
    return 0;
  }
  std::memcpy(dest, f.data, static_cast<size_t>(f.len));
  std::memset(dest + f.len, 0, static_cast<size_t>(width - f.len));
  return 0;
}

}  // namespace

// These two keep the results and the argument orders that the library's
// contract gives them: 1 when the bytes were copied, 0 when not.
int32_t get_double(uint8_t* dest, const FieldDescriptor* d, DocumentContext* ctx) {
  return copyStored(d, 8, dest, ctx) == 0 ? 1 : 0;
}

int32_t get_4_byte_double(const FieldDescriptor* d, uint8_t* dest, DocumentContext* ctx) {
  return copyStored(d, 4, dest, ctx) == 0 ? 1 : 0;
}

int32_t load_number(const FieldDescriptor* d, DocumentContext* ctx) {
  // Zeroed whole: a host that reads a storage kind it does not know as any
  // value kind finds zeros, never stale bytes.
  alignas(8) uint8_t area[8] = {};
  const void* value = area;
  switch (d->subtype) {
    case kStorageInteger:
      if (d->dataLen == 1 || d->dataLen == 2 || d->dataLen == 4) {
        FieldBytes f;
        if (fieldBytes(d, &f, &ctx->state) != 0) return -1;
        const uint32_t bits = storedBits(f);
        if (emptyInteger(bits, f.len)) {
          value = nullptr;
        } else {
          const int32_t integer = signExtended(bits, f.len);
          std::memcpy(area, &integer, sizeof integer);
        }
      } else if (d->dataLen == 8) {
        // copyStored as get_double calls it, inline here.
        if (copyStored(d, 8, area, ctx) != 0) value = nullptr;
      } else {
        return 1;
      }
      break;
    case kStorageFloat:
    case kStorageFloatAlt: {
      const int32_t failed =
          d->dataLen == 8 ? copyStored(d, 8, area, ctx) : copyStored(d, 4, area, ctx);
      if (failed != 0) value = nullptr;
      break;
    }
    default: break;  // not read: the area's first byte is 0
  }
  callFieldValue(value, ctx);
  return 0;
}

}  // namespace zuved
