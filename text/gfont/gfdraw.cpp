// Drawing glyphs, underlines and strings in the current graphics transform, and the metrics
// and kerning of the fonts.
#include <cmath>
#include <cstring>
#include <vector>

#include "channels/fast_sqrt.h"
#include "channels/math.h"
#include "platform/irisgl/gl.h"
#include "text/doc/txXfm.h"
#include "text/gfont/gfcache.h"
#include "text/gfont/gfont.h"
#include "text/gfont/gfpath.h"

namespace {

// How the ends of an underline are drawn, 0 to 3, shared by all fonts.
int16_t underEnding = 2;

// Moves into the glyph space of a handle: its size, the font's matrix, its slant.
void EnterGlyphSpace(const GFont* font) {
  // Leaves one matrix pushed, which the caller must pop. The last call acts on the points first:
  // slant in character units, then the font's matrix, then the size.
  pushmatrix();
  scale(font->size, font->size, font->size);
  multmatrix(font->data->matrix);
  if (font->slant != 0) shear(font->slant, 0);
}

// Takes a count of points, not floats; the closed line adds the edge back to the first point
// itself.
void DrawLoop(const float* points, int32_t count) {
  bgnclosedline();
  for (int32_t k = 0; k < count; ++k) v2f(points + 2 * k);
  endclosedline();
}

// The advance from glyph to the glyph of code next along its kern pairs (sorted by second
// code), else the glyph's own advance.
float KernWalk(const GFontChar* glyph, int32_t next) {
  // The amount found stands in place of the advance and is not added to it. With second codes 65,
  // 86 and 87 and next 70, the walk stops at 86 and gives advanceX.
  for (int32_t k = 0; k < glyph->kernCount; ++k) {
    if (glyph->kerns[k].secondCode == next) return glyph->kerns[k].amount;
    if (glyph->kerns[k].secondCode > next) break;
  }
  return glyph->advanceX;
}

// Longer text is cut to size - 1 characters, and null gives an empty field.
void CopyName(char* field, size_t size, const char* text) {
  field[0] = 0;
  if (!text) return;
  std::strncpy(field, text, size - 1);
  field[size - 1] = 0;
}

}  // namespace

// Gives the longest edge of the glyph's box in pixels under the current transform, or 0 when there
// is nothing to show. Callers use it both to skip glyphs and to choose the flattening tolerance.
float GfCharScreenSize(const GFontChar* glyph) {
  if (!glyph) return 0;
  Matrix m;
  const int32_t mode = getmmode();
  if (mode == MSINGLE) {
    getmatrix(m);
  } else {
    Matrix viewing, projection;
    // Outside single-matrix mode the transform is split in two, and getmatrix reads the one the
    // mode selects. The caller's mode is put back afterwards so that its pushes and pops keep
    // working on the same stack.
    mmode(MVIEWING);
    getmatrix(viewing);
    mmode(MPROJECTION);
    getmatrix(projection);
    mmode(short(mode));
    MathMatrixMult(viewing, projection, m);
  }
  const float xs[4] = {glyph->bbox[0], glyph->bbox[0], glyph->bbox[2], glyph->bbox[2]};
  const float ys[4] = {glyph->bbox[1], glyph->bbox[3], glyph->bbox[1], glyph->bbox[3]};
  float cx[4], cy[4];  // (llx, lly), (llx, ury), (urx, lly), (urx, ury)
  for (int i = 0; i < 4; ++i) {
    // Points are row vectors with z at 0, so the translation sits in row 3.
    const float x = xs[i] * m[0][0] + ys[i] * m[1][0] + m[3][0];
    const float y = xs[i] * m[0][1] + ys[i] * m[1][1] + m[3][1];
    const float w = xs[i] * m[0][3] + ys[i] * m[1][3] + m[3][3];
    // A zero w puts the corner at the centre instead of dividing by zero.
    cx[i] = w == 0 ? 0 : x / w;
    cy[i] = w == 0 ? 0 : y / w;
  }
  // The box counts as off screen when its lower-left and upper-right corners both lie beyond the
  // same side of the -1 to 1 range.
  if ((cx[0] < -1 && cx[3] < -1) || (cx[0] > 1 && cx[3] > 1) || (cy[0] < -1 && cy[3] < -1) ||
      (cy[0] > 1 && cy[3] > 1)) {
    return 0;
  }
  Screencoord left, right, bottom, top;
  getviewport(&left, &right, &bottom, &top);
  // The range -1 to 1 is two units wide, so one unit is half the viewport: 0 to 1279 gives 640
  // pixels.
  const float sx = float((int32_t(right) - int32_t(left) + 1) / 2);
  const float sy = float((int32_t(top) - int32_t(bottom) + 1) / 2);
  for (int i = 0; i < 4; ++i) {
    cx[i] *= sx;
    cy[i] *= sy;
  }
  auto square = [&](int a, int b) {
    const float dx = cx[a] - cx[b], dy = cy[a] - cy[b];
    return dx * dx + dy * dy;
  };
  // Horizontal edges are weighted by the glyph's aspect, squared here because the lengths are
  // compared as squares and only the final one takes a root. A box shown 100 by 200 pixels with
  // aspect 0.5 counts its bottom edge as 50, so the result is 200.
  const float aspect2 = glyph->aspect * glyph->aspect;
  float largest = square(0, 1);                        // left edge
  largest = std::fmax(largest, square(2, 3));          // right edge
  largest = std::fmax(largest, square(0, 2) * aspect2);  // bottom edge
  largest = std::fmax(largest, square(1, 3) * aspect2);  // top edge
  return MathSqrtf(largest);
}

