// Lasso files (the keyer's mask companions), read into a fresh polygon lasso and a fresh box
// lasso. Every key read owns a shape of its lasso's mode and every polygon has 0 to 255
// points; the keys are then played as the mask is at a frame, in each interpolation. A
// polygon lasso read to its "End" is saved, and that file reads into a fresh lasso that saves
// the same.
#include <cstdint>
#include <cstdio>
#include <string>

#include "keyer/lasso.h"
#include "tests/fuzz/fuzz.h"

namespace {

void check(const LassoStruct* l) {
  if (l->NbKeys < 0 || l->NbKeys > LassoMaxKeys) FuzzFail("a key count out of range");
  auto points = [](const LassoPoly& p) {
    if (p.NbPoints < 0 || p.NbPoints > LassoMaxPoints) FuzzFail("a point count out of range");
  };
  points(l->Poly);
  for (int32_t i = 0; i < l->NbKeys; ++i) {
    const LassoKey& k = l->Keys[i];
    if (l->Mode == LassoModePoly ? !k.Poly || k.Box : !k.Box || k.Poly) FuzzFail("a key of the wrong shape");
    if (k.Poly) points(*k.Poly);
  }
}

void play(LassoStruct* l) {
  const int32_t interp = l->Interp;
  for (int32_t kind : {0, 1, 2, interp}) {
    l->Interp = kind;
    for (float at : {-1.0f, 0.0f, 0.5f, 1.25f, float(l->NbKeys) - 0.5f, 1e9f}) {
      LassoKeyMotionIndex(at);
      check(l);
    }
  }
  l->Interp = interp;
}

int32_t load(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) FuzzFail("the scratch file does not open");
  const int32_t ended = LassoLoadAll(f);
  std::fclose(f);
  return ended;
}

// The current lasso saved, as text.
std::string saved(const char* name) {
  const std::string path = FuzzFile(nullptr, 0, name);
  std::remove(path.c_str());
  if (!LassoSave(path.c_str())) FuzzFail("a lasso does not save");
  return FuzzReadAll(path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = FuzzFile(data, size, "fuzz.lasso");
  for (int32_t mode : {LassoModePoly, LassoModeBox}) {
    LassoStruct* l = LassoAllocate(mode);
    const int32_t ended = load(path);
    if (l->Mode != mode) FuzzFail("a file changed the lasso's mode");
    check(l);
    if (ended && mode == LassoModePoly) {
      const std::string first = saved("first.lasso");
      LassoStruct* back = LassoAllocate(mode);
      if (!load(FuzzFile(reinterpret_cast<const uint8_t*>(first.data()), first.size(), "again.lasso")))
        FuzzFail("a saved lasso does not load");
      FuzzSame(first, saved("second.lasso"), "a saved lasso loads back differently");
      LassoDeallocate(&back);
      LassoSet(l);
    }
    play(l);
    LassoDeallocate(&l);
  }
  return 0;
}
