// GET /api/databases/NAME/export: the bytes `zuved export -f F` writes,
// made by the export itself. A byte stream goes out as it is made; a
// format that builds a file of its own (sqlite, xlsx) is built in a
// private folder and sent once complete. An export that falls short ends
// the response without its last chunk, so that no client takes it for a
// whole one.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "api_routes.h"
#include "exit_codes.h"
#include "export/database_export.h"
#include "export/export_options.h"
#include "export/progress.h"
#include "format_registry.h"
#include "output_buffer.h"
#include "output_safety.h"
#include "table_columns.h"
#include "zuved/document.h"
#include "zuved/error.h"

namespace zuved::cli::serve {

namespace fs = std::filesystem;

namespace {

// The export's options a request may give, by the names of the command's
// options; the rest (where the output goes, threads, jobs) are the
// server's to say.
constexpr const char* kTextOptions[] = {"delimiter",  "null",          "limit",   "columns",
                                        "dialect",    "if-exists",     "table",   "dates",
                                        "date-order", "century-pivot", "encoding"};
constexpr const char* kFlagOptions[] = {"no-header", "exact", "empty-as-null", "lenient"};

// The response's bytes, handed on as the writer fills its buffer.
class SinkOutput final : public output::OutputBuffer {
 public:
  SinkOutput(httplib::DataSink& sink, const std::atomic<bool>& stopping)
      : sink_(sink), stopping_(stopping) {}

 protected:
  void drain(const char* bytes, size_t size) override {
    if (stopping_.load()) throw output::WriteError("the server is stopping");
    if (!sink_.is_writable() || !sink_.write(bytes, size))
      throw output::WriteError("the client went away");
  }