// Draws the loops stored by GfCacheChar as they are, with no new flattening for the size on
// screen.
void GfCacheCharDrawOutline(const GFontChar* glyph) {
  if (!glyph || !glyph->loops || !glyph->loopSizes) return;
  for (int32_t i = 0; i < glyph->loopCount; ++i) {
    if (glyph->loops[i]) DrawLoop(glyph->loops[i], glyph->loopSizes[i]);
  }
}

void GfCharRender(GfFontData* font, GFontChar* glyph) {
  if (!glyph) return;
  const float size = GfCharScreenSize(glyph);
  if (size <= 0) return;
  // Must come before the drawing, which resolves the curves with the tolerance set here.
  GfCharSetSize(font, glyph, size);
  GfCharTriDraw(glyph);
}

void GfCharRenderOutline(GfFontData* font, GFontChar* glyph) {
  if (!glyph) return;
  const float size = GfCharScreenSize(glyph);
  if (size <= 0) return;
  GfCharSetSize(font, glyph, size);
  std::vector<int32_t> sizes;
  int32_t count = 0;
  // Overwrites the shared tmppoly, so an outline still needed from there must be used before this
  // call.
  ResolvePathIntersection(glyph->curves, glyph->curveCount, tmppoly, sizes, &count, 0);
  size_t at = 0;
  for (int32_t i = 0; i < count; ++i) {
    DrawLoop(&tmppoly[at], sizes[size_t(i)]);
    // Sizes count points, and each point takes two floats.
    at += 2 * size_t(sizes[size_t(i)]);
  }
}

void GfDraw(GfFontData* font, int32_t code) {
  GFontChar* glyph = GfCharFindByID(font, code);
  if (!glyph || glyph->code == 0 || GfCharScreenSize(glyph) <= 0) return;
  // The mesh is made on the first draw that finds the glyph on screen. If none can be made the
  // pointer stays null and GfDrawMesh draws nothing.
  if (!glyph->mesh) GfTrigCacheChar(glyph);
  GfDrawMesh(glyph->mesh, glyph->meshRecords);
}

void GfRender(GfFontData* font, int32_t code) {
  GFontChar* glyph = GfCharFindByID(font, code);
  // The space is recognised by its glyph name, whatever its code, and skips the flattening and
  // triangulation.
  if (!glyph || (glyph->name && std::strcmp(glyph->name, "space") == 0)) return;
  GfCharRender(font, glyph);
}

void GfDrawOutline(GfFontData* font, int32_t code) {
  const int32_t index = GfCharIndex(font, code);
  if (index < 0) return;
  GFontChar* glyph = &font->glyphs[index];
  if (glyph->code == 0 || GfCharScreenSize(glyph) <= 0) return;
  GfCacheCharDrawOutline(glyph);
}

void GfRenderOutline(GfFontData* font, int32_t code) {
  GfCharRenderOutline(font, GfCharFindByID(font, code));
}

void GFontDraw(const GFont* font, int32_t code) {
  if (!font || !font->data) return;
  // The glyph space has to be entered before GfDraw, which measures the glyph with the current
  // matrix to decide whether it is visible.
  EnterGlyphSpace(font);
  GfDraw(font->data, code);
  popmatrix();
}

// Unlike GFontDraw, flattens and triangulates for the size on screen at each call, which costs
// more but follows the zoom.
void GFontRender(const GFont* font, int32_t code) {
  if (!font || !font->data) return;
  EnterGlyphSpace(font);
  GfRender(font->data, code);
  popmatrix();
}

