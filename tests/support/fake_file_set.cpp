// fake_file_set.cpp - the HostFile routines over the in-memory set.
#include "fake_file_set.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <unordered_map>

namespace zuved::testing {
namespace {

// Written as the count of a failed read: it has no meaning, and a reader
// that trusts it shows up at once.
constexpr uint32_t kFailedReadCount = 0xA5A5A5A5u;

// The sets alive on this thread, with the current one last. The slot routines receive just a
// HostFile pointer and search here for the set it belongs to. As the list is per thread, a file
// used on a thread other than that of its set is treated as a stranger.
thread_local std::vector<FakeFileSet*> liveSets;

const char* opName(HostOp op) {
  switch (op) {
    case HostOp::Close: return "close";
    case HostOp::Read: return "read";
    case HostOp::Seek: return "seek";
    case HostOp::Tell: return "tell";
    case HostOp::Open: return "open";
  }
  return "?";
}

}  // namespace

// Gives the short form used in summaries. A read of 100 that got 40 is read(100)=40, a full one is
// read(100), and a failed one is read(100)=fail without a count.
std::string HostCall::str() const {
  std::string s = opName(op);
  switch (op) {
    case HostOp::Read:
      s += "(" + std::to_string(wanted) + ")";
      if (status == 0 && got != wanted) s += "=" + std::to_string(got);
      break;
    case HostOp::Seek:
      s += "(" + std::to_string(origin) + "," + std::to_string(offset) + ")";
      break;
    case HostOp::Open: s += "(" + std::to_string(kind) + ",'" + file + "')"; break;
    default: break;
  }
  if (status != 0) s += "=fail";
  return s;
}

// One opened file. The library holds the address of slots, and the set finds the Object again from
// that address. A closed Object stays in the set, so that a later call through the old pointer is
// recognised as misuse.
struct FakeFileSet::Object {
  HostFile slots{};
  FakeFileSet* set = nullptr;
  std::string name;
  // Kept per open, so two opens of the same name read independently.
  uint32_t pos = 0;
  int instance = 0;
  // True for files opened through the open slot, false for those from openForHost;
  // serviceFilesOpen counts the former.
  bool byService = false;
  bool closed = false;
  bool poison = false;
};

// The routines in the HostFile slots.
struct FakeFileRoutines {
  // Finds the object behind a HostFile among the thread's live sets
  // without touching memory that may not be ours.
  static FakeFileSet::Object* lookup(const HostFile* file) {
    for (auto* set : liveSets) {
      if (auto* obj = set->find(file)) return obj;
    }
    return nullptr;
  }

  // Calls on a stranger, a closed object or the poison object: logged as
  // misuse on whichever set can be found, answered with failure.
  static bool misused(FakeFileSet::Object* obj, HostOp op) {
    if (obj && !obj->closed && !obj->poison) return false;
    // A stranger belongs to no set, so its misuse is charged to the current one.
    FakeFileSet* set = obj ? obj->set : FakeFileSet::current();
    if (set) {
      ++set->misuses_;
      HostCall c;
      c.op = op;
      c.file = obj ? (obj->poison ? "<failed open>" : obj->name) : "<stranger>";
      c.instance = obj ? obj->instance : 0;
      c.status = -1;
      c.afterClose = obj && obj->closed;
      set->record(c);
    }
    return true;
  }

  // A close that fails by an injected fault still closes the object, so a second attempt counts as
  // misuse.
  static int32_t close(HostFile* file) {
    auto* obj = lookup(file);
    if (misused(obj, HostOp::Close)) return -1;
    HostCall c;
    c.op = HostOp::Close;
    c.file = obj->name;
    c.instance = obj->instance;
    obj->closed = true;  // the fault, if any, is only in the answer
    if (obj->set->takeFault(HostOp::Close, obj->name)) {
      c.status = -1;
      c.injected = true;
    }
    const int32_t status = c.status;
    obj->set->record(c);
    return status;
  }

