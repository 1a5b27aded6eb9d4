// The font store: records shared by handles, newest first, and the manager's global state.
#include "text/gfont/gfont.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/tools.h"
#include "text/gfont/afm.h"
#include "text/gfont/gfcache.h"

GFont* recordFont = nullptr;

namespace {

GfFontData* fontList = nullptr;
int32_t fontCount = 0;
EncodingVector currentEncoding = EncodingStandard;
GFont* curFont = nullptr;
int32_t styleBits = 0;
int32_t encodingOffset = 0;

constexpr char NoMemory[] = "Cannot allocate memory for font IO!\n";

char* CopyText(const char* text) {
  if (!text) return nullptr;
  const size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(n));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

bool StartsWith(const char* text, const char* prefix) {
  return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

void Release(GFontChar* glyph) {
  GfCharEmpty(glyph);
  std::free(glyph);
}

void Unlink(GfFontData* record) {
  if (record->prev) record->prev->next = record->next;
  if (record->next) record->next->prev = record->prev;
  if (fontList == record) fontList = record->next;
  record->next = record->prev = nullptr;
  --fontCount;
}

}  // namespace

void GFontSetCurrentCharEncoding(EncodingVector encoding) { currentEncoding = encoding; }
EncodingVector GFontGetCurrentCharEncoding() { return currentEncoding; }

GfFontData* GfReadType1(const char* fontPath, const char* metricsPath) {
  auto* font = static_cast<GfFontData*>(std::calloc(1, sizeof(GfFontData)));
  if (!font) {
    std::fputs(NoMemory, stderr);
    return nullptr;
  }
  Type1FontHandle* handle = fontPath ? AdobeType1Open(fontPath, currentEncoding) : nullptr;
  if (!handle) {
    std::free(font);
    return nullptr;
  }
  font->name = CopyText(handle->fontName);
  font->fullName = CopyText(handle->fullName ? handle->fullName : handle->fontName);
  font->uniqueID = handle->uniqueID;
  for (int i = 0; i < 4; ++i) font->matrix[i][i] = 1;
  font->matrix[0][0] = handle->fontMatrix[0];
  font->matrix[0][1] = handle->fontMatrix[1];
  font->matrix[1][0] = handle->fontMatrix[2];
  font->matrix[1][1] = handle->fontMatrix[3];
  font->matrix[3][0] = handle->fontMatrix[4];
  font->matrix[3][1] = handle->fontMatrix[5];
  for (int i = 0; i < 4; ++i) font->bbox[i] = float(handle->fontBBox[i]);
  font->italicAngle = handle->italicAngle;
  font->underlineLow = handle->underlinePosition - handle->underlineThickness / 2;
  font->underlineHigh = font->underlineLow + handle->underlineThickness;
  if (handle->isFixedPitch) font->flags = GfFixedPitch;
  font->capHeight = 720;
  font->xHeight = 450;
  font->descender = -250;
  font->ascender = 720;
  for (int32_t& index : font->codeMap) index = -1;
  if ((handle->fontName && !font->name) || !font->fullName) {
    std::fputs(NoMemory, stderr);
    AdobeType1Close(handle);
    GfKill(font);
    return nullptr;
  }

  for (int32_t code = 32; code <= 254; ++code) {
    GFontChar* glyph = AdobeType1NextGlyphs(handle);
    if (!glyph) continue;
    if (StartsWith(glyph->name, ".notdef") ||
        (glyph->curveCount <= 0 && !StartsWith(glyph->name, "space"))) {
      Release(glyph);
      continue;
    }
    auto* grown = static_cast<GFontChar*>(
        std::realloc(font->glyphs, sizeof(GFontChar) * (size_t(font->glyphCount) + 1)));
    if (!grown) {
      std::fputs(NoMemory, stderr);
      Release(glyph);
      AdobeType1Close(handle);
      GfKill(font);
      return nullptr;
    }
    font->glyphs = grown;
    GFontChar& kept = font->glyphs[font->glyphCount];
    kept = *glyph;
    std::free(glyph);
    for (int i = 0; i < 4; ++i) kept.bbox[i] = font->bbox[i];
    ++font->glyphCount;
  }
  AdobeType1Close(handle);

  // The reader hands the codes out in order already; the map is made after the sort so that
  // it holds whatever order the glyphs came in.
  if (font->glyphs) {
    std::stable_sort(font->glyphs, font->glyphs + font->glyphCount,
                     [](const GFontChar& a, const GFontChar& b) { return a.code < b.code; });
  }
  for (int32_t i = 0; i < font->glyphCount; ++i) {
    const int32_t code = font->glyphs[i].code;
    if (code >= 0 && code < 256) font->codeMap[code] = i;
  }

  GfReadAdobeFM(metricsPath, font);

  for (int32_t i = 0; i < font->glyphCount; ++i) {
    GFontChar& glyph = font->glyphs[i];
    if (glyph.advanceX == 0) glyph.advanceX = glyph.bbox[2] - glyph.bbox[0];
    if (glyph.kerns) {
      std::stable_sort(glyph.kerns, glyph.kerns + glyph.kernCount,
                       [](const GfKernPair& a, const GfKernPair& b) {
                         return a.secondCode < b.secondCode;
                       });
    }
    for (int32_t k = 0; k < glyph.kernCount; ++k) glyph.kerns[k].amount += glyph.advanceX;
    GfCacheChar(font, &glyph, 40);
    glyph.meshWanted = 1;
  }
  return font;
}

GFont* GFontFind(const char* fontPath, const char* metricsPath) {
  if (!fontPath) return nullptr;
  char* base = StrBaseName(fontPath);
  if (!base) return nullptr;
  GfFontData* record = fontList;
  for (; record; record = record->next) {
    if ((record->name && std::strcmp(record->name, base) == 0) ||
        (record->fileBase && std::strcmp(record->fileBase, base) == 0)) {
      break;
    }
  }
  if (!record) {
    record = GfReadType1(fontPath, metricsPath);
    if (!record) {
      std::free(base);
      return nullptr;
    }
    record->fileBase = base;
    base = nullptr;
    record->refCount = 0;
    record->prev = nullptr;
    record->next = fontList;
    if (fontList) fontList->prev = record;
    fontList = record;
    ++fontCount;
  }
  std::free(base);
  auto* font = static_cast<GFont*>(std::calloc(1, sizeof(GFont)));
  if (!font) {
    if (record->refCount == 0) {
      Unlink(record);
      GfKill(record);
    }
    return nullptr;
  }
  font->name = record->name;
  font->size = 1.0f;
  font->scale = record->matrix[0][0];
  font->slant = 0;
  font->data = record;
  ++record->refCount;
  return font;
}

void GFontFree(GFont* font) {
  if (!font) return;
  GfFontData* record = font->data;
  if (record && --record->refCount <= 0) {
    Unlink(record);
    GfKill(record);
  }
  std::free(font);
}

GFont* GFontCopy(const GFont* font) {
  if (!font) return nullptr;
  auto* copy = static_cast<GFont*>(std::malloc(sizeof(GFont)));
  if (!copy) return nullptr;
  *copy = *font;
  if (copy->data) ++copy->data->refCount;
  return copy;
}

GFont* GFontSetSize(GFont* font, float size, float slant) {
  if (!font) return font;
  font->size = size;
  font->slant = slant;
  font->scale = (font->data ? font->data->matrix[0][0] : 0.0f) * size;
  return font;
}

float GFontGetSize(const GFont* font) { return font ? font->size : 0.0f; }

int32_t GFontNFonts() { return fontCount; }

const char* GFontNthName(int32_t n) {
  if (n < 0 || n >= fontCount) return nullptr;
  GfFontData* record = fontList;
  for (int32_t i = 0; record && i < n; ++i) record = record->next;
  return record ? record->name : nullptr;
}

int32_t GFontNChars(const GFont* font) {
  return font && font->data ? font->data->glyphCount : -1;
}
const char* GFontGetName(const GFont* font) { return font ? font->name : nullptr; }

int32_t GFontCharIDFromName(GFont* font, const char* name) {
  return font ? GfCharIDFromName(font->data, name) : -1;
}
int32_t GFontCharIDFromIndex(const GFont* font, int32_t index) {
  return font ? GfCharIDFromIndex(font->data, index) : -1;
}
const char* GFontCharNameFromID(GFont* font, int32_t code) {
  return font ? GfCharNameFromID(font->data, code) : nullptr;
}

void GFontSetCur(const GFont* font) {
  GFont* copy = GFontCopy(font);
  GFontFree(curFont);
  curFont = copy;
}

GFont* GFontGetCur() { return curFont; }
GFont* GFontCopyCur() { return GFontCopy(curFont); }

void GFontSetStyle(int32_t bits) { styleBits = bits; }
int32_t GFontGetStyle() { return styleBits; }
void GFontAddStyle(int32_t bits) { styleBits |= bits; }
void GFontRemoveStyle(int32_t bits) { styleBits &= ~bits; }
void GFontSetEncodingOffset(int32_t offset) { encodingOffset = offset; }
int32_t GFontGetEncodingOffset() { return encodingOffset; }
