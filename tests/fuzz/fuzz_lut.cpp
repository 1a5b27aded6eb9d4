// Look-up table files of the image-file library.
#include "base/error.h"
#include "imagefiles/lut.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = FuzzFile(data, size, "fuzz.lut");
  IMLut* lut = nullptr;
  int line = 0;
  // An ErrorUnwind from the reader counts as a refusal, not a finding.
  try {
    IMLutGet(path.c_str(), &lut, &line);
  } catch (const ErrorUnwind&) {
  }
  // Runs after an unwind too, so a table already handed out is still freed.
  if (lut) IMLutFree(&lut);
  return 0;
}
