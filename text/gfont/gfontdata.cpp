#include "text/gfont/gfontdata.h"

#include <cstdlib>
#include <cstring>

#include "channels/crv.h"

int32_t GfCharIndex(const GfFontData* font, int32_t code) {
  if (!font) return -1;
  if (code >= 0 && code < 256) return font->codeMap[code];
  // A code outside the map names no glyph: drawing it as the lowest glyph would show a wrong
  // character.
  if (font->glyphCount <= 0 || !font->glyphs) return -1;
  if (code < font->glyphs[0].code || code > font->glyphs[font->glyphCount - 1].code) return -1;
  int32_t low = 0;
  int32_t high = font->glyphCount - 1;
  while (low <= high) {
    int32_t middle = low + (high - low) / 2;
    int32_t found = font->glyphs[middle].code;
    if (found == code) return middle;
    if (found < code) {
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  return -1;
}

GFontChar* GfCharFindByID(GfFontData* font, int32_t code) {
  int32_t index = GfCharIndex(font, code);
  return index < 0 ? nullptr : &font->glyphs[index];
}

GFontChar* GfCharFindByName(GfFontData* font, const char* name) {
  if (!font || !name || !font->glyphs) return nullptr;
  for (int32_t i = 0; i < font->glyphCount; ++i) {
    GFontChar& glyph = font->glyphs[i];
    if (glyph.name && std::strcmp(glyph.name, name) == 0) return &glyph;
  }
  return nullptr;
}

int32_t GfCharIDFromName(GfFontData* font, const char* name) {
  GFontChar* glyph = GfCharFindByName(font, name);
  return glyph ? glyph->code : 0;
}

int32_t GfCharIDFromIndex(const GfFontData* font, int32_t index) {
  if (!font || !font->glyphs || index < 0 || index >= font->glyphCount) return -1;
  return font->glyphs[index].code;
}

const char* GfCharNameFromID(GfFontData* font, int32_t code) {
  GFontChar* glyph = GfCharFindByID(font, code);
  return glyph ? glyph->name : nullptr;
}

GFontChar* GfCharMake() { return static_cast<GFontChar*>(std::calloc(1, sizeof(GFontChar))); }

void GfCharEmpty(GFontChar* glyph) {
  if (!glyph) return;
  if (glyph->curves) {
    for (int32_t i = 0; i < glyph->curveCount; ++i) CrvKill(glyph->curves[i]);
    std::free(glyph->curves);
  }
  std::free(glyph->name);
  std::free(glyph->kerns);
  std::free(glyph->mesh);
  if (glyph->loops) {
    for (int32_t i = 0; i < glyph->loopCount; ++i) std::free(glyph->loops[i]);
    std::free(glyph->loops);
  }
  std::free(glyph->loopSizes);
}

void GfKill(GfFontData* font) {
  if (!font) return;
  std::free(font->name);
  std::free(font->fullName);
  std::free(font->fileBase);
  if (font->glyphs) {
    for (int32_t i = 0; i < font->glyphCount; ++i) GfCharEmpty(&font->glyphs[i]);
    std::free(font->glyphs);
  }
  std::free(font);
}
