// What the host library reads of a database's two files by the format's own
// description, apart from the filter: the definition file's length words,
// tables and field records with their names, choices and masks; the data
// file's records by status; the code-page hint; and the findings drawn from
// them, each with a stable key and the reason in plain words.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "definition_codes.h"

namespace zuved::examine {

enum class Severity : uint8_t {
  Note,     // worth knowing; the database is sound all the same
  Problem,  // values may be lost, wrong or unreachable
  Refused,  // the library refuses the database for this
};
const char* severityName(Severity severity) noexcept;

struct Finding {
  std::string key;  // stable, for scripts: "field-class-refused", ...
  Severity severity = Severity::Note;
  std::string message;             // plain words, names in UTF-8
  int field = 0;                   // 1-based field number; 0 when none
  std::optional<uint64_t> offset;  // a file offset the finding is about
};

struct LengthWord {
  bool reached = false;           // the walk came as far as this word
  uint32_t offset = 0;            // where the word stands (as the reader walks)
  std::optional<uint16_t> value;  // none: the file ends (or the position is
                                  // negative) before the word
};

struct FieldFacts {
  int number = 0;  // 1-based
  format::FieldRecord record;
  std::string name;  // bytes as stored, at most kNameFieldSize
  // A choice field: the texts of its list in their order, bytes as stored,
  // each as the reader delivers it (cut to kLongestChoiceText); only those
  // the file holds whole.
  std::vector<std::string> choices;
  // A digit string shaped by a mask: the mask's characters the reader takes
  // (up to its zero byte or displayLen of them); none when the file ends
  // first.
  std::optional<std::string> mask;
};

struct DefinitionFacts {
  uint64_t size = 0;      // bytes of the file
  uint64_t examined = 0;  // bytes read (a huge file is read only in part)
  std::array<LengthWord, format::kLengthWordCount> words{};
  int32_t fieldCount = 0;  // L2 / 16 as the library counts it
  std::optional<uint32_t> choiceTablePos, nameTablePos, textPoolPos;
  std::vector<FieldFacts> fields;  // the whole records present, up to fieldCount
  uint32_t dataLenSum = 0;         // the true sum
  int16_t recordDataLen = 0;       // the sum as the library keeps it
  int32_t recordLength = 0;        // of every data record, as the library works it out
  // The open as the library would do it: 0 accepted, -3 or -2 refused, with
  // the first reason.
  int32_t openResult = 0;
  std::string refusal;
};

struct DataFacts {
  bool present = false;
  std::string path;  // as resolved
  uint64_t size = 0;
  int32_t recordLength = 0;
  uint64_t wholeRecords = 0;
  uint64_t trailingBytes = 0;                 // after the whole records: a record cut short
  uint64_t live = 0, deleted = 0, ended = 0;  // whole records by status
  std::optional<uint64_t> firstEndMark;       // offset of the first end record
  uint64_t recordsAfterEndMark = 0;
  uint64_t liveAfterEndMark = 0;
  uint64_t liveBeforeEnd = 0;  // the records a reader should deliver
  std::array<uint64_t, 256> statusCounts{};
  // The offset of the live record with the index asked for (the first one the
  // library did not deliver), when there is one.
  std::optional<uint64_t> liveRecordOffset;
};

struct ByteEvidence {
  uint8_t byte = 0;
  uint64_t count = 0;
  std::vector<std::string> readings;  // per candidate page, UTF-8
};

struct CodePageHint {
  uint64_t highBytes = 0;                // bytes above 127 in text fields and names
  std::vector<std::string> pages;        // the candidates, in the order offered
  std::vector<uint64_t> letters;         // per page: in-word bytes it reads as letters
  std::vector<uint64_t> signs;           // per page: lone bytes it reads as signs
  std::vector<uint64_t> symbolsInWords;  // per page: symbols it reads between letters
  std::vector<uint64_t> mixedScripts;    // per page: bytes of words it reads in two scripts
  // Per page: letters + signs - symbolsInWords - mixedScripts; the best
  // above 0 are suggested.
  std::vector<int64_t> scores;
  std::vector<std::string> suggested;  // the best pages (several on a tie)
  std::vector<ByteEvidence> evidence;  // the commonest high bytes
};

}  // namespace zuved::examine
