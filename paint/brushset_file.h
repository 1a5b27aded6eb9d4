// The brush-set file: the text in which the five brush sets, or the current one, are saved;
// and the reader of the single-quoted names it and the stroke text carry.
#pragma once

#include <cstdio>

// The longest quoted name kept; the characters of a longer one beyond it are read and dropped.
constexpr int PaintQuotedNameLength = 1023;

// Skips up to and including a single quote, then collects the characters up to the next single
// quote (dropped) or the end of the file. Returns a buffer of its own, overwritten by the next
// call, or null when the file ends before an opening quote.
char* p_getFilename(FILE* file);
