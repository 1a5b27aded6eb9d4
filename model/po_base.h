// Persistent objects: identity, reference counting, the class registry, the record tag of a
// class id, the registry of persistent functions and the library's diagnostic channel.
#pragma once

#include <cstdint>
#include <ctime>

class PoInput;
class PoOutput;

using PbError = int32_t;  // 0 success, 1 failure

// The class ids of every persistent class of the system. Id 1 tags the outermost record of a
// stream and id 0 an empty record; neither is registered.
constexpr int32_t ClassIdNull = 0;
constexpr int32_t ClassIdStream = 1;
constexpr int32_t ClassIdPoBase = 2;
constexpr int32_t ClassIdPoReference = 3;
constexpr int32_t ClassIdPoContainer = 4;
constexpr int32_t ClassIdPoSearchTree = 9;
constexpr int32_t ClassIdPoAvlTree = 10;
constexpr int32_t ClassIdPoString = 11;
constexpr int32_t ClassIdPoPointerBase = 13;
constexpr int32_t ClassIdMoClip = 101;
constexpr int32_t ClassIdMoVideo = 102;
constexpr int32_t ClassIdMoVSource = 103;
constexpr int32_t ClassIdTimecode = 104;
constexpr int32_t ClassIdMoVEdit = 105;
constexpr int32_t ClassIdMoVTW = 110;
constexpr int32_t ClassIdMoTrack = 111;
constexpr int32_t ClassIdMoAudio = 112;
constexpr int32_t ClassIdMoASource = 113;
constexpr int32_t ClassIdMoAFile = 114;
constexpr int32_t ClassIdMoARecord = 115;
constexpr int32_t ClassIdMoATone = 116;
constexpr int32_t ClassIdMoVSrcVirtual = 118;
constexpr int32_t ClassIdPoPointerMoClip = 120;
constexpr int32_t ClassIdMoMontage = 121;
constexpr int32_t ClassIdMoShot = 122;
constexpr int32_t ClassIdMoTransition = 125;
constexpr int32_t ClassIdMoDissolve = 126;
constexpr int32_t ClassIdArchiveHeader = 200;
constexpr int32_t ClassIdArchiveTOC = 201;
constexpr int32_t ClassIdArchiveBAT = 202;
constexpr int32_t ClassIdArchiveSeg = 210;
constexpr int32_t ClassIdVideoArchiveSeg = 211;
constexpr int32_t ClassIdAudioArchiveSeg = 213;
constexpr int32_t ClassIdDisplayManager = 216;
constexpr int32_t ClassIdArchiveEntry = 221;
constexpr int32_t ClassIdClipEntry = 224;
constexpr int32_t ClassIdVideoEntry = 226;
constexpr int32_t ClassIdAudioEntry = 227;
constexpr int32_t ClassIdCollectionEntry = 230;
constexpr int32_t ClassIdReelEntry = 231;
constexpr int32_t ClassIdDesktopEntry = 232;
constexpr int32_t ClassIdCatalogEntry = 233;
constexpr int32_t ClassIdPartitionEntry = 234;
constexpr int32_t ClassIdDeviceData = 250;
constexpr int32_t ClassIdDeviceDataSlate = 251;
constexpr int32_t ClassIdDeviceDataVideo = 253;
constexpr int32_t ClassIdDeviceDataAudio = 254;

// Persistent-function codes.
constexpr int32_t FunctionCodeSortByUId = 0;
constexpr int32_t FunctionCodeSortByPId = 1;
constexpr int32_t FunctionCodeArchiveSegCompareId = 200;

// The wall clock identities are made from (the kernel's coarse real-time clock); a test may
// set another.
using PbWallClock = void (*)(timespec*);
extern PbWallClock PbUIdWallClock;

struct c_PbUId {
  int32_t host;
  int32_t seconds;
  int32_t microseconds;
};

// Unique object identifier: creating host, then creation time in seconds and microseconds.
// Identifiers made by one process are strictly increasing in (seconds, microseconds), so two
// objects never share one even when they are made within the same microsecond.
class PbUId {
 public:
  PbUId();
  explicit PbUId(long all);
  PbUId(int32_t host, int32_t seconds, int32_t microseconds)
      : host_(host), seconds_(seconds), microseconds_(microseconds) {}
  PbUId(const c_PbUId& c) : host_(c.host), seconds_(c.seconds), microseconds_(c.microseconds) {}

  void toC(c_PbUId* c) const { c->host = host_; c->seconds = seconds_; c->microseconds = microseconds_; }
  void touch();
  bool isValid() const { return host_ != 0 || seconds_ != 0 || microseconds_ != 0; }
  int cmp(const PbUId& o) const;
  bool operator==(const PbUId& o) const {
    return host_ == o.host_ && seconds_ == o.seconds_ && microseconds_ == o.microseconds_;
  }
  bool operator!=(const PbUId& o) const { return !(*this == o); }
  bool operator<(const PbUId& o) const { return cmp(o) < 0; }
  bool operator>(const PbUId& o) const { return cmp(o) > 0; }
  // "host.yymmddHHMMSS.microseconds"; the text lives in a static buffer overwritten by the
  // next call.
  const char* toString() const;

  int32_t host() const { return host_; }
  int32_t seconds() const { return seconds_; }
  int32_t microseconds() const { return microseconds_; }

 private:
  int32_t host_;
  int32_t seconds_;
  int32_t microseconds_;
};

