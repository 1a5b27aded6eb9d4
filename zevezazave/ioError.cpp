/*
 * Holds the latest I/O failure as a code and a system error number, and translates codes through a
 * fixed table. IoSetError stores both numbers and prints a line; they stay until another failure
 * replaces them or IoClearError resets them to 0. IoErrorHandler is a separate step that hands the
 * stored code, with its type and text, to the installed handler.
 */
#include "zevezazave/ioError.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zevezazave/zvAssert.h"

namespace {

struct IoErrorRow {
  int code;
  const char* text;
  int type;
};

// The row with code -1 ends the table. Other codes serve as array indexes in Lookup, so they must
// stay below IO_MAX_ERROR. Type 1 marks the failed transfers and the unregistered process; the
// rest have type 2.
const IoErrorRow IoErrorTable[] = {
    {1, "Invalid ZevezAzave Device Name", 2},
    {2, "Torga Array Device Connection", 2},
    {3, "Logical Volume Connection", 2},
    {4, "Raw Device Connection", 2},
    {5, "Invalid Magic Number on Raw Device", 2},
    {6, "EFS Connection", 2},
    {7, "Shared Arena Config File", 2},
    {8, "Shared Arena Creation", 2},
    {9, "Shared Arena Head Creation", 2},
    {10, "Too Many Processes Registered", 2},
    {11, "Failed Block Read", 1},
    {12, "Failed Block Write", 1},
    {13, "Unable to identify framestore locker", 2},
    {14, "Another framestore master is already running", 2},
    {15, "Cannot reallocate volume header", 2},
    {16, "Invalid magic number in volume header", 2},
    {17, "Invalid partition index", 2},
    {18, "Cannot create volume header", 2},
    {19, "Cannot create partition", 2},
    {20, "Cannot read volume header", 2},
    {21, "Cannot write volume header", 2},
    {22, "Current process not registered for ZevezAzave I/O", 1},
    {23, "Cannot create frame reference map", 2},
    {-1, nullptr, 0},
};

// One state per address space, shared with sproc children (threads): atomics keep the
// concurrent updates well defined; the most recent failure wins, as before.
std::atomic<int> _ioError{0};
std::atomic<int> _ioSysError{0};
std::atomic<IoErrorHandlerFunc> _ioHandler{nullptr};

// Spreads the rows into arrays indexed by code, so a lookup needs no search. Slot 0 stays null, as
// 0 means no error.
struct Lookup {
  const char* text[IO_MAX_ERROR] = {};
  int type[IO_MAX_ERROR] = {};
  Lookup() {
    for (const IoErrorRow* r = IoErrorTable; r->code != -1; ++r) {
      text[r->code] = r->text;
      type[r->code] = r->type;
    }
  }
};
const Lookup& lookup() {
  // Built on first use, and the language makes that safe when several threads arrive together.
  static const Lookup l;
  return l;
}

// "a/b.cpp" gives "b.cpp"; a name without a slash is returned whole, and null becomes an empty
// string.
const char* baseName(const char* file) {
  const char* slash = file ? std::strrchr(file, '/') : nullptr;
  return slash ? slash + 1 : (file ? file : "");
}

}  // namespace

void ZvAssertFail(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "Libvexa : Assertion failed: %s, file %s, line %d\n", condition, baseName(file), line);
  std::fflush(stderr);
  std::abort();
}

void IoSetError(int error, int sysError, const char* file, int line) {
  ZV_ASSERT(error > 0 && error < IO_MAX_ERROR);
  _ioError.store(error);
  _ioSysError.store(sysError);
  // A system error of 0 means no system call failed, so the line leaves out the system's text.
  if (sysError != 0) {
    std::fprintf(stderr, "Error - %s: %s at line %d, in %s\n", IoStrError(error), std::strerror(sysError), line,
                 baseName(file));
  } else {
    std::fprintf(stderr, "Error - %s at line %d, in %s\n", IoStrError(error), line, baseName(file));
  }
}

void IoClearError() {
  _ioError.store(0);
  _ioSysError.store(0);
}

int IoGetError() { return _ioError.load(); }
int IoGetSysError() { return _ioSysError.load(); }

const char* IoStrError(int error) {
  ZV_ASSERT(error > 0 && error < IO_MAX_ERROR);
  return lookup().text[error];
}

int IoErrorType(int error) {
  ZV_ASSERT(error > 0 && error < IO_MAX_ERROR);
  return lookup().type[error];
}

void IoSetErrorHandler(IoErrorHandlerFunc handler) { _ioHandler.store(handler); }

void IoErrorHandler() {
  // Works on one copy of the code, so the check and the handler see the same value even if another
  // thread records a failure meanwhile. The stored code is not cleared here.
  int code = _ioError.load();
  IoErrorHandlerFunc h = _ioHandler.load();
  if (!h || code == 0) return;
  if (!(code > 0 && code < IO_MAX_ERROR)) ZvAssertFail("_ioError > 0 && _ioError < IO_MAX_ERROR", __FILE__, __LINE__);
  h(code, IoErrorType(code), IoStrError(code));
}
