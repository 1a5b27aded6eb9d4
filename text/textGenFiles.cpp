// The layer stack's files: its block of layer sections in the setup files, the older binary
// pages and single layers, and plain text in and out of one layer.
#include <sys/stat.h>

#include <cerrno>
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

// Set when a layer section of the block being read was cut short: the block's later layers
// are still read, yet the block does not answer as read.
bool blockDamaged = false;

// Passes over the rest of a layer section cut short, up to and including its "EndLayer", so
// that the next section is read from its start. A "Text" string is passed whole, so that words
// inside it are not taken for the end. False when the file ends first or the block's "EndGen"
// comes first (left to be read).
bool SkipRestOfSection(FILE* file) {
  char word[ChPushSize];
  for (;;) {
    if (!ChGetString(file, word)) {
      // An over-long word is consumed and passed over; the end of the file ends the skip.
      if (std::feof(file) || std::ferror(file)) return false;
      continue;
    }
    if (std::strcmp(word, "EndLayer") == 0) return true;
    if (std::strcmp(word, "EndGen") == 0) {
      ChPushString(word);
      return false;
    }
    if (std::strcmp(word, "Text") == 0) {
      std::string unused;
      LibTextReadString(file, unused);
    }
  }
}

int GenHandler(FILE* file, int index) {
  if (index == KwEndGen) return blockDamaged ? -1 : 1;
  int32_t count = 0;
  if (!ChGetInt(file, &count)) return -1;
  // Every section takes bytes of the file: a count above what is left is not believed.
  const long left = RemainingBytes(file);
  if (left >= 0 && count > left) count = int32_t(left);
  for (int32_t i = 0; i < count; ++i) {
    // A count above the sections held ends at the block's end, which stays to be read.
    char word[ChPushSize];
    if (!ChGetString(file, word)) {
      // An over-long word between sections is consumed and passed over, and marks the block;
      // the sections after it are still read. The end of the file ends the block.
      if (std::feof(file) || std::ferror(file)) break;
      blockDamaged = true;
      --i;
      continue;
    }
    ChPushString(word);
    if (std::strcmp(word, "EndGen") == 0) break;
    int32_t complete = 0, damaged = 0;
    TxDoc* doc = LibTextLoadDoc(file, theGen->att, &complete, &damaged);
    if (!doc) break;
    TxgAddNewDoc(doc);
    // A channel group or a transform or ruler value that failed inside a section read to its
    // end marks the block, with nothing to pass over.
    if (damaged) blockDamaged = true;
    if (complete) continue;
    // A section cut short keeps what it held. At the end of the file the count no longer
    // holds; inside it the following sections are still read, and the block is marked.
    blockDamaged = true;
    if (!SkipRestOfSection(file)) break;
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
  // Every layer is written, so that the block still reads, even after one failed.
  bool saved = true;
  for (TxDoc* doc = theGen->bottom; doc; doc = doc->nextLayer)
    saved = LibTextSaveDoc(file, doc) != 0 && saved;
  ChPutString(file, "EndGen");
  return saved && !std::ferror(file) ? 1 : 0;
}

int32_t TxgLoad(FILE* file) {
  if (!theGen || !file) return 0;
  blockDamaged = false;
  const int read = ChTokenParseFile(file, GenKeywords, GenHandler);
  blockDamaged = false;
  return read == 1 ? 1 : 0;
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
  // The error of a failed import stays for the caller to report.
  const int error = errno;
  TxDocPaginate(doc, doc->firstTok, nullptr);
  if (!done) errno = error;
  return done;
}

}  // namespace

int32_t TxdImportAsciiF(FILE* file, TxDoc* doc) {
  if (!doc) return 0;
  TxdCursorToSelStart(doc);
  return AfterImport(doc, TxImportAsciiF(file, doc));
}

int32_t TxdImportAscii(const char* path, TxDoc* doc) {
  if (!doc) return 0;
  TxdCursorToSelStart(doc);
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
  // No layer to take the text is no I/O failure: its own reason, for the caller's report.
  if (!theGen || !theGen->cur) {
    errno = EINVAL;
    return 0;
  }
  return TxdImportAscii(path, theGen->cur);
}
