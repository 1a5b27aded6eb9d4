// LUT files as the display gamma set-up reads them: one or more tables of 16-bit values,
// one per channel, in the text format of the image-file subsystem ("LUT:" header with the
// channel count and table length, or 256 bare values). Result codes of IMLutGet: 0 success,
// 1 premature end of file, 2 cannot open, 3 no memory, 4 syntax error (line in *line).
#pragma once

#include <cstddef>
#include <cstdint>

struct IMLut {
  int32_t channels;
  int32_t length;
  int16_t** tables;  // `channels` tables of `length` entries (unsigned 16-bit values)
};

int IMLutGet(const char* path, IMLut** result, int* line);
void IMLutFree(IMLut** lut);
