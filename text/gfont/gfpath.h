// Crossing resolution of a glyph's flattened contours: the polylines of its curves become
// plain linked lists of points, and the loops that a contour makes with itself, the overlaps
// of contours that cross and the points where contours touch are resolved, so that no loop
// of the result crosses another. Coordinates are compared for exact equality throughout.
#pragma once

#include <cstdint>
#include <vector>

struct CurveStruct;

struct GfVertex {
  GfVertex* next;
  float x, y;
  int32_t mark;  // 1 for a vertex made at a crossing or touching point
};

struct GfPath {
  GfPath* next;
  GfVertex* first;
  int32_t keep;  // 0: dropped at the end of the resolution
};

// A vertex with no next and mark 0.
GfVertex* AllocVertex(float x, float y);
// A path that stays (keep 1) starting at first, linked in right after `after` when given.
GfPath* AllocPath(GfPath* after, GfVertex* first);
// Frees every path of the list with its vertices.
void freePath(GfPath* list);

// Relation of segment A-B to segment C-D: 11 C is A, 19 D is A, 13 C is B, 21 D is B (the
// point is then that end), 0 apart, -1 parallel or collinear, 1 crossing at (x, y).
int32_t LineIntersect(const GfVertex* a, const GfVertex* b, const GfVertex* c, const GfVertex* d,
                      float* x, float* y);

// Resolves the list in place: duplicates, crossings, joining, dropping.
void PathFind(GfPath* list);

// One path per curve, from the curve's current polyline; null for no curves.
GfPath* GfPathsFromCurves(CurveStruct** curves, int32_t count);

// Builds, resolves and writes every loop: its points as x, y pairs one loop after the other
// into points, its size into loopSizes; the tables are sized to the outline.
void ResolvePathIntersection(CurveStruct** curves, int32_t count, std::vector<float>& points,
                             std::vector<int32_t>& loopSizes, int32_t* loopCount, int32_t debug);
// Builds and resolves; the caller frees the list with freePath.
GfPath* NewResolvePathIntersection(CurveStruct** curves, int32_t count);

void PrintPath(const GfPath* list);
void PrintVertex(const char* label, const GfVertex* vertex);
