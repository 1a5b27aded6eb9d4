// Edit decision lists, read the way the EDL editor reads a file.
#include "model/edl.h"
#include "base/error.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = FuzzFile(data, size, "fuzz.edl");
  try {
    EDL edl;
    if (edl.parse(path.c_str()) == 0) {
      edl.detect_fcm();
      edl.sort();
    }
  } catch (const ErrorUnwind&) {
  }
  return 0;
}
