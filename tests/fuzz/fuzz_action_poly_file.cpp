// Polyhedron files of the Action import in the system's own text: "Polyhedron" records read
// one after another until the end of the file, a record of another keyword or one that cannot
// be read. Every polyhedron read is checked as the polyhedron readers promise; all of them
// written as such a file read back to as many, and that file, read and written again, gives
// itself.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "action/imports.h"
#include "render/gePHedron.h"
#include "tests/fuzz/fuzz.h"
#include "tests/fuzz/fuzz_polyhedra.h"

namespace {

std::vector<gePHedron*> readAll(const std::string& text) {
  const std::string path = FuzzFile(reinterpret_cast<const uint8_t*>(text.data()), text.size(), "fuzz.poly");
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) FuzzFail("the scratch file does not open");
  std::vector<gePHedron*> list;
  while (gePHedron* ph = ActionGeomReadPoly(f)) list.push_back(ph);
  std::fclose(f);
  return list;
}

std::string written(const std::vector<gePHedron*>& list) {
  return FuzzWritten([&](FILE* f) {
    for (gePHedron* ph : list) {
      std::fputs("Polyhedron\n", f);
      gePHedronWrite(f, ph);
    }
  });
}

void dispose(std::vector<gePHedron*>& list) {
  for (gePHedron* ph : list) gePHedronDispose(ph);
  list.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<gePHedron*> list = readAll(std::string(reinterpret_cast<const char*>(data), size));
  // Written before the checks, which count edges and set normals.
  const std::string text = written(list);
  for (gePHedron* ph : list) FuzzCheckPolyhedron(ph, true);
  // A block's counts only size its arrays: a written block counts the normals and coordinates
  // its Info does not make explicit without holding them, and they read as none. So the text
  // written from what the first text gave is the one that must read back to itself.
  std::vector<gePHedron*> again = readAll(text);
  if (again.size() != list.size()) FuzzFail("a written polyhedron file reads back to another number of polyhedra");
  const std::string second = written(again);
  std::vector<gePHedron*> third = readAll(second);
  if (third.size() != again.size()) FuzzFail("a written polyhedron file reads back to another number of polyhedra");
  FuzzSame(second, written(third), "a written polyhedron file reads back differently");
  dispose(third);
  dispose(again);
  dispose(list);
  return 0;
}