  // Misuse is answered first, then an injected fault, then the failure at the end of the file;
  // what is left copies bytes. Misuse returns before takeFault, so it does not advance the count
  // of a fault rule.
  static int32_t read(HostFile* file, void* dest, uint32_t wanted, uint32_t* got) {
    auto* obj = lookup(file);
    if (misused(obj, HostOp::Read)) {
      if (got) *got = kFailedReadCount;
      return -1;
    }
    FakeFileSet& set = *obj->set;
    HostCall c;
    c.op = HostOp::Read;
    c.file = obj->name;
    c.instance = obj->instance;
    c.wanted = wanted;
    // The contents are looked up by name at each read, so add, append, truncate and remove take
    // effect on files already open. A removed file reads as empty.
    const auto it = set.files_.find(obj->name);
    const Bytes empty;
    const Bytes& bytes = it == set.files_.end() ? empty : it->second;
    const ReadBehaviour behaviour =
        set.behaviour_.count(obj->name) ? set.behaviour_.at(obj->name) : ReadBehaviour{};
    const uint32_t size = static_cast<uint32_t>(bytes.size());
    // A seek or a truncation can leave pos beyond the end, where the unsigned subtraction would
    // wrap to a huge count.
    const uint32_t left = obj->pos < size ? size - obj->pos : 0;
    if (set.takeFault(HostOp::Read, obj->name)) {
      c.status = -1;
      c.injected = true;
    } else if (left == 0 && behaviour.failAtEnd && wanted > 0) {
      c.status = -1;
    }
    if (c.status != 0) {
      *got = kFailedReadCount;
      c.got = 0;
    } else {
      uint32_t n = std::min(wanted, left);
      // With 100 bytes, pos 90 and 32 wanted, 10 are left; a maxChunk of 4 then returns 4 and
      // moves pos to 94.
      if (behaviour.maxChunk > 0) n = std::min(n, behaviour.maxChunk);
      if (n > 0) std::memcpy(dest, bytes.data() + obj->pos, n);
      obj->pos += n;
      *got = n;
      c.got = n;
    }
    const int32_t status = c.status;
    set.record(c);
    return status;
  }

  static int32_t seek(HostFile* file, uint32_t origin, int32_t offset) {
    auto* obj = lookup(file);
    if (misused(obj, HostOp::Seek)) return -1;
    FakeFileSet& set = *obj->set;
    HostCall c;
    c.op = HostOp::Seek;
    c.file = obj->name;
    c.instance = obj->instance;
    c.origin = origin;
    c.offset = offset;
    const auto it = set.files_.find(obj->name);
    const int64_t size = it == set.files_.end() ? 0 : int64_t(it->second.size());
    // An origin other than the start or the end leaves -1 here and fails below. With a size of
    // 100, -20 from the end gives 80, while -120 gives -20 and fails. The sum is made in 64 bits
    // so that it cannot wrap.
    int64_t target = -1;
    if (origin == ZUVED_SEEK_SET) target = offset;
    if (origin == ZUVED_SEEK_END) target = size + offset;
    if (set.takeFault(HostOp::Seek, obj->name)) {
      c.status = -1;
      // A failed seek leaves pos where it was. A target past the end is accepted, and reads from
      // there find nothing left.
      c.injected = true;
    } else if (target < 0 || target > 0xFFFFFFFFll) {
      c.status = -1;
    } else {
      obj->pos = static_cast<uint32_t>(target);
    }
    const int32_t status = c.status;
    set.record(c);
    return status;
  }

  static int32_t tell(HostFile* file, uint32_t* position) {
    auto* obj = lookup(file);
    if (misused(obj, HostOp::Tell)) return -1;
    HostCall c;
    c.op = HostOp::Tell;
    c.file = obj->name;
    c.instance = obj->instance;
    // On a fault *position is left unwritten; on success the position is also logged in got.
    if (obj->set->takeFault(HostOp::Tell, obj->name)) {
      c.status = -1;
      c.injected = true;
    } else {
      *position = obj->pos;
      c.got = obj->pos;
    }
    const int32_t status = c.status;
    obj->set->record(c);
    return status;
  }

