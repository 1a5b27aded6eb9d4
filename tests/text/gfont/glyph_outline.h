// Glyph outlines as lists of points (on-curve and off-curve) per contour, from a decoded glyph
// and from FreeType, in one form to compare them point by point.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstdint>
#include <ostream>
#include <vector>

#include "channels/crv.h"
#include "text/gfont/gfontdata.h"

struct OutlinePoint {
  float x, y;
  bool on;
  bool operator==(const OutlinePoint& o) const { return x == o.x && y == o.y && on == o.on; }
};
inline std::ostream& operator<<(std::ostream& out, const OutlinePoint& p) {
  return out << "(" << p.x << "," << p.y << (p.on ? "" : " off") << ")";
}
using Contour = std::vector<OutlinePoint>;
using Outline = std::vector<Contour>;

// The closing copy of the first point, and a zero-length closing segment, are dropped.
inline void DropClosingCopies(Contour& contour) {
  while (contour.size() > 1 && contour.back() == contour.front()) contour.pop_back();
}

// A point's segment flag says what leads to the next point: a Bezier segment runs through the
// point's outgoing handle and the next point's incoming handle.
inline Outline OutlineOf(const GFontChar& glyph) {
  Outline outline;
  for (int32_t c = 0; c < glyph.curveCount; ++c) {
    const CurveStruct* curve = glyph.curves[c];
    struct Point { int32_t flag; float in[4], at[4], out[4]; };
    std::vector<Point> points(static_cast<size_t>(curve->numPoints));
    for (int32_t i = 0; i < curve->numPoints; ++i) {
      Point& p = points[static_cast<size_t>(i)];
      CrvGetPoint(curve, i, &p.flag, p.in, p.at, p.out);
    }
    Contour contour;
    for (size_t i = 0; i < points.size(); ++i) {
      contour.push_back({points[i].at[0], points[i].at[1], true});
      if (points[i].flag == SEG_BEZIER && i + 1 < points.size()) {
        contour.push_back({points[i].out[0], points[i].out[1], false});
        contour.push_back({points[i + 1].in[0], points[i + 1].in[1], false});
      }
    }
    DropClosingCopies(contour);
    outline.push_back(contour);
  }
  return outline;
}

inline Outline OutlineOf(const FT_Outline& ft) {
  Outline outline;
  int start = 0;
  for (int c = 0; c < ft.n_contours; ++c) {
    Contour contour;
    for (int i = start; i <= ft.contours[c]; ++i) {
      contour.push_back({static_cast<float>(ft.points[i].x), static_cast<float>(ft.points[i].y),
                         FT_CURVE_TAG(ft.tags[i]) == FT_CURVE_TAG_ON});
    }
    start = ft.contours[c] + 1;
    DropClosingCopies(contour);
    outline.push_back(contour);
  }
  return outline;
}
