// table_source.cpp - one zuved virtual table: its database opened, its columns
// named and typed as the SQLite output names and types them.
#include "table_source.h"

#include <filesystem>
#include <stdexcept>
#include <vector>

#include "table_columns.h"

namespace zuved::sqlite {

TableSource::TableSource(TableArguments arguments, std::shared_ptr<const FilterLibrary> filter,
                         std::atomic<uint64_t>* recordsRead)
    : args_(std::move(arguments)),
      filter_(std::move(filter)),
      recordsRead_(recordsRead),
      codePage_(CodePage::load(args_.encoding)) {
  doc_.emplace(open());
  table_ = table::buildTable(std::filesystem::path(args_.path).stem().string(), doc_->columns(),
                             codePage_, {});
  names_ = table::sqlNames(table_, table::SqlDialect::Sqlite);
  recordLength_ = doc_->recordLength();
  dataSize_ = doc_->dataFileSize();
}

OpenOptions TableSource::openOptions() const {
  OpenOptions options(&codePage_, args_.dateRule, args_.isoDates);
  options.lenient = args_.lenient;
  options.emptyAsNull = args_.emptyAsNull;
  return options;
}

Document TableSource::open() const {
  Document doc = Document::open(filter_, args_.path, openOptions());
  if (doc_) doc.requireSame(doc_->identity());
  return doc;
}

std::string TableSource::declaration() const {
  // SQLite takes the columns of this statement and ignores its name.
  if (args_.isoDates) return table::createTableStatement(table_, names_, table::SqlDialect::Sqlite);
  // Dates and times as delivered are texts, not DATE and TIME.
  std::vector<Column> delivered = doc_->columns();
  for (Column& c : delivered)
    if (c.role == ColumnRole::Date || c.role == ColumnRole::Time) c.role = ColumnRole::Text;
  table::Table table = table_;
  for (table::OutputColumn& c : table.columns) c.source = &delivered[c.sourceIndex];
  return table::createTableStatement(table, names_, table::SqlDialect::Sqlite);
}

}  // namespace zuved::sqlite
