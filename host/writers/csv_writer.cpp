// CSV by RFC 4180 (CRLF line ends, a field quoted only when it holds the
// delimiter, a quote, CR or LF) and TSV (tab-separated, tabs, line ends and
// backslashes escaped with a backslash). The writer's options may end lines
// in LF (TSV's own) or CRLF, quote every CSV value, and put a UTF-8
// byte-order mark first.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "escaping.h"
#include "number_text.h"
#include "writer.h"

namespace zuved::writers {

using output::OutputBuffer;
using table::appendEscaped;
using table::appendValueText;
using table::backslashEscape;
using table::formatNumberValue;
using table::kNumberTextRoom;
using table::OutputColumn;
using table::Table;

namespace {

class DelimitedWriter : public Writer {
 public:
  DelimitedWriter(const WriterOptions& options, OutputBuffer& out, bool tsv)
      : options_(options),
        out_(out),
        tsv_(tsv),
        crlf_(options.eol.empty() ? !tsv : options.eol == "crlf"),
        quoteAll_(!tsv && options.quoteAll) {
    scratch_.reserve(1024);
    // Bytes that keep a text from going out as it stands: those the code
    // page changes, and those that need quoting or escaping.
    const bool keepsAscii = options_.text.codePage->keepsAscii();
    const bool raw = options_.text.codePage->isRaw();
    for (int b = 0; b < 256; ++b) special_[b] = !keepsAscii || (b >= 0x80 && !raw);
    for (unsigned char c : tsv_ ? std::string_view("\t\n\r\\") : std::string_view("\"\r\n"))
      special_[c] = true;
    if (!tsv_) special_[static_cast<unsigned char>(options_.delimiter)] = true;
    // A wider test eight bytes at a time: every byte below 32 (the line
    // ends, and the tab of TSV), the quote or the backslash, the delimiter,
    // and the high bit where the code page changes such bytes. A text it
    // stops that holds no special byte goes the exact way, to the same
    // bytes; control characters in texts are rare.
    words_.quote = 0x0101010101010101ULL * static_cast<unsigned char>(tsv_ ? '\\' : '"');
    words_.delimiter = tsv_
                           ? words_.quote
                           : 0x0101010101010101ULL * static_cast<unsigned char>(options_.delimiter);
    words_.highBits = keepsAscii && !raw ? 0x8080808080808080ULL : 0;
    // Blanks pad a short text, or '!' where the blank is the delimiter.
    words_.padding = 0x0101010101010101ULL * (options_.delimiter == ' ' && !tsv_ ? '!' : ' ');
    wordwise_ = keepsAscii && options_.delimiter != '\0';
    // Number texts are made of these alone; when none of them is special
    // (as with every usual delimiter) a number never needs quoting.
    numbersPlain_ = !quoteAll_;
    for (unsigned char c : std::string_view("0123456789+-.einfa")) numbersPlain_ &= !special_[c];
    copiesPlain_ = wordwise_ && !quoteAll_;
  }

  void begin(const Table& table) override {
    setColumns(table.columns);
    if (options_.bom && !bomWritten_) out_.append("\xEF\xBB\xBF");
    bomWritten_ = true;
    if (!options_.header) return;
    for (size_t i = 0; i < table.columns.size(); ++i) {
      if (i > 0) out_.put(separator());
      field(table.columns[i].name);
    }
    endLine();
  }

  // The row is written straight into the output buffer's room through a
  // cursor of its own, taken at least kRowRoom bytes at a time: a byte
  // written through the buffer's own count would make the count be stored
  // and loaded again around it. A value that needs quoting, escaping or
  // conversion goes the way of field(), through the buffer itself.
  void row(const zuved::Row& row) override {
    const auto& columns = *columns_;
    const size_t count = columns.size();
    const char separator = this->separator();
    // Copies of what the byte stores below would make the compiler load
    // again and again.
    const WordTest words = words_;
    const bool numbersPlain = numbersPlain_;
    const bool copyable = copiesPlain_;
    const bool lone = lone_;
    const zuved::Value* const values = row.values.data();
    const OutputColumn* const columnAt = columns.data();
    char* at = out_.reserve(kRowRoom);
    char* end = at + kRowRoom;
    // Room for `size` more bytes at `at`.
    auto room = [&](size_t size) {
      if (static_cast<size_t>(end - at) >= size) return;
      out_.commit(at);
      const size_t taken = size > kRowRoom ? size : kRowRoom;
      at = out_.reserve(taken);
      end = at + taken;
    };
    // A value written by the buffer's own calls, between two stretches of
    // the cursor.
    auto throughBuffer = [&](auto write) {
      out_.commit(at);
      write();
      at = out_.reserve(kRowRoom);
      end = at + kRowRoom;
    };
    for (size_t i = 0; i < count; ++i) {
      const OutputColumn& c = columnAt[i];
      const zuved::Value& v = values[c.sourceIndex];
      using T = zuved::Value::Type;
      if (v.isNumber()) {
        // Formatted in place; only a delimiter such as '.' can make a
        // number text need quotes.
        room(1 + kNumberTextRoom);
        if (i > 0) *at++ = separator;
        const size_t len = formatNumberValue(v, *c.source, options_.text, at);
        if (numbersPlain || asItStands(std::string_view(at, len))) {
          at += len;
        } else {
          scratch_.assign(at, len);
          throughBuffer([&] { field(scratch_); });
        }
        continue;
      }
      const bool copied = v.type == T::String && !(lone && v.text.empty()) && copyable &&
                          v.text.size() <= kLongestCopied;
      if (copied) {
        room(1 + v.text.size() + 8);
        char* const before = at;
        if (i > 0) *at++ = separator;
        if (char* after = copyIfPlain(at, v.text, words)) {
          at = after;
          continue;
        }
        at = before;
      }
      throughBuffer([&] {
        if (i > 0) out_.put(separator);
        valueField(v, *c.source, !copied);
      });
    }
    room(2);
    if (crlf_) *at++ = '\r';
    *at++ = '\n';
    out_.commit(at);
  }

