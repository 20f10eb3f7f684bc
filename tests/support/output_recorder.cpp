// output_recorder.cpp - the recording output routines and the registry of user words.
//
// The registry maps the user words the library passes back to recorders.
#include "output_recorder.h"

#include <atomic>
#include <bit>
#include <cstring>
#include <memory>
#include <mutex>
#include <sstream>

namespace zuved::testing {
namespace {

// Longest string value copied: far beyond any value the library builds, a
// bound so that a missing terminator cannot run away.
constexpr size_t kMaxStringCopy = 1 << 16;

// Guards the slot table only and is released before a recorder is used. A recorder must therefore
// outlive the calls made to it, and its own data has no lock.
std::mutex registryMutex;
// A null entry is a free slot.
std::vector<OutputRecorder*> registry;  // index + 1 is the recorder's id
// Counts for the whole process and is not reset. It is atomic because strayCalls() reads it
// without the mutex.
std::atomic<size_t> strays{0};

// Takes the first free slot before growing the table, so an id can be used again once its recorder
// is gone. With slots {r1, null, r3} the new id is 2. Ids start at 1, so 0 never names a recorder.
uint32_t registerRecorder(OutputRecorder* r) {
  std::lock_guard<std::mutex> lock(registryMutex);
  for (size_t i = 0; i < registry.size(); ++i) {
    if (!registry[i]) {
      registry[i] = r;
      return static_cast<uint32_t>(i + 1);
    }
  }
  registry.push_back(r);
  return static_cast<uint32_t>(registry.size());
}

// The slot is emptied, not erased: erasing would shift the later recorders and make their ids
// wrong.
void unregisterRecorder(uint32_t id) {
  std::lock_guard<std::mutex> lock(registryMutex);
  if (id >= 1 && id <= registry.size()) registry[id - 1] = nullptr;
}

// The words are checked as numbers and never followed as a pointer. The id must be in range, the
// second word must match it, and the slot must be filled; otherwise the call is counted as a stray
// and the result is null.
OutputRecorder* recorderFor(uint32_t user1, uint32_t user2) {
  std::lock_guard<std::mutex> lock(registryMutex);
  if (user1 >= 1 && user1 <= registry.size() && user2 == (user1 ^ OutputRecorder::kUserCheck)) {
    if (OutputRecorder* r = registry[user1 - 1]) return r;
  }
  ++strays;
  return nullptr;
}

// Puts b[0] in the lowest byte, whatever the machine's order: 00 00 80 3F gives 0x3F800000, which
// is 1.0 as a float. Missing bytes count as zero. Each byte is widened before the shift because
// shifts reach 56 bits; n must not exceed 8.
uint64_t littleEndian(const std::vector<uint8_t>& b, size_t n) {
  uint64_t v = 0;
  for (size_t i = 0; i < n && i < b.size(); ++i) v |= uint64_t{b[i]} << (8 * i);
  return v;
}

}  // namespace

// ---- OutputCall ---------------------------------------------------------------

int32_t OutputCall::asInt32() const {
  int32_t v = 0;
  // A null or short value leaves v at 0, so check isNull to tell a null from a real zero.
  if (value.size() >= 4) std::memcpy(&v, value.data(), 4);  // machine order
  return v;
}

float OutputCall::asFloat() const {
  return std::bit_cast<float>(static_cast<uint32_t>(littleEndian(value, 4)));
}

double OutputCall::asDouble() const { return std::bit_cast<double>(littleEndian(value, 8)); }

// The stored bytes hold no terminator; the vector's size is the string's length.
std::string OutputCall::asString() const { return std::string(value.begin(), value.end()); }

std::string OutputCall::columnName() const {
  // The bound covers a name that fills the whole array and has no terminator.
  return std::string(column.name, strnlen(column.name, sizeof column.name));
}

std::string OutputCall::str() const {
  std::ostringstream s;
  switch (kind) {
    case OutputKind::Boundary: s << "boundary(" << arg1 << "," << arg2 << ")"; break;
    case OutputKind::FieldValue:
      s << "value(";
      // Null is tested first because a null value still carries the kind of its column.
      if (isNull) {
        s << "null";
      } else if (valueKind == ZUVED_VALUE_STRING) {
        s << "'" << asString() << "'";
      } else if (valueKind == ZUVED_VALUE_INT32) {
        s << asInt32();
      } else if (valueKind == ZUVED_VALUE_FLOAT4) {
        s << "f4:" << asFloat();
      } else if (valueKind == ZUVED_VALUE_FLOAT8) {
        s << "f8:" << asDouble();
      } else {
        s << "?";
        // The cast prints numbers; a uint8_t would be streamed as a character. fieldValue copies
        // no bytes for an unknown kind.
        for (uint8_t b : value) s << " " << int(b);
      }
      s << ")";
      break;
    case OutputKind::ColumnsBegin: s << "begin"; break;
    case OutputKind::Column:
      s << "column('" << columnName() << "'," << column.valueKind << ")";
      break;
    case OutputKind::ColumnsEnd: s << "end"; break;
    case OutputKind::SectionKind: s << "section(" << arg1 << ")"; break;
    case OutputKind::SectionParameter: s << "parameter(" << arg1 << "," << arg2 << ")"; break;
  }
  return s.str();
}

// ---- The routines -----------------------------------------------------------------

struct OutputRecorder::Routines {
  static OutputCall base(OutputKind kind, uint32_t u1, uint32_t u2) {
    OutputCall c;
    c.kind = kind;
    c.user1 = u1;
    c.user2 = u2;
    return c;
  }

