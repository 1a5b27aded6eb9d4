// Mesh files, read the way the morph setup reader takes a mesh from its stream.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "warp/mesh/mesh.h"
#include "warp/mesh/mesh_delete.h"
#include "warp/mesh/mesh_file.h"
#include "warp/mesh/mesh_grid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::vector<char> copy(data, data + size);
  FILE* f = fmemopen(copy.data(), size, "r");
  if (f == nullptr) return 0;
  const int32_t before = MeshList.Count;
  MeshMesh* mesh = MeshRetrieveMesh(f);
  std::fclose(f);
  if (mesh == nullptr && MeshList.Count != before) __builtin_trap();  // a failed read kept a mesh
  if (mesh != nullptr) {
    // The grids of its patches are built, as the first picture or drawing of the mesh does.
    MeshDecimateAllPatches(mesh);
    // What was read is written out again, so that the writer walks every link the reader made.
    FILE* sink = std::fopen("/dev/null", "w");
    if (sink != nullptr) {
      MeshSaveMesh(mesh, sink);
      std::fclose(sink);
    }
    MeshDeleteMesh(&mesh);
  }
  return 0;
}
