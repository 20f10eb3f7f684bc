// JSON (an array of objects, one object per line) and NDJSON (one object
// per line, nothing around them). Numbers are JSON numbers, nulls are null;
// a float that is not finite has no JSON form and becomes null, with a
// warning that counts each kind in each column.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "escaping.h"
#include "non_finite_counts.h"
#include "number_text.h"
#include "writer.h"

namespace zuved::writers {

using output::OutputBuffer;
using table::appendValueText;
using table::formatNumberValue;
using table::kNumberTextRoom;
using table::OutputColumn;
using table::Table;

namespace {

class JsonWriter : public Writer {
 public:
  JsonWriter(const WriterOptions& options, OutputBuffer& out, bool lines)
      : options_(options),
        out_(out),
        lines_(lines),
        keepsAscii_(options.text.codePage->keepsAscii()) {
    scratch_.reserve(1024);
  }

  void begin(const Table& table) override {
    columns_ = &table.columns;
    // Keys are escaped once, here.
    keys_.clear();
    for (const OutputColumn& c : table.columns) {
      std::string key;
      appendString(c.name, key);
      key += ':';
      keys_.push_back(std::move(key));
    }
    counts_.clear();
    if (!lines_) out_.put('[');
  }

  void row(const zuved::Row& row) override {
    if (!lines_) out_.append(first_ ? "\n" : ",\n");
    first_ = false;
    out_.put('{');
    const auto& columns = *columns_;
    for (size_t i = 0; i < columns.size(); ++i) {
      if (i > 0) out_.put(',');
      out_.append(keys_[i]);
      value(row.values[columns[i].sourceIndex], *columns[i].source, i);
    }
    out_.put('}');
    if (lines_) out_.put('\n');
  }

  void finish() override {
    if (!lines_) out_.append(first_ ? "]\n" : "\n]\n");
  }

  std::unique_ptr<Writer> rowFormatter(OutputBuffer& out) const override {
    auto w = std::make_unique<JsonWriter>(options_, out, lines_);
    w->columns_ = columns_;
    w->keys_ = keys_;
    w->first_ = false;
    return w;
  }
  // Formatted rows all begin with the separator that only the table's
  // first row goes without.
  void appendFormatted(std::string_view bytes, size_t rows) override {
    if (rows == 0) return;
    if (!lines_ && first_) bytes.remove_prefix(1);
    first_ = false;
    out_.append(bytes);
  }

  ValueCounts* valueCounts() noexcept override { return &counts_; }
  std::vector<std::string> warnings() const override {
    if (columns_ == nullptr) return {};
    return nonFiniteWarnings(counts_, *columns_, "written as null (JSON has no such numbers)");
  }

 private:
  void value(const zuved::Value& v, const zuved::Column& column, size_t index) {
    using T = zuved::Value::Type;
    const bool nonFinite = (v.type == T::Float8 && countNonFinite(counts_, index, v.f64)) ||
                           (v.type == T::Float4 && countNonFinite(counts_, index, v.f32));
    if (v.type == T::Null || nonFinite) {
      out_.append("null");
      return;
    }
    if (v.type != T::String) {
      // Formatted straight into the output: number texts never need
      // escaping.
      char* at = out_.reserve(kNumberTextRoom);
      out_.commit(at + formatNumberValue(v, column, options_.text, at));
      return;
    }
    if (keepsAscii_ && isPlain(v.text)) {
      // Printable ASCII without quote or backslash: the same in every code
      // page and in JSON.
      out_.put('"');
      out_.append(v.text);
      out_.put('"');
      return;
    }
    scratch_.clear();
    appendValueText(v, column, options_.text, scratch_);
    if (v.type == T::String) {
      std::string& quoted = quoted_;
      quoted.clear();
      appendString(scratch_, quoted);
      out_.append(quoted);
    } else {
      out_.append(scratch_);
    }
  }

  // Whether every byte is printable ASCII other than '"' and '\\', eight
  // bytes at a time where it can.
  static bool isPlain(std::string_view text) {
    constexpr uint64_t ones = 0x0101010101010101ULL;
    constexpr uint64_t highs = 0x8080808080808080ULL;
    auto zeroByte = [](uint64_t v) { return (v - ones) & ~v & highs; };
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
      uint64_t w;
      std::memcpy(&w, text.data() + i, 8);
      // Bytes of 128 or more, below 32, DEL, '"' and '\\'.
      const uint64_t hit = (w & highs) | ((w - ones * 0x20) & ~w & highs) |
                           zeroByte(w ^ (ones * 0x7F)) | zeroByte(w ^ (ones * '"')) |
                           zeroByte(w ^ (ones * '\\'));
      if (hit != 0) return false;
    }
    for (; i < text.size(); ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') return false;
    }
    return true;
  }

  // A JSON string. Text converted by a code page is UTF-8 already; raw
  // bytes above 127 stand for the code points of the same number.
  void appendString(std::string_view text, std::string& out) const {
    table::appendJsonString(out, text, options_.text.codePage->isRaw());
  }

  WriterOptions options_;
  OutputBuffer& out_;
  bool lines_;
  bool keepsAscii_;  // bytes below 128 convert to themselves
  bool first_ = true;
  const std::vector<OutputColumn>* columns_ = nullptr;
  std::vector<std::string> keys_;
  ValueCounts counts_;  // NaN and infinities written as null, for the warnings
  std::string scratch_;
  std::string quoted_;
};

}  // namespace

std::unique_ptr<Writer> makeJsonWriter(const WriterOptions& options, const WriterTarget& target) {
  return std::make_unique<JsonWriter>(options, *target.stream, false);
}

std::unique_ptr<Writer> makeNdjsonWriter(const WriterOptions& options, const WriterTarget& target) {
  return std::make_unique<JsonWriter>(options, *target.stream, true);
}

}  // namespace zuved::writers
