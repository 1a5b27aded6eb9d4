#include "model/po_base.h"

#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "model/po_stream.h"

// ---------------------------------------------------------------------------------------------
// Identity

namespace {

// The last identity issued, as microseconds since the epoch. Taken without a lock: identities
// are made by the thousand when a desktop is saved.
std::atomic<int64_t> lastStamp{-1};

// The current time, moved on by one microsecond whenever it is not later than the last
// identity issued, so that identities made in quick succession still differ. The clock is the
// kernel's tick-grained one, read without touching the time-stamp counter: identities need to
// be unique and ordered, which the step past the last one gives, not exact to the microsecond.
// The step works on the whole time: the seconds are cut to their 32-bit field only when it is
// filled, so from 2038 on a run's identities still start from the clock, not from zero.
void nextStamp(int32_t& seconds, int32_t& microseconds) {
  timespec ts;
  PbUIdWallClock(&ts);
  const int64_t now = int64_t(ts.tv_sec) * 1000000 + int64_t(ts.tv_nsec / 1000);
  int64_t last = lastStamp.load(std::memory_order_relaxed);
  int64_t next;
  do {
    next = now > last ? now : last + 1;
  } while (!lastStamp.compare_exchange_weak(last, next, std::memory_order_relaxed));
  seconds = int32_t(uint32_t(uint64_t(next / 1000000)));
  microseconds = int32_t(next % 1000000);
}

// The host's identity, asked once: the C library may read a file or resolve the host name
// for it.
int32_t hostId() {
  static const int32_t id = int32_t(gethostid());
  return id;
}

}  // namespace

PbWallClock PbUIdWallClock = [](timespec* ts) { clock_gettime(CLOCK_REALTIME_COARSE, ts); };

PbUId::PbUId() { touch(); }

PbUId::PbUId(long all) : host_(int32_t(all)), seconds_(int32_t(all)), microseconds_(int32_t(all)) {}

void PbUId::touch() {
  nextStamp(seconds_, microseconds_);
  host_ = hostId();
}

int PbUId::cmp(const PbUId& o) const {
  if (host_ != o.host_) return host_ < o.host_ ? -1 : 1;
  if (seconds_ != o.seconds_) return seconds_ < o.seconds_ ? -1 : 1;
  if (microseconds_ != o.microseconds_) return microseconds_ < o.microseconds_ ? -1 : 1;
  return 0;
}

const char* PbUId::toString() const {
  static char text[64 + 1 + 32 + 1 + 16];
  char host[65] = {0};
  if (host_ == hostId()) {
    gethostname(host, 64);
    host[64] = 0;
  } else {
    snprintf(host, sizeof host, "%ld", long(host_));
  }
  char when[32] = {0};
  time_t t = seconds_;
  tm local;
  if (localtime_r(&t, &local)) strftime(when, sizeof when, "%y%m%d%H%M%S", &local);
  snprintf(text, sizeof text, "%s.%s.%ld", host, when, long(microseconds_));
  return text;
}

// ---------------------------------------------------------------------------------------------
// PoBase

namespace {

// Set by poCreateUnstamped for the one object it makes: the first PoBase constructed on this
// thread afterwards is that object's own base (bases are built before any member).
thread_local bool skipNextStamp = false;

PbUId firstStamp(bool& unstamped) {
  if (!skipNextStamp) return PbUId();
  skipNextStamp = false;
  unstamped = true;
  return PbUId(0L);
}

}  // namespace

PoBase::PoBase() : uid_(firstStamp(unstamped_)) {}
PoBase::~PoBase() = default;

int PoBase::unref() {
  int n = --refs_;
  if (n == 0) delete this;
  return n;
}

PbError PoBase::read(PoInput& in) {
  if (in.mode() == 2) {
    in >> pid_;
  } else {
    int64_t before = in.remaining();
    in >> uid_;
    if (in.remaining() != before) unstamped_ = false;
  }
  return 0;
}

PbError PoBase::write(PoOutput& out) {
  out << uid_;
  return 0;
}

PoBase* createPoBase() { return new PoBase; }
PbError readPoBase(PoInput& in, PoBase* obj) { return obj->PoBase::read(in); }

