// Convex decomposition of a polygon ring: the ring is cut recursively along diagonals until no
// piece has a reflex corner, and each piece is emitted as a new gePolygon through the callback
// of the polygon being split. One decomposition at a time, on the main loop's thread.
#pragma once

#include <cstdint>

#include "channels/math.h"
#include "render/gePolygon.h"

// One point of a ring. A ring of n points is followed by a copy of its first point (entry n).
// The two ends of a hole bridge come from the same corner and have the same i.
struct PolyPoint {
  float x, y;      // coordinates in the polygon's plane
  int32_t i;       // slot of the corner in the split polygon's index lists
  int32_t reflex;  // 1 when the ring turns clockwise at the point
};

// What the pieces of the running split are made from and handed to.
struct geDecomposeContext {
  const gePolygon* polygon;
  gePolygonConvexCallback callback;
  void* context;
  void (*emit)(const PolyPoint* ring, int32_t n);
};
extern geDecomposeContext decomposeContext;
// Nesting depth of decomposeSimplePolygon; back at its start value after every call.
extern int32_t decomposeLevel;

// Splits the ring and emits its convex pieces; 1 on success, 0 on failure.
int32_t decomposePolygon(PolyPoint* ring, int32_t n);
// Turns a ring into a gePolygon and hands it to the context's callback.
void emitConvexPiece(const PolyPoint* ring, int32_t n);

// Turns and runs of reflex points.
void computeTurns(PolyPoint* ring, int32_t n);
int32_t findFirstChange(const PolyPoint* ring, int32_t n);
int32_t nextChange(const PolyPoint* ring, int32_t n, int32_t k);
int32_t endOfChange(const PolyPoint* ring, int32_t n, int32_t s, int32_t* length, int32_t* wraps);
int32_t countChanges(const PolyPoint* ring, int32_t n, int32_t* first);

// Diagonal tests.
int32_t pointInPolyPoints(const PolyPoint* ring, int32_t n, const PolyPoint* p);
int32_t lineCrossesPolyPoints(const PolyPoint* ring, int32_t n, const PolyPoint* a,
                              const PolyPoint* b, int32_t strict);
// 1 when s-e may be a diagonal: the points are not neighbours, not two copies of one corner
// or two visits of one spot, and the diagonal's midpoint lies inside the ring.
int32_t legalSplitLine(const PolyPoint* ring, int32_t n, int32_t s, int32_t e);
int32_t oppositeIndex(int32_t n, int32_t s);
int32_t findSplitPartner(const PolyPoint* ring, int32_t n, int32_t s, int32_t lo, int32_t hi);

// Cutting out the sub-ring from s to e and decomposing it.
int32_t splitSimplePolygon(const PolyPoint* ring, int32_t n, int32_t s, int32_t e);
int32_t splitPolygon(const PolyPoint* ring, int32_t n, int32_t s, int32_t e);
// A ring with at most two runs, nested at most 65 deep.
int32_t decomposeSimplePolygon(PolyPoint* ring, int32_t n, int32_t runs, int32_t first);

// A ring that a hole bridge must also stay clear of: a hole not joined yet.
struct PolyRing {
  const PolyPoint* points;
  int32_t n;
};
// Hole bridges: among the ring's points that coincide with p, or whose segment to p leaves
// them into the ring's inside and crosses neither ring nor any of the further rings, the
// nearest to p (the first of equals); -1 when none.
int32_t findClosest(const PolyPoint* ring, int32_t n, const PolyPoint* p, const PolyPoint* ring2,
                    int32_t n2, const PolyRing* others = nullptr, int32_t numOthers = 0);
void perturbPoint(PolyPoint* ring, int32_t n, int32_t k, int32_t j, float f);
int32_t perturbConnectionOnce(PolyPoint* ring, int32_t n, int32_t p, int32_t dp, int32_t sideP,
                              int32_t q, int32_t dq, int32_t sideQ);
// Moves the bridge points at or after p and q apart; 0 when none of the sixteen ways works.
int32_t perturbConnection(PolyPoint* ring, int32_t n, int32_t p, int32_t q);
// Settles the signs and order of the two projection axes.
void fixDirections(MathVector* u, MathVector* v);

void printPolyPoints(int32_t level, const PolyPoint* ring, int32_t n);