void GFontDrawOut(const GFont* font, int32_t code) {
  if (!font || !font->data) return;
  EnterGlyphSpace(font);
  GfDrawOutline(font->data, code);
  popmatrix();
}

void GFontRenderOut(const GFont* font, int32_t code) {
  if (!font || !font->data) return;
  EnterGlyphSpace(font);
  GfRenderOutline(font->data, code);
  popmatrix();
}

void GfDrawUnderline(const GfFontData* font, float x0, float x1, int32_t ending) {
  if (!font || x0 == x1) return;
  // Endings 1 and 3 start the filled band 20 character units further right, so a band from 0 to
  // 600 is drawn from 20.
  if (ending == 1 || ending == 3) x0 += 20;
  rectf(x0, font->underlineLow, x1, font->underlineHigh);
}

void GfDrawUnderlineOutline(const GfFontData* font, float x0, float x1, int32_t ending) {
  if (!font || x0 == x1) return;
  const float low = font->underlineLow, high = font->underlineHigh;
  // Takes x, y pairs, so the list must hold an even number of values.
  auto line = [](std::initializer_list<float> xy) {
    bgnline();
    for (auto p = xy.begin(); p != xy.end(); p += 2) v2f(p);
    endline();
  };
  switch (ending) {
    // The path's start and end decide which side stays open: 0 leaves the right end open, 1 the
    // left end, 2 closes the band and 3 draws just the two long edges.
    case 0: line({x1, low, x0, low, x0, high, x1, high}); break;
    case 1: line({x0, low, x1, low, x1, high, x0, high}); break;
    case 2: rect(x0, low, x1, high); break;
    case 3:
      line({x0, low, x1, low});
      line({x1, high, x0, high});
      break;
    default: break;
  }
}

// Underline ends come in the caller's units; the band is drawn in character units across.
static void DrawUnder(const GFont* font, float x0, float x1, bool outline) {
  if (!font || !font->data || font->data->matrix[0][0] == 0) return;
  // Cancels the font matrix's horizontal factor, since the scale below leaves x alone: an end at 5
  // with a factor of 0.001 becomes 5000 and is drawn at 5 again. The zero test above guards this
  // division.
  x0 /= font->data->matrix[0][0];
  x1 /= font->data->matrix[0][0];
  pushmatrix();
  scale(1, font->size, font->size);
  multmatrix(font->data->matrix);
  if (outline) {
    GfDrawUnderlineOutline(font->data, x0, x1, underEnding);
  } else {
    GfDrawUnderline(font->data, x0, x1, underEnding);
  }
  popmatrix();
}

void GFontDrawUnder(const GFont* font, float x0, float x1) { DrawUnder(font, x0, x1, false); }
void GFontDrawUnderOut(const GFont* font, float x0, float x1) { DrawUnder(font, x0, x1, true); }

void setUnderOutEnding(int32_t ending) {
  // A value outside 0 to 3 is ignored and the earlier ending stays.
  if (ending >= 0 && ending <= 3) underEnding = int16_t(ending);
}
int32_t GFontGetUnderEnding() { return underEnding; }

void GFontDrawStr(const char* text) {
  GFont* font = GFontGetCur();
  if (!text || !font || !font->data) return;
  GfFontData* data = font->data;
  const int32_t style = GFontGetStyle();
  const int32_t offset = GFontGetEncodingOffset();
  // This outer matrix carries the pen position from glyph to glyph; the inner one holds the font's
  // matrix for a single glyph, so that it does not pile up along the string.
  pushmatrix();
  scale(font->size, font->size, font->size);
  float total = 0;
  // Read as unsigned, so codes 128 to 255 do not turn negative.
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c) {
    // A code beyond the font's glyphs (an offset past 255 included) ends the text.
    GFontChar* glyph = GfCharFindByID(data, int32_t(*c) + offset);
    // Only the outer matrix is pushed at this point, so one pop restores the caller's. Returning
    // here also skips the underline.
    if (!glyph) {
      popmatrix();
      return;
    }
    pushmatrix();
    multmatrix(data->matrix);
    // With neither bit the cached mesh is drawn, with the outline bit alone the cached loops; the
    // render bit flattens afresh for the size on screen, filled or, with both bits, as an outline.
    switch (style & (GFontOutline | GFontRenderStyle)) {
      case 0:
        if (!glyph->mesh) GfTrigCacheChar(glyph);
        GfDrawMesh(glyph->mesh, glyph->meshRecords);
        break;
      case GFontOutline: GfCacheCharDrawOutline(glyph); break;
      case GFontRenderStyle: GfCharRender(data, glyph); break;
      default: GfCharRenderOutline(data, glyph); break;
    }
    popmatrix();
    // The move happens outside the font's matrix, so the advance is converted first: 600 character
    // units at 0.001 move the pen by 0.6 of the size. Kern pairs are not applied.
    const float advance = data->matrix[0][0] * glyph->advanceX;
    translate(advance, 0, 0);
    total += advance;
  }
  popmatrix();
  // The pen is back at the start of the string, and the total is divided back into character units
  // because the font's matrix is applied again: 0.6 / 0.001 gives 600.
  if ((style & GFontUnderline) && data->matrix[0][0] != 0) {
    pushmatrix();
    scale(font->size, font->size, font->size);
    multmatrix(data->matrix);
    if (style & GFontOutline) {
      GfDrawUnderlineOutline(data, 0, total / data->matrix[0][0], underEnding);
    } else {
      GfDrawUnderline(data, 0, total / data->matrix[0][0], underEnding);
    }
    popmatrix();
  }
}

