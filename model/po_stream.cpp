#include "model/po_stream.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "model/po_container.h"
#include "platform/bytes/bigendian.h"

// ---------------------------------------------------------------------------------------------
// PoDeviceMemory

PoDeviceMemory::PoDeviceMemory(unsigned initial, unsigned increment) : increment_(increment) {
  // A fixed buffer is written out whole (a segment of its size), so it starts zeroed; a
  // growable one is only ever read up to size(), and zeroing it would touch every page twice.
  start_ = static_cast<uint8_t*>(increment ? malloc(initial ? initial : 1) : calloc(initial ? initial : 1, 1));
  end_ = start_ ? initial : 0;
}

PoDeviceMemory::~PoDeviceMemory() { free(start_); }

void PoDeviceMemory::allocBuffer(unsigned needed) {
  size_t grown = 0;
  if (increment_ > 0) {
    size_t target = needed;
    if (2 * end_ > target) target = 2 * end_;
    grown = ((target + 1) / increment_ + 1) * size_t(increment_);
  }
  uint8_t* p = grown && grown <= UINT32_MAX ? static_cast<uint8_t*>(realloc(start_, grown)) : nullptr;
  if (!p) {
    if (increment_ == 0) poError("Record buffer of fixed size %zu is full", end_);
    else poError("Can't grow the record buffer to hold %u bytes", needed);
    free(start_);
    start_ = nullptr;
    pos_ = end_ = 0;
    return;
  }
  start_ = p;
  end_ = grown;
}

void PoDeviceMemory::writeGrowing(const void* p, unsigned n) {
  if (!start_) return;
  if (pos_ + n > end_) {
    size_t needed = pos_ + size_t(n);
    if (needed > UINT32_MAX) { allocBuffer(UINT32_MAX); return; }
    allocBuffer(unsigned(needed));
    if (!start_) return;
  }
  memcpy(start_ + pos_, p, n);
  pos_ += n;
}

void PoDeviceMemory::write(char c, unsigned n) {
  if (!start_) return;
  if (pos_ + n > end_) {
    size_t needed = pos_ + size_t(n);
    if (needed > UINT32_MAX) { allocBuffer(UINT32_MAX); return; }
    allocBuffer(unsigned(needed));
    if (!start_) return;
  }
  memset(start_ + pos_, c, n);
  pos_ += n;
}

// ---------------------------------------------------------------------------------------------
// Objects by identity, of the objects read (keyed by PId in archive type 2) and of the
// objects written with sharing. The entries lie in arrival order in one array grown in place by
// realloc (no copy of the pages already written where the allocator can remap them); a
// power-of-two index of 32-bit entry numbers, kept at most half full and probed linearly,
// finds them. The index is a sixth of the size a table of whole entries would have, so it
// mostly stays in cache, and rebuilding it on growth reads the stored hashes in order.
class PoIdentityTable {
 public:
  explicit PoIdentityTable(PbArchiveType type) : byPId_(type == 2) {}
  ~PoIdentityTable() { clear(); }
  PoIdentityTable(const PoIdentityTable&) = delete;
  PoIdentityTable& operator=(const PoIdentityTable&) = delete;

  PbUId key(const PoBase& o) const { return byPId_ ? o.pid() : o.who(); }
  PoBase* find(const PbUId& id) const {
    if (!index_) return nullptr;
    uint32_t h = hash(id);
    for (size_t i = h & mask_;; i = (i + 1) & mask_) {
      uint32_t e = index_[i];
      if (e == kEmpty) return nullptr;
      const Entry& x = entries_[e];
      if (x.hash == h && same(x, id)) return x.obj;
    }
  }
  // False when an object with that identity is already held.
  bool insert(PoBase* obj) {
    PbUId id = key(*obj);
    if (count_ == capacity_ && !growEntries()) poFatal("Out of memory for the table of objects");
    if (2 * (count_ + 1) > mask_ + 1 && !growIndex()) poFatal("Out of memory for the table of objects");
    uint32_t h = hash(id);
    for (size_t i = h & mask_;; i = (i + 1) & mask_) {
      uint32_t e = index_[i];
      if (e == kEmpty) {
        Entry& x = entries_[count_];
        id.toC(&x.id);
        x.hash = h;
        x.obj = obj;
        index_[i] = uint32_t(count_++);
        return true;
      }
      const Entry& x = entries_[e];
      if (x.hash == h && same(x, id)) return false;
    }
  }
  template <class F>
  void forEach(F&& f) const {
    for (size_t i = 0; i < count_; ++i) f(entries_[i].obj);
  }
  void clear() {
    free(entries_);
    free(index_);
    entries_ = nullptr;
    index_ = nullptr;
    count_ = capacity_ = 0;
    mask_ = 0;
  }

