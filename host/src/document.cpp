// document.cpp - an open document as its callers see it: its columns, its files and which
// database they are, and the rules its values are read by.
#include "zuved/document.h"

#include "document_state.h"

namespace zuved {

// Shows an open document to its callers by forwarding to the State behind impl_. Accessors that
// return references point into that state, so the references must not outlive it. The setters pass
// the date rule and the treatment of empty values on to the record assembly that the filter's
// values go through. The two require methods compare identities and throw databaseChangedError on
// a difference. A document that was moved from has no state left, so none of these may be called
// on it.
Document::Document(std::unique_ptr<State> impl) : impl_(std::move(impl)) {}
// The moves and the destructor are defaulted here, where State is a complete type, because
// destroying it through a unique_ptr needs that.
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

const std::vector<Column>& Document::columns() const noexcept { return impl_->columns; }
const FilterInfo& Document::filterInfo() const noexcept { return impl_->info; }
const std::string& Document::definitionPath() const noexcept { return impl_->definitionPath; }
const std::string& Document::dataPath() const noexcept { return impl_->dataPath; }
uint64_t Document::dataFileSize() const noexcept { return impl_->dataSize; }
const std::optional<FileIdentity>& Document::dataFileIdentity() const noexcept {
  return impl_->dataIdentity;
}

const DatabaseIdentity& Document::identity() const noexcept { return impl_->identity; }

void Document::requireSame(const DatabaseIdentity& first) const {
  // The earlier identity must be on the left: swapped, a file that grew would be told as cut.
  const DatabaseChange change = first.compare(impl_->identity);
  if (change != DatabaseChange::None)
    throw databaseChangedError(impl_->definitionPath, change, first, impl_->identity);
}

void Document::requireUnchangedOnDisk() const {
  // A database in memory has no files on disk to look at again.
  if (impl_->memory != nullptr) return;
  DatabaseIdentity now;
  const DatabaseChange change = impl_->identity.compareWithDisk(impl_->definitionPath, now);
  if (change != DatabaseChange::None)
    throw databaseChangedError(impl_->definitionPath, change, impl_->identity, now);
}

uint32_t Document::recordLength() const noexcept {
  // A length of zero or below becomes 0; cast directly, a negative one would turn into a huge
  // unsigned number.
  return impl_->definition.recordLength > 0 ? static_cast<uint32_t>(impl_->definition.recordLength)
                                            : 0;
}
const examine::DefinitionFacts& Document::definition() const noexcept { return impl_->definition; }
bool Document::hasFieldFacts() const noexcept { return impl_->fieldFacts; }
const ClearedFieldClasses& Document::clearedFieldClasses() const noexcept { return impl_->cleared; }

void Document::setDateRule(const DateRule& rule) { impl_->record.setDateRule(rule); }
const DateRule& Document::dateRule() const noexcept { return impl_->record.dateRule(); }
void Document::setEmptyAsNull(bool emptyAsNull) { impl_->record.setEmptyAsNull(emptyAsNull); }
bool Document::emptyAsNull() const noexcept { return impl_->record.emptyAsNull(); }

}  // namespace zuved
