// schema_reader.cpp - the schema of a database to be made, read and checked from its JSON text.
#include "make/schema_reader.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "database_format.h"
#include "digit_string_layout.h"
#include "make/make_error.h"
#include "zuved/digit_formats.h"

namespace zuved::cli::make {

// Turns a schema's JSON text into a checked list of field descriptions, throwing a bad-input
// MakeError at the first thing it refuses. readSchema parses the text, checks the outer object and
// gives each entry of "fields" to a FieldReader of its own. That reader settles the name first,
// then the type, then which keys are allowed, and only then the lengths and details of that type,
// because each step relies on the ones before. Checks that need more than one field, distinct
// names and the total record length, are made by readSchema itself.
const char* kindName(FieldKind kind) noexcept {
  switch (kind) {
    case FieldKind::Text: return "text";
    case FieldKind::Digits: return "digits";
    case FieldKind::Number: return "number";
    case FieldKind::Date: return "date";
    case FieldKind::Time: return "time";
    case FieldKind::Choice: return "choice";
  }
  return "?";
}

namespace {

using nlohmann::json;

constexpr size_t kLongestName = format::kLongestFieldName;
constexpr size_t kLongestChoice = format::kLongestChoiceText;
constexpr unsigned kLongestRecord = format::kWindowSize;

std::string lineAndColumn(std::string_view text, size_t byte) {
  size_t line = 1, column = 1;
  for (size_t i = 0; i < byte && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Serves one field and one call of read(): the label grows and the choices are appended as it
// goes, so a second call would add them twice. It keeps references to the JSON object, the source
// name and the encoder, which must outlive it.
class FieldReader {
 public:
  FieldReader(const json& object, size_t index, const std::string& source,
              const TextEncoder& encoder)
      : object_(object),
        source_(source),
        encoder_(encoder),
        label_("field " + std::to_string(index + 1)) {}

  // An empty key leaves the key part out, for problems of the field as a whole such as a missing
  // key. With a key the message runs: source, field number and name, key, reason.
  [[noreturn]] void refuse(const std::string& key, const std::string& what) const {
    throw badInput(source_ + ": " + label_ + (key.empty() ? "" : ", \"" + key + "\"") + ": " +
                   what);
  }

  FieldSchema read() {
    if (!object_.is_object()) refuse("", "a field is an object with \"name\" and \"type\"");
    readName();
    readType();
    // Needs the kind that readType has just set, and comes before the kind's own reader so that a
    // misplaced key, say "mask" in a text field, is refused instead of passing unnoticed.
    checkKeys();
    switch (field_.kind) {
      case FieldKind::Text: readText(); break;
      case FieldKind::Digits: readDigits(); break;
      case FieldKind::Number: readNumber(); break;
      case FieldKind::Date:
      case FieldKind::Time: readDateTime(); break;
      case FieldKind::Choice: readChoice(); break;
    }
    // The upper limits match the width of each target, so the casts lose nothing. A key left out
    // gives 0.
    field_.spare8 = static_cast<uint8_t>(optionalInt("spare8", 0, 255).value_or(0));
    field_.spare11 = static_cast<uint8_t>(optionalInt("spare11", 0, 255).value_or(0));
    field_.spare12 = static_cast<uint8_t>(optionalInt("spare12", 0, 255).value_or(0));
    field_.fieldClass = static_cast<uint8_t>(optionalInt("fieldClass", 0, 4).value_or(0));
    field_.spare14 = static_cast<uint16_t>(optionalInt("spare14", 0, 65535).value_or(0));
    return field_;
  }

 private:
  // Converts to the code page first, so the length checks of the callers count stored bytes and
  // not UTF-8 bytes. A NUL is refused because DigitLayout signals the end of a mask with 0, and a
  // NUL inside one would look the same.
  std::string encoded(const std::string& key, const std::string& utf8) const {
    std::string bytes, problem;
    if (!encoder_.encode(utf8, bytes, problem)) refuse(key, shown(utf8) + " " + problem);
    if (bytes.find('\0') != std::string::npos) refuse(key, shown(utf8) + " holds a NUL byte");
    return bytes;
  }

  // An empty string passes here; a caller that cannot use one has to refuse it, as readName does.
  std::string requiredString(const std::string& key) const {
    const auto it = object_.find(key);
    if (it == object_.end()) refuse("", "\"" + key + "\" is missing");
    if (!it->is_string()) refuse(key, "must be a string");
    return it->get<std::string>();
  }

  // Returns nullopt only when the key is absent. A key that is present with null, a string or a
  // number written as 3.0 is refused, so a caller that knows the key exists may dereference the
  // result.
  std::optional<int64_t> optionalInt(const std::string& key, int64_t lo, int64_t hi) const {
    const auto it = object_.find(key);
    if (it == object_.end()) return std::nullopt;
    if (!it->is_number_integer())
      refuse(key,
             "must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
    // An unsigned value above INT64_MAX would turn negative as int64_t. It becomes hi + 1 instead,
    // 256 for a limit of 255, so the range check below refuses it.
    const int64_t v =
        it->is_number_unsigned() && it->get<uint64_t>() > INT64_MAX ? hi + 1 : it->get<int64_t>();
    if (v < lo || v > hi)
      refuse(key,
             std::to_string(v) + " is outside " + std::to_string(lo) + " to " + std::to_string(hi));
    return v;
  }

  // A key in the schema wins over the fallback; with neither, the field is refused. The lower
  // limit is 1 unless the caller passes another, and the result always fits a byte.
  uint8_t length(const std::string& key, std::optional<unsigned> fallback, unsigned lo = 1) const {
    const auto v = optionalInt(key, lo, 255);
    if (v) return static_cast<uint8_t>(*v);
    if (!fallback) refuse("", "\"" + key + "\" is missing");
    if (*fallback < lo || *fallback > 255)
      refuse(key,
             "is missing, and the default " + std::to_string(*fallback) + " does not fit 1 to 255");
    return static_cast<uint8_t>(*fallback);
  }

  void readName() {
    field_.name = requiredString("name");
    // Added before the checks that follow, so that every later refusal names the field as well as
    // its number.
    label_ += " " + shown(field_.name);
    if (field_.name.empty()) refuse("name", "must not be empty");
    if (field_.name == "_status") refuse("name", "\"_status\" is the rows' status column");
    field_.storedName = encoded("name", field_.name);
    if (field_.storedName.size() > kLongestName)
      refuse("name", "is " + std::to_string(field_.storedName.size()) +
                         " characters long; a name has at most " + std::to_string(kLongestName));
  }

  void readType() {
    static const std::pair<const char*, FieldKind> kTypes[] = {
        {"text", FieldKind::Text}, {"digits", FieldKind::Digits}, {"number", FieldKind::Number},
        {"date", FieldKind::Date}, {"time", FieldKind::Time},     {"choice", FieldKind::Choice}};
    const std::string type = requiredString("type");
    for (const auto& [name, kind] : kTypes) {
      if (type == name) {
        field_.kind = kind;
        return;
      }
    }
    refuse("type", shown(type) + " is not one of text, digits, number, date, time, choice");
  }

  // Refuses any key that is neither common to all kinds nor one of this kind's own. A misspelt
  // "displaylen" is therefore reported, where it would otherwise leave the default in force.
  void checkKeys() const {
    static const std::set<std::string> kCommon = {"name",    "type",       "displayLen",
                                                  "dataLen", "spare8",     "spare11",
                                                  "spare12", "fieldClass", "spare14"};
    std::set<std::string> own;
    switch (field_.kind) {
      case FieldKind::Digits: own = {"format", "mask"}; break;
      case FieldKind::Number: own = {"storage", "splitLen", "decimals"}; break;
      case FieldKind::Choice: own = {"choices"}; break;
      default: break;
    }
    for (const auto& [key, value] : object_.items()) {
      (void)value;
      if (kCommon.count(key) == 0 && own.count(key) == 0)
        refuse(key, std::string("is not a key of a ") + kindName(field_.kind) + " field");
    }
  }

  // The data length has no default and must be given. The display length follows it, and here
  // alone may be 0.
  void readText() {
    field_.dataLen = length("dataLen", std::nullopt);
    field_.displayLen = length("displayLen", field_.dataLen, 0);
  }

  void readDigits() {
    const auto formatIt = object_.find("format");
    const bool hasMask = object_.contains("mask");
    // Without "format", the presence of a mask decides: a field with one gets the mask format, a
    // field without one gets plain digits.
    unsigned format = hasMask ? format::kDigitsMask : format::kDigitsPlain;
    if (formatIt != object_.end()) {
      if (formatIt->is_string()) {
        const std::string name = formatIt->get<std::string>();
        const std::optional<uint8_t> code = digitsFormatCode(name);
        if (!code)
          refuse("format",
                 shown(name) + " is not one of " + digitsFormatList() + " (or a number 0 to 255)");
        format = *code;
      } else {
        format = static_cast<unsigned>(*optionalInt("format", 0, 255));
      }
    }
    field_.format = static_cast<uint8_t>(format);
    if (hasMask && format != format::kDigitsMask)
      refuse("mask", "only a field of format 127 (\"mask\") has a mask");
    std::optional<unsigned> defaultDisplay, defaultData;
    switch (format) {
      case format::kDigitsDashed:
        defaultDisplay = format::kDashedDisplayLen;
        defaultData = format::kDashedDigits;
        break;
      case format::kDigitsPhone:
        defaultDisplay = format::kPhoneDisplayLen;
        defaultData = format::kPhoneDigits;
        break;
      case format::kDigitsMask: {
        if (!hasMask) refuse("", "\"mask\" is missing; format 127 takes its layout from a mask");
        const auto& maskValue = object_.at("mask");
        if (!maskValue.is_string()) refuse("mask", "must be a string");
        field_.mask = encoded("mask", maskValue.get<std::string>());
        // Every digit place needs a stored digit, while separators are only shown. The mask
        // "00/00" thus defaults to a display length of 5 and a data length of 4.
        const auto places = static_cast<unsigned>(
            std::count(field_.mask.begin(), field_.mask.end(), format::kMaskDigitPlace));
        if (places == 0)
          refuse("mask", shown(maskValue.get<std::string>()) + " has no digit place ('0')");
        if (field_.mask.size() > 255) refuse("mask", "is longer than 255 characters");
        defaultDisplay = static_cast<unsigned>(field_.mask.size());
        defaultData = places;
        break;
      }
      // Also taken by format codes without a case of their own. With only "dataLen" 9 given, the
      // display length becomes 9 too; with neither given, both defaults stay empty and length()
      // refuses the field.
      default: {
        // Plain digits: either length gives the other.
        const auto display = optionalInt("displayLen", 1, 255);
        const auto data = optionalInt("dataLen", 1, 255);
        if (display) defaultData = static_cast<unsigned>(*display);
        if (data) defaultDisplay = static_cast<unsigned>(*data);
        break;
      }
    }
    field_.displayLen = length("displayLen", defaultDisplay);
    field_.dataLen = length("dataLen", defaultData);
    // Checked for plain digits only, because the other layouts add separators and may well show
    // more characters than they store: "123-45-6789" shows 11 for 9 digits.
    if (format == format::kDigitsPlain && field_.displayLen > field_.dataLen)
      refuse("displayLen", "format 0 shows " + std::to_string(field_.displayLen) +
                               " digits, more than the " + std::to_string(field_.dataLen) +
                               " bytes of \"dataLen\" hold");
  }

  void readNumber() {
    const auto it = object_.find("storage");
    unsigned storage = 0;
    if (it != object_.end()) {
      if (it->is_string() && it->get<std::string>() == "integer") {
        storage = 0;
      } else if (it->is_string() && it->get<std::string>() == "float") {
        // The word "float" selects kind 1; kind 2 can be had only by giving its number.
        storage = 1;
      } else if (it->is_number_integer()) {
        storage = static_cast<unsigned>(*optionalInt("storage", 0, 2));
      } else {
        refuse("storage", "must be \"integer\", \"float\", or a storage kind 0, 1 or 2");
      }
    }
    field_.storage = static_cast<uint8_t>(storage);
    const bool isFloat = storage != format::kStorageInteger;
    field_.dataLen = length("dataLen", isFloat ? 8u : 4u);
    if (!isFloat && !format::integerWidthReadable(field_.dataLen))
      refuse("dataLen", "an integer has 1, 2 or 4 bytes, or 8 for a floating-point number");
    if (isFloat && field_.dataLen != 4 && field_.dataLen != 8)
      refuse("dataLen", "a floating-point number has 4 or 8 bytes");
    unsigned defaultDisplay = 12;
    if (!isFloat)
      defaultDisplay = field_.dataLen == 1   ? 4
                       : field_.dataLen == 2 ? 6
                       : field_.dataLen == 4 ? 11
                                             : 15;
    field_.displayLen = length("displayLen", defaultDisplay);
    const auto split = optionalInt("splitLen", 0, 255);
    const auto decimals = optionalInt("decimals", 0, 254);
    // Both keys settle the same stored value, splitLen, so giving both could contradict.
    if (split && decimals) refuse("decimals", "give \"splitLen\" or \"decimals\", not both");
    if (decimals) {
      if (!isFloat) refuse("decimals", "only a floating-point number has decimals");
      // Keeps the subtraction below from going under zero, which would wrap in a byte. A display
      // length of 12 with 2 decimals gives 12 - 2 - 1 = 9 places before the point; 11 decimals
      // leave 0, and 12 are refused.
      if (*decimals >= field_.displayLen)
        refuse("decimals", std::to_string(*decimals) + " decimals and the point do not fit " +
                               std::to_string(field_.displayLen) + " characters (\"displayLen\")");
      field_.splitLen = static_cast<uint8_t>(field_.displayLen - *decimals - 1);
    } else if (split) {
      field_.splitLen = static_cast<uint8_t>(*split);
    } else if (isFloat) {
      // Two decimals and the point take 3 characters, so the default width of 12 gives 9. Widths
      // under 3 give 0 instead of wrapping.
      field_.splitLen =
          static_cast<uint8_t>(field_.displayLen >= 3 ? field_.displayLen - 3 : 0);  // 2 decimals
    }
  }

  // The display length may be written out but only with the one value readers use. The data length
  // may exceed the six stored characters, never fall short of them.
  void readDateTime() {
    field_.displayLen = length("displayLen", format::kDateTimeDisplayLen);
    if (field_.displayLen != format::kDateTimeDisplayLen)
      refuse("displayLen", "a reader shows a date or time 8 characters wide, no other");
    field_.dataLen = length("dataLen", format::kDateTimeStoredLen);
    if (field_.dataLen < format::kDateTimeStoredLen)
      refuse("dataLen", "a date or time holds six characters");
  }

  void readChoice() {
    const auto it = object_.find("choices");
    if (it == object_.end()) refuse("", "\"choices\" is missing");
    // FieldCodec keeps a choice's number in one byte, which bounds the list at 255. An empty cell
    // is stored as zero bytes, so numbering from 1 keeps it apart from the first choice.
    if (!it->is_array() || it->empty() || it->size() > 255)
      refuse("choices", "must be a list of 1 to 255 texts");
    // Starts at 1 so that a list of nothing but empty texts still yields a default display length
    // that length() accepts.
    size_t widest = 1;
    for (const auto& text : *it) {
      if (!text.is_string()) refuse("choices", "must be a list of texts");
      std::string bytes = encoded("choices", text.get<std::string>());
      if (bytes.size() > kLongestChoice)
        refuse("choices", shown(text.get<std::string>()) + " is longer than the " +
                              std::to_string(kLongestChoice) + " characters a reader shows");
      widest = std::max(widest, bytes.size());
      // The order of the list is kept, since a text's position is its choice number.
      field_.choices.push_back(std::move(bytes));
    }
    field_.dataLen = length("dataLen", 1u);
    field_.displayLen = length("displayLen", static_cast<unsigned>(std::min<size_t>(widest, 255)));
  }

  const json& object_;
  const std::string& source_;
  const TextEncoder& encoder_;
  std::string label_;
  FieldSchema field_;
};

}  // namespace

Schema readSchema(std::string_view text, const std::string& source, const TextEncoder& encoder) {
  json document;
  try {
    document = json::parse(text.begin(), text.end());
  } catch (const json::parse_error& e) {
    // The library's message carries its own position words; the line and
    // column say it the way an editor does.
    std::string what = e.what();
    // Drops the library's own prefix with its position; if the phrase is not found, the whole
    // message is kept.
    const size_t detail = what.find("syntax error");
    if (detail != std::string::npos) what = what.substr(detail);
    // The parser counts bytes from 1 and lineAndColumn takes an offset from 0. The test keeps a
    // count of 0 from wrapping to a huge offset.
    const size_t at = e.byte > 0 ? e.byte - 1 : 0;
    throw badInput(source + ": " + lineAndColumn(text, at) + ": bad JSON: " + what);
  }
  if (!document.is_object() || !document.contains("fields"))
    throw badInput(source + ": a schema is an object with a list of \"fields\"");
  for (const auto& [key, value] : document.items()) {
    (void)value;
    if (key != "fields") throw badInput(source + ": \"" + key + "\" is not a key of a schema");
  }
  const json& fields = document.at("fields");
  if (!fields.is_array() || fields.empty())
    throw badInput(source + ": \"fields\" must list at least one field");
  Schema schema;
  std::set<std::string> names;
  for (size_t i = 0; i < fields.size(); ++i) {
    FieldSchema field = FieldReader(fields[i], i, source, encoder).read();
    // Compares names as the schema spells them, which is how the header of the rows refers to
    // them.
    if (!names.insert(field.name).second)
      throw badInput(source + ": field " + std::to_string(i + 1) +
                     ", \"name\": " + shown(field.name) +
                     " names an earlier field too; the rows' columns need distinct names");
    schema.fields.push_back(std::move(field));
  }
  unsigned recordLength = 0;
  for (const auto& f : schema.fields) recordLength += f.dataLen;
  // Adds 3 bytes for up to 8 fields and one more for each further 8 begun: fields of 10, 4 and 6
  // bytes make 20 + 0 + 3 = 23, and nine fields add 4. The subtraction cannot wrap because an
  // empty list was refused above.
  recordLength += static_cast<unsigned>((schema.fields.size() - 1) / 8 + 3);
  if (recordLength > kLongestRecord)
    throw badInput(source + ": a record of these fields has " + std::to_string(recordLength) +
                   " bytes; a reader takes records of at most " + std::to_string(kLongestRecord));
  return schema;
}

}  // namespace zuved::cli::make
