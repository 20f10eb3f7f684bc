// CSV by RFC 4180 (CRLF line ends, a field quoted only when it holds the
// delimiter, a quote, CR or LF) and TSV (tab-separated, tabs, line ends and
// backslashes escaped with a backslash).
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "escaping.h"
#include "number_text.h"
#include "writer.h"

namespace zuved::cli {
namespace {

class DelimitedWriter : public Writer {
 public:
  DelimitedWriter(const WriterOptions& options, OutputBuffer& out, bool tsv)
      : options_(options), out_(out), tsv_(tsv) {
    scratch_.reserve(1024);
    // Bytes that keep a text from going out as it stands: those the code
    // page changes, and those that need quoting or escaping.
    const bool keepsAscii = options_.text.codePage->keepsAscii();
    const bool raw = options_.text.codePage->isRaw();
    for (int b = 0; b < 256; ++b) special_[b] = !keepsAscii || (b >= 0x80 && !raw);
    for (unsigned char c : tsv_ ? std::string_view("\t\n\r\\") : std::string_view("\"\r\n"))
      special_[c] = true;
    if (!tsv_) special_[static_cast<unsigned char>(options_.delimiter)] = true;
    // The same test eight bytes at a time: the four special characters of
    // the format, and the high bit where the code page changes such bytes.
    const std::string_view four =
        tsv_ ? std::string_view("\t\n\r\\") : std::string_view("\"\r\n\"", 4);
    for (size_t k = 0; k < 4; ++k) {
      const auto c = static_cast<unsigned char>(k == 3 && !tsv_ ? options_.delimiter : four[k]);
      patterns_[k] = 0x0101010101010101ULL * c;
    }
    highBits_ = keepsAscii && !raw ? 0x8080808080808080ULL : 0;
    // A NUL delimiter would match the zero bytes that pad a short text.
    wordwise_ = keepsAscii && options_.delimiter != '\0';
    // Number texts are made of these alone; when none of them is special
    // (as with every usual delimiter) a number never needs quoting.
    numbersPlain_ = true;
    for (unsigned char c : std::string_view("0123456789+-.einfa")) numbersPlain_ &= !special_[c];
  }

  void begin(const Table& table) override {
    setColumns(table.columns);
    if (!options_.header) return;
    for (size_t i = 0; i < table.columns.size(); ++i) {
      if (i > 0) out_.put(separator());
      field(table.columns[i].name);
    }
    endLine();
  }

  void row(const zuved::Row& row) override {
    const auto& columns = *columns_;
    for (size_t i = 0; i < columns.size(); ++i) {
      if (i > 0) out_.put(separator());
      const OutputColumn& c = columns[i];
      const zuved::Value& v = row.values[c.sourceIndex];
      using T = zuved::Value::Type;
      if (v.type == T::Int32 || v.type == T::Float8 || v.type == T::Float4) {
        // Formatted in place; only a delimiter such as '.' can make a
        // number text need quotes.
        char* at = out_.reserve(kNumberTextRoom);
        const size_t len = formatNumberValue(v, *c.source, options_.text, at);
        if (numbersPlain_ || isPlain(std::string_view(at, len))) {
          out_.commit(at + len);
        } else {
          scratch_.assign(at, len);
          field(scratch_);
        }
        continue;
      }
      if (v.type == T::String && !(lone_ && v.text.empty()) && copyIfPlain(v.text)) continue;
      scratch_.clear();
      if (appendValueText(v, *c.source, options_.text, scratch_))
        field(scratch_);
      else
        field(options_.nullText);
    }
    endLine();
  }

  void finish() override {}

  std::unique_ptr<Writer> rowFormatter(OutputBuffer& out) const override {
    auto w = std::make_unique<DelimitedWriter>(options_, out, tsv_);
    w->setColumns(*columns_);
    return w;
  }
  void appendFormatted(std::string_view bytes, size_t) override { out_.append(bytes); }

