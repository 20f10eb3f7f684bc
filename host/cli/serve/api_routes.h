// The server's answers: the page's files, the API (API.md), and the checks
// every request passes first (the Host header, the token).
#pragma once

#include <httplib.h>

#include "access_guard.h"
#include "server_state.h"

namespace zuved::cli::serve {

void addRoutes(httplib::Server& server, ServerState& state, const AccessGuard& guard);

// The export endpoint (export_route.cpp).
void answerExport(const httplib::Request& request, httplib::Response& response, ServerState& state,
                  const CatalogEntry& entry);

// An error as JSON ({"error": ..., "status": ...}) for the API, else as a
// small page.
void answerError(const httplib::Request& request, httplib::Response& response, int status,
                 const std::string& message);

// A request that names something wrongly: answered with its status.
class BadRequest : public std::runtime_error {
 public:
  BadRequest(int status, const std::string& message)
      : std::runtime_error(message), status_(status) {}
  int status() const noexcept { return status_; }

 private:
  int status_;
};

// The value of query parameter `name`; empty when it is not given.
std::string param(const httplib::Request& request, const std::string& name);
// A flag parameter: given as "", "1" or "true" is true, "0" or "false"
// false; anything else is a BadRequest.
bool flagParam(const httplib::Request& request, const std::string& name, bool byDefault);

}  // namespace zuved::cli::serve
