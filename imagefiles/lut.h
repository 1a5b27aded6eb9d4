// LUT files: one or more tables of 16-bit values, one per channel, in a text format ("LUT:"
// header with the channel count and table length, or 256 bare values). The image library
// maps pixels through them; the display gamma set-up reads them through the shell's hooks.
// Result codes of IMLutGet: 0 success, 1 premature end of file, 2 cannot open, 3 no memory,
// 4 syntax error (line in *line).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct IMLut {
  int32_t channels;
  int32_t length;
  int16_t** tables;  // `channels` tables of `length` entries (unsigned 16-bit values)
};

int IMLutGet(const char* path, IMLut** result, int* line);
void IMLutFree(IMLut** lut);
// A copy of `source` into *dest (overwritten, not freed); none gives none. 1, or 0 when the
// copy cannot be allocated.
int IMLutCopy(const IMLut* source, IMLut** dest);
const char* IMLutErrorStr(int code);
// A record of unfilled tables: 1, or 0 for a negative size or a failed allocation.
int IMLutAlloc(IMLut** result, int32_t channels, int32_t length);
// Reads cleaned lines until one is neither empty nor a comment: 1 with it in buffer, 0 at
// the end of the file. Every line read is counted in *line.
int FindNonComment(FILE* file, int* line, char* buffer, int size);
// Fills table[first .. length-1] from the following value lines: 0, or 1 at the end of file.
int IMLutReadTable(FILE* file, int16_t* table, int32_t length, int32_t first, int* line);
// Table `channel` and the record's sizes, as the shell's gamma set-up reads them.
const int16_t* IMLutTable(const IMLut* lut, int32_t channel, int32_t* channels, int32_t* length);
