#include "paint/brushset_file.h"

namespace {
char quotedName[PaintQuotedNameLength + 1];
}

char* p_getFilename(FILE* file) {
  int c;
  do {
    c = std::getc(file);
    if (c == EOF) return nullptr;
  } while (c != '\'');
  int n = 0;
  while ((c = std::getc(file)) != EOF && c != '\'')
    if (n < PaintQuotedNameLength) quotedName[n++] = char(c);
  quotedName[n] = '\0';
  return quotedName;
}
