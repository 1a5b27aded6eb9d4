#include "text/gfont/afm.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "text/gfont/gfontdata.h"

namespace {

// Lines arrive in pieces of at most this many characters.
constexpr int LinePiece = 4094;

float IntegerOf(const char* text) { return static_cast<float>(std::atoi(text)); }

// Reads a glyph name of at most GfAfmNameLength characters after blanks; false when there is
// none or it is longer.
bool ReadName(const char*& text, char* name) {
  while (*text == ' ' || *text == '\t') ++text;
  int32_t n = 0;
  while (*text && !std::isspace(static_cast<unsigned char>(*text))) {
    if (n == GfAfmNameLength) return false;
    name[n++] = *text++;
  }
  name[n] = 0;
  return n > 0;
}

bool ReadInt(const char*& text, int* value) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (end == text || v < INT32_MIN || v > INT32_MAX) return false;
  *value = static_cast<int>(v);
  text = end;
  return true;
}

// Expects the literal (after blanks), as a scan format's text does.
bool Expect(const char*& text, const char* literal) {
  for (; *literal; ++literal) {
    if (*literal == ' ') {
      while (std::isspace(static_cast<unsigned char>(*text))) ++text;
      continue;
    }
    if (*text != *literal) return false;
    ++text;
  }
  return true;
}

int Ignore(GfFontData*, const char*) { return 1; }

int ItalicAngle(GfFontData* font, const char* text) {
  font->italicAngle = static_cast<float>(std::atof(text));
  return 1;
}
int UnderlinePosition(GfFontData* font, const char* text) {
  font->underlineLow = IntegerOf(text);
  return 1;
}
int UnderlineThickness(GfFontData* font, const char* text) {
  font->underlineHigh = IntegerOf(text);
  return 1;
}
int FontBBox(GfFontData* font, const char* text) {
  float box[4];
  int n = std::sscanf(text, "%f %f %f %f", &box[0], &box[1], &box[2], &box[3]);
  for (int i = 0; i < n && i < 4; ++i) font->bbox[i] = box[i];
  return 1;
}
int CapHeight(GfFontData* font, const char* text) {
  font->capHeight = IntegerOf(text);
  return 1;
}
int XHeight(GfFontData* font, const char* text) {
  font->xHeight = IntegerOf(text);
  return 1;
}
int Descender(GfFontData* font, const char* text) {
  font->descender = IntegerOf(text);
  return 1;
}
int Ascender(GfFontData* font, const char* text) {
  font->ascender = IntegerOf(text);
  return 1;
}

// "code ; WX wx ; N name ; B llx lly urx ury": a line without all seven fields is skipped.
int CharLine(GfFontData* font, const char* text) {
  int code, wx, box[4];
  char name[GfAfmNameLength + 1];
  if (!ReadInt(text, &code) || !Expect(text, " ; WX ") || !ReadInt(text, &wx) ||
      !Expect(text, " ; N ") || !ReadName(text, name) || !Expect(text, " ; B ")) {
    return 1;
  }
  for (int& v : box) {
    if (!Expect(text, " ") || !ReadInt(text, &v)) return 1;
  }
  if (code < 32 || code > 255) return 1;
  GFontChar* glyph = GfCharFindByName(font, name);
  if (!glyph) return 1;
  glyph->advanceX = static_cast<float>(wx);
  glyph->advanceY = 0;
  for (int i = 0; i < 4; ++i) glyph->bbox[i] = static_cast<float>(box[i]);
  // A box without height has no aspect either. The sides are taken in double: a box spanning
  // the 32-bit range has a width past int.
  glyph->aspect = box[0] == box[2] || box[1] == box[3]
                      ? 0.0f
                      : static_cast<float>(double(box[2]) - box[0]) /
                            static_cast<float>(double(box[3]) - box[1]);
  return 1;
}

// "first second amount"; 0 when the pair finds no memory.
int KernLine(GfFontData* font, const char* text) {
  char first[GfAfmNameLength + 1];
  char second[GfAfmNameLength + 1];
  int amount;
  if (!ReadName(text, first) || !ReadName(text, second) || !Expect(text, " ") ||
      !ReadInt(text, &amount)) {
    return 1;
  }
  GFontChar* a = GfCharFindByName(font, first);
  GFontChar* b = GfCharFindByName(font, second);
  if (!a || !b) return 1;
  if (a->kernCount == INT32_MAX) return 1;
  GfKernPair* grown = static_cast<GfKernPair*>(
      std::realloc(a->kerns, sizeof(GfKernPair) * (static_cast<size_t>(a->kernCount) + 1)));
  if (!grown) {
    std::fputs("cannot allocate space for font metrics!\n", stderr);
    return 0;
  }
  a->kerns = grown;
  a->kerns[a->kernCount++] = {a->code, b->code, static_cast<float>(amount)};
  return 1;
}

struct Keyword {
  const char* text;
  int (*handler)(GfFontData*, const char*);
};

const Keyword Keywords[] = {
    {"StartFontMetrics", Ignore},      {"ItalicAngle ", ItalicAngle},
    {"UnderlinePosition ", UnderlinePosition},
    {"UnderlineThickness ", UnderlineThickness},
    {"FontBBox ", FontBBox},           {"CapHeight ", CapHeight},
    {"XHeight ", XHeight},             {"Descender ", Descender},
    {"Ascender ", Ascender},           {"StartCharMetrics ", Ignore},
    {"C ", CharLine},                  {"EndCharMetrics", Ignore},
    {"StartKernPairs ", Ignore},       {"KPX ", KernLine},
    {"EndKernPairs", Ignore},          {"EndFontMetrics", Ignore},
};

}  // namespace

int32_t GfReadAdobeFM(const char* path, GfFontData* font) {
  if (!path || !font) return 0;
  std::FILE* file = std::fopen(path, "r");
  if (!file) return 0;
  // The position and thickness lines overwrite the two band fields; they start as the
  // position and thickness of the band the font already has, so that a file giving one of
  // them, or none, keeps the rest of it.
  const float low = font->underlineLow, high = font->underlineHigh;
  const float position = low + (high - low) / 2, thickness = high - low;
  font->underlineLow = position;
  font->underlineHigh = thickness;
  char line[LinePiece + 1];
  int32_t result = 1;
  while (std::fgets(line, sizeof line, file)) {
    for (const Keyword& keyword : Keywords) {
      size_t n = std::strlen(keyword.text);
      if (strncasecmp(line, keyword.text, n) != 0) continue;
      if (!keyword.handler(font, line + n)) result = 0;
      break;
    }
    if (!result) break;
  }
  std::fclose(file);
  if (font->underlineLow == position && font->underlineHigh == thickness) {
    font->underlineLow = low;
    font->underlineHigh = high;
  } else {
    font->underlineLow = font->underlineLow - font->underlineHigh / 2;
    font->underlineHigh = font->underlineHigh + font->underlineLow;
  }
  return result ? 1 : 0;
}
