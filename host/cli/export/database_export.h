// One database of `zuved export` into its own output, or into a file that
// several databases share: the document opened, the output target made,
// the rows streamed, the output committed or abandoned, the summary told.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "export_command.h"
#include "format_registry.h"
#include "output_buffer.h"
#include "progress.h"
#include "zuved/code_page.h"
#include "zuved/filter_library.h"

namespace zuved::cli {

// What every database of one run shares.
struct ExportRun {
  const CommonOptions& common;
  const ExportOptions& options;
  const writers::FormatInfo& format;
  const CodePage& codePage;
  std::shared_ptr<const zuved::FilterLibrary> filter;
  Progress& progress;
};

struct ExportJob {
  std::string database;
  std::string outputPath;  // empty: stdout, or `stream`
  // A byte stream's bytes go here instead when given (zuved serve's
  // response); the caller flushes it once the export returned 0.
  output::OutputBuffer* stream = nullptr;
};

// The writer options that the run's command line gives.
writers::WriterOptions writerOptionsFor(const ExportRun& run);

// Exports job `index` and returns its exit code; never throws, so that it
// may run on a worker thread. `intoFile`: the writer of a file that takes
// several databases, which the caller finishes; null for a file of this
// database alone.
int exportDatabase(const ExportRun& run, const ExportJob& job, size_t index,
                   writers::Writer* intoFile = nullptr);

}  // namespace zuved::cli