 private:
  struct Entry {
    c_PbUId id;
    uint32_t hash;
    PoBase* obj;
  };
  static constexpr uint32_t kEmpty = UINT32_MAX;

  static bool same(const Entry& x, const PbUId& id) {
    return x.id.microseconds == id.microseconds() && x.id.seconds == id.seconds() &&
           x.id.host == id.host();
  }
  static uint32_t hash(const PbUId& id) {
    uint64_t h = uint64_t(uint32_t(id.host())) * 0x9E3779B97F4A7C15ull;
    h ^= uint64_t(uint32_t(id.seconds())) << 32 | uint32_t(id.microseconds());
    h *= 0xBF58476D1CE4E5B9ull;
    return uint32_t(h ^ (h >> 31));
  }
  bool growEntries() {
    size_t n = capacity_ ? 2 * capacity_ : 64;
    if (n >= kEmpty) return false;
    void* p = realloc(entries_, n * sizeof(Entry));
    if (!p) return false;
    entries_ = static_cast<Entry*>(p);
    capacity_ = n;
    return true;
  }
  bool growIndex() {
    size_t n = index_ ? 2 * (mask_ + 1) : 128;
    uint32_t* p = static_cast<uint32_t*>(malloc(n * sizeof(uint32_t)));
    if (!p) return false;
    memset(p, 0xff, n * sizeof(uint32_t));
    free(index_);
    index_ = p;
    mask_ = n - 1;
    for (size_t e = 0; e < count_; ++e) {
      size_t i = entries_[e].hash & mask_;
      while (index_[i] != kEmpty) i = (i + 1) & mask_;
      index_[i] = uint32_t(e);
    }
    return true;
  }

  bool byPId_;
  Entry* entries_ = nullptr;
  uint32_t* index_ = nullptr;
  size_t count_ = 0;
  size_t capacity_ = 0;
  size_t mask_ = 0;
};

// ---------------------------------------------------------------------------------------------
// PoOutput

PoOutput::PoOutput(PoDeviceMemory& device)
    : device_(device), table_(new PoIdentityTable(0)), parent_(nullptr),
      classId_(ClassIdStream), start_(device.size()) {
  putHeader();
}

void PoOutput::closeStream() {
  table_->forEach([](PoBase* o) { o->unrefNoDelete(); });
  delete table_;
}

int PoOutput::put(PoBase* obj) {
  if (!obj) {
    PoOutput null(*this, ClassIdNull);
    return 0;
  }
  if (PoBase* known = table_->find(obj->who())) {
    PoOutput ref(*this, ClassIdPoReference);
    PoOutput base(ref, ClassIdPoBase);
    base << known->who();
    return 0;
  }
  if (obj->nrefs() >= 2) {
    obj->ref();
    if (!table_->insert(obj)) obj->unrefNoDelete();
  }
  PoOutput rec(*this, obj->whatIs());
  obj->write(rec);
  return 0;
}

PoOutput& PoOutput::operator<<(char v) { device_.write(&v, 1); return *this; }
PoOutput& PoOutput::operator<<(unsigned char v) { device_.write(&v, 1); return *this; }
PoOutput& PoOutput::operator<<(short v) { return *this << static_cast<unsigned short>(v); }
PoOutput& PoOutput::operator<<(unsigned short v) {
  uint8_t b[2]; be::put16(b, v); device_.write(b, 2); return *this;
}
PoOutput& PoOutput::operator<<(int v) { return *this << static_cast<unsigned int>(v); }
PoOutput& PoOutput::operator<<(unsigned int v) {
  uint8_t b[4]; be::put32(b, v); device_.write(b, 4); return *this;
}
PoOutput& PoOutput::operator<<(long v) { return *this << static_cast<unsigned int>(v); }
PoOutput& PoOutput::operator<<(unsigned long v) { return *this << static_cast<unsigned int>(v); }
PoOutput& PoOutput::operator<<(float v) {
  uint8_t b[4]; be::putf32(b, v); device_.write(b, 4); return *this;
}
PoOutput& PoOutput::operator<<(double v) {
  uint8_t b[8]; be::putf64(b, v); device_.write(b, 8); return *this;
}
PoOutput& PoOutput::operator<<(const char* text) {
  if (!text) text = "";
  device_.write(text, unsigned(strlen(text) + 1));
  return *this;
}
PoOutput& PoOutput::operator<<(const PbUId& id) {
  uint8_t b[20];
  be::put32(b, uint32_t(id.host()));
  be::put32(b + 4, uint32_t(id.seconds()));
  be::put32(b + 8, uint32_t(id.microseconds()));
  be::put32(b + 12, uint32_t(id.seconds()));
  be::put32(b + 16, uint32_t(id.microseconds()));
  device_.write(b, 20);
  return *this;
}

