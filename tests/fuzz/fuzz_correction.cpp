// Colour correction files read into a fresh record, at a frame size that differs from the one
// seeds were written at so that the crop rescale runs. A file read up to "End" is written out,
// read into a fresh record and written again: both writings must be the same text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "colour/corr.h"
#include "colour/corrFile.h"
#include "tests/fuzz/fuzz.h"

namespace {

// The record written to `name`, as text.
std::string written(Correction* c, const char* name) {
  const std::string path = FuzzFile(nullptr, 0, name);
  if (!CorrSaveFile(path.c_str(), c)) FuzzFail("a record read could not be written");
  return FuzzReadAll(path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool done = [] {
    CorrClock = [] { return 1000000000L; };
    CorrSetCurrentResolution(720, 576);
    return true;
  }();
  (void)done;
  // Fresh records: a read keeps what its reset does not touch.
  Correction* record[2] = {CorrAllocate("fuzz"), CorrAllocate("again")};
  if (!record[0] || !record[1]) FuzzFail("no record");
  const std::string path = FuzzFile(data, size, "fuzz.correct");
  if (CorrReadFile(path.c_str(), record[0]) == 1) {
    const std::string first = written(record[0], "first.correct");
    const std::string back = FuzzFile(reinterpret_cast<const uint8_t*>(first.data()), first.size(), "back.correct");
    if (CorrReadFile(back.c_str(), record[1]) != 1) FuzzFail("a written record does not read back");
    FuzzSame(first, written(record[1], "second.correct"), "a record read back writes another text");
  }
  for (Correction*& c : record) CorrDispose(&c);
  return 0;
}
