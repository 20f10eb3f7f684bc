// database_identity.cpp - which database a document reads, compared at every
// later open, and the one refusal of a database that changed.
#include "zuved/database_identity.h"

#include <stdexcept>

#include "zuved/examine/database_files.h"
#include "zuved/examine/definition_facts.h"

namespace zuved {
namespace {

// Records which definition and data file a database consists of, tells how a later look differs,
// turns the record into bytes and back, and words a difference as an error. compare works on two
// identities already held, while compareWithDisk looks at the files again. Both judge the
// definition first and leave the remaining data file differences to compareData. The encoded form
// carries no field names, so encode and decode must keep the same order.
std::string bytes(uint64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

DatabaseChange compareData(const DatabaseIdentity& then, const DatabaseIdentity& now) {
  // Only one side has a data file here: one that is there now but was not then counts as replaced,
  // and the reverse as gone.
  if (then.dataFile.has_value() != now.dataFile.has_value())
    return now.dataFile ? DatabaseChange::DataFileReplaced : DatabaseChange::DataFileGone;
  if (!then.dataFile) {
    // In memory: only the size can be told.
    if (now.dataSize > then.dataSize) return DatabaseChange::DataFileGrown;
    if (now.dataSize < then.dataSize) return DatabaseChange::DataFileCut;
    return DatabaseChange::None;
  }
  const FileIdentity& a = *then.dataFile;
  const FileIdentity& b = *now.dataFile;
  if (a == b && then.dataPath == now.dataPath) return DatabaseChange::None;
  // Tested before the sizes, so another file that happens to be larger is told as replaced and not
  // as grown.
  if (a.device != b.device || a.inode != b.inode || then.dataPath != now.dataPath)
    return DatabaseChange::DataFileReplaced;
  if (b.size > a.size) return DatabaseChange::DataFileGrown;
  if (b.size < a.size) return DatabaseChange::DataFileCut;
  // Device, inode, path and size all agree by now, so what differs is another part of the
  // identity, such as its modified value.
  return DatabaseChange::DataFileRewritten;
}

// Little-endian words, put together byte by byte.
void putWord(std::string& out, uint64_t v) {
  // The lowest byte goes first whatever the host's byte order: 258 becomes 02 01 and then six zero
  // bytes.
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// A cursor over the bytes being decoded. word and take both call need before they move, so at_
// never passes the end of in_. The views take returns point into the caller's buffer and are valid
// only as long as it is.
class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}
  uint64_t word() {
    need(8);
    uint64_t v = 0;
    // Going through unsigned char keeps a byte such as 0xff at 255 where char is signed, so no
    // sign bits spill into the higher bytes.
    for (int i = 0; i < 8; ++i) v |= uint64_t{static_cast<unsigned char>(in_[at_ + i])} << (8 * i);
    at_ += 8;
    return v;
  }
  std::string_view take(uint64_t n) {
    need(n);
    std::string_view v = in_.substr(at_, static_cast<size_t>(n));
    at_ += static_cast<size_t>(n);
    return v;
  }
  bool done() const { return at_ == in_.size(); }

 private:
  void need(uint64_t n) const {
    // n may come straight from the input, so it is compared with what remains; at_ + n could wrap
    // round for a huge n and pass. The subtraction cannot wrap, since at_ is at most the size.
    if (n > in_.size() - at_) throw std::invalid_argument("not a database identity: cut short");
  }
  std::string_view in_;
  size_t at_ = 0;
};

void putIdentity(std::string& out, const std::optional<FileIdentity>& id) {
  // The flag byte tells takeIdentity whether five words follow, so an identity takes 1 byte when
  // absent and 41 when present.
  out.push_back(id ? 1 : 0);
  if (!id) return;
  putWord(out, id->device);
  putWord(out, id->inode);
  putWord(out, id->size);
  // The signed values travel as their 64 bits and are cast back by takeIdentity, so a negative one
  // survives the trip.
  putWord(out, static_cast<uint64_t>(id->modified));
  putWord(out, static_cast<uint64_t>(id->changed));
}

std::optional<FileIdentity> takeIdentity(Reader& in) {
  const std::string_view flag = in.take(1);
  if (flag[0] == 0) return std::nullopt;
  if (flag[0] != 1) throw std::invalid_argument("not a database identity: a bad flag");
  FileIdentity id;
  id.device = in.word();
  id.inode = in.word();
  id.size = in.word();
  id.modified = static_cast<int64_t>(in.word());
  id.changed = static_cast<int64_t>(in.word());
  return id;
}

constexpr std::string_view kMagic = "zuved-identity-1";

}  // namespace

const char* changeWord(DatabaseChange change) noexcept {
  switch (change) {
    case DatabaseChange::None: return "unchanged";
    case DatabaseChange::DefinitionChanged: return "definition-changed";
    case DatabaseChange::DataFileReplaced: return "data-file-replaced";
    case DatabaseChange::DataFileGrown: return "data-file-grown";
    case DatabaseChange::DataFileCut: return "data-file-cut";
    case DatabaseChange::DataFileRewritten: return "data-file-rewritten";
    case DatabaseChange::DataFileGone: return "data-file-gone";
  }
  return "unchanged";
}

DatabaseChange DatabaseIdentity::compare(const DatabaseIdentity& now) const {
  // The definition file's own identity is not compared: a copy with the same bytes and size counts
  // as the same definition.
  if (definition != now.definition || definitionSize != now.definitionSize)
    return DatabaseChange::DefinitionChanged;
  return compareData(*this, now);
}

DatabaseChange DatabaseIdentity::compareWithDisk(const std::string& definitionPath,
                                                 DatabaseIdentity& now) const {
  now = DatabaseIdentity();
  // Without a data file identity there is nothing on disk to compare with, so the answer is None
  // and now stays default-constructed.
  if (!dataFile) return DatabaseChange::None;
  // The size is carried over for the case where the definition file's identity matches and its
  // bytes are not read again. now.definition then stays empty, so now is fit for wording an error
  // but not for a later compare.
  now.definitionSize = definitionSize;
  now.dataPath = dataPath;
  now.dataFile = identityOfPath(dataPath);
  now.dataSize = now.dataFile ? now.dataFile->size : 0;
  now.definitionFile = identityOfPath(definitionPath);
  if (!now.definitionFile) {
    now.definitionSize = 0;
    return DatabaseChange::DefinitionChanged;
  }
  // A differing identity is only a reason to look closer. The bytes and size decide, so a
  // definition file rewritten with the same content passes.
  if (now.definitionFile != definitionFile) {
    std::string error;
    now.definitionSize = 0;
    if (!examine::readFilePrefix(definitionPath, examine::kDefinitionReadLimit, now.definition,
                                 now.definitionSize, error))
      return DatabaseChange::DefinitionChanged;
    if (now.definition != definition || now.definitionSize != definitionSize)
      return DatabaseChange::DefinitionChanged;
  }
  // A data file that went is not one replaced by nothing.
  if (!now.dataFile) return DatabaseChange::DataFileGone;
  return compareData(*this, now);
}

std::string DatabaseIdentity::encode() const {
  std::string out(kMagic);
  putWord(out, definitionSize);
  // definitionSize is the size of the whole file, while definition may hold only its first part up
  // to the read limit, so the length held is written separately.
  putWord(out, definition.size());
  out.append(reinterpret_cast<const char*>(definition.data()), definition.size());
  putIdentity(out, definitionFile);
  putWord(out, dataPath.size());
  out.append(dataPath);
  putIdentity(out, dataFile);
  putWord(out, dataSize);
  return out;
}

DatabaseIdentity DatabaseIdentity::decode(std::string_view bytes) {
  Reader in(bytes);
  if (in.take(kMagic.size()) != kMagic) throw std::invalid_argument("not a database identity");
  DatabaseIdentity id;
  id.definitionSize = in.word();
  // The length comes first and is checked by take, so a length beyond the input throws before
  // anything is copied.
  const std::string_view definition = in.take(in.word());
  id.definition.assign(definition.begin(), definition.end());
  id.definitionFile = takeIdentity(in);
  id.dataPath = std::string(in.take(in.word()));
  id.dataFile = takeIdentity(in);
  id.dataSize = in.word();
  if (!in.done()) throw std::invalid_argument("not a database identity: bytes after its end");
  return id;
}

Error databaseChangedError(const std::string& database, DatabaseChange change,
                           const DatabaseIdentity& then, const DatabaseIdentity& now) {
  const std::string head = database + " changed since it was opened: ";
  const std::string data =
      then.dataPath.empty() ? "its data file" : "its data file " + then.dataPath;
  // The identity's size is used where there is one; a database in memory has none and falls back
  // on dataSize.
  const uint64_t before = then.dataFile ? then.dataFile->size : then.dataSize;
  const uint64_t after = now.dataFile ? now.dataFile->size : now.dataSize;
  std::string what;
  switch (change) {
    case DatabaseChange::None:
    case DatabaseChange::DefinitionChanged:
      what = "its definition file was rewritten (" + bytes(then.definitionSize) + " then, " +
             bytes(now.definitionSize) + " now)";
      // All three conditions count: a definition file on disk that was emptied still has an
      // identity, so it is told as 0 bytes now and not as unreadable.
      if (now.definitionSize == 0 && now.definition.empty() && !now.definitionFile)
        what = "its definition file cannot be read any more";
      break;
    case DatabaseChange::DataFileReplaced: what = data + " was replaced by another file"; break;
    case DatabaseChange::DataFileGrown:
      what = data + " grew from " + bytes(before) + " to " + bytes(after);
      break;
    case DatabaseChange::DataFileCut:
      what = data + " was cut from " + bytes(before) + " to " + bytes(after);
      break;
    case DatabaseChange::DataFileRewritten:
      what = data + " was rewritten (" + bytes(before) + " then and now)";
      break;
    case DatabaseChange::DataFileGone: what = data + " has gone"; break;
  }
  return Error(ErrorCode::DatabaseChanged, database, head + what + "; open it again to read it",
               changeWord(change));
}

}  // namespace zuved
