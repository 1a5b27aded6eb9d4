// Solid 3D lettering from the outline of a text in the current font: a straight extrusion
// (front cap, back cap and side walls per character) or a bevelled solid whose outline is
// offset inward or outward along a profile, ring by ring through the depth. The polyhedra
// are centred on the text's box; the caller owns the returned array and its polyhedra.
#pragma once

#include <cstdint>

#include "channels/math.h"

struct GfPath;
struct gePHedron;

// A run of points: count points of dim floats each (x, y, and z when dim is 3), owned by
// whoever filled it. As a contour, hole is 1 for a clockwise one; as a bevel profile, x is
// the position through the depth (0 at the front) and y the outline offset there, positive
// outward.
struct ActionGeomContour {
  int32_t count;
  int32_t dim;
  float* points;
  int32_t hole;
};

// Extruded text of the given depth: per character its caps from the fill triangles and its
// side walls; a depth below 0.000001 gives one flat face per character. Null, with count 0,
// for a null text, no outline or nothing built.
gePHedron** ActionGeomExtrudeText(const char* text, int32_t size, int32_t kern, int32_t italic,
                                  float depth, int32_t* count);
// Bevelled text along a profile of profileCount (x, y) pairs: the depth is the last x, and
// every y, a percentage of the text's height, is scaled in place to output units. Null, with
// count 0, for a null text, a profile of fewer than 2 points, no outline or nothing built.
gePHedron** ActionGeomBeveledText(const char* text, int32_t size, int32_t kern, int32_t italic,
                                  float* profile, int32_t profileCount, int32_t* count);

// The bevelled meshes of one character's outline paths: the module's mesh list, whose first
// *count entries are finished meshes that the caller takes over. Count 0 when the character
// gives none or an allocation failed. The rings take their heights from the profile, so
// depth (its last x) is only carried along.
gePHedron** makeBevelChar(GfPath* paths, int32_t character, const ActionGeomContour* profile,
                          float depth, int32_t withFront, int32_t withBack, int32_t* count);

// How the bevel mesh builder hands out its meshes.
using ActionGeomOpenFunc = void (*)(const char* name);
using ActionGeomVerticesFunc = void (*)(int32_t count, const MathVector* xyz);
// Indices of one polygon, -1 between its contours.
using ActionGeomPolygonFunc = void (*)(int32_t count, const int32_t* indices);
using ActionGeomPolygonsFunc = void (*)(int32_t polygons, const int32_t* counts,
                                        const int32_t* indices);
using ActionGeomCloseFunc = void (*)();

// Per group (an outer contour and the holes that follow it) a side mesh of the rings offset
// along the profile, and the front and back caps when asked. 1 on success; 0 for no
// records, a first record that is a hole, a missing profile or one of fewer than 2 points.
int32_t ActionGeomBevelMesh(int32_t recordCount, const ActionGeomContour* records,
                            const ActionGeomContour* profile, int32_t withFront,
                            int32_t withBack, ActionGeomOpenFunc open,
                            ActionGeomVerticesFunc addVertices, ActionGeomPolygonFunc addPolygon,
                            ActionGeomPolygonsFunc addPolygons, ActionGeomCloseFunc close);

// The contour offset by d (positive outward for a counter-clockwise contour) at height z into
// out, which holds contour.count vertices: edges that shrink to nothing on the way are
// removed and their end points merged, so the count never changes. 1 on success.
int32_t ActionGeomOffsetContour(const ActionGeomContour& contour, MathVector* out, float d,
                                float z);

// The mesh list callbacks: each appends to, or works on, the mesh last opened, and does
// nothing while no mesh is open.
void ActionMeshOpen(const char* name);
void ActionMeshAddVertices(int32_t count, const MathVector* xyz);
void ActionMeshAddPolygon(int32_t count, const int32_t* indices);
void ActionMeshAddPolygons(int32_t polygons, const int32_t* counts, const int32_t* indices);
void ActionMeshClose();

// A cap from a fill triangle stream of `commands` records at height z, the first triangle of
// each strip wound by windingFlag; null when it holds no triangle.
gePHedron* ActionGeomFillCap(const unsigned char* stream, int32_t commands, float z,
                             int32_t windingFlag);
// One polyhedron of the side walls of every path from z 0 to depth; null without any wall.
gePHedron* ActionGeomSideWalls(const GfPath* paths, float depth);
