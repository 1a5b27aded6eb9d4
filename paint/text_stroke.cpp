/*
 * Turns a text stroke into drawing calls in two stages: p_getTextOutline makes or reuses the
 * outline record cached on the stroke, and p_drawTextSegments walks that record's characters and
 * paths in one of four styles. p_paintDrawText picks the stages from the mode and the stroke's
 * draw type, with p_drawTextShape and p_brushTextOutline as its two halves. Record points stay in
 * image units; zoom and pan are applied while drawing. Fonts and outlines are reached through the
 * replaceable table paintTextProvider, and the record belongs to the stroke, so drawing code only
 * borrows it.
 */
#include "paint/text_stroke.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/library_path.h"
#include "paint/alloc.h"
#include "paint/brush_outline.h"
#include "paint/canvas.h"
#include "paint/shape_passes.h"
#include "paint/stroke_matrix.h"
#include "paint/stroke_params.h"
#include "paint/zoom.h"
#include "platform/irisgl/gl.h"
#include "shell/tile.h"
#include "text/font.h"
#include "text/gfont/gfpath.h"
#include "text/gfont/textindirect.h"

namespace {

// The font of a plain library name made current through the font library.
void loadLibraryFont(const char* name) {
  char path[LibraryPathSize];
  LibraryMakePath(FontDirectory, FontExtension, name, path, sizeof path);
  FontLoadSilent(Library_File);
}

// Codes of a glyph's mesh stream; a vertex code is followed by its x and y as two unaligned
// 4-byte floats.
enum : unsigned char { MeshBegin = 2, MeshEnd = 3, MeshSwap = 4, MeshVertex = 5 };

int32_t zoom() { return PaintZoomNumeric.Value; }

void screenVertex(float x, float y) {
  float v[2];
  p_worldToScreen(zoom(), TilePanX, TilePanY, &v[0], &v[1], x, y);
  v2f(v);
}

// A leading dot is refused before the font library is asked. An empty name passes that first test,
// which is why makeFontCurrent deals with it beforehand.
bool plainFontName(const char* name) { return name[0] != '.' && FontNameIsPlain(name) == 1; }

// An empty or refused name returns without loading, so the outline is then made in whatever font
// is already current.
void makeFontCurrent(const PaintStroke* s) {
  if (!s->text_font[0]) return;
  if (!plainFontName(s->text_font)) {
    std::fprintf(stderr, "p_getTextOutline: font \"%s\" is not a library name, the current font draws \"%s\"\n",
                 s->text_font, s->text_string);
    return;
  }
  paintTextProvider.loadFont(s->text_font);
}

// meshRecords counts codes, not bytes: a vertex takes 9 bytes, any other code 1. One triangle as
// begin, three vertices and end is 5 records in 29 bytes.
void drawMesh(const TextSegment* character, float ox, float oy) {
  const unsigned char* p = character->mesh;
  if (!p) return;
  for (int32_t k = 0; k < character->meshRecords; ++k) {
    switch (*p++) {
      case MeshBegin: bgntmesh(); break;
      case MeshEnd: endtmesh(); break;
      case MeshSwap: swaptmesh(); break;
      case MeshVertex: {
        float xy[2];
        std::memcpy(xy, p, sizeof xy);
        p += sizeof xy;
        screenVertex(xy[0] + ox, xy[1] + oy);
        break;
      }
      default: break;
    }
  }
}

void drawLines(const GfPath* path, float ox, float oy) {
  if (!path->first) return;
  bgnline();
  for (const GfVertex* v = path->first; v; v = v->next) screenVertex(v->x + ox, v->y + oy);
  // The first point is sent again to close the strip.
  screenVertex(path->first->x + ox, path->first->y + oy);
  endline();
}

void drawBrush(const GfPath* path, float ox, float oy, const float* matrix, int32_t mode,
               PaintStroke* s) {
  const GfVertex* first = path->first;
  if (!first) return;
  float x0 = 0, y0 = 0, fx = 0, fy = 0;
  // The first point's screen position is kept in fx, fy for the closing segment, while x0, y0 move
  // along the path. Three points give two segments in the loop and a third back to the start.
  p_worldToScreen(zoom(), TilePanX, TilePanY, &fx, &fy, first->x + ox, first->y + oy);
  x0 = fx, y0 = fy;
  for (const GfVertex* v = first->next; v; v = v->next) {
    float x1 = 0, y1 = 0;
    p_worldToScreen(zoom(), TilePanX, TilePanY, &x1, &y1, v->x + ox, v->y + oy);
    p_strokeBrushSegment(s, x0, y0, x1, y1, BrushOutlinePressure, 1, matrix, mode);
    x0 = x1, y0 = y1;
  }
  p_strokeBrushSegment(s, x0, y0, fx, fy, BrushOutlinePressure, 1, matrix, mode);
}

// A closed thick line through the path's first TextWirePointsMax points.
void drawWire(const GfPath* path, float ox, float oy, uint32_t colour, float width,
              float* xy, uint32_t* colours) {
  int32_t n = 0;
  // Points past the limit are dropped, since xy and colours have room for no more; a longer path
  // is closed from its last kept point.
  for (const GfVertex* v = path->first; v && n < TextWirePointsMax; v = v->next, ++n) {
    p_worldToScreen(zoom(), TilePanX, TilePanY, &xy[n * 2], &xy[n * 2 + 1], v->x + ox, v->y + oy);
    colours[n] = colour;
  }
  p_drawThickPolyline(xy, colours, n, 1, width);
}

bool hasGlyphs(const TextSegments* t) { return t && t->entries && t->count > 0; }

const float* firstPoint(const PaintStroke* s) { return static_cast<const float*>(s->data_points); }

}  // namespace

