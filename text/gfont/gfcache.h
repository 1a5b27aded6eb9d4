// Glyph flattening, the glyph cache and triangulation: a glyph's curves are flattened finely
// enough for the size it is shown at, resolved into loops that do not cross and filled with
// triangle meshes by the polygon triangulator. The meshes travel as a byte stream of
// records: 0 start and 1 end of a polygon's output, 2 begin mesh, 3 end mesh, 4 swap, 5 a
// vertex followed by its x and y as two floats in the machine's byte order.
#pragma once

#include <cstdint>
#include <vector>

struct GFontChar;
struct GfFontData;
struct GfPath;
struct Triangulator;

enum : unsigned char {
  GfMeshPolygonBegin = 0,
  GfMeshPolygonEnd = 1,
  GfMeshBegin = 2,
  GfMeshEnd = 3,
  GfMeshSwap = 4,
  GfMeshVertex = 5,
};
constexpr int32_t GfMeshVertexBytes = 9;
// A triangulated outline holds fewer points than this.
constexpr int32_t GfMaxTriPoints = 65535;

// The mesh stream of the last triangulation: bytes, capacity, bytes used, records.
extern unsigned char* triMesh;
extern int32_t maxNBytes;
extern int32_t triNBytes;
extern int32_t triNMesh;
// 1 when the triangulator reported an error since the attempt began.
extern int32_t triError;
// The resolved outline being triangulated, as x, y pairs.
extern std::vector<float> tmppoly;

void GFontSetPixelAccuracy(float accuracy);
float GFontGetPixelAccuracy();
// The flattening tolerance in character units for an on-screen size in pixels.
float GfFlattenTolerance(const GfFontData* font, float size);

void GfCacheChar(GfFontData* font, GFontChar* glyph, float size);
void GfCharSetSize(GfFontData* font, GFontChar* glyph, float size);
void GfTrigCacheChar(GFontChar* glyph);
int32_t GfTriChar(GFontChar* glyph, int32_t tries);
int32_t GfTriPath(GfPath* paths);
int32_t GfCharTriDraw(GFontChar* glyph);
void GfDrawMesh(const unsigned char* mesh, int32_t records);

// The triangulator every triangulation shares, made on first use.
Triangulator* GfTriangulator();
// The generator of the jitter: integers 0 to 32767 from a seed.
void GfSeedRandom(uint32_t seed);
int32_t GfRandom();
