/*
 * Turns glyph curves and plain paths into filled triangle meshes and replays those meshes through
 * the graphics library. GfTriChar and GfTriPath put an outline into tmppoly with one size per
 * loop, and TriangulateLoops feeds it to the single shared triangulator, whose callbacks append
 * records to triMesh. GfTrigCacheChar copies that stream into the glyph for later draws, while
 * GfCharTriDraw draws it straight from the shared buffer. Since tmppoly, triMesh and the counters
 * are shared, a result lasts only until the next triangulation and must be drawn or copied before
 * then.
 */
#include "text/gfont/gfcache.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "channels/crv.h"
#include "platform/irisgl/gl.h"
#include "render/triangulator.h"
#include "text/gfont/gfontdata.h"
#include "text/gfont/gfpath.h"

unsigned char* triMesh = nullptr;
int32_t maxNBytes = 0;
int32_t triNBytes = 0;
int32_t triNMesh = 0;
int32_t triError = 0;
std::vector<float> tmppoly;

namespace {

float pixelAccuracy = 0.5f;
// Starts from a fixed seed, so the jitter sequence repeats from run to run unless GfSeedRandom is
// called.
uint32_t randomState = 1;
Triangulator* triangulator = nullptr;
std::vector<int32_t> triLoopSizes;

void Say(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

// The capacity goes to zero together with the pointer, so the next Reserve starts again at 256
// bytes and its realloc of null acts as a plain allocation.
void DropMesh() {
  std::free(triMesh);
  triMesh = nullptr;
  maxNBytes = 0;
  triNBytes = 0;
  triNMesh = 0;
}

// Room for one more record at the end of the stream; the buffer grows geometrically.
unsigned char* Reserve(int32_t bytes) {
  // After an error the remaining callbacks of the same attempt append nothing, so no partial
  // stream builds up behind the failure.
  if (triError) return nullptr;
  if (triNBytes + bytes > maxNBytes) {
    // With 252 of 256 bytes used, a 9-byte vertex needs 261, so the capacity doubles to 512.
    int32_t capacity = maxNBytes > 0 ? maxNBytes : 256;
    while (capacity < triNBytes + bytes) capacity *= 2;
    auto* grown = static_cast<unsigned char*>(std::realloc(triMesh, size_t(capacity)));
    // A failed realloc leaves the old block allocated; it is still in triMesh, and DropMesh frees
    // it.
    if (!grown) {
      Say("Cannot allocate memory for font triangulation\n");
      DropMesh();
      triError = 1;
      return nullptr;
    }
    triMesh = grown;
    maxNBytes = capacity;
  }
  unsigned char* at = triMesh + triNBytes;
  triNBytes += bytes;
  ++triNMesh;
  return at;
}

void Record(unsigned char op) {
  if (unsigned char* at = Reserve(1)) *at = op;
}

void OnPolygonBegin() { Record(GfMeshPolygonBegin); }
void OnPolygonEnd() { Record(GfMeshPolygonEnd); }
void OnMeshBegin() { Record(GfMeshBegin); }
void OnMeshSwap() { Record(GfMeshSwap); }
void OnMeshEnd() { Record(GfMeshEnd); }

// The point as it was handed over, before any jitter.
void OnVertex(void* point) {
  if (unsigned char* at = Reserve(GfMeshVertexBytes)) {
    at[0] = GfMeshVertex;
    // Copied bytewise because the floats start one byte into the record and need not be aligned.
    std::memcpy(at + 1, point, 2 * sizeof(float));
  }
}

void OnError(const char*) {
  DropMesh();
  triError = 1;
}

// Maps 0 to 32767 onto -0.025 to 0.025 character units on each axis.
float Jitter() { return (float(GfRandom()) / 32767.0f - 0.5f) * 0.05f; }

// Triangulates the loops of tmppoly, sizes in loopSizes, with up to `tries` attempts, every
// one after the first with the points moved a little; 1 when an attempt succeeded. A loop is
// handed over without its closing repeat of the first point and without any point equal to the
// one before it: the triangulator takes such a zero-length edge for a degenerate outline, and
// the jittered copies of a repeated point may cross each other's edges.
int32_t TriangulateLoops(const std::vector<int32_t>& loopSizes, int32_t tries) {
  Triangulator* t = GfTriangulator();
  // Every point handed over must have an index below the limit.
  int64_t index = 0;
  for (int32_t size : loopSizes) {
    // The sizes still include repeated points, so index is an upper bound on the points handed
    // over; 64 bits keep the sum from overflowing.
    if (size >= 3 && index + size > GfMaxTriPoints) {
      DropMesh();
      triError = 1;
      return 0;
    }
    index += size;
  }
  // The points of each loop as handed over, as pointers into tmppoly, loop after loop.
  std::vector<float*> points;
  std::vector<size_t> loopEnds;
  size_t at = 0;
  for (int32_t size : loopSizes) {
    const size_t start = points.size();
    for (int32_t k = 0; k < size; ++k) {
      // These pointers go to the triangulator as vertex data and come back in OnVertex, so tmppoly
      // must not be resized before in_endpoly returns.
      float* point = &tmppoly[at + 2 * size_t(k)];
      // The size test keeps a loop's first point from being compared with the last point of the
      // loop before it. For (0,0), (10,0), (10,0), (10,10), (0,0) this drops the second (10,0),
      // and the step below drops the closing (0,0), leaving three points.
      if (points.size() > start && point[0] == points.back()[0] && point[1] == points.back()[1])
        continue;
      points.push_back(point);
    }
    while (points.size() > start + 1 && points.back()[0] == points[start][0] &&
           points.back()[1] == points[start][1])
      points.pop_back();
    // Fewer than three points enclose no area. Cutting them off without recording an end keeps
    // points and loopEnds in step.
    if (points.size() - start < 3)
      points.resize(start);
    else
      loopEnds.push_back(points.size());
    at += 2 * size_t(size);
  }
  for (int32_t attempt = 0; attempt < tries; ++attempt) {
    DropMesh();
    triError = 0;
    in_bgnpoly(t, 0);
    // Runs on across the loops, since loopEnds holds end positions in the whole point list.
    size_t k = 0;
    for (size_t end : loopEnds) {
      in_bgnloop(t, 4);
      for (; k < end; ++k) {
        float* point = points[k];
        float x = point[0], y = point[1];
        if (attempt > 0) {
          x += Jitter();
          y += Jitter();
        }
        // The moved coordinates steer only the triangulation; the pointer still leads to the
        // unmoved point, which is what the mesh records.
        in_vertex(t, x, y, point);
      }
      in_endloop(t);
    }
    in_endpoly(t);
    if (!triError) break;
  }
  return triError == 0 ? 1 : 0;
}

}  // namespace

void GFontSetPixelAccuracy(float accuracy) { pixelAccuracy = accuracy; }
float GFontGetPixelAccuracy() { return pixelAccuracy; }

// Half a pixel expressed in character units: with a matrix scale of 0.001 and a size of 100
// pixels, 0.5 / 0.1 gives 5. Without a font, a scale or a positive size it falls back to 1.
float GfFlattenTolerance(const GfFontData* font, float size) {
  const float scale = font ? font->matrix[1][1] : 0.0f;
  if (scale == 0.0f || size <= 0.0f) return 1.0f;
  return pixelAccuracy / (scale * size);
}

void GfSeedRandom(uint32_t seed) { randomState = seed; }

int32_t GfRandom() {
  // The unsigned product wraps by design of the language; from state 1 the first value returned is
  // 16838.
  randomState = randomState * 1103515245u + 12345u;
  return int32_t((randomState >> 16) & 0x7fff);
}

Triangulator* GfTriangulator() {
  if (!triangulator) {
    triangulator = newTriangulator(OnPolygonBegin, OnPolygonEnd, OnMeshBegin, OnMeshSwap,
                                   OnVertex, OnMeshEnd, OnError);
  }
  return triangulator;
}

// Rebuilds the cached loops for one size and discards the mesh. It leaves meshWanted at 0, and
// GfTrigCacheChar makes no mesh until that is set again.
void GfCacheChar(GfFontData* font, GFontChar* glyph, float size) {
  if (!glyph) return;
  if (glyph->loops) {
    for (int32_t i = 0; i < glyph->loopCount; ++i) std::free(glyph->loops[i]);
    std::free(glyph->loops);
  }
  std::free(glyph->loopSizes);
  std::free(glyph->mesh);
  glyph->loops = nullptr;
  glyph->loopSizes = nullptr;
  glyph->loopCount = 0;
  glyph->mesh = nullptr;
  glyph->meshRecords = 0;
  glyph->meshBytes = 0;
  glyph->meshWanted = 0;
  const float tolerance = GfFlattenTolerance(font, size);
  if (glyph->curveCount <= 0 || !glyph->curves) return;
  for (int32_t i = 0; i < glyph->curveCount; ++i) {
    CrvLinearStraight(glyph->curves[i]);
    CrvAdaptive(glyph->curves[i], tolerance);
  }
  std::vector<int32_t> sizes;
  int32_t count = 0;
  ResolvePathIntersection(glyph->curves, glyph->curveCount, tmppoly, sizes, &count, 0);
  if (count == 0) return;
  glyph->loopSizes = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * size_t(count)));
  // Zeroed so that loops not yet filled read as null.
  glyph->loops = static_cast<float**>(std::calloc(size_t(count), sizeof(float*)));
  if (!glyph->loopSizes || !glyph->loops) {
    Say("Cannot allocate memory for font outlines!\n");
    std::free(glyph->loopSizes);
    std::free(glyph->loops);
    glyph->loopSizes = nullptr;
    glyph->loops = nullptr;
    return;
  }
  size_t at = 0;
  for (int32_t i = 0; i < count; ++i) {
    const size_t floats = 2 * size_t(sizes[size_t(i)]);
    // An empty loop still asks for one float, because malloc of zero bytes may return null and
    // would look like a failure.
    float* loop = static_cast<float*>(std::malloc(sizeof(float) * (floats ? floats : 1)));
    if (!loop) {
      Say("Cannot allocate memory for font outlines.\n");
      return;
    }
    if (floats) std::memcpy(loop, &tmppoly[at], sizeof(float) * floats);
    at += floats;
    glyph->loops[i] = loop;
    glyph->loopSizes[i] = sizes[size_t(i)];
    // Raised only once the loop is stored, so after a failure midway the count covers exactly the
    // loops that can be drawn and freed.
    glyph->loopCount = i + 1;
  }
}

