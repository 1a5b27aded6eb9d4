// The numbered resource files (error.res, message.res). A misplaced number or an over-long
// line ends the program by design, so each input is read in a child.
#include "base/error.h"
#include "base/resource.h"
#include "tests/fuzz/fuzz.h"

namespace {

ResourceEntry Entries[ErrorCount];

void readOne(const uint8_t* data, size_t size) {
  std::string path = FuzzFile(data, size, "fuzz.res");
  try {
    ResourceRead(path.c_str(), Entries, ErrorCount - 1, ErrorUnknown, "Error");
  } catch (const ErrorUnwind&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInChild(readOne, data, size);
  return 0;
}
