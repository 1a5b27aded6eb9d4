// Text files of the text module: the text layer section of the setup files (keyword lines),
// the layer stack's block of such sections, the older binary document ("TEXT PLAIN") and page
// ("TEXT GENERATOR") files, and plain text in and out of a document (one byte a character,
// line breaks as paragraph breaks).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "channels/chIO.h"
#include "text/doc/txDoc.h"

// ---- the text layer section ----

// The section's keywords, in the order that gives each its index, and the value tables.
extern const char* const LibTextKeywords[];
extern const ChFlagTableEntry LibTextJustifications[];
extern const ChFlagTableEntry LibTextStyles[];
extern const ChFlagTableEntry LibTextParagraphTypes[];

// A colour byte as the percentage written (byte x 100 / 255), and a percentage read back as a
// byte (clamped to 0 ... 100 first).
float LibTextColourPercent(uint32_t byte);
uint32_t LibTextColourByte(float percent);

// Appends one layer section for the document to the open file; 0 for a null file or
// document, or when a channel of the document could not be written (its section is then left
// empty, so the file still reads).
int32_t LibTextSaveDoc(FILE* file, TxDoc* doc);
// The string of a "Text" line: from the next double quote to the closing one. A backslash
// before a quote or a backslash takes it as a character; before any other, and before the
// quote that ends its line (a text of a writer that escaped nothing), it is a character itself.
// 0 when the file ends first (what was read is kept).
int LibTextReadString(FILE* file, std::string& text);

// Reads one layer section from the file's current position into a new document of the table,
// laid out. A section cut short (the file ends, or a value cannot be read) gives what was read;
// complete, when given, then holds 0, and 1 when "EndLayer" was reached. damaged, when given,
// holds 1 when a channel group of the section (the layer's transform or a paragraph's) failed
// its read, or a value of a transform's keywords or of a paragraph's ruler could not be read
// (the rest of that transform or ruler, and after a paragraph's transform its ruler too, is
// then passed over), though the section may still have been read to its end. Null when the file holds no further word (or memory is short).
TxDoc* LibTextLoadDoc(FILE* file, TxAtt* table, int32_t* complete = nullptr,
                      int32_t* damaged = nullptr);

// ---- the older binary document ----

// Reads a "TEXT PLAIN" document (version 0 ... 1.0) with, when the channel text file is given,
// each channel group first read from it. Null when the file is rejected (a float of it that
// is no finite number, or a group the channel file holds that fails its read, too); nothing
// is left.
TxDoc* TxReadF(FILE* file, FILE* channels, TxAtt* table);
// Opens path and, when given, the channel path for reading; null when either cannot be opened.
TxDoc* TxRead(const char* path, const char* channelPath, TxAtt* table);

// ---- plain text ----

// Inserts the file's bytes at the cursor: 13 and 10 each start a paragraph, every other byte
// is a character of that code; then the document is laid out. 0 when the document, the file
// or the cursor is missing (or, by path, when the file cannot be opened), and 0 with nothing
// inserted when reading the file fails (errno tells why).
int32_t TxImportAsciiF(FILE* file, TxDoc* doc);
int32_t TxImportAscii(const char* path, TxDoc* doc);
// Writes every token as one byte, its code's low eight bits, and every paragraph end as a
// line feed. 0 when the document, the file or the cursor is missing (or, by path, when the
// file cannot be opened).
int32_t TxExportAsciiF(FILE* file, TxDoc* doc);
int32_t TxExportAscii(const char* path, TxDoc* doc);

// ---- the layer stack's files ----

// The block "NumberOfLayer" n, the layers' sections bottom up, "EndGen". 0 without a stack, for
// a null file, when a layer's channels could not all be written or when the file reports a
// write error.
int32_t TxgSave(FILE* file);
// Reads a block and adds its layers on top of the stack; 1 when "EndGen" was reached. Layers
// read before a failure stay. A layer section cut short by a value that cannot be read keeps
// what it held, the rest of it is passed over and the following sections are read; the
// answer is then 0, as the block was not read as saved.
int32_t TxgLoad(FILE* file);
// An older page ("TEXT GENERATOR", version 0 ... 1): its layers, each a "TEXT PLAIN" document,
// added to the stack. The path readers take base.ttg with base.atg, or base.ttg alone.
int32_t TxgReadF(FILE* page, FILE* animation);
int32_t TxgRead(const char* path);
int32_t TxgReadNoAnim(const char* path);
// One "TEXT PLAIN" layer (base.txt with base.txa) added to the stack.
int32_t TxgReadDoc(const char* path);
TxDoc* TxdReadF(FILE* file, FILE* animation, TxAtt* table);
TxDoc* TxdRead(const char* path, TxAtt* table);
// Reads path.txt (the path keeps its own extension) without animation.
TxDoc* TxdReadNoAnim(const char* path, TxAtt* table);
// Plain text into one layer at its cursor, replacing the selection, and out of it, each with
// the layer laid out; 0 for a null layer.
int32_t TxdImportAsciiF(FILE* file, TxDoc* doc);
int32_t TxdImportAscii(const char* path, TxDoc* doc);
int32_t TxdExporttAsciiF(FILE* file, TxDoc* doc);
int32_t TxdExportAscii(const char* path, TxDoc* doc);
// Plain text into the current layer; 0 without a stack or a current layer.
int32_t TxgCurImportAscii(const char* path);