 private:
  httplib::DataSink& sink_;
  const std::atomic<bool>& stopping_;
};

std::string contentTypeOf(std::string_view format) {
  if (format == "csv") return "text/csv; charset=utf-8";
  if (format == "tsv") return "text/tab-separated-values; charset=utf-8";
  if (format == "json") return "application/json; charset=utf-8";
  if (format == "ndjson") return "application/x-ndjson; charset=utf-8";
  if (format == "markdown") return "text/markdown; charset=utf-8";
  if (format == "sql") return "application/sql; charset=utf-8";
  if (format == "sqlite") return "application/vnd.sqlite3";
  if (format == "xlsx") return "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
  return "application/octet-stream";
}

// A file name for Content-Disposition: the name's ASCII letters, digits
// and a few signs, the rest as '_'; the whole name UTF-8 in filename*.
std::string dispositionOf(const std::string& name, std::string_view extension) {
  std::string plain, encoded;
  static const char hex[] = "0123456789ABCDEF";
  for (char ch : name + "." + std::string(extension)) {
    const auto c = static_cast<unsigned char>(ch);
    const bool safe = std::isalnum(c) || c == '.' || c == '-' || c == '_';
    plain += safe && c < 0x80 ? ch : '_';
    if (safe && c < 0x80) {
      encoded += ch;
    } else {
      encoded += '%';
      encoded += hex[c >> 4];
      encoded += hex[c & 15];
    }
  }
  return "attachment; filename=\"" + plain + "\"; filename*=UTF-8''" + encoded;
}

// What the request asks of the export, checked as the command checks its
// options.
struct ExportPlan {
  CommonOptions common;
  ExportOptions options;
  const writers::FormatInfo* format = nullptr;
};

ExportPlan planOf(const httplib::Request& request, const ServerState& state) {
  ExportPlan plan;
  plan.common = state.defaults();
  plan.common.quiet = true;
  ExportOptions& o = plan.options;
  for (const auto& [key, value] : request.params) {
    if (key == "token" || key == "format") continue;
    bool known = false;
    for (const char* n : kTextOptions) known = known || key == n;
    for (const char* n : kFlagOptions) known = known || key == n;
    if (!known) throw BadRequest(400, "the export takes no parameter \"" + key + "\"");
  }
  const std::string format = param(request, "format").empty() ? "csv" : param(request, "format");
  plan.format = writers::findFormat(format);
  if (plan.format == nullptr) throw BadRequest(400, "unknown format \"" + format + "\"");
  o.format = format;
  auto text = [&](const char* name, std::string& into) {
    if (!request.has_param(name)) return;
    into = request.get_param_value(name);
    if (into.empty()) throw BadRequest(400, std::string(name) + " is empty");
    o.given.push_back(std::string("--") + name);
  };
  auto flag = [&](const char* name, bool& into) {
    into = flagParam(request, name, into);
    if (request.has_param(name) && into) o.given.push_back(std::string("--") + name);
  };
  text("delimiter", o.delimiter);
  if (request.has_param("null")) {  // an empty null text is the default, and allowed
    o.nullText = request.get_param_value("null");
    o.given.push_back("--null");
  }
  text("limit", o.limitText);
  text("columns", o.columns);
  text("dialect", o.sqlDialect);
  text("if-exists", o.ifExists);
  text("table", o.table);
  std::string dates = "delivered", pivot;
  text("dates", dates);
  text("date-order", o.dateOrder);
  text("century-pivot", pivot);
  text("encoding", plan.common.encoding);
  flag("no-header", o.noHeader);
  flag("exact", o.exact);
  flag("empty-as-null", o.emptyAsNull);
  plan.common.lenient = flagParam(request, "lenient", plan.common.lenient);
  if (dates != "delivered" && dates != "iso")
    throw BadRequest(400, "dates is delivered or iso, not \"" + dates + "\"");
  o.isoDates = dates == "iso";
  if (o.sqlDialect != "sqlite" && o.sqlDialect != "postgres" && o.sqlDialect != "mysql")
    throw BadRequest(400, "dialect is sqlite, postgres or mysql");
  if (o.ifExists != "fail" && o.ifExists != "replace" && o.ifExists != "append")
    throw BadRequest(400, "if-exists is fail, replace or append");
  if (!pivot.empty()) {
    if (pivot.size() > 3 || pivot.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(pivot) > 100)
      throw BadRequest(400, "century-pivot takes a number from 0 to 100");
    o.centuryPivot = std::stoi(pivot);
  }
  if (std::optional<std::string> refusal = refusedOptions(o, *plan.format))
    throw BadRequest(400, *refusal);
  if (!o.limitText.empty()) {
    const std::string& t = o.limitText;
    if (t.size() > 10 || t.find_first_not_of("0123456789") != std::string::npos ||
        std::stoull(t) > 0xFFFFFFFFull)
      throw BadRequest(400, "limit takes a number of records from 0 to 4294967295");
    o.limit = std::stoull(t);
  }
  try {
    if (request.has_param("columns")) o.selection = table::splitColumnList(o.columns);
  } catch (const std::invalid_argument& err) {
    throw BadRequest(400, err.what());
  }
  return plan;
}

// A private folder for a file the writer builds, gone with it.
class PrivateFolder {
 public:
  PrivateFolder() {
    std::string pattern = (fs::temp_directory_path() / "zuved-serve-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("no private folder for the export can be made");
    path_ = pattern;
  }
  ~PrivateFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const std::string& path() const noexcept { return path_; }

 private:
  std::string path_;
};

// The bytes of the file at `path` into `out`.
void sendFile(const std::string& path, output::OutputBuffer& out) {
  struct Fd {
    int fd;
    ~Fd() {
      if (fd >= 0) ::close(fd);
    }
  } file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) throw output::WriteError("the export's file went away");
  char buffer[1 << 16];
  ssize_t n;
  while ((n = ::read(file.fd, buffer, sizeof buffer)) > 0)
    out.append({buffer, static_cast<size_t>(n)});
  if (n < 0) throw output::WriteError("the export's file cannot be read");
  out.flush();
}

}  // namespace

void answerExport(const httplib::Request& request, httplib::Response& response, ServerState& state,
                  const CatalogEntry& entry) {
  auto plan = std::make_shared<ExportPlan>(planOf(request, state));
  const std::shared_ptr<const CodePage> page = [&] {
    try {
      return state.codePage(plan->common.encoding);
    } catch (const std::invalid_argument& err) {
      throw BadRequest(400, std::string("encoding: ") + err.what());
    }
  }();
  // What the export would refuse before writing anything is refused before
  // the answer begins: a database that does not open, a column not there.
  {
    zuved::OpenOptions open(page.get(), zuved::DateRule{}, false);
    open.lenient = plan->common.lenient;
    const zuved::Document doc = zuved::Document::open(state.filter(), entry.path, open);
    try {
      table::buildTable(entry.name, doc.columns(), *page, plan->options.selection);
    } catch (const std::invalid_argument& err) {
      throw BadRequest(400, err.what());
    }
  }
  if (!state.takeExport())
    throw BadRequest(503, "as many exports as the server runs at once are running; try again");
  struct Slot {
    ServerState& state;
    ~Slot() { state.endExport(); }
  };
  auto slot = std::make_shared<Slot>(Slot{state});
  response.set_header("Content-Disposition", dispositionOf(entry.name, plan->format->extension));
  response.set_chunked_content_provider(
      contentTypeOf(plan->format->name),
      [plan, page, slot, &state, entry](size_t, httplib::DataSink& sink) {
        Progress progress(1, false);
        ExportRun run{plan->common, plan->options, *plan->format, *page, state.filter(), progress};
        SinkOutput out(sink, state.stopping());
        int code = kExitOk;
        try {
          if (plan->format->byteStream) {
            ExportJob job{entry.path, {}, &out};
            code = exportDatabase(run, job, 0);
            if (code == kExitOk) out.flush();
          } else {
            const PrivateFolder folder;
            ExportJob job{
                entry.path,
                (fs::path(folder.path()) / ("export." + std::string(plan->format->extension)))
                    .string(),
                nullptr};
            code = exportDatabase(run, job, 0);
            if (code == kExitOk) {
              sendFile(job.outputPath, out);
            }
          }
        } catch (const std::exception& err) {
          std::fprintf(stderr, "zuved: %s: %s\n", entry.definition.c_str(), err.what());
          code = kExitWriteFailed;
        }
        if (code != kExitOk) return false;  // cut off: no complete-looking answer
        sink.done();
        return true;
      });
}

}  // namespace zuved::cli::serve
