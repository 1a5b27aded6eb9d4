// Open Inventor ASCII scenes as the model import reads them.
#include "render/geIVConvert.h"
#include "tests/fuzz/fuzz_polyhedra.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzReadModel(data, size, "fuzz.iv", gePHedronReadInventor);
  return 0;
}