  // This slot is given no HostFile, so the set has to be found otherwise: a path opens in the
  // current set, a relative name in the set of its reference file. A malformed request counts as
  // misuse and then fails like a missing file.
  static int32_t open(HostFile** out, uint32_t kind, const void* name, uint32_t mode) {
    HostCall c;
    c.op = HostOp::Open;
    c.kind = kind;
    c.mode = mode;
    FakeFileSet* set = FakeFileSet::current();
    bool wellFormed = name != nullptr;
    if (wellFormed && kind == ZUVED_OPEN_PATH) {
      c.file = static_cast<const char*>(name);
    } else if (wellFormed && kind == ZUVED_OPEN_RELATIVE) {
      const auto* spec = static_cast<const RelativeFileSpec*>(name);
      auto* ref = lookup(spec->reference);
      // The search for the terminator stops at the field's size; a name that fills the whole field
      // has none and is refused.
      const size_t len = strnlen(spec->bareName, ZUVED_BARE_NAME_SIZE);
      c.file.assign(spec->bareName, len);
      if (!ref || ref->closed || ref->poison || len == ZUVED_BARE_NAME_SIZE) {
        wellFormed = false;
        c.reference = ref ? ref->name : "<stranger>";
      } else {
        c.reference = ref->name;
        set = ref->set;
      }
    } else {
      wellFormed = false;
    }
    // Without a set there is neither a log nor a poison object, so this is the one failure that
    // hands back null.
    if (!set) {
      *out = nullptr;
      return -1;
    }
    if (!wellFormed) ++set->misuses_;

    FakeFileSet::Object* obj = nullptr;
    // Asked before the file is looked for, so an open of a missing file counts towards a fault
    // rule too.
    if (set->takeFault(HostOp::Open, c.file)) {
      c.injected = true;
    } else if (wellFormed && set->contains(c.file)) {
      obj = set->newObject(c.file, /*byService=*/true);
    }
    if (obj) {
      c.instance = obj->instance;
      *out = &obj->slots;
    } else {
      // A failed open hands out the poison object instead of null. A caller that ignores the
      // status and goes on using the file is then logged as misuse, where null would crash it.
      c.status = -1;
      *out = &set->poison_->slots;
    }
    const int32_t status = c.status;
    set->record(c);
    return status;
  }
};

// ---- FakeFileSet -------------------------------------------------------------

FakeFileSet::FakeFileSet() {
  liveSets.push_back(this);
  poison_ = std::make_unique<Object>();
  poison_->set = this;
  poison_->poison = true;
  // The slots are filled in here once, and newObject copies them into each opened file.
  poison_->slots = {&FakeFileRoutines::close, &FakeFileRoutines::read, nullptr,
                    &FakeFileRoutines::seek,  &FakeFileRoutines::tell, nullptr,
                    &FakeFileRoutines::open};
}

FakeFileSet::~FakeFileSet() {
  // Without this, lookup would follow a pointer to a destroyed set.
  liveSets.erase(std::remove(liveSets.begin(), liveSets.end(), this), liveSets.end());
}

// Moves the set to the end of the list, where current() looks, and keeps it listed once.
void FakeFileSet::makeCurrent() {
  liveSets.erase(std::remove(liveSets.begin(), liveSets.end(), this), liveSets.end());
  liveSets.push_back(this);
}

FakeFileSet* FakeFileSet::current() { return liveSets.empty() ? nullptr : liveSets.back(); }

void FakeFileSet::add(const std::string& name, Bytes bytes) { files_[name] = std::move(bytes); }

void FakeFileSet::remove(const std::string& name) { files_.erase(name); }

bool FakeFileSet::contains(const std::string& name) const { return files_.count(name) != 0; }

const Bytes& FakeFileSet::bytes(const std::string& name) const {
  const auto it = files_.find(name);
  if (it == files_.end()) throw std::out_of_range("no file " + name);
  return it->second;
}

// An unknown name throws, here and in truncate.
void FakeFileSet::append(const std::string& name, std::span<const uint8_t> more) {
  auto& b = files_.at(name);
  b.insert(b.end(), more.begin(), more.end());
}

void FakeFileSet::truncate(const std::string& name, size_t size) {
  auto& b = files_.at(name);
  if (size < b.size()) b.resize(size);
}

void FakeFileSet::setReadBehaviour(const std::string& name, ReadBehaviour behaviour) {
  behaviour_[name] = behaviour;
}

// Each Object is allocated on its own, so its address stays fixed when objects_ grows. The keys of
// index_ and the HostFile pointers already handed out depend on that.
FakeFileSet::Object* FakeFileSet::newObject(const std::string& name, bool byService) {
  auto obj = std::make_unique<Object>();
  obj->slots = poison_->slots;
  obj->set = this;
  obj->name = name;
  obj->instance = nextInstance_++;
  obj->byService = byService;
  index_[&obj->slots] = obj.get();
  objects_.push_back(std::move(obj));
  return objects_.back().get();
}

FakeFileSet::Object* FakeFileSet::find(const HostFile* file) const {
  // The poison object is not in index_, so it needs its own test.
  if (file == &poison_->slots) return poison_.get();
  const auto it = index_.find(file);
  return it == index_.end() ? nullptr : it->second;
}

// Host opens and closes are not logged and take no faults, so the log and the fault counts hold
// the library's calls.
HostFile* FakeFileSet::openForHost(const std::string& name) {
  if (!contains(name)) return nullptr;
  return &newObject(name, /*byService=*/false)->slots;
}

// A null or unknown pointer is ignored, and closing twice does no harm.
void FakeFileSet::closeForHost(HostFile* file) {
  if (auto* obj = find(file)) obj->closed = true;
}

size_t FakeFileSet::serviceFilesOpen() const {
  return static_cast<size_t>(std::count_if(
      objects_.begin(), objects_.end(), [](const auto& o) { return o->byService && !o->closed; }));
}

// The poison object is not in objects_, so failed opens do not count as open files.
size_t FakeFileSet::filesOpen() const {
  return static_cast<size_t>(
      std::count_if(objects_.begin(), objects_.end(), [](const auto& o) { return !o->closed; }));
}

std::vector<std::string> FakeFileSet::unclosedServiceFiles() const {
  std::vector<std::string> out;
  for (const auto& o : objects_) {
    if (o->byService && !o->closed) out.push_back(o->name);
  }
  return out;
}

std::string FakeFileSet::nameOf(const HostFile* file) const {
  const Object* obj = find(file);
  return obj && !obj->poison ? obj->name : "";
}

void FakeFileSet::failNth(HostOp op, int n, const std::string& file) {
  faults_.push_back({op, file, n, false});
}

void FakeFileSet::failFrom(HostOp op, int n, const std::string& file) {
  faults_.push_back({op, file, n, true});
}

void FakeFileSet::clearFaults() { faults_.clear(); }

// Goes through all rules even after one has matched, so that each keeps its own count of matching
// calls. A rule with an empty file name matches calls on any file.
bool FakeFileSet::takeFault(HostOp op, const std::string& file) {
  bool fail = false;
  for (auto& rule : faults_) {
    if (rule.op != op || (!rule.file.empty() && rule.file != file)) continue;
    // Raised before the comparison, so calls are numbered from 1: from a seen of 0, a first of 3
    // fails the third matching call, and an onwards rule fails those after it too.
    ++rule.seen;
    if (rule.seen == rule.first || (rule.onwards && rule.seen > rule.first)) {
      fail = true;
    }
  }
  return fail;
}

void FakeFileSet::setAfterCall(std::function<void(FakeFileSet&, const HostCall&)> hook) {
  afterCall_ = std::move(hook);
}

// The routines call this after they have changed the file's state, and the hook runs after the
// call is logged, so it sees both. It can change the set's files to take effect from the next
// call, and it runs with logging off as well.
void FakeFileSet::record(HostCall call) {
  if (logging_) log_.push_back(call);
  if (afterCall_) afterCall_(*this, call);
}

std::vector<HostCall> FakeFileSet::calls(const std::string& file) const {
  std::vector<HostCall> out;
  for (const auto& c : log_) {
    if (c.file == file) out.push_back(c);
  }
  return out;
}

std::string FakeFileSet::summary(const std::string& file, size_t since) const {
  std::string out;
  // since is an index into the log, so the log's size taken before a step limits the text to that
  // step's calls; a value past the end gives an empty string.
  for (size_t i = since; i < log_.size(); ++i) {
    if (!file.empty() && log_[i].file != file) continue;
    if (!out.empty()) out += ", ";
    out += log_[i].str();
  }
  return out;
}

std::vector<uint32_t> FakeFileSet::readSizes(const std::string& file) const {
  std::vector<uint32_t> out;
  for (const auto& c : log_) {
    // Lists what reads delivered, not what they asked for; one that failed by an injected fault
    // shows as 0.
    if (c.op == HostOp::Read && c.file == file) out.push_back(c.got);
  }
  return out;
}

size_t FakeFileSet::count(HostOp op, const std::string& file) const {
  return static_cast<size_t>(std::count_if(log_.begin(), log_.end(), [&](const HostCall& c) {
    return c.op == op && (file.empty() || c.file == file);
  }));
}

}  // namespace zuved::testing
