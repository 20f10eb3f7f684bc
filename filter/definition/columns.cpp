// columns.cpp - VwStreamSection: one column description per field.
#include "definition/columns.h"

#include <cstring>

#include "definition/field_record.h"
#include "interface/output_routines.h"
#include "io/char_file.h"

// Describes the definition file's fields to the host, one column callback per field.
// VwStreamSection announces the section, has SetUpCellWidths walk the field table, then sends the
// section parameter, even when the walk stopped early. Each turn of the walk reads a record from
// the field table and its name from the name table, so the reader jumps between the two. The table
// positions and field count come from FilterState, so VwStreamOpen must have succeeded first.
static_assert(sizeof(ColumnInfo) == 60, "ColumnInfo is 60 bytes");
static_assert(offsetof(ColumnInfo, width) == 4);
static_assert(offsetof(ColumnInfo, name) == 8);
static_assert(offsetof(ColumnInfo, valueKind) == 48);
static_assert(offsetof(ColumnInfo, numberFormat) == 50);
static_assert(offsetof(ColumnInfo, numberAttr) == 52);
static_assert(offsetof(ColumnInfo, extent) == 56);
static_assert(offsetof(ColumnInfo, numberFlag) == 58);

namespace zuved {

namespace {

constexpr uint16_t kColumnInfoSize = 60;
constexpr uint16_t kNumberFormatInteger = 0;
constexpr uint16_t kNumberFormatDecimal = 4;
constexpr uint32_t kNumberAttr = 8;
constexpr uint16_t kDateTimeExtent = 8;  // the delivered text: "ab/cd/ef"
constexpr size_t kNameSize = sizeof(ColumnInfo::name);
static_assert(kNameSize == format::kNameFieldSize);

void describeNumber(const FieldDescriptor& d, ColumnInfo* c) {
  c->numberAttr = kNumberAttr;
  c->numberFlag = 1;
  switch (d.subtype) {
    case kStorageInteger:
      // Eight bytes under the integer kind hold a double, hence FLOAT8; any other width leaves
      // valueKind as it was.
      if (d.dataLen == 1 || d.dataLen == 2 || d.dataLen == 4)
        c->valueKind = ZUVED_VALUE_INT32;
      else if (d.dataLen == 8)
        c->valueKind = ZUVED_VALUE_FLOAT8;
      c->numberFormat = kNumberFormatInteger;
      c->extent = 0;
      return;
    case kStorageFloat:
    case kStorageFloatAlt: {
      c->valueKind = d.dataLen == 8 ? ZUVED_VALUE_FLOAT8 : ZUVED_VALUE_FLOAT4;
      c->numberFormat = kNumberFormatDecimal;
      // Signed arithmetic lets a negative result be caught before the cast: displayLen 10 and
      // splitLen 7 give 2 decimals, while splitLen 10 gives -1 and so 0.
      int decimals = static_cast<int>(d.displayLen) - (static_cast<int>(d.splitLen) + 1);
      c->extent = static_cast<uint16_t>(decimals > 0 ? decimals : 0);
      if (d.subtype == kStorageFloatAlt) c->numberFlag = 0;
      return;
    }
    default: return;
  }
}

// Adds the punctuation of the layout: 9 digits dashed take 11 characters, 10 digits as a phone
// number take 14.
uint16_t digitStringExtent(const FieldDescriptor& d) {
  switch (d.format) {
    case kDigitsDashed: return static_cast<uint16_t>(d.displayLen + 2);
    case kDigitsPhone: return static_cast<uint16_t>(d.displayLen + 4);
    case kDigitsMask: return d.dataLen;
    default: return d.displayLen;
  }
}

// Up to 40 bytes of the name; terminated only when shorter than 40.
void readName(CharFile* file, char* name) {
  size_t stored = 0;
  while (stored < kNameSize) {
    int16_t c = VwCharGet(file);
    if (c == -1) break;
    name[stored++] = static_cast<char>(c);
    if (c == 0) return;
  }
  if (stored < kNameSize) name[stored] = '\0';
}

}  // namespace

void describeColumn(const FieldDescriptor& d, ColumnInfo* c) {
  c->width = d.displayLen;
  if (d.type == kTypeNumber) {
    describeNumber(d, c);
    return;
  }
  c->valueKind = ZUVED_VALUE_STRING;
  c->numberFlag = 0;
  switch (d.type) {
    case kTypeDigits: c->extent = digitStringExtent(d); break;
    case kTypeChoice: c->extent = d.displayLen; break;
    case kTypeDate:
    case kTypeTime: c->extent = kDateTimeExtent; break;
    default: c->extent = d.dataLen; break;
  }
}

void SetUpCellWidths(DocumentContext* ctx) {
  FilterState* s = &ctx->state;
  CharFile* file = s->defFile;
  uint32_t before = VwCharTell(file);
  callColumnsBegin(ctx);

  ColumnInfo column;
  // Cleared once, not per field, so a text column after a number column still carries numberAttr
  // 8.
  std::memset(&column, 0, sizeof column);
  column.size = kColumnInfoSize;
  FieldDescriptor descriptor;
  uint32_t position = s->fieldTablePos;
  s->curField = nullptr;
  for (int16_t index = 0; index < s->fieldCount; ++index) {
    // A failed seek ends the description where it stands; the host has
    // what was described so far and no end of columns.
    if (VwCharSeek(file, static_cast<int32_t>(position), 0) != 0) {
      s->curField = nullptr;
      return;
    }
    // Passing position twice tells get_field that no seek is needed, which holds only because of
    // the seek above. A break here still reaches callColumnsEnd.
    if (get_field(file, position, &position, &descriptor) != 0) break;
    if (!fieldAccepted(descriptor)) break;
    // Points at a local, so every way out of the loop must set curField back to null.
    s->curField = &descriptor;
    uint32_t namePos = s->nameTablePos + descriptor.nameOffset;
    if (VwCharSeek(file, static_cast<int32_t>(namePos), 0) != 0) {
      s->curField = nullptr;
      return;
    }
    readName(file, column.name);
    describeColumn(descriptor, &column);
    callColumn(&column, ctx);
  }
  s->curField = nullptr;
  callColumnsEnd(ctx);
  VwCharSeek(file, static_cast<int32_t>(before), 0);
}

}  // namespace zuved

// The result is 0 in every case; a failed seek shows only as a missing end of columns.
extern "C" int32_t VwStreamSection(CharFile* file, DocumentContext* ctx) {
  using namespace zuved;
  if (ctx == nullptr) return 0;
  ctx->state.defFile = file;
  callSectionKind(ZUVED_SECTION_KIND, ctx);
  if (file != nullptr) SetUpCellWidths(ctx);
  callSectionParameter(ZUVED_SECTION_PARAMETER, 0, ctx);
  return 0;
}
