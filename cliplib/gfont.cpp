/*
 * Draws text through the graphics layer's font manager with one current font. The drawing and
 * setting calls act on that shared font and do nothing when there is none, so GFontSetCur comes
 * first. A size change merely records the number; the scaled font is made by the next draw.
 */
#include "cliplib/gfont.h"

#include <string>

GFont* recordFont = nullptr;

namespace {
GFont* Current = nullptr;
}  // namespace

GFont* GFontFind(const char* name) {
  fmfonthandle face = fmfindfont(name);
  if (!face) return nullptr;
  GFont* f = new GFont;
  f->face = face;
  return f;
}

void GFontFree(GFont* font) {
  if (!font) return;
  if (Current == font) Current = nullptr;
  if (font->sized) fmfreefont(font->sized);
  fmfreefont(font->face);
  delete font;
}

GFont* GFontGetCur() { return Current; }
void GFontSetCur(GFont* font) { Current = font; }

void GFontSetSize(double size) {
  if (!Current || !(size > 0) || size == Current->size) return;
  // The scaled font belongs to the old size, so it is freed here and GFontDrawStr makes another.
  if (Current->sized) fmfreefont(Current->sized);
  Current->sized = nullptr;
  Current->size = size;
}

int32_t GFontGetStyle() { return Current ? Current->style : 0; }
void GFontSetStyle(int32_t style) {
  if (Current) Current->style = style;
}
void GFontSetEncodingOffset(int32_t offset) {
  if (Current) Current->encodingOffset = offset;
}

void GFontDrawStr(float x, float y, const char* text) {
  if (!Current || !text) return;
  if (!Current->sized) Current->sized = fmscalefont(Current->face, Current->size);
  if (!Current->sized) return;
  std::string shifted(text);
  // The sum wraps at 256: code 200 with offset 100 is drawn as 44.
  for (char& c : shifted) c = char(uint8_t(uint8_t(c) + Current->encodingOffset));
  fmsetfont(Current->sized);
  cmov2(x, y);
  fmprstr(shifted.c_str());
}
