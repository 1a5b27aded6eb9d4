// Filter setup files, text or old binary, loaded quietly into the filter module's group. Any
// load leaves a named group of filters whose matrix sizes a filter runs with and a mix within
// its field; a setup that loads is written as text, which loads again and writes the same.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "base/error.h"
#include "effects/filter.h"
#include "tests/fuzz/fuzz.h"

namespace {

int load(const std::string& path) {
  try {
    return LoadFilterInTo(path.c_str(), &FilterGroup, 1);
  } catch (const ErrorUnwind&) {
    FuzzFail("a quiet load raised an error");
  }
}

void sound() {
  if (strnlen(FilterGroup.name, FilterNameSize) >= size_t(FilterNameSize)) FuzzFail("a group name without its end");
  for (const FilterStruct& f : FilterGroup.filter)
    if (!FilterSizeValid(f.size)) FuzzFail("a matrix size no filter runs with");
  const float e = FilterEffect.FloatValue;
  if (!(e >= FilterEffect.FloatMin && e <= FilterEffect.FloatMax)) FuzzFail("a mix outside its field");
}

std::string written(const char* name) {
  const std::string path = FuzzFile(nullptr, 0, name);
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) FuzzFail("cannot write the scratch file");
  FilterWriteText(f, "fuzz");
  std::fclose(f);
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FilterClock = [] { return 1000000000L; };
  FilterCurrent = 0;
  FilterEffect.FloatValue = 100.0f;
  const std::string path = FuzzFile(data, size, "setup.filter");
  const int loaded = load(path);
  sound();
  if (!loaded) return 0;
  const std::string first = written("first.filter");
  if (load(FuzzFile(reinterpret_cast<const uint8_t*>(first.data()), first.size(), "again.filter")) != 1)
    FuzzFail("a written setup does not load");
  sound();
  if (written("second.filter") != first) FuzzFail("a written setup loads different");
  return 0;
}
