// sql_quoting.h - quoting for SQL texts: identifiers, string literals and the
// fields of a COPY text block. Whatever bytes a name or value holds, the quoted
// form reads back as exactly those bytes; none of them can end a literal early.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zuved::table {

enum class SqlDialect : uint8_t { Sqlite, Postgres, Mysql };

// "sqlite", "postgres" or "mysql"; nullopt for anything else.
std::optional<SqlDialect> parseSqlDialect(std::string_view name);

// "name", with every " doubled. SQLite and PostgreSQL read it the same way.
void appendQuotedIdentifier(std::string_view name, std::string& out);
// As the dialect quotes a name: `name` with every ` doubled for MySQL
// (which reads "name" as a string unless told otherwise), else as above.
void appendQuotedIdentifier(std::string_view name, SqlDialect dialect, std::string& out);

// 'text', with every ' doubled. Other control bytes stand as they are,
// which is valid inside an SQL string literal; CR and LF go out as
// char(13) and char(10) joined on with ||, since a shell that reads the
// script line by line drops a CR before a line end.
void appendStringLiteral(std::string_view text, std::string& out);

// 'text' as MySQL reads it with its default backslash escapes (the
// script turns NO_BACKSLASH_ESCAPES off): backslash and ' escaped with a
// backslash, NUL, LF, CR and Ctrl-Z as \0, \n, \r and \Z, so that no line
// end stands inside a literal.
void appendMysqlStringLiteral(std::string_view text, std::string& out);

// A field of a COPY block in text format: backslash, tab, line feed and
// carriage return escaped with a backslash, so that a field can neither
// split into two nor read as the \N of a null or the \. that ends the data.
void appendCopyField(std::string_view text, std::string& out);

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool isValidUtf8(std::string_view text) noexcept;

}  // namespace zuved::table
