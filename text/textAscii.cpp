// Plain text import and export of a document.
#include <cerrno>
#include <string>

#include "text/doc/txLayout.h"
#include "text/textFiles.h"

#include "base/library_path.h"

int32_t TxImportAsciiF(FILE* file, TxDoc* doc) {
  // Nothing to read from or into is no I/O failure: its own reason, for the caller's report.
  if (!doc || !file || !doc->curTok) {
    errno = EINVAL;
    return 0;
  }
  // The whole file is read first: a read that fails part way (an I/O error, a directory)
  // is no end of the file, and then nothing is inserted.
  std::string bytes;
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) bytes += char(c);
  if (std::ferror(file)) return 0;
  for (const char b : bytes) {
    const int c = static_cast<unsigned char>(b);
    if (c == 13 || c == 10) TxParaInsert(doc);
    else TxCharInsert(doc, c);
  }
  TxDocPaginateAll(doc);
  return 1;
}

int32_t TxImportAscii(const char* path, TxDoc* doc) {
  FILE* file = path ? std::fopen(path, "r") : nullptr;
  if (!file) return 0;
  const int32_t done = TxImportAsciiF(file, doc);
  // A failed read is reported with its own error.
  const int error = errno;
  std::fclose(file);
  errno = error;
  return done;
}

int32_t TxExportAsciiF(FILE* file, TxDoc* doc) {
  if (!doc || !file || !doc->curTok) return 0;
  for (TxTok* tok = doc->firstTok; tok; tok = tok->next) {
    const bool paraEnd = tok->para && tok == tok->para->last;
    std::fputc(paraEnd ? TxCodeParaEnd : (tok->code & 0xFF), file);
    if (tok == doc->lastTok) break;
  }
  return 1;
}

int32_t TxExportAscii(const char* path, TxDoc* doc) {
  FILE* file = path ? LibraryCreateFile(path) : nullptr;
  if (!file) return 0;
  // An export refused leaves the file as it was.
  if (!TxExportAsciiF(file, doc)) {
    LibraryAbandonFile(file);
    return 0;
  }
  return std::fclose(file) == 0 ? 1 : 0;
}