// The entries are positional and must follow the field order of PaintTextProvider. Records are
// made and freed through the same table, so replacing it while a stroke holds a record hands that
// record to the other freeSegments.
PaintTextProvider paintTextProvider = {TextIndirectGetSegments, TextIndirectFreeSegments,
                                       TextIndirectSetScreenSize, loadLibraryFont};

// Sizes 48.2 and 48.9 both give key 48 and share one record. The key holds only the four numbers;
// the string and the font name take no part in the comparison.
TextSegments* p_getTextOutline(PaintStroke* s, int32_t fill) {
  // Whole numbers of the stroke's values, held to the int range: a channel file may scale a
  // stroke's box far past any screen.
  const int32_t key[4] = {p_truncateSaturated(p_getTextSize(s)), p_truncateSaturated(p_getTextKern(s)),
                          p_truncateSaturated(p_getTextItalize(s)),
                          p_truncateSaturated(p_getTextSubdivisionSize(s))};
  const bool same = std::memcmp(key, s->textOutlineKey, sizeof key) == 0;
  // A record with fill meshes also serves a request without them, but not the reverse, so
  // alternating fill 1 and 0 causes one remake at most.
  if (s->textOutline && (!same || !s->text_string[0] || (fill == 1 && !s->textOutline->fill))) {
    paintTextProvider.freeSegments(s->textOutline);
    s->textOutline = nullptr;
  }
  // The flattening size is shared by every stroke: set it for each outline made.
  if (key[3] != s->textOutlineKey[3] || (!s->textOutline && s->text_string[0]))
    paintTextProvider.setScreenSize(float(key[3]));
  std::memcpy(s->textOutlineKey, key, sizeof key);
  // When getSegments gives null the pointer stays null, and the next call with a non-empty text
  // tries again.
  if (!s->textOutline && s->text_string[0]) {
    makeFontCurrent(s);
    s->textOutline = paintTextProvider.getSegments(s->text_string, key[0], key[1], key[2],
                                                   fill == 1 ? 1 : 0);
  }
  return s->textOutline;
}

