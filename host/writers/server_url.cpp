// server_url.cpp - a server's URL: its kind, its masked form, its parts.
#include "server_url.h"

#include <stdexcept>
#include <string_view>

#include "zuved/ascii_case.h"

namespace zuved::writers {

using table::SqlDialect;

namespace {

// Takes server URLs apart by hand: the scheme picks the SQL dialect, a masked copy is built for
// messages, and a MariaDB or MySQL URL is split into connection fields. Masking and splitting both
// start from partsOf, so they agree on where the user part ends and the query begins. Percent
// escapes are decoded only after the splitting, so an escaped separator stays part of its value.
constexpr std::string_view kMask = "***";

// The scheme's end ("://") and the user part's end ('@' before the query),
// or npos.
struct UrlParts {
  size_t authority = std::string::npos;  // just past "://"
  size_t at = std::string::npos;         // the '@' that ends the user part
  size_t query = std::string::npos;      // the '?'
};

// The results are offsets into `url` itself. Without "://" all three stay npos, which callers
// detect through `authority`.
UrlParts partsOf(const std::string& url) {
  UrlParts parts;
  const size_t scheme = url.find("://");
  if (scheme == std::string::npos) return parts;
  parts.authority = scheme + 3;
  parts.query = url.find('?', parts.authority);
  // The last '@' before the query: a password holding an unescaped '/' or
  // '@' is still all in the user part.
  const size_t end = parts.query == std::string::npos ? url.size() : parts.query;
  // The second argument of rfind is the last index that may match, so end - 1 keeps an '@' in the
  // query out. In "u:p@q@h/d" the '@' before h is found, which leaves p@q as the password.
  const size_t at = url.rfind('@', end == 0 ? 0 : end - 1);
  if (at != std::string::npos && at >= parts.authority) parts.at = at;
  return parts;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Turns each %XX into its byte: "%41" gives 4 * 16 + 1 = 65, 'A'. A '%' without two hex digits
// after it is kept as it stands, and '+' is not read as a space.
std::string decoded(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 &&
        hexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

// Gives nullopt both for text without "://" and for a scheme of neither server.
std::optional<SqlDialect> serverDialect(const std::string& url) {
  const size_t scheme = url.find("://");
  if (scheme == std::string::npos) return std::nullopt;
  const std::string name = url.substr(0, scheme);
  if (zuved::sameIgnoringAsciiCase(name, "postgresql") ||
      zuved::sameIgnoringAsciiCase(name, "postgres"))
    return SqlDialect::Postgres;
  if (zuved::sameIgnoringAsciiCase(name, "mysql") || zuved::sameIgnoringAsciiCase(name, "mariadb"))
    return SqlDialect::Mysql;
  return std::nullopt;
}

std::string maskedUrl(const std::string& url) {
  const UrlParts parts = partsOf(url);
  if (parts.authority == std::string::npos) return std::string(kMask);  // not a URL: shown as none
  std::string shown = url.substr(0, parts.authority);
  size_t from = parts.authority;
  if (parts.at != std::string::npos) {
    const size_t colon = url.find(':', parts.authority);
    // A colon past the '@' belongs to the host and port, so a user part without a password is
    // copied unchanged.
    if (colon != std::string::npos && colon < parts.at) {
      shown += url.substr(parts.authority, colon + 1 - parts.authority);
      shown += kMask;
      // Resuming at the '@' itself, not after it, keeps the separator: "u:p@h" becomes "u:***@h".
      from = parts.at;
    }
  }
  const size_t end = parts.query == std::string::npos ? url.size() : parts.query;
  shown += url.substr(from, end - from);
  if (parts.query == std::string::npos) return shown;
  // The parameters, each password's value masked.
  shown += '?';
  std::string_view rest(url);
  rest.remove_prefix(parts.query + 1);
  bool first = true;
  // The exit is at the bottom, after a parameter without a following '&', so empty parameters and
  // a trailing '&' are copied too.
  while (true) {
    const size_t amp = rest.find('&');
    const std::string_view param = rest.substr(0, amp);
    if (!first) shown += '&';
    first = false;
    const size_t eq = param.find('=');
    if (eq != std::string_view::npos &&
        zuved::sameIgnoringAsciiCase(std::string(param.substr(0, eq)), "password")) {
      shown += std::string(param.substr(0, eq + 1)) + std::string(kMask);
    } else {
      shown += std::string(param);
    }
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  return shown;
}

MariadbUrl parseMariadbUrl(const std::string& url) {
  const UrlParts parts = partsOf(url);
  if (parts.authority == std::string::npos || serverDialect(url) != SqlDialect::Mysql)
    throw std::invalid_argument("not a mysql:// or mariadb:// URL: " + maskedUrl(url));
  MariadbUrl m;
  size_t from = parts.authority;
  if (parts.at != std::string::npos) {
    const std::string_view user(url.data() + parts.authority, parts.at - parts.authority);
    const size_t colon = user.find(':');
    // The first colon splits, so a password may hold further ones. With no colon, substr up to
    // npos takes the whole user part.
    m.user = decoded(user.substr(0, colon));
    if (colon != std::string_view::npos) m.password = decoded(user.substr(colon + 1));
    from = parts.at + 1;
  }
  const size_t end = parts.query == std::string::npos ? url.size() : parts.query;
  const std::string_view rest(url.data() + from, end - from);
  const size_t slash = rest.find('/');
  const std::string_view hostPort = rest.substr(0, slash);
  if (slash != std::string_view::npos) m.database = decoded(rest.substr(slash + 1));
  const size_t colon = hostPort.rfind(':');
  m.host = decoded(hostPort.substr(0, colon));
  if (colon != std::string_view::npos) {
    const std::string port(hostPort.substr(colon + 1));
    // The length is checked before std::stoul runs, so at most five digits are converted and the
    // conversion cannot overflow; 65536 is still refused.
    if (port.empty() || port.size() > 5 ||
        port.find_first_not_of("0123456789") != std::string::npos || std::stoul(port) > 65535)
      throw std::invalid_argument("the port of " + maskedUrl(url) + " is no port number");
    m.port = static_cast<unsigned>(std::stoul(port));
  }
  if (parts.query != std::string::npos) {
    std::string_view query(url);
    query.remove_prefix(parts.query + 1);
    // An empty query or a trailing '&' ends the loop without an error. Keys are compared exactly
    // and undecoded, and a repeated unix_socket overwrites the earlier one.
    while (!query.empty()) {
      const size_t amp = query.find('&');
      const std::string_view param = query.substr(0, amp);
      const size_t eq = param.find('=');
      const std::string key(param.substr(0, eq));
      if (key == "unix_socket" && eq != std::string_view::npos) {
        m.socket = decoded(param.substr(eq + 1));
      } else {
        throw std::invalid_argument("a mysql:// URL takes only the parameter unix_socket, not \"" +
                                    key + "\"");
      }
      if (amp == std::string_view::npos) break;
      query.remove_prefix(amp + 1);
    }
  }
  return m;
}

}  // namespace zuved::writers
