// CSV by RFC 4180 (CRLF line ends, a field quoted only when it holds the
// delimiter, a quote, CR or LF) and TSV (tab-separated, tabs, line ends and
// backslashes escaped with a backslash).
#include <string>

#include "writers/writer.h"

namespace zuved::cli {
namespace {

// Writes rows as delimited text, with one class serving both formats and a flag choosing
// separator, line end and escaping. begin must come before the first row, because it stores the
// column list that row walks; each value is turned into text in a reused buffer and passed through
// field, which makes it fit the format. Output goes straight to a buffer owned elsewhere.
class DelimitedWriter : public Writer {
 public:
  DelimitedWriter(const WriterOptions &options, OutputBuffer &out, bool tsv)
      : options_(options), out_(out), tsv_(tsv) {
    scratch_.reserve(1024);
  }

  void begin(const Table &table) override {
    // Only a pointer is kept, so the table must live until the last row is written.
    columns_ = &table.columns;
    if (!options_.header) return;
    for (size_t i = 0; i < table.columns.size(); ++i) {
      if (i > 0) out_.put(separator());
      field(table.columns[i].name);
    }
    endLine();
  }

  void row(const zuved::Row &row) override {
    const auto &columns = *columns_;
    for (size_t i = 0; i < columns.size(); ++i) {
      if (i > 0) out_.put(separator());
      const OutputColumn &c = columns[i];
      scratch_.clear();
      // False means null: the null text bypasses field and is written as it stands, so it can
      // differ from a quoted value. sourceIndex finds the value, as output columns need not follow
      // the record's order.
      if (appendValueText(row.values[c.sourceIndex], *c.source, options_.text, scratch_))
        field(scratch_);
      else
        out_.append(options_.nullText);
    }
    endLine();
  }

  void finish() override {}

 private:
  char separator() const { return tsv_ ? '\t' : options_.delimiter; }
  void endLine() {
    if (tsv_) {
      out_.put('\n');
    } else {
      out_.append("\r\n");
    }
  }

  void field(std::string_view text) {
    if (tsv_) {
      size_t start = 0;
      for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char *escape = c == '\t' ? "\\t" : c == '\n' ? "\\n" : c == '\r' ? "\\r" : c == '\\' ? "\\\\" : nullptr;
        if (escape == nullptr) continue;
        // Copies the run of plain characters before the escape in one piece; start then skips the
        // character just replaced.
        out_.append(text.substr(start, i - start));
        out_.append(escape);
        start = i + 1;
      }
      out_.append(text.substr(start));
      return;
    }
    const char d = options_.delimiter;
    bool quote = false;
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
      // The run includes the quote itself and a second one follows, so say "hi" comes out as "say
      // ""hi""".
      out_.append(text.substr(start, i + 1 - start));
      out_.put('"');
      start = i + 1;
    }
    out_.append(text.substr(start));
    out_.put('"');
  }

  WriterOptions options_;
  OutputBuffer &out_;
  bool tsv_;
  const std::vector<OutputColumn> *columns_ = nullptr;
  std::string scratch_;
};

}  // namespace

std::unique_ptr<Writer> makeCsvWriter(const WriterOptions &options, const WriterTarget &target) {
  return std::make_unique<DelimitedWriter>(options, *target.stream, false);
}

std::unique_ptr<Writer> makeTsvWriter(const WriterOptions &options, const WriterTarget &target) {
  return std::make_unique<DelimitedWriter>(options, *target.stream, true);
}

}  // namespace zuved::cli
