// "TEXT PLAIN" documents of the older program, with and without a companion channel file
// (the input's second half).
#include <cstdio>

#include "tests/fuzz/fuzz.h"
#include "text/textFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = FuzzFile(data, size, "fuzz.txt");
  std::string channelPath = FuzzFile(data + size / 2, size - size / 2, "fuzz.txa");
  TxAtt* att = TxAttMake();
  TxDocKill(TxRead(path.c_str(), nullptr, att));
  TxDocKill(TxRead(path.c_str(), channelPath.c_str(), att));
  if (att->fontHead) FuzzFail("a font name outlived its documents");
  TxAttKill(att);
  return 0;
}
