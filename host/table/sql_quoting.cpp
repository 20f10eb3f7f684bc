// sql_quoting.cpp - SQL identifiers, string literals and COPY fields, quoted.
#include "sql_quoting.h"

#include "escaping.h"

namespace zuved::table {
namespace {

// Copies in runs: each run ends with a quote that is then added once more, so a"b comes out as
// "a""b".
void appendDoubling(std::string_view text, char quote, std::string& out) {
  out += quote;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != quote) continue;
    out.append(text.data() + start, i + 1 - start);
    out += quote;
    start = i + 1;
  }
  out.append(text.data() + start, text.size() - start);
  out += quote;
}

}  // namespace

std::optional<SqlDialect> parseSqlDialect(std::string_view name) {
  if (name == "sqlite") return SqlDialect::Sqlite;
  if (name == "postgres") return SqlDialect::Postgres;
  if (name == "mysql") return SqlDialect::Mysql;
  return std::nullopt;
}

void appendQuotedIdentifier(std::string_view name, std::string& out) {
  appendDoubling(name, '"', out);
}

void appendQuotedIdentifier(std::string_view name, SqlDialect dialect, std::string& out) {
  appendDoubling(name, dialect == SqlDialect::Mysql ? '`' : '"', out);
}

// Unescaped bytes are copied in runs; start marks the first byte not yet written.
void appendMysqlStringLiteral(std::string_view text, std::string& out) {
  out += '\'';
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char* escape = nullptr;
    switch (text[i]) {
      case '\\': escape = "\\\\"; break;
      case '\'': escape = "\\'"; break;
      case '\0': escape = "\\0"; break;
      case '\n': escape = "\\n"; break;
      case '\r': escape = "\\r"; break;
      case '\x1A': escape = "\\Z"; break;
      // Goes on with the for loop, so an ordinary byte only lengthens the current run.
      default: continue;
    }
    out.append(text.data() + start, i - start);
    out += escape;
    start = i + 1;
  }
  out.append(text.data() + start, text.size() - start);
  out += '\'';
}

// The result can be an expression rather than one literal: a, CR, LF, b gives 'a' || char(13,10)
// || 'b'.
void appendStringLiteral(std::string_view text, std::string& out) {
  auto isLineEnd = [](char c) { return c == '\r' || c == '\n'; };
  size_t start = 0;
  bool any = false;  // a part has been written: the next one joins with ||
  while (start < text.size()) {
    size_t end = start;
    if (isLineEnd(text[start])) {
      if (any) out += " || ";
      out += "char(";
      // Adjacent line ends share one char() call, its arguments in the order of the text.
      for (; end < text.size() && isLineEnd(text[end]); ++end) {
        if (end > start) out += ',';
        out += text[end] == '\r' ? "13" : "10";
      }
      out += ')';
    } else {
      while (end < text.size() && !isLineEnd(text[end])) ++end;
      if (any) out += " || ";
      appendDoubling(text.substr(start, end - start), '\'', out);
    }
    any = true;
    start = end;
  }
  // Empty text never enters the loop, and without this no operand would be written at all.
  if (!any) out += "''";
}

void appendCopyField(std::string_view text, std::string& out) {
  appendEscaped(out, text, backslashEscape);
}

bool isValidUtf8(std::string_view text) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    const unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    size_t length = 0;
    uint32_t code = 0;
    uint32_t least = 0;
    // C0 and C1 could only begin overlong forms, so they fall through to the refusal, as do stray
    // continuation bytes and F5 upwards.
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2, code = c & 0x1F, least = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3, code = c & 0x0F, least = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4, code = c & 0x07, least = 0x10000;
    } else {
      return false;
    }
    // Must come before the loop below, which would otherwise read past the end of a sequence cut
    // short.
    if (static_cast<size_t>(end - p) < length) return false;
    for (size_t i = 1; i < length; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      code = (code << 6) | (p[i] & 0x3F);
    }
    // The lead byte alone does not rule out every bad form: E0 9F BF decodes to 0x7FF, below the
    // 0x800 that three bytes must reach, and ED A0 80 to the surrogate 0xD800.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    p += length;
  }
  return true;
}

}  // namespace zuved::table
