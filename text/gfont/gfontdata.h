// The outline-font manager's records: one shared record per loaded font with its metrics and
// its glyphs sorted by code, and the glyph record with its outline curves, kern pairs and
// cached outline and fill mesh.
#pragma once

#include <cstdint>

struct CurveStruct;

// The advance from the glyph of firstCode to the glyph of secondCode.
struct GfKernPair {
  int32_t firstCode;
  int32_t secondCode;
  float amount;
};

struct GFontChar {
  int32_t code;
  char* name;
  float advanceX;
  float advanceY;
  float bbox[4];  // llx, lly, urx, ury
  float aspect;
  CurveStruct** curves;  // one closed curve per contour, in charstring units
  int32_t curveCount;
  int32_t loopCount;
  GfKernPair* kerns;  // sorted by secondCode
  int32_t kernCount;
  unsigned char* mesh;
  int32_t meshRecords;
  int32_t meshBytes;
  int32_t meshWanted;
  int32_t* loopSizes;
  float** loops;  // loopCount arrays of x, y pairs
};

struct GfFontData {
  char* name;
  char* fullName;
  int32_t uniqueID;
  int32_t flags;  // GfFixedPitch
  char* fileBase;
  float matrix[4][4];
  float underlineLow;
  float underlineHigh;
  float italicAngle;
  float bbox[4];
  float capHeight;
  float xHeight;
  float descender;
  float ascender;
  int32_t glyphCount;
  GFontChar* glyphs;  // sorted by code
  int32_t codeMap[256];
  int32_t refCount;
  GfFontData* next;
  GfFontData* prev;
};

constexpr int32_t GfFixedPitch = 8;

// The index of the glyph with that code, -1 when the font has none.
int32_t GfCharIndex(const GfFontData* font, int32_t code);
GFontChar* GfCharFindByID(GfFontData* font, int32_t code);
// The first glyph, in code order, of that name; null when none.
GFontChar* GfCharFindByName(GfFontData* font, const char* name);
// The code of the glyph of that name, 0 when none.
int32_t GfCharIDFromName(GfFontData* font, const char* name);
// The code of the glyph at that index, -1 outside the glyphs.
int32_t GfCharIDFromIndex(const GfFontData* font, int32_t index);
const char* GfCharNameFromID(GfFontData* font, int32_t code);

// A new glyph record with every field zero; null when memory is short.
GFontChar* GfCharMake();
// Frees everything the glyph owns; the record itself stays, its fields unchanged.
void GfCharEmpty(GFontChar* glyph);
// Frees the record's texts, empties every glyph and frees the glyphs and the record.
void GfKill(GfFontData* font);
