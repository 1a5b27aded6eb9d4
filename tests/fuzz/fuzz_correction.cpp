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

std::string readAll(const std::string& path) {
  std::string s;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) s.append(buffer, n);
    std::fclose(f);
  }
  return s;
}

// The record written to `name`, as text.
std::string written(Correction* c, const char* name) {
  const std::string path = FuzzFile(nullptr, 0, name);
  if (!CorrSaveFile(path.c_str(), c)) FuzzFail("a record read could not be written");
  return readAll(path);
}

// Stops with `what` when the two texts differ, showing the first line where they part.
void same(const std::string& a, const std::string& b, const char* what) {
  if (a == b) return;
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  const size_t end = at == 0 ? std::string::npos : a.rfind('\n', at - 1);
  const size_t line = end == std::string::npos ? 0 : end + 1;
  std::fprintf(stderr, "first:  %s\nsecond: %s\n", a.substr(line, a.find('\n', at) - line).c_str(),
               b.substr(line, b.find('\n', at) - line).c_str());
  FuzzFail(what);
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
    same(first, written(record[1], "second.correct"), "a record read back writes another text");
  }
  for (Correction*& c : record) CorrDispose(&c);
  return 0;
}