void GfCharSetSize(GfFontData* font, GFontChar* glyph, float size) {
  if (!glyph || !glyph->curves) return;
  const float tolerance = GfFlattenTolerance(font, size);
  for (int32_t i = 0; i < glyph->curveCount; ++i) {
    CurveStruct* curve = glyph->curves[i];
    float current = -1.0f;
    if (curve) current = curve->subdivision == CHORD ? curve->subFactor : 0.0f;
    // Curves are set anew only when the tolerance moves by more than half a percent: from 5, a
    // change to 5.02 (0.004) is ignored and 5.03 (0.006) is taken. Testing for zero first avoids
    // the division.
    if (current <= 0 ||
        double(std::fabs(current - tolerance) / current) > 0.005) {
      CrvAdaptive(curve, tolerance);
    }
  }
}

// Leaves its result in triMesh; a glyph without curves succeeds with an empty stream.
int32_t GfTriChar(GFontChar* glyph, int32_t tries) {
  GfTriangulator();
  if (!glyph || glyph->curveCount <= 0 || !glyph->curves) {
    DropMesh();
    triError = 0;
    return 1;
  }
  // A glyph that already has a mesh is known to triangulate, so it gets 1000 attempts whatever the
  // caller asked for.
  if (glyph->meshRecords > 0) tries = 1000;
  int32_t count = 0;
  ResolvePathIntersection(glyph->curves, glyph->curveCount, tmppoly, triLoopSizes, &count, 0);
  return TriangulateLoops(triLoopSizes, tries);
}

