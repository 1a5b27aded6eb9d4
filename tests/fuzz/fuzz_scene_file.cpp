// Scene files read into a fresh database with the node kinds that have scene-file blocks
// registered: axes, lights, shadows, textures, the three surfaces, face and polyhedra lists
// and the Batch nodes. A read, good or bad, leaves a database that is written out again (the writer
// walks every link the reader made) and disposed.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "action/batch_node.h"
#include "scene/coAxis.h"
#include "scene/coDatabase.h"
#include "scene/coFaceList.h"
#include "scene/coLight.h"
#include "scene/coNodeIO.h"
#include "scene/coPHedraList.h"
#include "scene/coShadow.h"
#include "scene/coSurface.h"
#include "scene/coTexture.h"
#include "tests/fuzz/fuzz.h"

namespace {

constexpr int32_t W = 8, H = 6;
// Zero-filled grids of 8 x 6 = 48 points, three floats each. They have static storage, so the
// pointers given to CoSurfaceInitialize stay valid for every input.
float Vertices[W * H][3], Normals[W * H][3];

// The surface type is a template argument, so neither lambda captures anything and each type gets
// its own pair: a test that tells its nodes from the other surfaces, and a maker.
template <int32_t Type>
void addSurface(const char* name) {
  CoNodeIOAddMethod(
      name, [](CoNode* n) -> int32_t { return CoSurfaceGetType(CoSurfaceGet(n)) == Type; },
      []() -> CoNode* {
        // The database is asked for when a node is made, not at registration, because each input
        // is read into a different one.
        CoNode* n = CoSurfaceAllocate(CoNodeReadGetDatabase(), "read");
        // Sets the type the test above compares, so a node made here is matched by its own kind
        // when written out.
        CoSurfaceSetType(CoSurfaceGet(n), Type);
        return n;
      });
}

void setUp() {
  // Registration is process-wide and outlives an input, so a second pass would add every kind
  // again.
  static bool done = false;
  if (done) return;
  done = true;
  CoDatabaseInit();
  CoSurfaceInitialize(W, H, Vertices, Normals);
  CoNodeIOAddMethod(
      "Axis", [](CoNode* n) -> int32_t { return CoAxisGet(n) != nullptr; },
      [] { return CoAxisAllocate(CoNodeReadGetDatabase(), "read"); });
  CoNodeIOAddMethod(
      "Light", [](CoNode* n) -> int32_t { return CoLightGet(n) != nullptr; },
      [] { return CoLightAllocate(CoNodeReadGetDatabase(), "read"); });
  CoNodeIOAddMethod(
      "Shadow", [](CoNode* n) -> int32_t { return CoShadowGet(n) != nullptr; },
      [] { return CoShadowAllocate(CoNodeReadGetDatabase(), "read"); });
  CoNodeIOAddMethod(
      "Texture", [](CoNode* n) -> int32_t { return CoTextureGet(n) != nullptr; },
      [] { return CoTextureAllocate(CoNodeReadGetDatabase(), "read"); });
  addSurface<CO_SURFACE_SQUARE>("SurfaceSquare");
  addSurface<CO_SURFACE_BILINEAR>("SurfaceBilinear");
  addSurface<CO_SURFACE_BICUBIC>("SurfaceBicubic");
  CoNodeIOAddMethod(
      "Face", [](CoNode* n) -> int32_t { return CoFaceListGet(n) != nullptr; },
      [] { return CoFaceListAllocate(CoNodeReadGetDatabase(), "read"); });
  CoNodeIOAddMethod(
      "PolyMesh", [](CoNode* n) -> int32_t { return CoPHListGet(n) != nullptr; },
      [] { return CoPHListAllocate(CoNodeReadGetDatabase(), "read"); });
  BatchRegisterNodeKinds();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // fmemopen may refuse a length of zero.
  if (size == 0) return 0;
  setUp();
  // fmemopen takes a non-const buffer and reads from it directly, so the copy must outlive the
  // stream.
  std::vector<char> copy(data, data + size);
  FILE* f = fmemopen(copy.data(), size, "r");
  if (!f) return 0;
  CoDatabase* db = CoDatabaseAllocate();
  if (!db) FuzzFail("no database");
  float version = 0;
  // The body is read only after an accepted header; the result is ignored, so a partly read tree
  // is saved too.
  if (CoNodeReadHeader(f, &version)) CoNodeReadFileOne(f, db);
  std::fclose(f);
  FILE* sink = std::fopen("/dev/null", "w");
  if (sink) {
    CoNodeSaveHeader(sink);
    CoNodeSaveFileOne(sink, CoDatabaseGetRoot(db));
    std::fclose(sink);
  }
  CoDatabaseDispose(&db);
  return 0;
}
