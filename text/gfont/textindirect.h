// String outlines for modules that do their own geometry with text: the whole string in the
// current font, placed, sized and slanted, as resolved loops per character, optionally with
// their fill meshes. The caller owns the record until it gives it back.
#pragma once

#include <cstdint>

struct GfFontData;
struct GfPath;

struct TextSegment {
  GfPath* paths;        // resolved loops in final coordinates; null for a glyph without curves
  unsigned char* mesh;  // the fill's mesh stream in the same coordinates, when asked and made
  int32_t meshRecords;
};

struct TextSegments {
  TextSegment** entries;
  int32_t count;  // at most TextSegmentsMax
  int32_t fill;
  float bbox[4];  // min x, min y, max x, max y over every point, the origin included
};

constexpr int32_t TextSegmentsMax = 100;

// The font record of the last request, and the on-screen size the outlines are flattened for.
extern GfFontData* exportFont;
extern float currExportScreenSize;

void TextIndirectInit();
void TextIndirectEnd();
// Sets the flattening size and answers the previous one.
float TextIndirectSetScreenSize(float size);
// The outline of the text in the current font, size the em in output units, spacing added
// after each character, italic a slant in degrees, fill non-zero for the meshes; null without
// a current font or when memory runs out.
TextSegments* TextIndirectGetSegments(const char* text, int32_t size, int32_t spacing,
                                      int32_t italic, int32_t fill);
void TextIndirectFreeSegments(TextSegments* segments);
