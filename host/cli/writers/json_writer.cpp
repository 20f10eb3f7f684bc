// JSON (an array of objects, one object per line) and NDJSON (one object
// per line, nothing around them). Numbers are JSON numbers, nulls are null;
// a float that is not finite has no JSON form and becomes null.
#include <cmath>
#include <string>

#include "number_text.h"
#include "writers/writer.h"

namespace zuved::cli {
namespace {

class JsonWriter : public Writer {
 public:
  JsonWriter(const WriterOptions &options, OutputBuffer &out, bool lines)
      : options_(options), out_(out), lines_(lines) {
    scratch_.reserve(1024);
  }

  void begin(const Table &table) override {
    columns_ = &table.columns;
    // Keys are escaped once, here.
    keys_.clear();
    for (const OutputColumn &c : table.columns) {
      std::string key;
      appendString(c.name, key);
      key += ':';
      keys_.push_back(std::move(key));
    }
    if (!lines_) out_.put('[');
  }

  void row(const zuved::Row &row) override {
    if (!lines_) out_.append(first_ ? "\n" : ",\n");
    first_ = false;
    out_.put('{');
    const auto &columns = *columns_;
    for (size_t i = 0; i < columns.size(); ++i) {
      if (i > 0) out_.put(',');
      out_.append(keys_[i]);
      value(row.values[columns[i].sourceIndex], *columns[i].source);
    }
    out_.put('}');
    if (lines_) out_.put('\n');
  }

  void finish() override {
    if (!lines_) out_.append(first_ ? "]\n" : "\n]\n");
  }

 private:
  void value(const zuved::Value &v, const zuved::Column &column) {
    using T = zuved::Value::Type;
    const bool nonFinite = (v.type == T::Float8 && !std::isfinite(v.f64)) ||
                           (v.type == T::Float4 && !std::isfinite(v.f32));
    if (v.type == T::Null || nonFinite) {
      out_.append("null");
      return;
    }
    scratch_.clear();
    appendValueText(v, column, options_.text, scratch_);
    if (v.type == T::String) {
      std::string &quoted = quoted_;
      quoted.clear();
      appendString(scratch_, quoted);
      out_.append(quoted);
    } else {
      out_.append(scratch_);
    }
  }

  // A JSON string. Text converted by a code page is UTF-8 already; raw
  // bytes above 127 stand for the code points of the same number.
  void appendString(std::string_view text, std::string &out) const {
    static const char hex[] = "0123456789abcdef";
    out += '"';
    const bool raw = options_.text.codePage->isRaw();
    for (char ch : text) {
      const auto c = static_cast<unsigned char>(ch);
      switch (c) {
        case '"': out += "\\\""; continue;
        case '\\': out += "\\\\"; continue;
        case '\n': out += "\\n"; continue;
        case '\r': out += "\\r"; continue;
        case '\t': out += "\\t"; continue;
        default: break;
      }
      if (c < 0x20 || c == 0x7F || (raw && c >= 0x80)) {
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 15];
      } else {
        out += ch;
      }
    }
    out += '"';
  }

  WriterOptions options_;
  OutputBuffer &out_;
  bool lines_;
  bool first_ = true;
  const std::vector<OutputColumn> *columns_ = nullptr;
  std::vector<std::string> keys_;
  std::string scratch_;
  std::string quoted_;
};

}  // namespace

std::unique_ptr<Writer> makeJsonWriter(const WriterOptions &options, const WriterTarget &target) {
  return std::make_unique<JsonWriter>(options, *target.stream, false);
}

std::unique_ptr<Writer> makeNdjsonWriter(const WriterOptions &options, const WriterTarget &target) {
  return std::make_unique<JsonWriter>(options, *target.stream, true);
}

}  // namespace zuved::cli
