// format_registry.cpp - the output formats by name, and the writer each one makes.
#include <stdexcept>

#include "writer.h"

namespace zuved::cli {
namespace {

// New formats join here.
constexpr FormatInfo kFormats[] = {
    {"csv", "csv", true, makeCsvWriter},
    {"tsv", "tsv", true, makeTsvWriter},
    {"json", "json", true, makeJsonWriter},
    {"ndjson", "ndjson", true, makeNdjsonWriter},
    {"markdown", "md", true, makeMarkdownWriter},
    {"sql", "sql", true, makeSqlWriter},
    {"sqlite", "sqlite", false, makeSqliteWriter},
    {"xlsx", "xlsx", false, makeXlsxWriter, true, true},
};

}  // namespace

void Writer::appendFormatted(std::string_view, size_t) {
  throw std::logic_error("this format writes its rows itself");
}

std::span<const FormatInfo> formats() { return kFormats; }

const FormatInfo* findFormat(std::string_view name) {
  for (const FormatInfo& f : kFormats)
    if (f.name == name) return &f;
  return nullptr;
}

}  // namespace zuved::cli