void p_drawTextSegments(const TextSegments* t, float x, float y, const float* matrix,
                        int32_t mode, uint32_t colour, PaintStroke* s, int32_t style) {
  if (!hasGlyphs(t)) return;
  // Offset that brings the middle of the bounding box to (x, y): a box from 10 to 50 with x = 100
  // gives ox = 70, so the text spans 80 to 120.
  const float ox = x - (t->bbox[0] + t->bbox[2]) / 2, oy = y - (t->bbox[1] + t->bbox[3]) / 2;
  float* xy = nullptr;
  uint32_t* colours = nullptr;
  float width = 0;
  if (style == TextStyleWire) {
    // One pair of buffers serves every path of the call, each path overwriting the last.
    xy = static_cast<float*>(p_malloc(size_t(TextWirePointsMax) * 2 * sizeof(float)));
    colours = static_cast<uint32_t*>(p_malloc(size_t(TextWirePointsMax) * sizeof(uint32_t)));
    if (!xy || !colours) {
      p_free(&xy);
      p_free(&colours);
      return;
    }
    width = p_getZfactor(zoom()) * p_getWireWidth(s);
  }
  for (int32_t c = 0; c < t->count; ++c) {
    const TextSegment* character = t->entries[c];
    if (!character) continue;
    // The mesh covers the whole character, so its paths are skipped.
    if (style == TextStyleFill) {
      drawMesh(character, ox, oy);
      continue;
    }
    for (const GfPath* path = character->paths; path; path = path->next) {
      if (style == TextStyleLines) drawLines(path, ox, oy);
      else if (style == TextStyleBrush) drawBrush(path, ox, oy, matrix, mode, s);
      else if (style == TextStyleWire) drawWire(path, ox, oy, colour, width, xy, colours);
    }
  }
  p_free(&xy);
  p_free(&colours);
}

void p_drawTextShape(PaintStroke* s, int32_t nx, int32_t ny, int32_t mode) {
  // An empty text leaves no outline behind.
  const TextSegments* t = p_getTextOutline(s, s->draw_type1 == 0 || s->draw_type1 == 3);
  if (!hasGlyphs(t)) return;
  const float x = firstPoint(s)[0], y = firstPoint(s)[1];
  const int32_t style = s->draw_type1 == 1 ? TextStyleWire : TextStyleFill;
  p_drawStrokePasses(s, nx, ny, mode, [&](uint32_t colour) {
    p_drawTextSegments(t, x, y, nullptr, mode, colour, s, style);
  });
}

// Asking with fill 0 keeps a filled record, so draw type 3 brushes along the same outline it has
// just filled. A null record is caught in p_drawTextSegments.
void p_brushTextOutline(PaintStroke* s, float x, float y, const float* matrix, int32_t mode) {
  p_drawTextSegments(p_getTextOutline(s, 0), x, y, matrix, mode, 0, s, TextStyleBrush);
}

void p_paintDrawText(PaintStroke* s, int32_t mode, int32_t nx, int32_t ny, const float* matrix,
                     uint32_t colour1) {
  // Read before any check on the text, so the stroke needs at least one point even when its string
  // is empty.
  const float x = firstPoint(s)[0], y = firstPoint(s)[1];
  if (mode != 1) {
    const uint8_t type = s->draw_type1;
    if (type <= 1 || type == 3) {
      p_drawTextShape(s, nx, ny, mode);
      p_finishStrokeCoverage(nx, ny, mode);
    }
    // Type 3 comes here after its fill, once the coverage of the shape passes is finished.
    if (type == 2 || type == 3) p_brushTextOutline(s, x, y, matrix, mode);
    return;
  }
  const TextSegments* t = p_getTextOutline(s, 0);
  if (!hasGlyphs(t)) return;
  // The top byte is forced to full alpha: 0x00123456 becomes 0xFF123456. The line style sets no
  // colour itself and relies on this one.
  cpack(colour1 | 0xFF000000u);
  p_drawTextSegments(t, x, y, matrix, 1, 0, s, TextStyleLines);
}