PoOutput& operator<<(PoOutput& out, PoBase& obj) {
  PoOutput rec(out, obj.whatIs());
  obj.write(rec);
  return out;
}

// ---------------------------------------------------------------------------------------------
// PoInput


// The objects read, found by identity; the stream holds two references on each, as a table
// of objects read that holds one of them would.
struct PoInput::Shared {
  std::istream& is;
  PbArchiveType type;
  PoIdentityTable byId;
  bool corrupt = false;
  Shared(std::istream& s, PbArchiveType t) : is(s), type(t), byId(t) {}
};

PoInput::PoInput(std::istream& is, PbArchiveType type)
    : own_(std::make_unique<Shared>(is, type)), shared_(own_.get()), parent_(nullptr) {
  uint8_t h[8];
  is.read(reinterpret_cast<char*>(h), 8);
  if (is.gcount() != 8) {
    if (is.gcount() > 0) corruptRecord("the stream ends inside the header of its outermost record");
    return;  // an absent stream reads as an empty record
  }
  uint32_t length = be::get32(h + 4);
  if (length < 8) {
    corruptRecord("the outermost record is shorter than its header");
    return;
  }
  // Every count inside is checked against its record's remaining bytes, so the outermost
  // length is checked against what the stream holds, where the stream can tell.
  std::streambuf* buffer = is.rdbuf();
  const std::streampos here = buffer ? buffer->pubseekoff(0, std::ios::cur, std::ios::in) : std::streampos(-1);
  if (here != std::streampos(-1)) {
    const std::streampos end = buffer->pubseekoff(0, std::ios::end, std::ios::in);
    buffer->pubseekpos(here, std::ios::in);
    if (end != std::streampos(-1) && int64_t(length) - 8 > int64_t(end - here)) {
      corruptRecord("the outermost record is longer than the stream");
      return;
    }
  }
  classId_ = poClassOf(be::get32(h));
  remaining_ = int64_t(length) - 8;
}

PoInput::PoInput(PoInput& parent)
    : shared_(parent.shared_), parent_(&parent), depth_(parent.depth_ + 1) {
  if (shared_->corrupt || parent.remaining_ < 8) return;
  if (depth_ > MaxDepth) {
    parent.corruptRecord("records are nested too deep");
    return;
  }
  uint8_t h[8];
  if (!parent.readRaw(h, 8)) return;
  parent.remaining_ -= 8;
  uint32_t length = be::get32(h + 4);
  if (length < 8 || int64_t(length) - 8 > parent.remaining_) {
    char what[128];
    snprintf(what, sizeof what, "a record of %u bytes where %lld bytes remain", length,
             static_cast<long long>(parent.remaining_ + 8));
    parent.corruptRecord(what);
    return;
  }
  parent.remaining_ -= int64_t(length) - 8;
  classId_ = poClassOf(be::get32(h));
  remaining_ = int64_t(length) - 8;
}

PoInput::~PoInput() {
  if (parent_) {
    skip(remaining_);
    return;
  }
  // Until its own references go, the stream keeps every object it read alive, so an object
  // deleted here (and the members its destructor lets go) is never touched again.
  std::vector<PoBase*> objects;
  shared_->byId.forEach([&objects](PoBase* o) { objects.push_back(o); });
  shared_->byId.clear();
  for (PoBase* o : objects) {
    o->unrefNoDelete();
    o->unref();
  }
}

void PoInput::release(PoBase* obj) {
  if (obj && obj->nrefs() == 0) delete obj;
}

PoBase* PoInput::known(const PoBase& key) const {
  return shared_->byId.find(shared_->byId.key(key));
}

PbArchiveType PoInput::mode() const { return shared_->type; }
bool PoInput::corrupt() const { return shared_->corrupt; }

void PoInput::corruptRecord(const char* what) {
  if (!shared_->corrupt) poError("Corrupt record stream: %s", what);
  shared_->corrupt = true;
  remaining_ = 0;
}

bool PoInput::readRaw(void* p, size_t n) {
  if (shared_->corrupt) return false;
  // Straight from the buffer: the stream's own read costs a sentry for every value.
  std::istream& is = shared_->is;
  std::streambuf* buffer = is.good() ? is.rdbuf() : nullptr;
  if (!buffer || size_t(buffer->sgetn(static_cast<char*>(p), std::streamsize(n))) != n) {
    is.setstate(std::ios::eofbit | std::ios::failbit);
    corruptRecord("the stream ends inside a record");
    return false;
  }
  return true;
}

void PoInput::skip(int64_t n) {
  if (n <= 0 || shared_->corrupt) return;
  shared_->is.ignore(std::streamsize(n));
  if (shared_->is.gcount() != n) corruptRecord("the stream ends inside a record");
  remaining_ = 0;
}

