// single_field.cpp - one field of a database's first record, read as a host reads it.
#include "single_field.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iomanip>

#include "document_session.h"

namespace zuved::testing {

Bytes bytesOf(std::string_view s) { return Bytes(s.begin(), s.end()); }

Delivered deliverField(const maker::DatabaseBuilder& db, uint16_t kind, size_t index) {
  FakeFileSet files;
  serveDatabase(files, db.build(), "NAME.DBA");
  OutputRecorder out;
  Delivered d;
  {
    // The inner block ends the session before the recorder is examined, so the check below that no
    // service file stays open also covers what closing the session releases.
    DocumentSession doc(files, out, "NAME.DBA");
    if (doc.open() != ZUVED_OPEN_OK) {
      // The result returned here still has the default outcome Failed and would compare equal to
      // kFails, so this reported failure is what keeps such a test from passing.
      ADD_FAILURE() << "the database does not open";
      return d;
    }
    std::vector<uint16_t> kinds(db.fieldCount(), kValueKindUnknown);
    // Throws std::out_of_range when `index` is not a field of `db`, before anything is read.
    kinds.at(index) = kind;
    out.setValueKinds(kinds);
    out.setBoundaryAnswer([](uint32_t, uint32_t) { return 1; });
    doc.read();
  }
  d.summary = out.summary();
  EXPECT_EQ(files.serviceFilesOpen(), 0u);
  const auto boundaries = out.calls(OutputKind::Boundary);
  const auto values = out.calls(OutputKind::FieldValue);
  if (boundaries.size() != 1) {
    ADD_FAILURE() << "one boundary expected: " << d.summary;
    return d;
  }
  if (boundaries[0].arg1 == ZUVED_BOUNDARY_FAILED) {
    // Values arrive in field order, so a record that fails at field 2 must have delivered exactly
    // two values, for fields 0 and 1.
    EXPECT_EQ(values.size(), index) << "values before the failing field: " << d.summary;
    d.outcome = Outcome::Failed;
    return d;
  }
  EXPECT_EQ(values.size(), db.fieldCount()) << d.summary;
  // EXPECT_EQ does not stop the function, so a short list must be caught here before it is
  // indexed.
  if (values.size() <= index) return d;
  d.outcome = values[index].isNull ? Outcome::Null : Outcome::Value;
  d.bytes = values[index].value;
  return d;
}

Expected value(std::string_view bytes) { return {Outcome::Value, bytesOf(bytes)}; }
Expected value(Bytes bytes) { return {Outcome::Value, std::move(bytes)}; }
Expected int32Value(int32_t v) {
  Bytes b(4);
  std::memcpy(b.data(), &v, 4);
  return {Outcome::Value, b};
}

bool operator==(const Delivered& got, const Expected& want) {
  // Bytes count only when a value is wanted; a null or failed outcome matches whatever bytes it
  // carries.
  return got.outcome == want.outcome && (want.outcome != Outcome::Value || got.bytes == want.bytes);
}

namespace {
void printOutcome(Outcome o, const Bytes& bytes, std::ostream* os) {
  switch (o) {
    case Outcome::Null: *os << "null"; return;
    case Outcome::Failed: *os << "failed record"; return;
    case Outcome::Value: break;
  }
  *os << "value [";
  // Bytes outside printable ASCII appear in hex, so "A" and a tab print as A\x09. The cast to int
  // makes the stream write a number instead of a character, and std::dec keeps the byte count
  // after the loop decimal.
  for (uint8_t b : bytes) {
    if (b >= 32 && b < 127)
      *os << static_cast<char>(b);
    else
      *os << "\\x" << std::hex << std::setw(2) << std::setfill('0') << int(b) << std::dec;
  }
  *os << "] (" << bytes.size() << " bytes)";
}
}  // namespace

void PrintTo(const Delivered& d, std::ostream* os) {
  printOutcome(d.outcome, d.bytes, os);
  *os << " from: " << d.summary;
}
void PrintTo(const Expected& e, std::ostream* os) { printOutcome(e.outcome, e.bytes, os); }
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

}  // namespace zuved::testing
