// The token, the cookie and the Host header's check.
#include "access_guard.h"

#include <arpa/inet.h>
#include <sys/random.h>

#include <cerrno>
#include <system_error>

namespace zuved::cli::serve {

namespace {

// Compares in a time that depends on the lengths only, so that the token
// cannot be guessed a digit at a time from how long a refusal takes.
bool sameSecret(std::string_view a, std::string_view b) {
  // The loop indexes both strings by the size of the first, so unequal sizes must end here.
  if (a.size() != b.size()) return false;
  // Each differing bit stays set in diff, and the loop has no early exit: '3' against '7' leaves
  // 4, whatever follows.
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i)
    diff |= static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i]);
  return diff == 0;
}

// IPv6 must stand in brackets, as in a Host header: [::1] passes, ::1 does not. The 16 bytes hold
// an IPv6 address, the larger of the two kinds; inet_pton needs a terminated string, hence the
// copies.
bool isAddressLiteral(std::string_view host) {
  unsigned char bytes[16];
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    const std::string inner(host.substr(1, host.size() - 2));
    return inet_pton(AF_INET6, inner.c_str(), bytes) == 1;
  }
  return inet_pton(AF_INET, std::string(host).c_str(), bytes) == 1;
}

}  // namespace

bool isLoopback(const std::string& address) {
  return address.rfind("127.", 0) == 0 || address == "::1" || address == "localhost";
}

std::string newToken() {
  unsigned char bytes[32];
  size_t got = 0;
  // getrandom may be interrupted or return fewer bytes than asked, so the loop goes on from what
  // it has.
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::system_error(errno, std::generic_category(), "no random bytes");
    got += static_cast<size_t>(n);
  }
  static const char hex[] = "0123456789abcdef";
  std::string token;
  for (unsigned char b : bytes) {
    // High half first: the byte 0xa7 becomes "a7".
    token += hex[b >> 4];
    token += hex[b & 15];
  }
  return token;
}

std::string AccessGuard::cookieName() const { return "zuved_token_" + std::to_string(port_); }

std::string AccessGuard::cookieHeader() const {
  // With no expiry given, the browser drops the cookie when its session ends. HttpOnly hides it
  // from scripts, and SameSite=Strict keeps it out of requests that other sites start.
  return cookieName() + "=" + token_ + "; Path=/; HttpOnly; SameSite=Strict";
}

bool AccessGuard::hostAllowed(std::string_view host) const {
  const std::string suffix = ":" + std::to_string(port_);
  if (host.size() <= suffix.size() || host.substr(host.size() - suffix.size()) != suffix)
    return false;
  const std::string_view name = host.substr(0, host.size() - suffix.size());
  const bool v6 = bind_.find(':') != std::string::npos;
  // A Host header writes an IPv6 address in brackets while bind_ holds it bare; a colon tells the
  // two kinds apart.
  if (name == (v6 ? "[" + bind_ + "]" : bind_)) return true;
  if (bind_ == "0.0.0.0" || bind_ == "::") return isAddressLiteral(name);
  if (isLoopback(bind_)) return name == "localhost" || name == "127.0.0.1" || name == "[::1]";
  return false;
}

bool AccessGuard::tokenGiven(std::string_view queryToken, std::string_view cookieHeader) const {
  // A token in the query decides alone: a wrong one is refused even when the cookie is right.
  if (!queryToken.empty()) return sameSecret(queryToken, token_);
  // "a=1; zuved_token_PORT=...; b=2"
  const std::string name = cookieName();
  size_t at = 0;
  while (at < cookieHeader.size()) {
    size_t end = cookieHeader.find(';', at);
    if (end == std::string_view::npos) end = cookieHeader.size();
    std::string_view pair = cookieHeader.substr(at, end - at);
    while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
    // The longer size makes pair[name.size()] valid, and the '=' there keeps zuved_token_80 from
    // matching zuved_token_8080. A wrong value does not end the search, as a later pair may have
    // the same name.
    if (pair.size() > name.size() && pair.substr(0, name.size()) == name &&
        pair[name.size()] == '=' && sameSecret(pair.substr(name.size() + 1), token_))
      return true;
    at = end + 1;
  }
  return false;
}

}  // namespace zuved::cli::serve
