// Plain text imported into a layer: into an empty layer, and into the layer "abcd" over the
// selection of "bc". Every byte is a character of its code and 13 and 10 each end a
// paragraph, so the layer exported again is the input with each line break a line feed, in
// its place, and one line feed for the last paragraph's end.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/fuzz/fuzz.h"
#include "text/doc/txEdit.h"
#include "text/doc/txGen.h"
#include "text/doc/txLayout.h"
#include "text/textFiles.h"

namespace {

TxDoc* layer(const char* text) {
  TxDoc* doc = TxdDocMake(theGen->att, &theGen->defRuler, "Fuzz", 10, TxStyleFill,
                          {0xffffffffu, 0xff0000ffu, 0x7f000000u});
  if (!doc) FuzzFail("no layer");
  for (const char* c = text; *c; ++c) TxCharInsert(doc, *c);
  TxDocPaginateAll(doc);
  return doc;
}

TxTok* nth(TxDoc* doc, int n) {
  TxTok* t = doc->firstTok;
  for (int i = 0; i < n && t; ++i) t = t->next;
  return t;
}

std::string exported(TxDoc* doc) {
  return FuzzWritten([doc](FILE* out) {
    if (TxdExporttAsciiF(out, doc) != 1) FuzzFail("a layer does not export");
  });
}

void imported(const std::string& path, TxDoc* doc) {
  FILE* in = std::fopen(path.c_str(), "r");
  if (!in) FuzzFail("the input file cannot be opened");
  if (TxdImportAsciiF(in, doc) != 1) FuzzFail("an import was refused");
  std::fclose(in);
  if (!doc->firstTok || !doc->lastPara || doc->lastTok != doc->lastPara->last) FuzzFail("a layer without its end");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TxGen* gen = TxgMake(0, 199, 0, 199);
  if (!gen) FuzzFail("no layer stack");
  std::string lines(reinterpret_cast<const char*>(data), size);
  for (char& c : lines)
    if (c == 13) c = 10;
  const std::string path = FuzzFile(data, size, "fuzz.txt");

  TxDoc* empty = layer("");
  imported(path, empty);
  if (exported(empty) != lines + "\n") FuzzFail("an import into an empty layer exports otherwise");
  TxDocKill(empty);

  TxDoc* doc = layer("abcd");
  TxdSelSet(doc, nth(doc, 1), nth(doc, 2));
  imported(path, doc);
  if (exported(doc) != "a" + lines + "d\n") FuzzFail("an import over a selection exports otherwise");
  TxDocKill(doc);
  return 0;
}