// Each path becomes one loop. A null list returns 0 and leaves the previous stream as it was.
int32_t GfTriPath(GfPath* paths) {
  if (!paths) return 0;
  GfTriangulator();
  tmppoly.clear();
  triLoopSizes.clear();
  for (const GfPath* p = paths; p; p = p->next) {
    int32_t size = 0;
    for (const GfVertex* v = p->first; v; v = v->next, ++size) {
      if (tmppoly.size() / 2 >= size_t(GfMaxTriPoints)) {
        DropMesh();
        triError = 1;
        return 0;
      }
      tmppoly.push_back(v->x);
      tmppoly.push_back(v->y);
    }
    triLoopSizes.push_back(size);
  }
  return TriangulateLoops(triLoopSizes, 1000);
}

void GfTrigCacheChar(GFontChar* glyph) {
  if (!glyph || !glyph->meshWanted || glyph->curveCount <= 0) return;
  // meshRecords keeps its old value here, which makes GfTriChar raise the attempts for a glyph
  // that had a mesh.
  std::free(glyph->mesh);
  glyph->mesh = nullptr;
  if (GfTriChar(glyph, 50) && triNBytes >= 1) {
    glyph->mesh = static_cast<unsigned char*>(std::malloc(size_t(triNBytes)));
    if (!glyph->mesh) {
      Say("Cannot allocate memory for triangulation!\n");
    } else {
      std::memcpy(glyph->mesh, triMesh, size_t(triNBytes));
      glyph->meshRecords = triNMesh;
      glyph->meshBytes = triNBytes;
      return;
    }
  }
  glyph->mesh = nullptr;
  glyph->meshRecords = 0;
  glyph->meshBytes = 0;
  // Clearing the wish stops every later draw from repeating a triangulation that failed.
  glyph->meshWanted = 0;
}

int32_t GfCharTriDraw(GFontChar* glyph) {
  if (!glyph) return 0;
  if (GfTriChar(glyph, 50)) {
    GfDrawMesh(triMesh, triNMesh);
  } else {
    // When the fresh triangulation fails, the glyph's cached mesh stands in, even if it was made
    // for another size.
    if (!glyph->mesh) GfTrigCacheChar(glyph);
    GfDrawMesh(glyph->mesh, glyph->meshRecords);
  }
  return 1;
}

// Takes a count of records, not bytes. The position moves 9 bytes for a vertex and 1 for the other
// records; polygon begin and end draw nothing.
void GfDrawMesh(const unsigned char* mesh, int32_t records) {
  if (!mesh) return;
  size_t at = 0;
  for (int32_t i = 0; i < records; ++i) {
    switch (mesh[at]) {
      case GfMeshBegin: bgntmesh(); break;
      case GfMeshEnd: endtmesh(); break;
      case GfMeshSwap: swaptmesh(); break;
      case GfMeshVertex: {
        float point[2];
        std::memcpy(point, mesh + at + 1, sizeof point);
        v2f(point);
        at += GfMeshVertexBytes - 1;
        break;
      }
      default: break;
    }
    ++at;
  }
}