// Returns 0 and leaves the record untouched when the font or glyph is missing; advances and box
// are multiplied by the handle's scale.
int32_t GFontGetCharMetrics(const GFont* font, int32_t code, GFontCharMetrics* metrics) {
  if (!font || !metrics || !font->data) return 0;
  const GFontChar* glyph = GfCharFindByID(font->data, code);
  if (!glyph) return 0;
  metrics->code = glyph->code;
  CopyName(metrics->name, sizeof metrics->name, glyph->name);
  metrics->advanceX = glyph->advanceX * font->scale;
  metrics->advanceY = glyph->advanceY * font->scale;
  for (int i = 0; i < 4; ++i) metrics->bbox[i] = glyph->bbox[i] * font->scale;
  return 1;
}

int32_t GFontGetMetrics(const GFont* font, GFontMetrics* metrics) {
  if (!font || !metrics || !font->data) return 0;
  const GfFontData* data = font->data;
  const float s = font->scale;
  CopyName(metrics->name, sizeof metrics->name, data->name);
  CopyName(metrics->fullName, sizeof metrics->fullName, data->fullName);
  metrics->underlineLow = data->underlineLow * s;
  metrics->underlineHigh = data->underlineHigh * s;
  // An angle does not depend on the size, so it is copied without the scale.
  metrics->italicAngle = data->italicAngle;
  for (int i = 0; i < 4; ++i) metrics->bbox[i] = data->bbox[i] * s;
  metrics->capHeight = data->capHeight * s;
  metrics->xHeight = data->xHeight * s;
  metrics->descender = data->descender * s;
  metrics->ascender = data->ascender * s;
  metrics->size = font->size;
  metrics->glyphCount = data->glyphCount;
  return 1;
}

// Gives the whole distance to the next glyph in character units: the plain advance when there is
// no pair, 0 when the first glyph is unknown.
float GFKernPairByID(GfFontData* font, int32_t code1, int32_t code2) {
  const GFontChar* glyph = GfCharFindByID(font, code1);
  return glyph ? KernWalk(glyph, code2) : 0.0f;
}

float GFKernPairByName(GfFontData* font, const char* name1, const char* name2) {
  const GFontChar* glyph = GfCharFindByName(font, name1);
  if (!glyph) return 0;
  const int32_t code2 = GfCharIDFromName(font, name2);
  if (code2 < 0) return glyph->advanceX;
  // Goes through all pairs without the early stop of KernWalk, so it does not depend on their
  // order.
  for (int32_t k = 0; k < glyph->kernCount; ++k) {
    if (glyph->kerns[k].secondCode == code2) return glyph->kerns[k].amount;
  }
  return glyph->advanceX;
}

float GFontKernPair(const GFont* font, int32_t code1, int32_t code2) {
  if (!font) return 0;
  return GFKernPairByID(font->data, code1, code2) * font->scale;
}

// Adds up distances in character units and scales once at the end. With A followed by V at a pair
// amount of 620 and V advancing 680, the sum is 1300, which a scale of 0.01 makes 13.
float GFontStrWid(const GFont* font, const char* text) {
  if (!font || !text || !font->data) return 0;
  GfFontData* data = font->data;
  float width = 0;
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c) {
    const GFontChar* glyph = GfCharFindByID(data, *c);
    // A code without a glyph is measured as a space, and adds nothing if the font has no space
    // either.
    if (!glyph) glyph = GfCharFindByID(data, 32);
    if (!glyph) continue;
    // The last character has no successor and counts its full advance.
    width += c[1] == 0 || glyph->kernCount <= 0 ? glyph->advanceX : KernWalk(glyph, c[1]);
  }
  return width * font->scale;
}
