// Reads the field table and the digit masks straight from the definition file's bytes.
#include "definition_fields.h"

#include <optional>

namespace zuved::python {
namespace {

constexpr size_t kFieldTablePos = 40;
constexpr size_t kFieldRecordSize = 16;
constexpr uint8_t kMaskFormat = 127;

// A length word of the file, which counts as a signed 16-bit number.
std::optional<int32_t> lengthWord(std::span<const unsigned char> bytes, int64_t at) {
  if (at < 0 || static_cast<uint64_t>(at) + 2 > bytes.size()) return std::nullopt;
  const auto word = static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
  return static_cast<int16_t>(word);
}

FieldType typeOf(uint8_t raw) {
  switch (raw) {
    case 1: return FieldType::Text;
    case 2: return FieldType::Digits;
    case 3: return FieldType::Number;
    case 4: return FieldType::Date;
    case 5: return FieldType::Time;
    case 8: return FieldType::Choice;
    default: return FieldType::Other;
  }
}

// The position of the text pool's first byte, found through the length
// words of the choice table and the name table.
std::optional<int64_t> textPoolPos(std::span<const unsigned char> bytes, int32_t fieldTableLen) {
  const int64_t choiceTablePos = kFieldTablePos + fieldTableLen + 2;
  const auto choiceLen = lengthWord(bytes, choiceTablePos - 2);
  if (!choiceLen) return std::nullopt;
  const int64_t nameTablePos = choiceTablePos + *choiceLen + 2;
  const auto nameLen = lengthWord(bytes, nameTablePos - 2);
  if (!nameLen) return std::nullopt;
  const int64_t poolPos = nameTablePos + *nameLen + 2;
  if (!lengthWord(bytes, poolPos - 2)) return std::nullopt;
  return poolPos;
}

}  // namespace

std::vector<FieldLayout> readFieldLayouts(std::span<const unsigned char> bytes) {
  const auto fieldTableLen = lengthWord(bytes, kFieldTablePos - 2);
  if (!fieldTableLen || *fieldTableLen < static_cast<int32_t>(kFieldRecordSize)) return {};
  const size_t count = static_cast<size_t>(*fieldTableLen) / kFieldRecordSize;
  if (kFieldTablePos + count * kFieldRecordSize > bytes.size()) return {};

  std::vector<FieldLayout> fields(count);
  for (size_t i = 0; i < count; ++i) {
    const unsigned char *r = bytes.data() + kFieldTablePos + i * kFieldRecordSize;
    FieldLayout &f = fields[i];
    f.rawType = r[2];
    f.type = typeOf(r[2]);
    f.displayLen = r[3];
    f.subtype = r[4];
    f.format = r[6];
    f.dataLen = r[7];
  }

  const auto pool = textPoolPos(bytes, *fieldTableLen);
  for (FieldLayout &f : fields) {
    if (f.type != FieldType::Digits || f.format != kMaskFormat || !pool) continue;
    // A mask ends at its zero byte; one the file cuts short is not found.
    for (size_t at = static_cast<size_t>(*pool) + f.subtype; at < bytes.size(); ++at) {
      if (bytes[at] == 0) {
        f.maskFound = true;
        break;
      }
      f.mask.push_back(static_cast<char>(bytes[at]));
    }
    if (!f.maskFound) f.mask.clear();
  }
  return fields;
}

}  // namespace zuved::python
