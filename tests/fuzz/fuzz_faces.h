// What the Action face imports do with every face they return, checked on every result of the
// face targets: the face is triangulated as drawing it first does, and its triangles walked.
#pragma once

#include <cstdint>
#include <string>

#include "render/geFace.h"
#include "render/geTMesh.h"
#include "tests/fuzz/fuzz.h"

inline void FuzzCheckFace(geFace* face) {
  if (!face) return;
  if (face->numOutlines < 0 || face->numHoles < 0) FuzzFail("a face of a negative curve count");
  for (int32_t i = 0; i < face->numOutlines + face->numHoles; ++i)
    if (!face->curves[i]) FuzzFail("a face without one of its curves");
  geTMesh* mesh = geFaceGenerateTMesh(face);
  if (!mesh) return;
  int32_t walked = 0;
  geTMeshWalk(mesh, [](const MathVector*, const MathVector*, const MathVector*, void* n) { ++*static_cast<int32_t*>(n); },
              &walked);
  if (walked > mesh->numTriangles) FuzzFail("more triangles walked than the mesh holds");
  geTMeshDispose(mesh);
}

// The faces as a face file holds them, each record behind its "Face" keyword.
inline std::string FuzzFaceFile(geFace* const* faces, int32_t count) {
  return FuzzWritten([&](FILE* f) {
    for (int32_t i = 0; i < count; ++i) {
      std::fputs("Face\n", f);
      geFaceWrite(f, faces[i]);
    }
  });
}