  // A value that the cursor of row() does not write: a text that is
  // tested for special bytes here unless `test` is false (the cursor tested
  // it already), a null, a text to be quoted, escaped or converted.
  void valueField(const zuved::Value& v, const zuved::Column& column, bool test) {
    if (test && v.type == zuved::Value::Type::String && !(lone_ && v.text.empty()) &&
        asItStands(v.text)) {
      out_.append(v.text);
      return;
    }
    scratch_.clear();
    if (appendValueText(v, column, options_.text, scratch_))
      field(scratch_);
    else
      field(options_.nullText, false);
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
  // The test of eight bytes at a time (see the constructor), kept apart so
  // that row() holds a copy that its own byte stores cannot be taken to
  // change.
  struct WordTest {
    uint64_t quote = 0;      // the quote of CSV, the backslash of TSV
    uint64_t delimiter = 0;  // CSV's delimiter (the backslash again in TSV)
    uint64_t highBits = 0;
    uint64_t padding = 0;

    // A text of fewer than 8 bytes as one word padded with `padding`, put
    // together from loads of fixed widths: a copy of a variable length would
    // be a call, and reading its result back a stall.
    uint64_t shortWord(const char* p, size_t n) const {
      uint64_t word = padding << (8 * n);
      size_t k = 0;
      if (n & 4) {
        uint32_t w;
        std::memcpy(&w, p, 4);
        word |= w;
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

    // Non-zero when the word may hold a byte that keeps a text from going
    // out as it stands (and always when it does).
    uint64_t hitIn(uint64_t word) const {
      uint64_t hit = (word & highBits) | hasByteBelow32(word);
      hit |= hasZeroByte(word ^ quote) | hasZeroByte(word ^ delimiter);
      return hit;
    }
    // Non-zero when a byte of the word is below 32.
    static uint64_t hasByteBelow32(uint64_t v) {
      return (v - 0x2020202020202020ULL) & ~v & 0x8080808080808080ULL;
    }
    static uint64_t hasZeroByte(uint64_t v) {
      return (v - 0x0101010101010101ULL) & ~v & 0x8080808080808080ULL;
    }
  };

  char separator() const { return tsv_ ? '\t' : options_.delimiter; }
  // A value that goes out as it stands, with neither quotes nor escapes.
  bool asItStands(std::string_view text) const { return !quoteAll_ && isPlain(text); }
  bool isPlain(std::string_view text) const {
    if (!wordwise_) {
      for (char c : text)
        if (special_[static_cast<unsigned char>(c)]) return false;
      return true;
    }
    // Whole words only: the last word of a longer text overlaps the one
    // before it, and a short text is padded with bytes that are never
    // special here.
    const char* p = text.data();
    const size_t n = text.size();
    if (n < 8) return words_.hitIn(words_.shortWord(p, n)) == 0;
    uint64_t hit = 0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) hit |= words_.hitIn(load(p + i));
    if (i < n) hit |= words_.hitIn(load(p + n - 8));
    return hit == 0;
  }
  // Copies a text that needs neither quotes nor conversion to `at`, which
  // has room for its bytes and 8 more, testing it word by word as it is
  // copied: the end of the copy, or null for any other text (the bytes
  // past `at` are then of no account).
  static char* copyIfPlain(char* at, std::string_view text, const WordTest& words) {
    const size_t n = text.size();
    const char* p = text.data();
    if (n < 8) {
      const uint64_t word = words.shortWord(p, n);
      if (words.hitIn(word) != 0) return nullptr;
      std::memcpy(at, &word, 8);
      return at + n;
    }
    uint64_t hit = 0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      const uint64_t word = load(p + i);
      hit |= words.hitIn(word);
      std::memcpy(at + i, &word, 8);
    }
    if (i < n) {
      // The last word overlaps the one before it.
      const uint64_t word = load(p + n - 8);
      hit |= words.hitIn(word);
      std::memcpy(at + n - 8, &word, 8);
    }
    return hit != 0 ? nullptr : at + n;
  }
  // The least room the cursor of row() takes at a time.
  static constexpr size_t kRowRoom = 2048;
  static constexpr size_t kLongestCopied = 4096;
  static uint64_t load(const char* p) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
  }
  void endLine() { out_.append(crlf_ ? std::string_view("\r\n") : std::string_view("\n")); }

  // A name or a value (`value` false: the null text), quoted where CSV
  // needs it: one that holds the delimiter, a quote or a line end, the
  // empty field of a one-column CSV, and under --quote all every value but
  // the null, which so stays apart from an empty text.
  void field(std::string_view text, bool value = true) {
    if (tsv_) {
      appendEscaped(out_, text, backslashEscape);
      return;
    }
    const char d = options_.delimiter;
    bool quote = (value && quoteAll_) || (lone_ && text.empty());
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
  WordTest words_;
  bool crlf_;      // lines end in CR LF, else in LF
  bool quoteAll_;  // --quote all (CSV)
  bool bomWritten_ = false;
  bool wordwise_ = false;
  bool copiesPlain_ = false;  // row() copies a plain text straight to the cursor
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

}  // namespace zuved::writers
