// The routes: every request passes the guard first; the page's files are
// answered from the binary, the API from the databases the catalog found.
#include "api_routes.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "check/check_output.h"
#include "page_files.h"
#include "row_json.h"
#include "zuved/error.h"

namespace zuved::cli::serve {

using json = nlohmann::json;

namespace {

// No script but the page's own, no style but its own, nothing from
// elsewhere, no framing.
constexpr const char* kContentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
    "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// Rows of one answer at most: a page holds far fewer.
constexpr uint64_t kMostRows = 1000;
// Taken when a request gives no limit. A limit above kMostRows is cut down to it, not refused.
constexpr uint64_t kDefaultRows = 100;
// Databases checked at once for the list.
constexpr size_t kListThreads = 4;

// Each character is replaced once, so the & of an entity just written is not escaped again: <b>
// becomes &lt;b&gt;. answerError needs this because its messages can repeat text from the request.
std::string escapeHtml(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Text that came from files (names, messages) need not be UTF-8; JSON
// must be.
std::string jsonText(const json& value) {
  // -1 puts the JSON on one line. The replace handler writes a replacement character for bytes
  // that are not UTF-8, where the default would throw and turn the answer into a 500.
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

void answerJson(httplib::Response& response, const json& body) {
  response.status = 200;
  response.set_content(jsonText(body), "application/json; charset=utf-8");
}

// An empty value counts as not given. from_chars takes digits only for an unsigned number, so
// "-1", "+5" and " 5" are refused.
uint64_t numberParam(const httplib::Request& request, const std::string& name, uint64_t byDefault) {
  const std::string text = param(request, name);
  if (text.empty()) return byDefault;
  uint64_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // Both tests are needed: "12x" parses as 12 but stops before the end, and 18446744073709551616
  // is all digits but one too large for 64 bits.
  if (ec != std::errc() || end != text.data() + text.size())
    throw BadRequest(400, name + " takes a number, not \"" + text + "\"");
  return n;
}

// The database a request's path names, or a 404.
CatalogEntry databaseNamed(ServerState& state, const httplib::Request& request) {
  // matches[1] is the first group of the route's pattern, so this serves only routes that capture
  // the name there. The name is looked up in the catalog and is not made into a path here.
  const std::string name = request.matches[1];
  std::optional<CatalogEntry> entry = state.catalog().find(name);
  if (!entry) throw BadRequest(404, "no database \"" + name + "\" here");
  return *entry;
}

// An unknown encoding is the request's mistake, so it is turned into a 400 here; left alone, api()
// would answer it as a 500. The shared pointer keeps the code page alive while the request uses
// it.
std::shared_ptr<const CodePage> pageOf(ServerState& state, const httplib::Request& request) {
  try {
    return state.codePage(param(request, "encoding"));
  } catch (const std::invalid_argument& err) {
    throw BadRequest(400, std::string("encoding: ") + err.what());
  }
}

// The request overrides the server's default both ways: lenient=0 turns off a default that is on.
bool lenientOf(ServerState& state, const httplib::Request& request) {
  return flagParam(request, "lenient", state.defaults().lenient);
}

// Only these parameters: one the endpoint does not take is refused, not
// ignored, as the command refuses an option.
void onlyParams(const httplib::Request& request, std::initializer_list<const char*> names) {
  for (const auto& [key, value] : request.params) {
    // The guard reads the token before any route runs, so it may come with every endpoint.
    if (key == "token") continue;
    bool known = false;
    for (const char* n : names) known = known || key == n;
    if (!known) throw BadRequest(400, "unknown parameter \"" + key + "\"");
  }
}

// s.names and s.columns run in parallel, index by index. "name" is the summary's name for the
// column, "field" the column's own name put through the code page; the page needs both where they
// differ.
json columnsJson(const DatabaseSummary& s, const CodePage& page) {
  json columns = json::array();
  for (size_t i = 0; i < s.columns.size(); ++i) {
    const zuved::Column& c = s.columns[i];
    std::string field;
    page.append(c.name, field);
    json column = {{"name", shownAsUtf8(s.names[i], page)},
                   {"field", shownAsUtf8(field, page)},
                   {"kind", zuved::kindName(c.kind)},
                   {"role", zuved::roleName(c.role)},
                   {"width", c.width}};
    // Unlike the schema command's JSON, the key is left out where it does not apply; so is
    // "choices" below.
    if (c.isFloat()) column["decimals"] = c.decimals();
    if (c.role == zuved::ColumnRole::Choice) {
      json choices = json::array();
      for (const std::string& choice : c.choices) {
        std::string text;
        page.append(choice, text);
        choices.push_back(shownAsUtf8(text, page));
      }
      column["choices"] = choices;
    }
    columns.push_back(column);
  }
  return columns;
}

// The check as `zuved check --json` prints it, its paths as the list
// names them.
json checkJson(ServerState& state, const CheckEntry& check) {
  // shown works on text, so the paths are replaced before the parsing. Parsing it again nests the
  // check in the answer as an object, not as a quoted string.
  return json::parse(state.catalog().shown(check.json), nullptr, false);
}

// One row of the list, made from the check alone without opening the database through
// state.database. The record count is what the library delivered if it opened the file, otherwise
// what the check counted in the data. The reference r points into check, which must stay in scope.
json listEntry(ServerState& state, const CatalogEntry& e, const CodePage& page) {
  const std::shared_ptr<const CheckEntry> check = state.check(e, page);
  const examine::CheckReport& r = check->report;
  json item = {{"name", e.name},
               {"definition", e.definition},
               {"verdict", examine::verdictOf(r)},
               {"records", r.library.opened ? r.library.delivered : r.data.liveBeforeEnd},
               {"columns", r.readable ? r.definition.fieldCount : 0}};
  if (!r.library.opened && !r.library.error.empty())
    item["error"] = state.catalog().shown(r.library.error);
  // Comes after the library's error and overwrites it: for an unreadable database the check's own
  // error is the one shown.
  if (!r.readable) item["error"] = state.catalog().shown(r.error);
  return item;
}

void answerList(ServerState& state, const httplib::Request& request, httplib::Response& response) {
  onlyParams(request, {"encoding"});
  const std::shared_ptr<const CodePage> page = pageOf(state, request);
  const std::vector<CatalogEntry> entries = state.catalog().scan();
  // Each database's check reads all of it the first time: a few at once.
  std::vector<json> items(entries.size());
  std::atomic<size_t> next{0};
  std::exception_ptr failed;
  std::mutex failing;
  auto work = [&] {
    // The atomic increment hands each index to exactly one worker, and a worker takes the next as
    // soon as it is free, so one large database does not hold up the others.
    for (size_t i = next++; i < entries.size(); i = next++) {
      try {
        items[i] = listEntry(state, entries[i], *page);
      } catch (...) {
        // An exception that left a thread's function would end the process, so it is kept for the
        // caller. The worker goes on with the next database; of several failures the last one
        // stored is reported.
        std::lock_guard<std::mutex> hold(failing);
        failed = std::current_exception();
      }
    }
  };
  std::vector<std::thread> workers;
  // Starts at 1 because this thread works too: ten databases make three extra threads, one or none
  // makes no extra thread.
  for (size_t t = 1; t < std::min(entries.size(), kListThreads); ++t) workers.emplace_back(work);
  work();
  for (std::thread& w : workers) w.join();
  // Only after every join, since the workers use this function's locals. Thrown again here, the
  // failure reaches api() like that of any other handler; one failed entry fails the whole list.
  if (failed) std::rethrow_exception(failed);
  answerJson(response, json(items));
}

// The check is made first and outside the try, so a database that cannot be opened still gets a
// 200 with its verdict and the check. An unknown name or encoding is refused before any of that.
void answerInfo(ServerState& state, const httplib::Request& request, httplib::Response& response) {
  onlyParams(request, {"encoding", "lenient"});
  const CatalogEntry entry = databaseNamed(state, request);
  const std::shared_ptr<const CodePage> page = pageOf(state, request);
  const bool lenient = lenientOf(state, request);
  const std::shared_ptr<const CheckEntry> check = state.check(entry, *page);
  json info = {{"name", entry.name},
               {"definition", entry.definition},
               {"encoding", page->name()},
               {"lenient", lenient},
               {"verdict", examine::verdictOf(check->report)},
               {"check", checkJson(state, *check)},
               {"codePageHint", check::codePageLine(check->report.codePage)}};
  try {
    // Opening and summary both belong inside the try, since a zuved::Error from here is part of
    // the answer. Outside it, api() would answer with a 409 and the check would be lost.
    const DatabaseSummary s = state.database(entry, lenient)->summary(*page);
    info["error"] = nullptr;
    info["records"] = s.total;
    info["columns"] = columnsJson(s, *page);
    info["end"] = s.reason;
    const Catalog& catalog = state.catalog();
    info["shortfall"] = s.shortfall.empty() ? json(nullptr) : json(catalog.shown(s.shortfall));
    json warnings = json::array();
    for (const std::string& w : s.warnings) warnings.push_back(catalog.shown(w));
    info["warnings"] = warnings;
  } catch (const zuved::Error& err) {
    // Refused: what the command would say, beside the check that explains.
    info["error"] = state.catalog().shown(err.what());
    // The keys are the same as on success, so the page can read them without asking which case it
    // has. Any value set before the exception is overwritten.
    info["records"] = 0;
    info["columns"] = json::array();
    info["end"] = nullptr;
    info["shortfall"] = nullptr;
    info["warnings"] = json::array();
  }
  answerJson(response, info);
}

// The answer is put together as text: answer.rows is already JSON and goes in as it stands, which
// spares parsing and writing up to a thousand rows again. It must therefore be a complete JSON
// value.
void answerRows(ServerState& state, const httplib::Request& request, httplib::Response& response) {
  onlyParams(request, {"offset", "limit", "encoding", "lenient"});
  const CatalogEntry entry = databaseNamed(state, request);
  const std::shared_ptr<const CodePage> page = pageOf(state, request);
  const uint64_t offset = numberParam(request, "offset", 0);
  // limit=5000 becomes 1000; limit=0 stays 0 and is not taken as the default.
  const uint64_t limit = std::min(numberParam(request, "limit", kDefaultRows), kMostRows);
  const RowsPage answer =
      state.database(entry, lenientOf(state, request))->rows(offset, limit, *page);
  std::string names = "[";
  for (const std::string& name : answer.names) {
    // The opening bracket counts as one character, so only the first name goes without a comma:
    // ["a","b"].
    if (names.size() > 1) names += ',';
    table::appendJsonString(names, name, page->isRaw());
  }
  names += ']';
  const std::string body = "{\"columns\":" + names + ",\"rows\":" + answer.rows +
                           ",\"offset\":" + std::to_string(offset) +
                           ",\"total\":" + std::to_string(answer.total) + "}";
  response.status = 200;
  response.set_content(body, "application/json; charset=utf-8");
}

// The request is checked in full before the search starts. The summary is needed first, because
// the column comes by name while FindRequest takes its index.
void answerFind(ServerState& state, const httplib::Request& request, httplib::Response& response) {
  onlyParams(request, {"column", "op", "value", "from", "ignore-case", "encoding", "lenient"});
  const CatalogEntry entry = databaseNamed(state, request);
  const std::shared_ptr<const CodePage> page = pageOf(state, request);
  const std::shared_ptr<ServedDatabase> db = state.database(entry, lenientOf(state, request));
  const DatabaseSummary s = db->summary(*page);
  FindRequest find;
  const std::string column = param(request, "column");
  bool named = false;
  // The loop stops at the first match, so of two columns with the same name the first is searched.
  // The names depend on the code page, so the request must use the encoding under which it was
  // given the name.
  for (size_t i = 0; i < s.names.size() && !named; ++i)
    if (s.names[i] == column) {
      find.column = i;
      named = true;
    }
  if (!named) throw BadRequest(400, "no column \"" + column + "\"");
  const std::string op = param(request, "op").empty() ? "contains" : param(request, "op");
  if (op != "contains" && op != "equals")
    throw BadRequest(400, "op is contains or equals, not \"" + op + "\"");
  find.equals = op == "equals";
  find.value = param(request, "value");
  // Every text contains the empty one, so "contains" needs a value; "equals" may look for an empty
  // one.
  if (find.value.empty() && !find.equals) throw BadRequest(400, "value is empty");
  find.ignoreCase = flagParam(request, "ignore-case", false);
  find.from = numberParam(request, "from", 0);
  // A point on the steady clock, which a change of the system's time does not move. It limits how
  // long one search may hold its request.
  find.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  const FindResult found = db->find(find, *page);
  // A search without a hit answers null, because 0 is an offset like any other.
  answerJson(response, {{"offset", found.found ? json(*found.found) : json(nullptr)},
                        {"searched", found.searched},
                        {"total", s.total}});
}

// Runs an API handler: what it refuses becomes the error's answer.
template <typename Handler>
httplib::Server::Handler api(ServerState& state, Handler handler) {
  // state is held by reference and must outlive the server; the handler is copied into the
  // closure. The handlers can throw at any point before they fill the response, and need no error
  // code of their own.
  return [&state, handler](const httplib::Request& request, httplib::Response& response) {
    try {
      handler(state, request, response);
    } catch (const BadRequest& err) {
      answerError(request, response, err.status(), err.what());
    } catch (const Conflict& err) {
      answerError(request, response, 409, err.what());
    } catch (const zuved::Error& err) {
      // The database's refusal is the client's to see, with its paths as the list names them.
      answerError(request, response, 409, state.catalog().shown(err.what()));
    } catch (const std::exception& err) {
      // std::exception comes last, as it would also take types derived from it. Its text goes to
      // stderr alone, and the client gets a fixed sentence.
      std::fprintf(stderr, "zuved: %s: %s\n", request.path.c_str(), err.what());
      answerError(request, response, 500, "the server could not answer; its log says why");
    }
  };
}

}  // namespace

// Absent and empty both give an empty string; a caller to whom the difference matters asks
// has_param, as flagParam does.
std::string param(const httplib::Request& request, const std::string& name) {
  return request.has_param(name) ? request.get_param_value(name) : std::string();
}

bool flagParam(const httplib::Request& request, const std::string& name, bool byDefault) {
  if (!request.has_param(name)) return byDefault;
  const std::string v = request.get_param_value(name);
  // A bare ?lenient or ?lenient= counts as yes; only a parameter that is absent takes the default.
  if (v.empty() || v == "1" || v == "true") return true;
  if (v == "0" || v == "false") return false;
  throw BadRequest(400, name + " is 1 or 0, not \"" + v + "\"");
}

// The path decides the form: under /api/ the page's script gets JSON with the message and status,
// anywhere else a person gets a small HTML page. The error handler relies on the body set here to
// know that an answer exists.
void answerError(const httplib::Request& request, httplib::Response& response, int status,
                 const std::string& message) {
  response.status = status;
  if (request.path.rfind("/api/", 0) == 0) {
    response.set_content(jsonText({{"error", message}, {"status", status}}),
                         "application/json; charset=utf-8");
    return;
  }
  response.set_content("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>zuved: " +
                           std::to_string(status) + "</title></head><body><h1>" +
                           std::to_string(status) + "</h1><p>" + escapeHtml(message) +
                           "</p></body></html>\n",
                       "text/html; charset=utf-8");
}

// The guard and the state are captured by reference, so both must outlive the server. The
// pre-routing handler runs before any route is looked up, so the page's own files need the token
// as well.
void addRoutes(httplib::Server& server, ServerState& state, const AccessGuard& guard) {
  server.set_pre_routing_handler(
      [&guard](const httplib::Request& request, httplib::Response& response) {
        // Set before the checks so that refusals carry these headers too.
        response.set_header("Content-Security-Policy", kContentSecurityPolicy);
        response.set_header("X-Content-Type-Options", "nosniff");
        response.set_header("Referrer-Policy", "no-referrer");
        response.set_header("X-Frame-Options", "DENY");
        response.set_header("Cache-Control", "no-store");
        // Tested before the token, so a request under a foreign name is refused even when its
        // token is right, and gets no cookie.
        if (!guard.hostAllowed(request.get_header_value("Host"))) {
          answerError(request, response, 403,
                      "the Host header does not name this server by its address");
          return httplib::Server::HandlerResponse::Handled;
        }
        const std::string queryToken = param(request, "token");
        if (!guard.tokenGiven(queryToken, request.get_header_value("Cookie"))) {
          answerError(request, response, 403,
                      "no token, or the wrong one: open the address zuved serve printed");
          return httplib::Server::HandlerResponse::Handled;
        }
        // HEAD passes because the library answers it from the Get handlers. This comes after the
        // token check, so a stranger's POST gets the 403.
        if (request.method != "GET" && request.method != "HEAD") {
          answerError(request, response, 405, "the server only reads: GET alone is answered");
          return httplib::Server::HandlerResponse::Handled;
        }
        // Nothing is compressed: on this machine it gains nothing, and the
        // library would compress a download of a million records on the fly,
        // taking minutes where sending it takes a fraction of a second. The
        // request is the library's own, not const where it is made.
        const_cast<httplib::Request&>(request).headers.erase("Accept-Encoding");
        // The first visit carries the token in its address; later ones, and the
        // page's own requests, in the cookie.
        if (!queryToken.empty()) response.set_header("Set-Cookie", guard.cookieHeader());
        // Unhandled lets the library go on to the routes; Handled, as above, ends the request with
        // the answer already set.
        return httplib::Server::HandlerResponse::Unhandled;
      });
  server.set_error_handler(httplib::Server::HandlerWithResponse(
      [](const httplib::Request& request, httplib::Response& response) {
        // The library calls this for every error status, including those answerError has already
        // answered. Without this test their messages would be replaced by the general ones below.
        // What remains is mostly a path no route matches.
        if (!response.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        answerError(request, response, response.status,
                    response.status == 404 ? "nothing here by that name" : "refused");
        return httplib::Server::HandlerResponse::Handled;
      }));
  server.set_exception_handler(
      [](const httplib::Request& request, httplib::Response& response, std::exception_ptr) {
        answerError(request, response, 500, "the server could not answer; its log says why");
      });

  for (const PageFile& file : pageFiles()) {
    // The index page is registered under / alone, so /index.html is no route of its own.
    const std::string path = file.path == "/index.html" ? "/" : std::string(file.path);
    // The entry is captured by copy, since the handler runs long after the loop's variable is
    // gone.
    server.Get(path, [file](const httplib::Request&, httplib::Response& response) {
      response.set_content(file.bytes.data(), file.bytes.size(), std::string(file.contentType));
    });
  }
  server.Get("/api/databases", api(state, answerList));
  // [^/]+ takes one path segment and the library matches the whole path, so this route does not
  // catch /rows, /find or /export, and the order of these lines does not matter.
  server.Get(R"(/api/databases/([^/]+))", api(state, answerInfo));
  server.Get(R"(/api/databases/([^/]+)/rows)", api(state, answerRows));
  server.Get(R"(/api/databases/([^/]+)/find)", api(state, answerFind));
  server.Get(
      R"(/api/databases/([^/]+)/export)",
      api(state, [](ServerState& s, const httplib::Request& request, httplib::Response& response) {
        // answerExport takes its arguments in another order and wants the entry already found,
        // hence the lambda. Looking it up inside api() gives an unknown name the same 404 as on
        // the other routes.
        answerExport(request, response, s, databaseNamed(s, request));
      }));
}

}  // namespace zuved::cli::serve
