// The layer stack's files: the block of layer sections of the setup files, read onto an empty
// stack, and an older page ("TEXT GENERATOR") with its channel text (the input's second
// half). The stack's links and count agree after each read. A block read is saved: that text
// loads whole into the same layers holding the same text, and saved again it stays the same
// (the first save may name a font for a paragraph end that a section cut short left without
// one).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/fuzz/fuzz.h"
#include "text/doc/txGen.h"
#include "text/textFiles.h"

namespace {

void checkStack() {
  int32_t layers = 0;
  const TxDoc* below = nullptr;
  for (TxDoc* doc = theGen->bottom; doc; doc = doc->nextLayer) {
    if (doc->prevLayer != below) FuzzFail("a layer's links do not agree");
    below = doc;
    ++layers;
  }
  if (below != theGen->top) FuzzFail("the top is not the last layer");
  if (layers != theGen->layerCount) FuzzFail("the layer count does not match the stack");
}

std::string saved() {
  return FuzzWritten([](FILE* out) {
    if (TxgSave(out) != 1) FuzzFail("the stack does not save");
  });
}

// The text of every layer, bottom up.
std::string layers() {
  std::string s;
  for (TxDoc* doc = theGen->bottom; doc; doc = doc->nextLayer) {
    s += FuzzWritten([doc](FILE* out) { TxExportAsciiF(out, doc); });
    s += "\n--\n";
  }
  return s;
}

// The stack emptied and the text loaded onto it, whole.
void reload(const std::string& text) {
  TxgDocWipeAll();
  FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  if (!in) FuzzFail("no memory stream");
  if (TxgLoad(in) != 1) FuzzFail("a saved block does not load");
  std::fclose(in);
  checkStack();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TxGen* gen = TxgMake(0, 199, 0, 199);
  if (!gen) FuzzFail("no layer stack");
  const std::string path = FuzzFile(data, size, "fuzz.gen");
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) FuzzFail("the scratch file does not open");
  const int32_t answer = TxgLoad(f);
  std::fclose(f);
  if (answer != 0 && answer != 1) FuzzFail("an answer other than 0 or 1");
  checkStack();
  const std::string text = layers();
  const std::string once = saved();
  reload(once);
  if (layers() != text) FuzzFail("a saved block loads into other layers");
  const std::string twice = saved();
  reload(twice);
  if (saved() != twice) FuzzFail("a saved block loads and saves otherwise");
  TxgDocWipeAll();

  const std::string pagePath = FuzzFile(data, size / 2, "fuzz.ttg");
  const std::string channelPath = FuzzFile(data + size / 2, size - size / 2, "fuzz.atg");
  FILE* page = std::fopen(pagePath.c_str(), "r");
  FILE* channels = std::fopen(channelPath.c_str(), "r");
  if (!page || !channels) FuzzFail("the scratch files do not open");
  const int32_t read = TxgReadF(page, channels);
  std::fclose(page);
  std::fclose(channels);
  if (read != 0 && read != 1) FuzzFail("an answer other than 0 or 1");
  checkStack();
  TxgDocWipeAll();
  return 0;
}