static PoClass classPoBase(ClassIdPoBase, "PoBase", createPoBase, readPoBase, ClassIdPoBase);
// The pointer records have no create or read function; they are registered here, with the
// root class, so that their rows exist in every program that reads streams.
static PoClass classPoPointerBase(ClassIdPoPointerBase, "PoPointerBase", nullptr, nullptr,
                                  ClassIdPoPointerBase);
static PoClass classPoPointerMoClip(ClassIdPoPointerMoClip, "PoPointer<MoClip>", nullptr, nullptr,
                                    ClassIdPoPointerMoClip);

// ---------------------------------------------------------------------------------------------
// Registries

ClassTable& poClassTable() {
  static ClassTable table;
  return table;
}

FunctionTable& poFunctionTable() {
  static FunctionTable table;
  return table;
}

// Grows a row array to exactly id + 1 rows, keeping the rows in use.
template <class Row>
static void growRows(Row*& rows, int32_t& count, int32_t& capacity, int id) {
  if (capacity < id + 1) {
    Row* grown = new Row[size_t(id) + 1];
    for (int32_t i = 0; i < count; ++i) grown[i] = rows[i];
    delete[] rows;
    rows = grown;
    capacity = id + 1;
  }
  if (count < id + 1) {
    for (int32_t i = count; i <= id; ++i) rows[i] = Row();
    count = id + 1;
  }
}

int ClassTable::insert(int id, const char* name, PoCreateFunction create, PoReadFunction read,
                       int needed) {
  if (id < 0) return 1;
  growRows(rows_, count_, capacity_, id);
  rows_[id] = Row{name, create, read, needed};
  return 0;
}

int ClassTable::remove(int id) {
  if (id < 0 || id >= count_) return 1;
  rows_[id] = Row();
  if (id == count_ - 1)
    while (count_ > 0 && rows_[count_ - 1].needed == -1 && !rows_[count_ - 1].name) --count_;
  return 0;
}

const char* ClassTable::name(int id) {
  if (count_ == 0) {
    poWarning("Don't know the name of class %d: no registered class", id);
    return "Unknown";
  }
  Row* r = row(id);
  if (!r || !r->name) {
    poWarning("Don't know the name of class %d: unregistered class", id);
    return "Unknown";
  }
  return r->name;
}

PoBase* ClassTable::create(int id) {
  if (count_ == 0) {
    poWarning("Can't create object of class %d: no registered class", id);
    return nullptr;
  }
  Row* r = row(id);
  if (!r || r->needed == -1) {
    poWarning("Can't create object of class %d: unregistered class", id);
    return nullptr;
  }
  return r->create ? r->create() : nullptr;
}

PbError ClassTable::read(int id, PoInput& in, PoBase* obj) {
  if (count_ == 0) {
    poError("Can't read object of class %d: no registered class", id);
    return 1;
  }
  Row* r = row(id);
  if (!r || r->needed == -1) {
    poError("Can't read object of class %d: unregistered class", id);
    return 1;
  }
  return r->read && obj ? r->read(in, obj) : 0;
}

int ClassTable::needs(int id) {
  if (count_ == 0) return id;
  Row* r = row(id);
  return r ? r->needed : -1;
}

PoClass::PoClass(int id, const char* name, PoCreateFunction create, PoReadFunction read,
                 int needed) {
  poClassTable().insert(id, name, create, read, needed);
}

int FunctionTable::insert(int code, const char* name, PoAnyFunction fn) {
  if (code < 0) return 1;
  growRows(rows_, count_, capacity_, code);
  rows_[code] = Row{name, fn};
  return 0;
}

int FunctionTable::remove(int code) {
  if (code < 0 || code >= count_) return 1;
  rows_[code] = Row();
  if (code == count_ - 1)
    while (count_ > 0 && !rows_[count_ - 1].name && !rows_[count_ - 1].fn) --count_;
  return 0;
}

const char* FunctionTable::name(int code) {
  if (count_ == 0) {
    poError("Don't know the name of persistent function %d: no registered functions", code);
    return "Unknown";
  }
  if (code < 0 || code >= count_ || !rows_[code].name) {
    poError("Don't know the name of persistent function %d: unregistered function", code);
    return "Unknown";
  }
  return rows_[code].name;
}

