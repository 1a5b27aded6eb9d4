// Text layer sections as the setup files hold them: read one after another, as the layer
// stack's block reads them, until the file ends or a section is cut short.
#include <cstdio>

#include "tests/fuzz/fuzz.h"
#include "text/textFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = FuzzFile(data, size, "fuzz.layer");
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) FuzzFail("the scratch file does not open");
  TxAtt* att = TxAttMake();
  for (int32_t complete = 1; complete;) {
    TxDoc* doc = LibTextLoadDoc(f, att, &complete);
    if (!doc) break;
    if (!doc->firstTok || doc->lastTok != doc->lastPara->last) FuzzFail("a document without its end");
    TxDocKill(doc);
  }
  std::fclose(f);
  if (att->fontHead) FuzzFail("a font name outlived its documents");
  TxAttKill(att);
  return 0;
}
