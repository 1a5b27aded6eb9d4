// The Type 1 font reader's plain interface: open a font file, hand out its glyphs one code at
// a time, close it. One interpreter stands behind the four calls, so one font is open at a time.
#pragma once

#include <cstdint>

struct GFontChar;

// The encoding asked for: 0 standard, 1 ISO Latin-1, 2 symbol.
enum EncodingVector : int32_t { EncodingStandard = 0, EncodingISOLatin1 = 1, EncodingSymbol = 2 };

struct Type1FontHandle {
  char* fontName;
  char* fullName;
  int32_t uniqueID;
  float fontMatrix[6];
  int32_t fontBBox[4];  // llx, lly, urx, ury
  float italicAngle;
  int32_t isFixedPitch;
  float underlinePosition;
  float underlineThickness;
  int32_t nextCode;
};

// A handle on the font of the file, its next code 32; null when the file is not a font, and
// then no interpreter remains.
Type1FontHandle* AdobeType1Open(const char* path, EncodingVector encoding);
int32_t AdobeType1NGlyphs(Type1FontHandle* handle);
// The glyph of the next code (the caller owns it), or null; the code advances in every case.
GFontChar* AdobeType1NextGlyphs(Type1FontHandle* handle);
// Closes the font, frees the handle and destroys the interpreter; 1 when a font was closed.
int32_t AdobeType1Close(Type1FontHandle* handle);
// Whether an interpreter exists (between an open and its close).
bool AdobeType1Active();
