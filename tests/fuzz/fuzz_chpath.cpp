// Motion-path files, read into a path with its own timing channel and, as the module setups
// read their blocks, into an array of two paths. A path that reads is saved; the saved file
// reads into another path, which saves the same text (the creation date aside), and the
// curve of what was read can be measured.
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>

#include "base/error.h"
#include "channels/chPath_io.h"
#include "tests/fuzz/fuzz.h"

namespace {

struct Owned {
  ChannelStruct* timing = ChAllocate("timing");
  ChPathStruct* path;
  explicit Owned(int32_t dimension = 3) : path(ChPathAllocate("fuzz", dimension, timing, nullptr)) {
    if (!path) FuzzFail("no path");
  }
  ~Owned() {
    ChPathDispose(&path);
    ChDispose(&timing);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input = FuzzFile(data, size, "fuzz.path");
  try {
    {
      Owned a, b(2);
      ChPathStruct* both[] = {a.path, b.path};
      ChPathArrayReadAscii(input.c_str(), both, 2);
    }
    Owned first;
    if (!ChPathReadAscii(input.c_str(), first.path)) return 0;
    if (first.path->dimension < 2 || first.path->dimension > 3) FuzzFail("a dimension outside 2 and 3");
    ChPathUpdateCurve(first.path);
    ChPathLength(first.path);
    const std::string saved = FuzzFile(nullptr, 0, "saved.path");
    if (!ChPathSaveAscii(saved.c_str(), first.path)) FuzzFail("a path that read does not save");
    Owned second;
    if (!ChPathReadAscii(saved.c_str(), second.path)) FuzzFail("a saved path does not read");
    if (ChPathGetSize(second.path) != ChPathGetSize(first.path)) FuzzFail("a saved path reads other keys");
    const std::string again = FuzzFile(nullptr, 0, "again.path");
    if (!ChPathSaveAscii(again.c_str(), second.path)) FuzzFail("a path that read does not save");
    if (FuzzWithoutDates(FuzzReadAll(saved)) != FuzzWithoutDates(FuzzReadAll(again))) FuzzFail("a saved path reads back different");
  } catch (const ErrorUnwind&) {
    FuzzFail("a path read raised an error");
  }
  return 0;
}