  static int32_t boundary(uint32_t kind, uint32_t position, uint32_t u1, uint32_t u2) {
    OutputRecorder* r = recorderFor(u1, u2);
    if (!r) return 1;  // a stray read loop must stop
    OutputCall c = base(OutputKind::Boundary, u1, u2);
    c.arg1 = kind;
    c.arg2 = position;
    // Recorded before the answer is worked out, so an answer function that looks at the recorder
    // already finds this boundary in its log.
    r->record(c);
    // Every kind of boundary restarts the column count, so the next value is taken as column 0.
    r->valuesInRecord_ = 0;
    return r->answerBoundary(kind, position);
  }

  // The value comes as an untyped pointer, so its kind is inferred from its position since the
  // last boundary. That kind then decides how many bytes may be read.
  static int32_t fieldValue(const void* value, uint32_t u1, uint32_t u2) {
    OutputRecorder* r = recorderFor(u1, u2);
    if (!r) return 0;
    OutputCall c = base(OutputKind::FieldValue, u1, u2);
    c.columnIndex = r->valuesInRecord_++;
    // Kinds set in valueKinds_ win over the announced columns, even when there are too few. With
    // two kinds set and three columns announced, the third value is unknown.
    if (c.columnIndex < r->valueKinds_.size()) {
      c.valueKind = r->valueKinds_[c.columnIndex];
    } else if (r->valueKinds_.empty() && c.columnIndex < r->columnsSeen_.size()) {
      c.valueKind = r->columnsSeen_[c.columnIndex].valueKind;
    } else {
      c.valueKind = kValueKindUnknown;
    }
    c.isNull = value == nullptr;
    if (value) {
      const auto* p = static_cast<const uint8_t*>(value);
      size_t n = 0;
      switch (c.valueKind) {
        case ZUVED_VALUE_INT32:
        case ZUVED_VALUE_FLOAT4: n = 4; break;
        case ZUVED_VALUE_FLOAT8: n = 8; break;
        case ZUVED_VALUE_STRING:
          n = strnlen(static_cast<const char*>(value), kMaxStringCopy);
          break;
        default: n = 0; break;  // nothing known to be there
      }
      // The bytes are copied so that the logged call does not depend on the caller's buffer after
      // this routine returns.
      c.value.assign(p, p + n);
    }
    // The hook gets the original pointer during the call, before this value is in the log. It must
    // run before the next line, which moves c away.
    if (r->valueHook_) r->valueHook_(value, c);
    r->record(std::move(c));
    return 0;
  }

  static int32_t columnsBegin(uint32_t u1, uint32_t u2) {
    OutputRecorder* r = recorderFor(u1, u2);
    if (!r) return 0;
    // A new column list replaces the old one; otherwise its kinds would be appended after the
    // earlier columns and values would be typed by the wrong entries.
    r->columnsSeen_.clear();
    r->record(base(OutputKind::ColumnsBegin, u1, u2));
    return 0;
  }

  static int32_t column(const ColumnInfo* info, uint32_t u1, uint32_t u2) {
    OutputRecorder* r = recorderFor(u1, u2);
    if (!r) return 0;
    OutputCall c = base(OutputKind::Column, u1, u2);
    if (info) c.column = *info;
    // Added even when info is null, as a default entry, so that later columns keep their
    // positions.
    r->columnsSeen_.push_back(c.column);
    r->record(c);
    return 0;
  }

  static int32_t columnsEnd(uint32_t u1, uint32_t u2) {
    OutputRecorder* r = recorderFor(u1, u2);
    if (!r) return 0;
    r->record(base(OutputKind::ColumnsEnd, u1, u2));
    return 0;
  }

  static int32_t sectionKind(uint32_t kind, uint32_t u1, uint32_t u2) {
    OutputRecorder* r = recorderFor(u1, u2);
    if (!r) return 0;
    OutputCall c = base(OutputKind::SectionKind, u1, u2);
    c.arg1 = kind;
    r->record(c);
    return 0;
  }