// Root of every persistent class.
class PoBase {
 public:
  PoBase();
  // A copy is a new persistent object: it gets its own identity and no references.
  PoBase(const PoBase&) : PoBase() {}
  PoBase& operator=(const PoBase&) { return *this; }
  virtual ~PoBase();

  virtual PbUId who() const { return uid_; }
  virtual bool isValid() const { return valid_ != 0; }
  virtual void touch() { dirty_ = 1; }
  virtual void stamp() { uid_.touch(); }
  virtual bool isDirty() const { return dirty_ != 0; }
  virtual void reset() { dirty_ = 0; }
  virtual int whatIs() const { return ClassIdPoBase; }
  virtual bool isA(int id) const { return id == ClassIdPoBase; }
  virtual int ref() { return ++refs_; }
  virtual int unref();
  virtual int unrefNoDelete() { return --refs_; }
  virtual int nrefs() const { return refs_; }
  virtual PbError read(PoInput& in);
  virtual PbError write(PoOutput& out);

  // The identity this object carried in the stream it was read from (archive type 2 only).
  PbUId pid() const { return pid_; }
  // Gives an object made by poCreateUnstamped a stamp, unless reading it (or its
  // constructor) has set its identity.
  void settleIdentity() {
    if (unstamped_ && !uid_.isValid()) uid_.touch();
    unstamped_ = false;
  }

 protected:
  bool unstamped_ = false;  // made by poCreateUnstamped, identity not yet read
  PbUId uid_;
  PbUId pid_{0};
  int32_t refs_ = 0;
  int32_t dirty_ = 0;
  int32_t valid_ = 1;
};

using PoCreateFunction = PoBase* (*)();
using PoReadFunction = PbError (*)(PoInput&, PoBase*);
using PoAnyFunction = void (*)();
using PoCompareFunction = int (*)(const PoBase&, const PoBase&);

// The class registry: one row per class id.
class ClassTable {
 public:
  ClassTable() = default;
  ~ClassTable() { delete[] rows_; }
  ClassTable(const ClassTable&) = delete;
  ClassTable& operator=(const ClassTable&) = delete;
  int insert(int id, const char* name, PoCreateFunction create, PoReadFunction read, int needed);
  int remove(int id);
  const char* name(int id);
  PoBase* create(int id);
  PbError read(int id, PoInput& in, PoBase* obj);
  int needs(int id);
  int rows() const { return count_; }

  struct Row {
    const char* name = nullptr;
    PoCreateFunction create = nullptr;
    PoReadFunction read = nullptr;
    int32_t needed = -1;
  };

 private:
  Row* row(int id) { return id >= 0 && id < count_ ? &rows_[id] : nullptr; }
  Row* rows_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
};

// Registers a class at static initialisation; the row stays after destruction.
class PoClass {
 public:
  PoClass(int id, const char* name, PoCreateFunction create, PoReadFunction read, int needed);
};

// The registry of persistent functions (comparison functions that trees store by code).
class FunctionTable {
 public:
  FunctionTable() = default;
  ~FunctionTable() { delete[] rows_; }
  FunctionTable(const FunctionTable&) = delete;
  FunctionTable& operator=(const FunctionTable&) = delete;
  int insert(int code, const char* name, PoAnyFunction fn);
  int remove(int code);
  const char* name(int code);
  PoAnyFunction code(int code);
  int rows() const { return count_; }

  struct Row {
    const char* name = nullptr;
    PoAnyFunction fn = nullptr;
  };

 private:
  Row* rows_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
};

class PoFunction {
 public:
  PoFunction(int code, const char* name, PoAnyFunction fn);
};

ClassTable& poClassTable();
FunctionTable& poFunctionTable();

PoBase* poCreate(int id);
// The same for an object about to be read from a stream that stores identities: it starts
// without taking a stamp, and settleIdentity() after the read stamps it only when the
// stream gave it none.
PoBase* poCreateUnstamped(int id);
PbError poRead(PoInput& in, PoBase* obj, int id);
const char* poClassName(int id);
// The record tag of a class id: the id, scaled and offset, spread over four 7-bit groups,
// each byte with its top bit set. Inline: every record a stream writes starts with one.
inline uint32_t poMagicOf(int id) {
  const uint32_t m = uint32_t(15625u * uint32_t(id) + 22221u);
  const uint32_t tag = (m & 0x7f) | ((m >> 7) & 0x7f) << 8 | ((m >> 14) & 0x7f) << 16 | ((m >> 21) & 0x7f) << 24;
  return tag | 0x80808080u;
}
int poClassOf(uint32_t tag);
PbError poClassRead(PoInput& in, PoBase& obj);
int poRegisterObject(PoBase*);
int poUnregisterObject(PoBase*);
int poSortByUId(const PoBase& a, const PoBase& b);
int poSortByPId(const PoBase& a, const PoBase& b);
PoAnyFunction poFunctionCode(int code);
const char* poFunctionName(int code);

PoBase* createPoBase();
PbError readPoBase(PoInput& in, PoBase* obj);

// Diagnostics. A handler takes the formatted text (at most 1023 characters) and returns an int;
// poFatal ends the process with status -1 after its handler, whether or not one is set.
using PoHandler = int (*)(const char*);
int poMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
int poWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
int poError(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void poFatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
PoHandler poSetMessageHandler(PoHandler h);
PoHandler poSetWarningHandler(PoHandler h);
PoHandler poSetErrorHandler(PoHandler h);
PoHandler poSetFatalHandler(PoHandler h);
