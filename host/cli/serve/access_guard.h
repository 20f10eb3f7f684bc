// Who may ask the server anything: a request carries the token (in the
// query, or in the cookie its first visit set) and names the server by an
// address in its Host header, never by another name, so that a page of
// another site whose name was made to point here (DNS rebinding) gets
// nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zuved::cli::serve {

// A token of 256 random bits from the kernel, as 64 hex digits. Throws
// std::system_error when no random bytes can be had.
std::string newToken();

class AccessGuard {
 public:
  AccessGuard(std::string token, int port) : token_(std::move(token)), port_(port) {}

  const std::string& token() const noexcept { return token_; }
  // The cookie's name holds the port: cookies are kept per host, not per
  // port, and two servers on one machine must not take each other's.
  std::string cookieName() const;
  // The Set-Cookie value a request with the token in its query gets.
  std::string cookieHeader() const;

  // Whether `host` (the Host header) names this server: an IP address
  // literal or "localhost", with this server's port. Any other name may be
  // a rebinding attack's.
  bool hostAllowed(std::string_view host) const;
  // Whether the token came with the request, in the query (`queryToken`,
  // empty when not given) or in the cookie header.
  bool tokenGiven(std::string_view queryToken, std::string_view cookieHeader) const;

 private:
  std::string token_;
  int port_;
};

}  // namespace zuved::cli::serve
