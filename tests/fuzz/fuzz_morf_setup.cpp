// Morph setup files read into a record whose six mesh files lie beside the setup (each a
// one-patch mesh). A load that fails must leave the record, its channels and the meshes as
// they were; a load that succeeds is written out again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/error.h"
#include "channels/channel_io.h"
#include "tests/fuzz/fuzz.h"
#include "warp/mesh/mesh_file.h"
#include "warp/morf.h"
#include "warp/morf_setup.h"
#include "zevezazave/frameGeometry.h"

namespace {

MorfRecord* Record = nullptr;

void setUp(const std::string& path) {
  static bool done = false;
  if (done) return;
  done = true;
  FrameWidth = 720;
  FrameHeight = 486;
  Record = MorfOpen();
  if (Record == nullptr) FuzzFail("no record");
  std::ifstream in(std::string(ZELKO_SOURCE_DIR) + "/tests/fuzz/corpus/mesh_file/one_patch", std::ios::binary);
  std::stringstream mesh;
  mesh << in.rdbuf();
  for (int k = 0; k < MorfMeshCount; ++k)
    std::ofstream(path + ".Mesh" + std::to_string(k), std::ios::binary) << mesh.str();
}

// The record's bytes, its channel tree and its meshes.
std::string state() {
  // The meshes' creation dates follow the clock.
  return std::string(reinterpret_cast<const char*>(Record), sizeof *Record) + FuzzWithoutDates(FuzzWritten([](FILE* f) {
           ChSaveGroupAscii(f, Record->Anim.Root);
           for (MeshMesh* mesh : Record->Meshes) MeshSaveMesh(mesh, f);
         }));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = FuzzFile(data, size, "setup.morf");
  setUp(path);
  const std::string before = state();
  const int32_t meshes = MeshList.Count;
  int32_t loaded = 0;
  try {
    loaded = MorfLoadSetup(Record, path.c_str());
  } catch (const ErrorUnwind&) {
    FuzzFail("a load raised an error");
  }
  if (MeshList.Count != meshes) FuzzFail("a load changed the number of meshes");
  if (!loaded && state() != before) FuzzFail("a failed load changed the record");
  if (Record->CurrentMesh < 0 || Record->CurrentMesh >= MorfCopy) FuzzFail("a current mesh outside the record");
  if (loaded) {
    const std::string out = FuzzFile(nullptr, 0, "written.morf");
    MorfSaveSetup(Record, out.c_str());
  }
  return 0;
}
