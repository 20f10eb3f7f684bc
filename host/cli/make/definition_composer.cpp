// definition_composer.cpp - a schema's definition file, composed with the database maker.
#include "make/definition_composer.h"

#include <map>

#include "make/make_error.h"

namespace zuved::cli::make {
namespace {

// Length words count as signed 16-bit numbers where readers add them to a
// position, so no table may reach 32768 bytes.
constexpr uint32_t kLongestTable = format::kLongestBlock;
// Readers that take a mask's offset from the subtype byte alone find masks
// only in the text pool's first 256 bytes, so the masks go first.
constexpr uint16_t kLastMaskOffset = 255;

}  // namespace

maker::DatabaseBuilder composeDefinition(const Schema& schema, const std::string& source) {
  maker::DatabaseBuilder db;
  std::map<std::string, maker::PooledMask> masks;  // equal masks share their bytes
  try {
    for (const auto& f : schema.fields) {
      if (f.kind != FieldKind::Digits || f.format != maker::kDigitsMask || masks.count(f.mask))
        continue;
      const maker::PooledMask mask = db.poolMask(f.mask);
      if (mask.offset > kLastMaskOffset)
        throw badInput(
            source +
            ": the masks take more than the first 256 bytes of the text pool, where readers "
            "look for them; use fewer or shorter masks");
      masks.emplace(f.mask, mask);
    }
    for (const auto& f : schema.fields) {
      std::optional<maker::FieldHandle> h;
      switch (f.kind) {
        case FieldKind::Text: h = db.text(f.storedName, f.dataLen, f.displayLen); break;
        case FieldKind::Digits:
          if (f.format == maker::kDigitsMask)
            h = db.mask(f.storedName, masks.at(f.mask));
          else
            h = db.digits(f.storedName, f.displayLen, f.dataLen, f.format);
          break;
        case FieldKind::Number:
          h = db.number(f.storedName, f.dataLen, f.storage, f.displayLen);
          h->splitLen(f.splitLen);
          break;
        case FieldKind::Date: h = db.date(f.storedName); break;
        case FieldKind::Time: h = db.time(f.storedName); break;
        case FieldKind::Choice: h = db.choice(f.storedName, f.choices); break;
      }
      h->displayLen(f.displayLen).dataLen(f.dataLen);
      h->spare8(f.spare8)
          .spare11(f.spare11)
          .spare12(f.spare12)
          .fieldClass(f.fieldClass)
          .spare14(f.spare14);
    }
    const maker::DefinitionLayout layout = db.layout();
    static const char* const kTable[format::kLengthWordCount] = {
        "", "", "field table", "choice table", "name table", "text pool"};
    for (size_t k = format::kFieldTableLength; k < format::kLengthWordCount; ++k) {
      if (layout.lengthWord[k] > kLongestTable)
        throw badInput(source + ": the " + kTable[k] + " would have " +
                       std::to_string(layout.lengthWord[k]) + " bytes; readers take at most " +
                       std::to_string(kLongestTable));
    }
  } catch (const maker::BuildError& e) {
    throw badInput(source + ": " + e.what());
  }
  return db;
}

}  // namespace zuved::cli::make
