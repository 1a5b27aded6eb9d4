/*
 * Turns a string into one record per character holding its outline loops and, when asked, a fill
 * mesh. A single matrix carries the size, the slant, the font's own matrix and, in its last row,
 * the pen position, which moves on after each character. Each glyph is flattened for the shared
 * screen size before its loops are resolved, and its points are then transformed in place, so the
 * box and the mesh see final coordinates.
 */
#include "text/gfont/textindirect.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "channels/math.h"
#include "text/gfont/gfcache.h"
#include "text/gfont/gfont.h"
#include "text/gfont/gfpath.h"

GfFontData* exportFont = nullptr;
float currExportScreenSize = 50;

namespace {

void FreeEntry(TextSegment* entry) {
  if (!entry) return;
  freePath(entry->paths);
  std::free(entry->mesh);
  std::free(entry);
}

}  // namespace

void TextIndirectInit() {}
void TextIndirectEnd() {}

float TextIndirectSetScreenSize(float size) {
  const float previous = currExportScreenSize;
  currExportScreenSize = size;
  return previous;
}

TextSegments* TextIndirectGetSegments(const char* text, int32_t size, int32_t spacing,
                                      int32_t italic, int32_t fill) {
  GFont* font = GFontGetCur();
  if (!font || !font->data) return nullptr;
  GfFontData* data = font->data;
  exportFont = data;

  MathMatrix m, step;
  MathMatrixIdentity(m);
  m[0][0] = m[1][1] = float(size);
  if (italic != 0) {
    MathMatrixIdentity(step);
    // Points are row vectors, so this cell adds a share of y to x: italic 45 gives 1 / tan(45
    // degrees) = 1, and the point (0, 10) leans over to (10, 10).
    step[1][0] = float(1.0 / std::tan((90.0 - double(italic)) * M_PI / 180.0));
    MathMatrixMult(m, step, m);
  }
  MathMatrixMult(m, data->matrix, m);

  auto* segments = static_cast<TextSegments*>(std::calloc(1, sizeof(TextSegments)));
  if (!segments) return nullptr;
  segments->fill = fill;
  // Null text counts as empty and gives a record without entries, not a null result.
  const size_t length = text ? std::strlen(text) : 0;
  const size_t room = std::min(length, size_t(TextSegmentsMax));
  if (room > 0) {
    segments->entries = static_cast<TextSegment**>(std::calloc(room, sizeof(TextSegment*)));
    if (!segments->entries) {
      std::free(segments);
      return nullptr;
    }
  }
  float* box = segments->bbox;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  for (size_t i = 0; i < length && size_t(segments->count) < room; ++i) {
    GFontChar* glyph = GfCharFindByID(data, bytes[i]);
    if (!glyph) glyph = GfCharFindByID(data, 32);
    // A character the font lacks is drawn as code 32. When that glyph is missing too, it takes no
    // entry and no advance, so entry numbers can fall behind text positions.
    if (!glyph) continue;
    GfCharSetSize(data, glyph, currExportScreenSize);
    auto* entry = static_cast<TextSegment*>(std::calloc(1, sizeof(TextSegment)));
    if (!entry) {
      TextIndirectFreeSegments(segments);
      return nullptr;
    }
    // Entered before it is filled, so that a later failure frees it with the others.
    segments->entries[segments->count++] = entry;
    if (glyph->curveCount > 0 && glyph->curves) {
      entry->paths = NewResolvePathIntersection(glyph->curves, glyph->curveCount);
    }
    for (GfPath* p = entry->paths; p; p = p->next) {
      for (GfVertex* v = p->first; v; v = v->next) {
        const float x = v->x * m[0][0] + v->y * m[1][0] + m[3][0];
        const float y = v->x * m[0][1] + v->y * m[1][1] + m[3][1];
        v->x = x;
        v->y = y;
        box[0] = std::min(box[0], x);
        box[1] = std::min(box[1], y);
        box[2] = std::max(box[2], x);
        box[3] = std::max(box[3], y);
      }
    }
    if (fill && entry->paths && GfTriPath(entry->paths) && triMesh && triNBytes > 0) {
      entry->mesh = static_cast<unsigned char*>(std::malloc(size_t(triNBytes)));
      if (!entry->mesh) {
        TextIndirectFreeSegments(segments);
        return nullptr;
      }
      std::memcpy(entry->mesh, triMesh, size_t(triNBytes));
      entry->meshRecords = triNMesh;
    }
    float advance = data->matrix[0][0] * glyph->advanceX;
    if (bytes[i + 1] != 0) {
      for (int32_t k = 0; k < glyph->kernCount; ++k) {
        if (glyph->kerns[k].secondCode == int32_t(bytes[i + 1])) {
          // The pair's amount replaces the whole advance; it is not added to it.
          advance = data->matrix[0][0] * glyph->kerns[k].amount;
          break;
        }
      }
    }
    // Spacing is in output units and is not scaled: an advance of 0.5 at size 20 with spacing 2
    // gives 0.5 * 20 + 2 = 12.
    advance = advance * float(size) + float(spacing);
    // Row vectors: the translation follows everything before it.
    m[3][0] += advance * m[3][3];
  }
  return segments;
}

void TextIndirectFreeSegments(TextSegments* segments) {
  if (!segments) return;
  for (int32_t i = 0; i < segments->count; ++i) FreeEntry(segments->entries[i]);
  std::free(segments->entries);
  std::free(segments);
}
