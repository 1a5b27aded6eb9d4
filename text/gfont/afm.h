// The reader of a font's metrics file: advances, boxes and kern pairs of the glyphs, and the
// font's angle, underline band, box and heights.
#pragma once

#include <cstdint>

struct GfFontData;

// The longest glyph name taken from a metrics file; a line with a longer one is skipped.
constexpr int32_t GfAfmNameLength = 127;

// 1 when the file was read to its end; 0 for a null path or record, a file that cannot be
// opened, or a kern pair that finds no memory (with a message; the pairs read so far stay).
int32_t GfReadAdobeFM(const char* path, GfFontData* font);
