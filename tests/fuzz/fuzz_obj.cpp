// Wavefront OBJ models as the model import reads them.
#include "render/geWFConvert.h"
#include "tests/fuzz/fuzz_polyhedra.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzReadModel(data, size, "fuzz.obj", gePHedronReadWavefront);
  return 0;
}
