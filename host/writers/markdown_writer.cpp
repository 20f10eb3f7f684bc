// A Markdown table: a header row, a rule, one row per record. Pipes and
// backslashes are escaped, line ends become <br>. The header is part of the
// table's syntax and is always written.
#include <string>

#include "escaping.h"
#include "writer.h"

namespace zuved::writers {

using output::OutputBuffer;
using table::appendEscaped;
using table::appendValueText;
using table::OutputColumn;
using table::Table;

namespace {

class MarkdownWriter : public Writer {
 public:
  MarkdownWriter(const WriterOptions& options, OutputBuffer& out) : options_(options), out_(out) {
    scratch_.reserve(1024);
  }

  void begin(const Table& table) override {
    columns_ = &table.columns;
    out_.put('|');
    for (const OutputColumn& c : table.columns) {
      out_.put(' ');
      cell(c.name);
      out_.append(" |");
    }
    out_.append("\n|");
    for (const OutputColumn& c : table.columns) {
      const bool number =
          c.source->kind != zuved::ValueKind::String && c.source->kind != zuved::ValueKind::Other;
      out_.append(number ? " ---: |" : " --- |");
    }
    out_.put('\n');
  }

  void row(const zuved::Row& row) override {
    out_.put('|');
    for (const OutputColumn& c : *columns_) {
      out_.put(' ');
      scratch_.clear();
      if (appendValueText(row.values[c.sourceIndex], *c.source, options_.text, scratch_))
        cell(scratch_);
      else
        cell(options_.nullText);
      out_.append(" |");
    }
    out_.put('\n');
  }

  void finish() override {}

  std::unique_ptr<Writer> rowFormatter(OutputBuffer& out) const override {
    auto w = std::make_unique<MarkdownWriter>(options_, out);
    w->columns_ = columns_;
    return w;
  }
  void appendFormatted(std::string_view bytes, size_t) override { out_.append(bytes); }

 private:
  // Every line end is one <br>: CR LF, LF, and a CR alone.
  void cell(std::string_view text) {
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '\r') continue;
      escapeLine(text.substr(start, i - start));
      out_.append("<br>");
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
    escapeLine(text.substr(start));
  }
  void escapeLine(std::string_view text) {
    appendEscaped(out_, text, [](char c) -> const char* {
      return c == '|' ? "\\|" : c == '\\' ? "\\\\" : c == '\n' ? "<br>" : nullptr;
    });
  }

  WriterOptions options_;
  OutputBuffer& out_;
  const std::vector<OutputColumn>* columns_ = nullptr;
  std::string scratch_;
};

}  // namespace

std::unique_ptr<Writer> makeMarkdownWriter(const WriterOptions& options,
                                           const WriterTarget& target) {
  return std::make_unique<MarkdownWriter>(options, *target.stream);
}

}  // namespace zuved::writers
