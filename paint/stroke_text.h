// The stroke text: a list of strokes as keyword text inside the paint module's geometry and
// auto-paint files and the paint geometry the Action module imports. Seven header lines carry
// the colour-correction setup names and the keyer name; then one block per stroke, "{" to "}",
// of attribute lines. Each block after the first carries only what differs from the stroke
// before it, and the reader rebuilds each later stroke as a copy of the one before.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "paint/brushes.h"
#include "paint/stroke.h"

// The names of the header lines, in the order written: front, back, save, mask, destination,
// save-mask correction setups and the keyer setup.
constexpr int PaintStrokeTextNames = 7;
struct PaintStrokeTextHeader {
  char names[PaintStrokeTextNames][PaintNameSize];
};
extern const char* const PaintStrokeTextHeaderKeywords[PaintStrokeTextNames];

// The paint module's correction and keyer names into the record, and back.
void p_getStrokeTextHeader(PaintStrokeTextHeader* header);
void p_setStrokeTextHeader(const PaintStrokeTextHeader* header);

// Writes the header lines from the paint module's names and one block per stroke to an open
// text stream; an empty list writes nothing. A name is written as one token, in the form
// p_oneWordName gives it. Returns 1, or 0 when the stream reports a write error (closing it,
// and checking that, is the caller's).
int32_t p_writeStrokes(FILE* file, PaintStroke* list);

// The first filter or font name of the list that p_writeStrokes would write and p_readStrokes
// would not read back as written: one holding a single quote, which ends the quoted name on
// reading, or one the reader refuses as no library name; its keyword in *word. Null when there
// is none.
const char* p_strokeNameNotReadable(PaintStroke* list, const char** word);

// Reads stroke text from an open stream into *list (which the caller passes empty) to the end
// of the input. The header lines replace the names of `header` (null: read and dropped); the
// caller decides whether they become the paint module's. Names that would leave the libraries
// they name are refused on standard error. Returns 1 when the text was read; 0 for a null list,
// for input with tokens but no header line and no block, or at once when a stroke, a point
// array or a shape cannot be allocated (the strokes read until then stay in the list).
int32_t p_readStrokes(FILE* file, PaintStroke** list, PaintStrokeTextHeader* header);

// The name as the one token the text holds for it: each white-space character becomes '_'
// (null gives the empty string). The paste pictures written with a geometry take their file
// names in this form too, so that the names read back find them.
std::string p_oneWordName(const char* name);

// 1 when a name read from a file may name a library entry: not empty, no '/', ':' or "..",
// no leading '.', no control characters, and shorter than `size`.
int32_t p_plainLibraryName(const char* name, size_t size);

