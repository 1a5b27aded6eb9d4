// Polyhedron token blocks as scene files hold them: a block read, checked, written and read
// back.
#include <cstdio>
#include <string>

#include "tests/fuzz/fuzz.h"
#include "tests/fuzz/fuzz_polyhedra.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = FuzzFile(data, size, "fuzz.polyhedron");
  FILE* f = std::fopen(path.c_str(), "r+");
  if (!f) FuzzFail("the scratch file does not open");
  gePHedron* ph = gePHedronRead(f);
  FuzzCheckPolyhedron(ph, true);
  if (ph) {
    std::rewind(f);
    gePHedronWrite(f, ph);
    std::fflush(f);
    std::rewind(f);
    gePHedron* again = gePHedronRead(f);
    if (!again && ph->numPolygons > 0 && ph->numVertices > 0) FuzzFail("a written block does not read back");
    gePHedronDispose(again);
  }
  gePHedronDispose(ph);
  std::fclose(f);
  return 0;
}
