// zuved make: reads the schema and the rows, and puts both files of the database in place together.
#include "make/make_command.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <system_error>

#include "atomic_file.h"
#include "commands.h"
#include "csv_delimiter.h"
#include "database_format.h"
#include "exit_codes.h"
#include "make/csv_reader.h"
#include "make/definition_composer.h"
#include "make/make_error.h"
#include "make/rows_reader.h"
#include "make/schema_reader.h"
#include "make/text_encoder.h"
#include "output_buffer.h"
#include "output_safety.h"
#include "zuved/code_page.h"
#include "zuved/host_files.h"
#include "zuved/maker/data_file_name.h"

namespace zuved::cli {

using output::AtomicFile;
using output::FdOutput;
using output::InputFiles;
using output::RefusedOutput;
using output::WriteError;
namespace interrupts = output::interrupts;

namespace {

using make::MakeError;

// Data positions are 32-bit words in a reader.
constexpr uint64_t kLargestDataFile = 0xFFFFFFFFu;

std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw MakeError(MakeError::Kind::File, path + ": cannot be opened: " + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw MakeError(MakeError::Kind::File, path + ": cannot be read");
  return text.str();
}

// Writes records through a buffer of its own into the file descriptor.
void put(FdOutput& out, std::span<const uint8_t> bytes) {
  out.append(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Puts both files in place or neither: signals are held until both are renamed,
// and an old data file is kept under a hidden name until the definition file
// is in place, so that a failed second rename can bring it back.
void publishBoth(AtomicFile& dataFile, AtomicFile& definitionFile) {
  dataFile.sync();
  definitionFile.sync();
  const interrupts::Held held;
  const std::string& data = dataFile.finalPath();
  const std::filesystem::path dataPath(data);
  std::string kept;
  struct stat st {};
  if (::lstat(data.c_str(), &st) == 0) {
    // A name of its own, never one that is there already.
    std::mt19937 random(std::random_device{}());
    int rc = -1;
    for (int attempt = 0; attempt < 16 && rc != 0; ++attempt) {
      kept = (dataPath.parent_path() /
              ("." + dataPath.filename().string() + "." + std::to_string(random()) + ".old"))
                 .string();
      rc = ::link(data.c_str(), kept.c_str());
      if (rc != 0 && errno != EEXIST) break;
    }
    if (rc != 0) {
      const std::string why = std::strerror(errno);
      throw WriteError("cannot keep " + data + " until " + definitionFile.finalPath() +
                       " is in place: " + why);
    }
  }
  try {
    dataFile.publish();
    try {
      definitionFile.publish();
    } catch (...) {
      if (!kept.empty())
        ::rename(kept.c_str(), data.c_str());
      else
        ::unlink(data.c_str());
      kept.clear();
      throw;
    }
  } catch (...) {
    if (!kept.empty()) ::unlink(kept.c_str());
    throw;
  }
  if (!kept.empty()) ::unlink(kept.c_str());
}

struct Outcome {
  uint64_t records = 0;
  uint64_t deleted = 0;
  std::string definition;
  std::string data;
};

// The code page the rows' text is stored in.
CodePage storedCodePage(const std::string& encoding) {
  try {
    return CodePage::load(encoding);
  } catch (const std::invalid_argument& e) {
    throw make::badInput(std::string("--encoding: ") + e.what());
  }
}

// The order the rows' dates are written in.
zuved::DateOrder dateOrder(const std::string& name) {
  const std::optional<zuved::DateOrder> order = zuved::parseDateOrder(name);
  if (!order) throw make::badInput("--date-order takes mdy, dmy or ymd, not \"" + name + "\"");
  return *order;
}

// The two files to make: the definition file --output names, and the data
// file beside it.
Outcome outputFiles(const std::string& outputOption) {
  const std::filesystem::path output(outputOption);
  const std::string fileName = output.filename().string();
  std::string dataName;
  try {
    dataName = maker::dataFileNameFor(fileName);
  } catch (const maker::BuildError& e) {
    throw make::badInput("--output: " + std::string(e.what()));
  }
  // In any case: on a file system that ignores case they are one file, and
  // elsewhere a reader may take either for the data file.
  if (zuved::sameIgnoringAsciiCase(dataName, fileName))
    throw make::badInput("--output: " + fileName +
                         " has the data file's own extension; name the definition file");
  Outcome outcome;
  outcome.definition = output.string();
  outcome.data = (output.parent_path() / dataName).string();
  return outcome;
}

// Neither output may be one of the inputs: it would be gone once the new
// file is renamed over it.
void refuseInputsAsOutputs(const MakeOptions& options, const Outcome& outcome) {
  InputFiles inputs;
  inputs.add(options.schema);
  inputs.add(options.rows);
  try {
    inputs.refuseAsOutput(outcome.definition);
    inputs.refuseAsOutput(outcome.data);
  } catch (const RefusedOutput& e) {
    throw make::badInput("--output: " + std::string(e.what()));
  }
}

std::unique_ptr<AtomicFile> createTarget(const std::string& path) {
  try {
    return std::make_unique<AtomicFile>(path);
  } catch (const std::system_error& e) {
    throw MakeError(MakeError::Kind::File, std::string(e.what()));
  }
}

// Writes one record per row into `sink`, counting them into `outcome`.
void writeRecords(make::RowsReader& rows, const make::CsvReader& csv, uint32_t recordLength,
                  const std::string& rowsPath, FdOutput& sink, Outcome& outcome) {
  std::vector<uint8_t> record(recordLength);
  uint64_t size = 0;
  while (rows.next(record)) {
    size += record.size();
    if (size > kLargestDataFile)
      throw make::badInput(rowsPath + ": line " + std::to_string(csv.line()) +
                           ": the data file would pass the 4 GiB that a reader's positions reach");
    put(sink, record);
    ++outcome.records;
    if (format::statusDeleted(rows.status())) ++outcome.deleted;
  }
}

// Both targets are checked (a directory is refused) before anything is
// written; both are abandoned (their temporary files removed) if anything
// below throws; only the renames at the end make them appear.
void writeBoth(make::RowsReader& rows, const make::CsvReader& csv, uint32_t recordLength,
               const std::vector<uint8_t>& definition, const std::string& rowsPath,
               Outcome& outcome) {
  auto dataFile = createTarget(outcome.data);
  auto definitionFile = createTarget(outcome.definition);
  try {
    {  // both written before either is synced and closed
      FdOutput sink(dataFile->fd(), outcome.data);
      writeRecords(rows, csv, recordLength, rowsPath, sink, outcome);
      sink.flush();
      FdOutput definitionOut(definitionFile->fd(), outcome.definition);
      put(definitionOut, definition);
      definitionOut.flush();
    }
    publishBoth(*dataFile, *definitionFile);
  } catch (const WriteError& e) {
    throw MakeError(MakeError::Kind::Write, std::string(e.what()));
  }
}

Outcome makeDatabase(const MakeOptions& options) {
  if (!usableDelimiter(options.delimiter))
    throw make::badInput(std::string("--delimiter takes ") + kDelimiterRule);
  const CodePage page = storedCodePage(options.encoding);
  const zuved::DateOrder dates = dateOrder(options.dateOrder);
  const make::TextEncoder encoder(page);
  Outcome outcome = outputFiles(options.output);
  refuseInputsAsOutputs(options, outcome);

  const make::Schema schema = make::readSchema(readWhole(options.schema), options.schema, encoder);
  const maker::DatabaseBuilder db = make::composeDefinition(schema, options.schema);
  const maker::DefinitionLayout layout = db.layout();
  const std::vector<uint8_t> definition = db.definitionFile();

  std::ifstream rowsIn(options.rows, std::ios::binary);
  if (!rowsIn)
    throw MakeError(MakeError::Kind::File,
                    options.rows + ": cannot be opened: " + std::strerror(errno));
  make::CsvReader csv(rowsIn, options.rows, options.delimiter[0]);
  make::RowsReader rows(
      csv, schema, layout.fields, layout.recordLength, encoder,
      {.header = !options.noHeader, .nullText = options.nullText, .dateOrder = dates});
  writeBoth(rows, csv, layout.recordLength, definition, options.rows, outcome);
  return outcome;
}

}  // namespace

int runMake(const MakeOptions& options) {
  try {
    const Outcome outcome = makeDatabase(options);
    if (!options.quiet) {
      std::cerr << "zuved: made " << outcome.definition << " and " << outcome.data << ": "
                << outcome.records << (outcome.records == 1 ? " record" : " records");
      if (outcome.deleted > 0) std::cerr << ", " << outcome.deleted << " of them deleted";
      std::cerr << '\n';
    }
    return kExitOk;
  } catch (const MakeError& e) {
    printError(e.what());
    return e.kind() == MakeError::Kind::Write  ? kExitWriteFailed
           : e.kind() == MakeError::Kind::File ? kExitCannotOpen
                                               : kExitUsage;
  } catch (const std::exception& e) {
    // Out of memory and the like: the temporary files are gone already.
    printError(std::string("cannot make ") + options.output + ": " + e.what());
    return kExitCannotOpen;
  }
}

}  // namespace zuved::cli
