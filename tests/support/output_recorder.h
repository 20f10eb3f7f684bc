// output_recorder.h - host output routines that record every call.
//
//   OutputRecorder out;
//   out.install(ctx);               // after VwLocalUp, which resets slots
//   ... VwStreamSection, VwStreamRead ...
//   EXPECT_EQ(out.summary(), "section(2), begin, column('NAME',11), end, "
//                            "parameter(2154340,0), value('Smith'), "
//                            "boundary(5,0), boundary(2,0)");
//
// A value handed to SOFieldValue is valid only during the call, so the
// recorder copies it then: as many bytes as the value kind of its column
// says (4 for ZUVED_VALUE_INT32 and ZUVED_VALUE_FLOAT4, 8 for
// ZUVED_VALUE_FLOAT8, the string without its NUL for ZUVED_VALUE_STRING).
// The column is the value's place in its record (values since the last
// boundary) and its kind comes from the ColumnInfo recorded for that column,
// unless setValueKinds() gives the kinds (for reads without a section, or a
// column whose kind the library leaves unwritten).
//
// The user words carry a registry number and a check word, never an
// address: user1 = id(), user2 = id() ^ kUserCheck.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "library_entries.h"
#include "zuved_oza.h"

namespace zuved::testing {

enum class OutputKind {
  Boundary,
  FieldValue,
  ColumnsBegin,
  Column,
  ColumnsEnd,
  SectionKind,
  SectionParameter,
};

// ColumnInfo.valueKind of a value whose column was not known.
inline constexpr uint16_t kValueKindUnknown = 0xFFFF;

struct OutputCall {
  OutputKind kind = OutputKind::Boundary;
  uint32_t arg1 = 0;  // boundary kind, section kind, section parameter
  uint32_t arg2 = 0;  // boundary position, the parameter's second word
  uint32_t user1 = 0;
  uint32_t user2 = 0;
  ColumnInfo column{};         // Column: a copy of the record
  bool isNull = false;         // FieldValue
  size_t columnIndex = 0;      // FieldValue: its place in the record
  uint16_t valueKind = 0;      // FieldValue: as what it was copied
  std::vector<uint8_t> value;  // FieldValue: the bytes, copied

  int32_t asInt32() const;
  float asFloat() const;    // the 4 bytes, taken as little-endian IEEE
  double asDouble() const;  // the 8 bytes, taken as little-endian IEEE
  std::string asString() const;
  std::string columnName() const;  // at most 40 bytes, NUL or not

  // "boundary(5,0)", "value('abc')", "value(null)", "value(-3)",
  // "value(f4:1.5)", "value(f8:2.25)", "column('NAME',11)", "begin", "end",
  // "section(2)", "parameter(2154340,0)".
  std::string str() const;
};

class OutputRecorder {
 public:
  static constexpr uint32_t kUserCheck = 0x5A17C0DEu;

  OutputRecorder();
  ~OutputRecorder();
  OutputRecorder(const OutputRecorder&) = delete;
  OutputRecorder& operator=(const OutputRecorder&) = delete;

  // Installs the seven routines with VwSetSoRtn and sets the user words
  // with VwSetUser, both taken from the entry table.
  void install(DocumentContext* ctx);
  void install(DocumentContext* ctx, const LibraryEntries& entries);

  uint32_t id() const { return id_; }

  // Answers to SOBoundary. By default 0 after a record (go on) and 1 when
  // no record could be delivered (stop), so VwStreamRead reads to the end.
  void setBoundaryAnswer(std::function<int32_t(uint32_t kind, uint32_t position)> answer);
  // The given answers in turn, then `thereafter` for every later boundary.
  void setBoundaryAnswers(std::vector<int32_t> answers, int32_t thereafter);
  // After this many boundaries every answer is 1, and limitReached() says
  // so: a guard against a read loop that would never end.
  void setBoundaryLimit(size_t limit) { boundaryLimit_ = limit; }
  bool limitReached() const { return limitReached_; }

  // Value kinds by column, used in place of the recorded columns' kinds.
  void setValueKinds(std::vector<uint16_t> kinds) { valueKinds_ = std::move(kinds); }
  // Called during each SOFieldValue call with the address handed over.
  void setValueHook(std::function<void(const void* value, const OutputCall&)> hook) {
    valueHook_ = std::move(hook);
  }

  const std::vector<OutputCall>& calls() const { return calls_; }
  std::vector<OutputCall> calls(OutputKind kind) const;
  std::vector<ColumnInfo> columns() const;
  // The values of each delivered or failed record, split at boundaries.
  std::vector<std::vector<OutputCall>> records() const;
  size_t count(OutputKind kind) const;
  void clear();
  size_t mark() const { return calls_.size(); }
  std::string summary(size_t since = 0) const;

  // Calls whose user words matched no live recorder.
  static size_t strayCalls();

  struct Routines;  // the installed routines; public for them only

 private:
  void record(OutputCall call);
  int32_t answerBoundary(uint32_t kind, uint32_t position);

  uint32_t id_ = 0;
  std::vector<OutputCall> calls_;
  std::vector<ColumnInfo> columnsSeen_;
  size_t valuesInRecord_ = 0;
  bool columnsOpen_ = false;
  std::vector<uint16_t> valueKinds_;
  std::function<int32_t(uint32_t, uint32_t)> boundaryAnswer_;
  std::function<void(const void*, const OutputCall&)> valueHook_;
  size_t boundaries_ = 0;
  size_t boundaryLimit_ = 10'000'000;
  bool limitReached_ = false;
};

}  // namespace zuved::testing