 private:
  // What the table's columns decide, for the writer and its formatters alike.
  void setColumns(const std::vector<OutputColumn>& columns) {
    columns_ = &columns;
    // One column: an empty field would be a blank line, which CSV readers
    // skip, so it is written as "".
    lone_ = !tsv_ && columns.size() == 1;
  }
  char separator() const { return tsv_ ? '\t' : options_.delimiter; }
  bool isPlain(std::string_view text) const {
    if (!wordwise_) {
      for (char c : text)
        if (special_[static_cast<unsigned char>(c)]) return false;
      return true;
    }
    // Whole words only: the last word of a longer text overlaps the one
    // before it, and a short text is padded with zero bytes, which are
    // never special here.
    const char* p = text.data();
    const size_t n = text.size();
    if (n < 8) return specialIn(shortWord(p, n)) == 0;
    uint64_t hit = 0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) hit |= specialIn(load(p + i));
    if (i < n) hit |= specialIn(load(p + n - 8));
    return hit == 0;
  }
  // A text of fewer than 8 bytes as one word padded with zero bytes, put
  // together from loads of fixed widths: a copy of a variable length would
  // be a call, and reading its result back a stall.
  static uint64_t shortWord(const char* p, size_t n) {
    uint64_t word = 0;
    size_t k = 0;
    if (n & 4) {
      uint32_t w;
      std::memcpy(&w, p, 4);
      word = w;
      k = 4;
    }
    if (n & 2) {
      uint16_t w;
      std::memcpy(&w, p + k, 2);
      word |= static_cast<uint64_t>(w) << (8 * k);
      k += 2;
    }
    if (n & 1) word |= static_cast<uint64_t>(static_cast<unsigned char>(p[k])) << (8 * k);
    return word;
  }

  // Writes a text that needs neither quotes nor conversion straight into
  // the output, tested word by word as it is copied; false, with nothing
  // written, for any other text.
  bool copyIfPlain(std::string_view text) {
    const size_t n = text.size();
    if (!wordwise_ || n > kLongestCopied) {
      if (!isPlain(text)) return false;
      out_.append(text);
      return true;
    }
    char* at = out_.reserve(n + 8);
    const char* p = text.data();
    if (n < 8) {
      const uint64_t word = shortWord(p, n);
      if (specialIn(word) != 0) return false;
      std::memcpy(at, &word, 8);
      out_.commit(at + n);
      return true;
    }
    uint64_t hit = 0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      const uint64_t word = load(p + i);
      hit |= specialIn(word);
      std::memcpy(at + i, &word, 8);
    }
    if (i < n) {
      // The last word overlaps the one before it.
      const uint64_t word = load(p + n - 8);
      hit |= specialIn(word);
      std::memcpy(at + n - 8, &word, 8);
    }
    if (hit != 0) return false;
    out_.commit(at + n);
    return true;
  }
  static constexpr size_t kLongestCopied = 4096;
  static uint64_t load(const char* p) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
  }
  uint64_t specialIn(uint64_t word) const {
    uint64_t hit = word & highBits_;
    for (uint64_t p : patterns_) hit |= hasZeroByte(word ^ p);
    return hit;
  }
  static uint64_t hasZeroByte(uint64_t v) {
    return (v - 0x0101010101010101ULL) & ~v & 0x8080808080808080ULL;
  }
  void endLine() {
    if (tsv_) {
      out_.put('\n');
    } else {
      out_.append("\r\n");
    }
  }

  void field(std::string_view text) {
    if (tsv_) {
      appendEscaped(out_, text, backslashEscape);
      return;
    }
    const char d = options_.delimiter;
    bool quote = lone_ && text.empty();
    for (char c : text)
      if (c == d || c == '"' || c == '\r' || c == '\n') {
        quote = true;
        break;
      }
    if (!quote) {
      out_.append(text);
      return;
    }
    out_.put('"');
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '"') continue;
      out_.append(text.substr(start, i + 1 - start));
      out_.put('"');
      start = i + 1;
    }
    out_.append(text.substr(start));
    out_.put('"');
  }

  WriterOptions options_;
  OutputBuffer& out_;
  bool tsv_;
  const std::vector<OutputColumn>* columns_ = nullptr;
  std::string scratch_;
  bool special_[256];
  uint64_t patterns_[4] = {};
  uint64_t highBits_ = 0;
  bool wordwise_ = false;
  bool numbersPlain_ = false;
  bool lone_ = false;  // a CSV of one column
};

}  // namespace

std::unique_ptr<Writer> makeCsvWriter(const WriterOptions& options, const WriterTarget& target) {
  return std::make_unique<DelimitedWriter>(options, *target.stream, false);
}

std::unique_ptr<Writer> makeTsvWriter(const WriterOptions& options, const WriterTarget& target) {
  return std::make_unique<DelimitedWriter>(options, *target.stream, true);
}

}  // namespace zuved::cli