PoAnyFunction FunctionTable::code(int code) {
  if (count_ == 0) {
    poError("Dont't know persistent function %d: no registered functions", code);
    return nullptr;
  }
  if (code < 0 || code >= count_ || !rows_[code].fn) {
    poError("Don't know persistent function %d", code);
    return nullptr;
  }
  return rows_[code].fn;
}

PoFunction::PoFunction(int code, const char* name, PoAnyFunction fn) {
  poFunctionTable().insert(code, name, fn);
}

PoBase* poCreate(int id) { return poClassTable().create(id); }

PoBase* poCreateUnstamped(int id) {
  skipNextStamp = true;
  PoBase* obj = poClassTable().create(id);
  skipNextStamp = false;
  return obj;
}
PbError poRead(PoInput& in, PoBase* obj, int id) { return poClassTable().read(id, in, obj); }

const char* poClassName(int id) {
  if (poClassTable().rows() == 0) {
    poWarning("Don't know name of class %d: no registered class", id);
    return nullptr;
  }
  return poClassTable().name(id);
}

int poRegisterObject(PoBase*) { return 0; }
int poUnregisterObject(PoBase*) { return 0; }

int poSortByUId(const PoBase& a, const PoBase& b) { return a.who().cmp(b.who()); }
int poSortByPId(const PoBase& a, const PoBase& b) { return a.pid().cmp(b.pid()); }

static PoFunction functionSortByUId(FunctionCodeSortByUId, "poSortByUId",
                                    reinterpret_cast<PoAnyFunction>(poSortByUId));
static PoFunction functionSortByPId(FunctionCodeSortByPId, "poSortByPId",
                                    reinterpret_cast<PoAnyFunction>(poSortByPId));

PoAnyFunction poFunctionCode(int code) {
  if (poFunctionTable().rows() == 0) {
    poError("Don't know persistent function %d: no registered functions", code);
    return nullptr;
  }
  return poFunctionTable().code(code);
}

const char* poFunctionName(int code) { return poFunctionTable().name(code); }

// ---------------------------------------------------------------------------------------------
// Record tags (poMagicOf is inline in the header).

int poClassOf(uint32_t tag) {
  if ((tag & 0x80808080u) != 0x80808080u) return -1;
  uint32_t v = (tag & 0x7f) | ((tag >> 8) & 0x7f) << 7 | ((tag >> 16) & 0x7f) << 14 |
               ((tag >> 24) & 0x7f) << 21;
  uint32_t d = v - 22221u;
  if (d >= 255984376u) return -1;
  if (d % 15625u) return -1;
  return int(d / 15625u);
}

// ---------------------------------------------------------------------------------------------
// Diagnostics

namespace {

int defaultMessage(const char* text) { fprintf(stdout, "%s\n", text); fflush(stdout); return 0; }
int defaultWarning(const char* text) { fprintf(stdout, "Warning: %s\n", text); fflush(stdout); return 0; }
int defaultError(const char* text) { fprintf(stderr, "Error: %s\n", text); return 0; }
int defaultFatal(const char* text) { fprintf(stderr, "Fatal: %s\n", text); return 0; }

PoHandler messageHandler = defaultMessage;
PoHandler warningHandler = defaultWarning;
PoHandler errorHandler = defaultError;
PoHandler fatalHandler = defaultFatal;

int report(PoHandler h, const char* format, va_list ap) {
  char text[1024];
  vsnprintf(text, sizeof text, format, ap);
  return h ? h(text) : 0;
}

}  // namespace

int poMessage(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int r = report(messageHandler, format, ap);
  va_end(ap);
  return r;
}

int poWarning(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int r = report(warningHandler, format, ap);
  va_end(ap);
  return r;
}

int poError(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int r = report(errorHandler, format, ap);
  va_end(ap);
  return r;
}

void poFatal(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  report(fatalHandler, format, ap);
  va_end(ap);
  exit(-1);
}

PoHandler poSetMessageHandler(PoHandler h) { PoHandler old = messageHandler; messageHandler = h; return old; }
PoHandler poSetWarningHandler(PoHandler h) { PoHandler old = warningHandler; warningHandler = h; return old; }
PoHandler poSetErrorHandler(PoHandler h) { PoHandler old = errorHandler; errorHandler = h; return old; }
PoHandler poSetFatalHandler(PoHandler h) { PoHandler old = fatalHandler; fatalHandler = h; return old; }
