// The layer stack's files: its block of layer sections in the setup files, the older binary
// pages and single layers, and plain text in and out of one layer.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/tools.h"
#include "platform/bytes/bigendian.h"
#include "text/doc/txEdit.h"
#include "text/doc/txGen.h"
#include "text/doc/txLayout.h"
#include "text/textFiles.h"

namespace {

const char* const GenKeywords[] = {"NumberOfLayer", "EndGen", nullptr};
enum { KwNumberOfLayer, KwEndGen };

// The bytes from the file's position to its end, or -1 when the file cannot tell.
long RemainingBytes(FILE* file) {
  struct stat st {};
  const long at = std::ftell(file);
  if (at < 0 || fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return st.st_size > at ? long(st.st_size - at) : 0;
}

int GenHandler(FILE* file, int index) {
  if (index == KwEndGen) return 1;
  int32_t count = 0;
  if (!ChGetInt(file, &count)) return -1;
  // Every section takes bytes of the file: a count above what is left is not believed.
  const long left = RemainingBytes(file);
  if (left >= 0 && count > left) count = int32_t(left);
  for (int32_t i = 0; i < count; ++i) {
    // A count above the sections held ends at the block's end, which stays to be read.
    char word[ChPushSize];
    if (!ChGetString(file, word)) break;
    ChPushString(word);
    if (std::strcmp(word, "EndGen") == 0) break;
    int32_t complete = 0;
    TxDoc* doc = LibTextLoadDoc(file, theGen->att, &complete);
    if (!doc) break;
    TxgAddNewDoc(doc);
    // A section cut short keeps what it held, and the count no longer holds.
    if (!complete) break;
  }
  return 0;
}

// base + "." + extension, the base being the path without its last extension.
std::string BaseWith(const char* path, const char* extension) {
  char* base = StrStripSuffix(path);
  char* name = base ? StrAddSuffix(base, extension) : nullptr;
  std::string out = name ? name : "";
  std::free(name);
  std::free(base);
  return out;
}

}  // namespace

int32_t TxgSave(FILE* file) {
  if (!theGen || !file) return 0;
  int32_t count = 0;
  for (TxDoc* doc = theGen->bottom; doc; doc = doc->nextLayer) ++count;
  ChPutIntToken(file, "NumberOfLayer", count);
  for (TxDoc* doc = theGen->bottom; doc; doc = doc->nextLayer) LibTextSaveDoc(file, doc);
  ChPutString(file, "EndGen");
  return std::ferror(file) ? 0 : 1;
}

int32_t TxgLoad(FILE* file) {
  if (!theGen || !file) return 0;
  return ChTokenParseFile(file, GenKeywords, GenHandler) == 1 ? 1 : 0;
}

int32_t TxgReadF(FILE* page, FILE* animation) {
  if (!theGen || !page) return 0;
  const float version = MagicReadBinaryHeader(page, "TEXT GENERATOR");
  if (!(version >= 0 && version <= 1)) return 0;
  uint8_t b[4];
  if (std::fread(b, 1, 4, page) != 4) return 0;
  const int32_t count = int32_t(be::get32(b));
  for (int32_t i = 0; i < count; ++i) {
    TxDoc* doc = TxReadF(page, animation, theGen->att);
    if (!doc) return 0;
    TxgAddNewDoc(doc);
  }
  return 1;
}

int32_t TxgRead(const char* path) {
  if (!path) return 0;
  FILE* page = std::fopen(BaseWith(path, "ttg").c_str(), "r");
  if (!page) return 0;
  FILE* animation = std::fopen(BaseWith(path, "atg").c_str(), "r");
  if (!animation) {
    std::fclose(page);
    return 0;
  }
  const int32_t done = TxgReadF(page, animation);
  std::fclose(animation);
  std::fclose(page);
  return done;
}

int32_t TxgReadNoAnim(const char* path) {
  if (!path) return 0;
  FILE* page = std::fopen(BaseWith(path, "ttg").c_str(), "r");
  if (!page) return 0;
  const int32_t done = TxgReadF(page, nullptr);
  std::fclose(page);
  return done;
}

int32_t TxgReadDoc(const char* path) {
  if (!theGen) return 0;
  TxDoc* doc = TxdRead(path, theGen->att);
  if (!doc) return 0;
  TxgAddNewDoc(doc);
  return 1;
}

TxDoc* TxdReadF(FILE* file, FILE* animation, TxAtt* table) { return TxReadF(file, animation, table); }

TxDoc* TxdRead(const char* path, TxAtt* table) {
  if (!path) return nullptr;
  return TxRead(BaseWith(path, "txt").c_str(), BaseWith(path, "txa").c_str(), table);
}

TxDoc* TxdReadNoAnim(const char* path, TxAtt* table) {
  if (!path) return nullptr;
  char* name = StrAddSuffix(path, "txt");
  TxDoc* doc = name ? TxRead(name, nullptr, table) : nullptr;
  std::free(name);
  return doc;
}

namespace {

// The import's answer; the selection the text went in over goes (a failed import keeps it),
// and the layer is laid out.
int32_t AfterImport(TxDoc* doc, int32_t done) {
  if (done && doc->selEnd) TxdDelete(doc);
  TxDocPaginate(doc, doc->firstTok, nullptr);
  return done;
}

}  // namespace

int32_t TxdImportAsciiF(FILE* file, TxDoc* doc) {
  if (!doc) return 0;
  return AfterImport(doc, TxImportAsciiF(file, doc));
}

int32_t TxdImportAscii(const char* path, TxDoc* doc) {
  if (!doc) return 0;
  return AfterImport(doc, TxImportAscii(path, doc));
}

int32_t TxdExporttAsciiF(FILE* file, TxDoc* doc) {
  if (!doc) return 0;
  TxDocPaginateAll(doc);
  return TxExportAsciiF(file, doc);
}

int32_t TxdExportAscii(const char* path, TxDoc* doc) {
  if (!doc) return 0;
  TxDocPaginateAll(doc);
  return TxExportAscii(path, doc);
}

int32_t TxgCurImportAscii(const char* path) {
  if (!theGen || !theGen->cur) return 0;
  return TxdImportAscii(path, theGen->cur);
}
