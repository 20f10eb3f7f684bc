// What every cursor of one zuved virtual table shares: the arguments, the
// filter, the code page, and the table as -f sqlite names and types it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "module_arguments.h"
#include "output_table.h"
#include "sql_table.h"
#include "zuved/code_page.h"
#include "zuved/document.h"
#include "zuved/filter_library.h"

namespace zuved::sqlite {

class TableSource {
 public:
  // Opens the database once, for its columns; throws zuved::Error for a
  // refused definition file and std::invalid_argument for a bad argument.
  TableSource(TableArguments arguments, std::shared_ptr<const FilterLibrary> filter,
              std::atomic<uint64_t>* recordsRead);

  // A document of its own for a cursor, read from the start; throws the
  // host library's Error when it is no longer the database the table was
  // made from.
  Document open() const;
  // Throws that Error when the files on disk are no longer that database:
  // asked before every scan, so that no cursor reads with stale columns.
  void requireUnchanged() const { doc_->requireUnchangedOnDisk(); }
  // CREATE TABLE x(...) for sqlite3_declare_vtab.
  std::string declaration() const;

  const TableArguments& arguments() const noexcept { return args_; }
  const CodePage& codePage() const noexcept { return codePage_; }
  const table::Table& table() const noexcept { return table_; }
  // The length of the data file's records; 0: unknown, no seeks.
  uint32_t recordLength() const noexcept { return recordLength_; }
  uint64_t dataSize() const noexcept { return dataSize_; }
  // Records delivered through the host library, for every table of the
  // connection.
  std::atomic<uint64_t>& recordsRead() const noexcept { return *recordsRead_; }

 private:
  OpenOptions openOptions() const;

  TableArguments args_;
  std::shared_ptr<const FilterLibrary> filter_;
  std::atomic<uint64_t>* recordsRead_;
  CodePage codePage_;
  std::optional<Document> doc_;  // holds the columns the table points at
  table::Table table_;
  table::SqlNames names_;
  uint32_t recordLength_ = 0;
  uint64_t dataSize_ = 0;
};

}  // namespace zuved::sqlite
