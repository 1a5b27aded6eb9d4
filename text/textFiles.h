// Text files of the text module: plain text in and out of a document (one byte a character,
// line breaks as paragraph breaks).
#pragma once

#include <cstdint>
#include <cstdio>

#include "text/doc/txDoc.h"

// Inserts the file's bytes at the cursor: 13 and 10 each start a paragraph, every other byte
// is a character of that code; then the document is laid out. 0 when the document, the file
// or the cursor is missing (or, by path, when the file cannot be opened).
int32_t TxImportAsciiF(FILE* file, TxDoc* doc);
int32_t TxImportAscii(const char* path, TxDoc* doc);
// Writes every token as one byte, its code's low eight bits, and every paragraph end as a
// line feed. 0 when the document, the file or the cursor is missing (or, by path, when the
// file cannot be opened).
int32_t TxExportAsciiF(FILE* file, TxDoc* doc);
int32_t TxExportAscii(const char* path, TxDoc* doc);
