// Number values: integers sign-extended to 32 bits with their empty
// patterns as null; floating-point numbers as their stored bytes.
#include <cstring>

#include "interface/output_routines.h"
#include "records/formatters.h"

namespace zuved {

namespace {

// The stored little-endian integer of 1, 2 or 4 bytes; false for the empty
// pattern (the sign bit alone), the most negative number of its width.
bool assembleInteger(const FieldBytes& f, int32_t* value) {
  uint32_t v = 0;
  for (int i = 0; i < f.len; ++i) v |= static_cast<uint32_t>(f.data[i]) << (8 * i);
  const int bits = 8 * f.len;
  const uint32_t sign = 1u << (bits - 1);
  if (v == sign) return false;
  if (bits < 32 && (v & sign) != 0) v |= ~((1u << bits) - 1);
  // Two's-complement reinterpretation, defined in C++20.
  *value = static_cast<int32_t>(v);
  return true;
}

// Copies up to `width` stored bytes; a field shorter than that is padded
// with zeros rather than read past its end.
int32_t copyStored(uint8_t* dest, int width, const FieldDescriptor* d, DocumentContext* ctx) {
  FieldBytes f;
  if (!fieldBytes(d, &ctx->state, &f)) return 0;
  int n = f.len < width ? f.len : width;
  std::memcpy(dest, f.data, static_cast<size_t>(n));
  if (n < width) std::memset(dest + n, 0, static_cast<size_t>(width - n));
  return 1;
}

}  // namespace

int32_t get_double(uint8_t* dest, const FieldDescriptor* d, DocumentContext* ctx) {
  return copyStored(dest, 8, d, ctx);
}

int32_t get_4_byte_double(const FieldDescriptor* d, uint8_t* dest, DocumentContext* ctx) {
  return copyStored(dest, 4, d, ctx);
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
        if (!fieldBytes(d, &ctx->state, &f)) return -1;
        int32_t integer;
        if (assembleInteger(f, &integer)) std::memcpy(area, &integer, sizeof integer);
        else value = nullptr;
      } else if (d->dataLen == 8) {
        if (get_double(area, d, ctx) != 1) value = nullptr;
      } else {
        return 1;
      }
      break;
    case kStorageFloat:
    case kStorageFloatAlt: {
      int32_t copied = d->dataLen == 8 ? get_double(area, d, ctx) : get_4_byte_double(d, area, ctx);
      if (copied != 1) value = nullptr;
      break;
    }
    default:
      break;  // not read: the area's first byte is 0
  }
  callFieldValue(ctx, value);
  return 0;
}

}  // namespace zuved
