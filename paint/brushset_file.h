// The brush-set file: the text in which the five brush sets, or the current one, are saved;
// and the reader of the single-quoted names it and the stroke text carry.
//
// After the header line (written and checked by the set library items) come either five
// sections, each after a line "set N", or one section without it. A section is "raster", one
// line for each keyword of the fixed table (value after a blank; names in single quotes) and
// "geometry".
#pragma once

#include <cstdio>

// The longest quoted name kept; the characters of a longer one beyond it are read and dropped.
constexpr int PaintQuotedNameLength = 1023;
// The longest keyword or word value kept; a longer word's further characters are dropped.
constexpr int PaintSetWordLength = 199;
// The header line: magic and version ("%d %g").
constexpr int PaintSetMagic = 64500;
constexpr double PaintSetVersion = 3.5;

// Skips up to and including a single quote, then collects the characters up to the next single
// quote (dropped) or the end of the file. Returns a buffer of its own, overwritten by the next
// call, or null when the file ends before an opening quote.
char* p_getFilename(FILE* file);

// Writes the five sets, each after its "set N" line: every set is loaded into the live settings
// and written from them; the current set's record is loaded again at the end.
void p_writeSet(FILE* file);
// Writes one section from the live settings, without a "set" line.
void p_writeCurrentSet(FILE* file);
// The first name that p_writeSet (`allSets`) or p_writeCurrentSet would write and that would
// not read back as written: one holding a single quote, which ends a quoted name on reading, or
// a filter or correction name that p_readSet refuses; its keyword in *word. Null when there is
// none.
const char* p_setNameNotReadable(bool allSets, const char** word);
// Reads sections up to the end of the file into the set records: first into the current set,
// after "set N" into set N, each record first taking the live settings so that what the file
// leaves out keeps the live value. Values are clamped to their controls' limits. A "set" outside
// 1 to 5 skips its section; an unknown word, a value that is no number and a filter or
// correction name that is not a bare file name (a '/' or ':', "." or "..", a control character)
// are reported on standard error and change nothing. Does not load a record into the live
// settings. Returns EOF.
int p_readSet(FILE* file);