  static int32_t sectionParameter(uint32_t parameter, uint32_t zero, uint32_t u1, uint32_t u2) {
    OutputRecorder* r = recorderFor(u1, u2);
    if (!r) return 0;
    OutputCall c = base(OutputKind::SectionParameter, u1, u2);
    c.arg1 = parameter;
    // Logged as received, so a test can check the word that was passed.
    c.arg2 = zero;
    r->record(c);
    return 0;
  }
};

// ---- OutputRecorder ----------------------------------------------------------------

OutputRecorder::OutputRecorder() : id_(registerRecorder(this)) {}

// From here on, calls carrying this recorder's words find an empty slot and count as strays, until
// another recorder takes the slot.
OutputRecorder::~OutputRecorder() { unregisterRecorder(id_); }

void OutputRecorder::install(DocumentContext* ctx) { install(ctx, LibraryEntries::load()); }

void OutputRecorder::install(DocumentContext* ctx, const LibraryEntries& e) {
  // The routines differ in signature, so each is cast to the common routine type for registration;
  // it must be called with its real signature.
  auto set = [&](uint32_t id, auto* fn) {
    e.setSoRtn(id, reinterpret_cast<ZuvedRoutine>(fn), ctx);
  };
  set(SOBoundaryId, &Routines::boundary);
  set(SOFieldValueId, &Routines::fieldValue);
  set(SOColumnsBeginId, &Routines::columnsBegin);
  set(SOColumnId, &Routines::column);
  set(SOColumnsEndId, &Routines::columnsEnd);
  set(SOSectionKindId, &Routines::sectionKind);
  set(SOSectionParameterId, &Routines::sectionParameter);
  // Passes an id and its check word, the pair recorderFor tests. Contexts installed from one
  // recorder share these words, so their calls end up in one log.
  e.setUser(id_, id_ ^ kUserCheck, ctx);
}

// An empty function brings back the default rule in answerBoundary.
void OutputRecorder::setBoundaryAnswer(std::function<int32_t(uint32_t, uint32_t)> answer) {
  boundaryAnswer_ = std::move(answer);
}

void OutputRecorder::setBoundaryAnswers(std::vector<int32_t> answers, int32_t thereafter) {
  // The position is held through a shared pointer because std::function may copy the lambda, and
  // all copies must advance together. Answers {0, 0} with thereafter 1 give 0, 0, 1, 1 and so on.
  // clear() does not rewind it.
  auto next = std::make_shared<size_t>(0);
  boundaryAnswer_ = [answers = std::move(answers), thereafter, next](uint32_t, uint32_t) {
    return *next < answers.size() ? answers[(*next)++] : thereafter;
  };
}

int32_t OutputRecorder::answerBoundary(uint32_t kind, uint32_t position) {
  // Checked before any answer function, so a function that always says continue cannot loop
  // forever. With a limit of 3, three boundaries are answered normally and the fourth gets 1.
  if (++boundaries_ > boundaryLimit_) {
    limitReached_ = true;
    return 1;
  }
  if (boundaryAnswer_) return boundaryAnswer_(kind, position);
  // The default goes on after a record boundary and stops at any other kind.
  return kind == ZUVED_BOUNDARY_RECORD ? 0 : 1;
}

void OutputRecorder::record(OutputCall call) { calls_.push_back(std::move(call)); }

std::vector<OutputCall> OutputRecorder::calls(OutputKind kind) const {
  std::vector<OutputCall> out;
  for (const auto& c : calls_) {
    if (c.kind == kind) out.push_back(c);
  }
  return out;
}

// Gathers the columns of every list still in the log, whereas columnsSeen_ holds just the latest
// list.
std::vector<ColumnInfo> OutputRecorder::columns() const {
  std::vector<ColumnInfo> out;
  for (const auto& c : calls_) {
    if (c.kind == OutputKind::Column) out.push_back(c.column);
  }
  return out;
}

// Each boundary, of whatever kind, closes one record. Value, value, boundary, boundary gives a
// record of two and an empty one; values after the last boundary are not returned.
std::vector<std::vector<OutputCall>> OutputRecorder::records() const {
  std::vector<std::vector<OutputCall>> out;
  std::vector<OutputCall> current;
  for (const auto& c : calls_) {
    if (c.kind == OutputKind::FieldValue) current.push_back(c);
    if (c.kind == OutputKind::Boundary) {
      out.push_back(std::move(current));
      // A moved-from vector has no guaranteed content, so it is emptied explicitly before the next
      // record.
      current.clear();
    }
  }
  return out;
}

size_t OutputRecorder::count(OutputKind kind) const {
  size_t n = 0;
  for (const auto& c : calls_) n += c.kind == kind;
  return n;
}

// Keeps columnsSeen_, the set kinds, the hook and the answers, so values arriving afterwards are
// still typed by the columns announced earlier.
void OutputRecorder::clear() {
  calls_.clear();
  valuesInRecord_ = 0;
  boundaries_ = 0;
  limitReached_ = false;
}

std::string OutputRecorder::summary(size_t since) const {
  std::string out;
  // A `since` at or past the end of the log gives an empty string.
  for (size_t i = since; i < calls_.size(); ++i) {
    if (!out.empty()) out += ", ";
    out += calls_[i].str();
  }
  return out;
}

// The total spans all recorders, so a test should compare it with a value taken earlier.
size_t OutputRecorder::strayCalls() { return strays.load(); }

}  // namespace zuved::testing
