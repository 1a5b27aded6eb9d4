// Pages of the older program ("TEXT GENERATOR"): their layers read onto the one layer stack,
// which is emptied again after each input.
#include <cstdio>

#include "tests/fuzz/fuzz.h"
#include "text/doc/txGen.h"
#include "text/textFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TxGen* gen = TxgMake(0, 199, 0, 199);
  if (!gen) FuzzFail("no layer stack");
  std::string path = FuzzFile(data, size, "fuzz.ttg");
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) FuzzFail("the scratch file does not open");
  const int32_t answer = TxgReadF(f, nullptr);
  std::fclose(f);
  if (answer != 0 && answer != 1) FuzzFail("an answer other than 0 or 1");
  int32_t layers = 0;
  for (TxDoc* doc = gen->bottom; doc; doc = doc->nextLayer) ++layers;
  if (layers != gen->layerCount) FuzzFail("the layer count does not match the stack");
  TxgDocWipeAll();
  return 0;
}
