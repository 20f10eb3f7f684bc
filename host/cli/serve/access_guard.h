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

// Whether `address` (as --bind gives it) is this machine's loopback.
bool isLoopback(const std::string& address);

// A token of 256 random bits from the kernel, as 64 hex digits. Throws
// std::system_error when no random bytes can be had.
std::string newToken();

class AccessGuard {
 public:
  // `bind`: the address the server listens on, as given.
  AccessGuard(std::string token, std::string bind, int port)
      : token_(std::move(token)), bind_(std::move(bind)), port_(port) {}

  const std::string& token() const noexcept { return token_; }
  // The cookie's name holds the port: cookies are kept per host, not per
  // port, and two servers on one machine must not take each other's.
  std::string cookieName() const;
  // The Set-Cookie value a request with the token in its query gets.
  std::string cookieHeader() const;

  // Whether `host` (the Host header) names this server by the address it
  // listens on, with its port: that address itself; on a loopback address
  // also 127.0.0.1, [::1] and localhost; on a wildcard address (0.0.0.0,
  // ::) any address literal. Any other name may be a rebinding attack's.
  bool hostAllowed(std::string_view host) const;
  // Whether the token came with the request, in the query (`queryToken`,
  // empty when not given) or in the cookie header.
  bool tokenGiven(std::string_view queryToken, std::string_view cookieHeader) const;

 private:
  std::string token_;
  std::string bind_;
  int port_;
};

}  // namespace zuved::cli::serve
