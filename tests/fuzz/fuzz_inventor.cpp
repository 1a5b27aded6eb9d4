// Open Inventor ASCII scenes as the model import reads them.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "render/geIVConvert.h"
#include "tests/fuzz/fuzz.h"
#include "tests/fuzz/fuzz_polyhedra.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = FuzzFile(data, size, "fuzz.iv");
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) FuzzFail("the scratch file does not open");
  int32_t count = 0;
  gePHedron** list = gePHedronReadInventor(f, &count);
  std::fclose(f);
  for (int32_t i = 0; list && i < count; ++i) {
    FuzzCheckPolyhedron(list[i], false);
    gePHedronDispose(list[i]);
  }
  free(list);
  return 0;
}
