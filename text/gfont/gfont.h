// The outline-font manager's public face: a store that holds every loaded Type 1 font once and
// hands out small handles of their own size and slant; the current font with the global
// drawing style, character encoding and encoding offset; drawing single glyphs, underlines
// and whole strings into the current graphics transform; and metrics and kerning.
#pragma once

#include <cstdint>

#include "text/gfont/gfontdata.h"
#include "text/gfont/type1/type1.h"

// A handle on a loaded font. The name is borrowed from the shared record.
struct GFont {
  const char* name;
  float size;   // scale factor applied when drawing
  float scale;  // matrix[0][0] x size: character-space widths to output units
  float slant;  // degrees of horizontal shear for single characters
  GfFontData* data;
};

// Style bits of GFontDrawStr.
enum : int32_t { GFontUnderline = 1, GFontOutline = 2, GFontRenderStyle = 4 };

// The font the slates and the time-code burn-in letter their texts with; the font library
// sets it at start-up, and without it they draw no text.
extern GFont* recordFont;

// The encoding for fonts loaded from now on; loaded fonts keep theirs.
void GFontSetCurrentCharEncoding(EncodingVector encoding);
EncodingVector GFontGetCurrentCharEncoding();

// Loads a Type 1 font file and its metrics file (null or missing: defaults stay); null when
// the font cannot be read.
GfFontData* GfReadType1(const char* fontPath, const char* metricsPath);

// A handle on the font of the file, found by the file's base name (or the font's FontName)
// among the loaded fonts, loaded otherwise; null when it cannot be loaded.
GFont* GFontFind(const char* fontPath, const char* metricsPath);
void GFontFree(GFont* font);
GFont* GFontCopy(const GFont* font);
GFont* GFontSetSize(GFont* font, float size, float slant);
float GFontGetSize(const GFont* font);
int32_t GFontNFonts();
// FontName of the n-th loaded font, newest first from 0; null outside the store.
const char* GFontNthName(int32_t n);
int32_t GFontNChars(const GFont* font);
const char* GFontGetName(const GFont* font);
int32_t GFontCharIDFromName(GFont* font, const char* name);
int32_t GFontCharIDFromIndex(const GFont* font, int32_t index);
const char* GFontCharNameFromID(GFont* font, int32_t code);

// The current font is the manager's own copy of the handle given; null leaves none.
void GFontSetCur(const GFont* font);
GFont* GFontGetCur();
GFont* GFontCopyCur();

void GFontSetStyle(int32_t bits);
int32_t GFontGetStyle();
void GFontAddStyle(int32_t bits);
void GFontRemoveStyle(int32_t bits);
// Added to every character code that GFontDrawStr looks up.
void GFontSetEncodingOffset(int32_t offset);
int32_t GFontGetEncodingOffset();

struct GFontCharMetrics {
  int32_t code;
  char name[128];
  float advanceX;
  float advanceY;
  float bbox[4];
};

struct GFontMetrics {
  char name[128];
  char fullName[192];
  float underlineLow;
  float underlineHigh;
  float italicAngle;
  float bbox[4];
  float capHeight;
  float xHeight;
  float descender;
  float ascender;
  float size;
  int32_t glyphCount;
};

// Single characters in the current transform, the em scaled to the handle's size: filled from
// the cache, filled at the on-screen size, contours from the cache, contours at the size.
void GFontDraw(const GFont* font, int32_t code);
void GFontRender(const GFont* font, int32_t code);
void GFontDrawOut(const GFont* font, int32_t code);
void GFontRenderOut(const GFont* font, int32_t code);
// The underline band from x0 to x1 (caller's units), filled or as outline, with the ending.
void GFontDrawUnder(const GFont* font, float x0, float x1);
void GFontDrawUnderOut(const GFont* font, float x0, float x1);
// Which ends of the band the next underline closes: 0 first piece, 1 last, 2 whole, 3 middle;
// other values are ignored.
void setUnderOutEnding(int32_t ending);
int32_t GFontGetUnderEnding();

// The text in the current font at the origin of the current transform, by the style bits; it
// stops at the first character the font has no glyph for.
void GFontDrawStr(const char* text);

int32_t GFontGetCharMetrics(const GFont* font, int32_t code, GFontCharMetrics* metrics);
int32_t GFontGetMetrics(const GFont* font, GFontMetrics* metrics);
// The advance from the first character to the second, kerning included, in output units.
float GFontKernPair(const GFont* font, int32_t code1, int32_t code2);
// The width of the text with kerning, in output units; a missing character counts as a space.
float GFontStrWid(const GFont* font, const char* text);
// The advance in character space from the first glyph to the second, kerning included; 0
// when the first glyph does not exist.
float GFKernPairByID(GfFontData* font, int32_t code1, int32_t code2);
float GFKernPairByName(GfFontData* font, const char* name1, const char* name2);

// The lower calls on the shared record.
void GfDraw(GfFontData* font, int32_t code);
void GfRender(GfFontData* font, int32_t code);
void GfDrawOutline(GfFontData* font, int32_t code);
void GfRenderOutline(GfFontData* font, int32_t code);
void GfCharRender(GfFontData* font, GFontChar* glyph);
void GfCharRenderOutline(GfFontData* font, GFontChar* glyph);
void GfCacheCharDrawOutline(const GFontChar* glyph);
void GfDrawUnderline(const GfFontData* font, float x0, float x1, int32_t ending);
void GfDrawUnderlineOutline(const GfFontData* font, float x0, float x1, int32_t ending);
// The glyph's size on the screen in pixels under the current transform; 0 when its box lies
// wholly beyond one side of the viewport.
float GfCharScreenSize(const GFontChar* glyph);
