// Face files of the Action import: "Face" records read one after another until the end of the
// file, a record of another keyword or one that cannot be read, each subdivided as the import
// subdivides it and triangulated as drawing it does. The faces read are written as a face
// file; that file reads back to as many faces, which write the same text.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "action/imports.h"
#include "render/geFace.h"
#include "tests/fuzz/fuzz.h"
#include "tests/fuzz/fuzz_faces.h"

namespace {

std::vector<geFace*> readAll(const std::string& text) {
  const std::string path = FuzzFile(reinterpret_cast<const uint8_t*>(text.data()), text.size(), "fuzz.face");
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) FuzzFail("the scratch file does not open");
  std::vector<geFace*> faces;
  while (geFace* face = ActionGeomReadFace(f)) faces.push_back(face);
  std::fclose(f);
  return faces;
}

void dispose(std::vector<geFace*>& faces) {
  for (geFace* face : faces) geFaceDispose(face);
  faces.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<geFace*> faces = readAll(std::string(reinterpret_cast<const char*>(data), size));
  for (geFace* face : faces) FuzzCheckFace(face);
  const std::string written = FuzzFaceFile(faces.data(), int32_t(faces.size()));
  std::vector<geFace*> again = readAll(written);
  if (again.size() != faces.size()) FuzzFail("a written face file reads back to another number of faces");
  FuzzSame(written, FuzzFaceFile(again.data(), int32_t(again.size())), "a written face file reads back differently");
  dispose(again);
  dispose(faces);
  return 0;
}
