// Paint geometry files as the Action import reads them: the header, the strokes, and a face
// from the closed curve of every polygon stroke, subdivided as the import subdivides it and
// triangulated as drawing it does. A bad header is refused with its error and no faces; the
// faces of a file that gave any are written as a face file, which reads back to as many faces.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "action/imports.h"
#include "base/error.h"
#include "render/geFace.h"
#include "tests/fuzz/fuzz.h"
#include "tests/fuzz/fuzz_faces.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = FuzzFile(data, size, "fuzz.geom");
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) FuzzFail("the scratch file does not open");
  int32_t count = -1;
  geFace** faces = nullptr;
  try {
    faces = ActionGeomReadPaintGeom(f, path.c_str(), &count);
  } catch (const ErrorUnwind&) {
    if (count != 0) FuzzFail("a refused file gave a face count");
  }
  std::fclose(f);
  if (!faces) {
    if (count != 0) FuzzFail("no faces but a face count");
    return 0;
  }
  if (count <= 0) FuzzFail("faces but no face count");
  for (int32_t i = 0; i < count; ++i) {
    if (!faces[i]) FuzzFail("a null face");
    geFaceChangeSubDiv(faces[i], 2, 1.0f);
    FuzzCheckFace(faces[i]);
  }
  const std::string written = FuzzFaceFile(faces, count);
  const std::string again = FuzzFile(reinterpret_cast<const uint8_t*>(written.data()), written.size(), "fuzz.face");
  FILE* g = std::fopen(again.c_str(), "r");
  if (!g) FuzzFail("the scratch file does not open");
  int32_t read = 0;
  while (geFace* face = ActionGeomReadFace(g)) {
    ++read;
    geFaceDispose(face);
  }
  std::fclose(g);
  if (read != count) FuzzFail("the faces of a paint geometry file do not read back as a face file");
  for (int32_t i = 0; i < count; ++i) geFaceDispose(faces[i]);
  std::free(faces);
  return 0;
}