bool PoInput::fixed(void* p, size_t n) {
  if (remaining_ < int64_t(n)) return false;
  uint8_t b[8];
  if (!readRaw(b, n)) return false;
  remaining_ -= int64_t(n);
  memcpy(p, b, n);
  return true;
}

unsigned PoInput::read(void* p, unsigned n) {
  int64_t k = remaining_ < int64_t(n) ? remaining_ : int64_t(n);
  if (k <= 0 || !readRaw(p, size_t(k))) return 0;
  remaining_ -= k;
  return unsigned(k);
}

PoInput& PoInput::operator>>(char& v) { uint8_t b; if (fixed(&b, 1)) v = char(b); return *this; }
PoInput& PoInput::operator>>(unsigned char& v) { uint8_t b; if (fixed(&b, 1)) v = b; return *this; }
PoInput& PoInput::operator>>(short& v) { uint8_t b[2]; if (fixed(b, 2)) v = short(be::get16(b)); return *this; }
PoInput& PoInput::operator>>(unsigned short& v) { uint8_t b[2]; if (fixed(b, 2)) v = be::get16(b); return *this; }
PoInput& PoInput::operator>>(int& v) { uint8_t b[4]; if (fixed(b, 4)) v = int(be::get32(b)); return *this; }
PoInput& PoInput::operator>>(unsigned int& v) { uint8_t b[4]; if (fixed(b, 4)) v = be::get32(b); return *this; }
PoInput& PoInput::operator>>(long& v) { uint8_t b[4]; if (fixed(b, 4)) v = int32_t(be::get32(b)); return *this; }
PoInput& PoInput::operator>>(unsigned long& v) { uint8_t b[4]; if (fixed(b, 4)) v = be::get32(b); return *this; }
PoInput& PoInput::operator>>(float& v) { uint8_t b[4]; if (fixed(b, 4)) v = be::getf32(b); return *this; }
PoInput& PoInput::operator>>(double& v) { uint8_t b[8]; if (fixed(b, 8)) v = be::getf64(b); return *this; }

PoInput& PoInput::operator>>(PbUId& id) {
  if (shared_->type != 0) return *this;
  uint8_t b[20];
  if (remaining_ < 20 || !readRaw(b, 20)) return *this;
  remaining_ -= 20;
  id = PbUId(int32_t(be::get32(b)), int32_t(be::get32(b + 12)), int32_t(be::get32(b + 16)));
  return *this;
}

PoInput& PoInput::operator>>(std::string& text) {
  text.clear();
  char c;
  while (remaining_ > 0) {
    if (!fixed(&c, 1) || c == 0) break;
    text.push_back(c);
  }
  return *this;
}

size_t PoInput::readText(char* buffer, size_t size) {
  size_t k = 0;
  char c;
  while (remaining_ > 0) {
    if (!fixed(&c, 1) || c == 0) break;
    if (k + 1 < size) buffer[k++] = c;
  }
  if (size) buffer[k] = 0;
  return k;
}

PoBase* PoInput::get() {
  PoInput rec(*this);
  int cls = rec.whatIs();
  if (cls == 0) return nullptr;
  if (cls < 0) {
    poError("Invalid class encountered");
    return nullptr;
  }
  // Only a stream of archive type 0 stores the identities of its objects.
  PoBase* obj = shared_->type == 0 ? poCreateUnstamped(cls) : poCreate(cls);
  if (!obj) return rec.get();
  obj->read(rec);
  obj->settleIdentity();
  if (obj->isA(ClassIdPoReference)) {
    PoBase* found = known(*obj);
    delete obj;
    return found;
  }
  if (shared_->byId.insert(obj)) {
    obj->ref();
    obj->ref();
    return obj;
  }
  // Otherwise it is already known by that identifier: the stream keeps no reference on it. An
  // object of another class under an identity the stream stores comes from a damaged stream:
  // it takes an identity of its own, or written again it would become a reference to the first.
  if (shared_->type == 0) {
    const PoBase* holder = shared_->byId.find(obj->who());
    if (holder && holder->whatIs() != obj->whatIs()) obj->stamp();
  }
  return obj;
}

PoInput& operator>>(PoInput& in, PoBase& obj) {
  PoInput rec(in);
  int cls = rec.whatIs();
  if (cls == 0) return in;
  if (obj.isA(cls)) obj.read(rec);
  else if (cls > 0) rec >> obj;
  return in;
}

PbError poClassRead(PoInput& in, PoBase& obj) {
  if (poClassTable().rows() == 0) return 0;
  PoInput rec(in);
  int cls = rec.whatIs();
  if (cls == 0) return 0;
  if (cls < 0) {
    poError("Invalid class encountered");
    return 0;
  }
  int needed = poClassTable().needs(cls);
  if (needed >= 0 && obj.isA(needed)) poRead(rec, &obj, cls);
  else poClassRead(rec, obj);
  return 0;
}
