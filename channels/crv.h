// Parametric curves: control points of 1 to 4 coordinates joined by cubic segments (linear,
// Bezier, uniform B-spline or Catmull-Rom), open or closed. Each segment keeps its power-basis
// coefficients on its first point; every change recomputes only the segments it touches and
// drops the sampled polyline, so coefficients are always current and sampling needs no
// matrix work.
//
// Every call takes the curve first, returns 0 and changes nothing for a null curve, an index
// out of range, or a change while the polyline is being read (CHOPPING); no call reports a
// message. A point array or cache that cannot grow also makes the call return 0 with the curve
// unchanged.
#pragma once

#include <cstdint>

// Curve types.
inline constexpr int32_t BEZLIN = 0;   // per segment: straight or Bezier, by its first point's flag
inline constexpr int32_t LINEAR = 1;
inline constexpr int32_t BEZIER = 2;
inline constexpr int32_t BSPLINE = 3;
inline constexpr int32_t CATROM = 4;

// Segment flag of a control point: the kind of the segment that starts there (BEZLIN curves).
inline constexpr int32_t SEG_LINEAR = 0;
inline constexpr int32_t SEG_BEZIER = 1;

// State bits of a curve.
inline constexpr int32_t MODIFING = 1;        // points may be added
inline constexpr int32_t CHOPPING = 2;        // the polyline is being read: no change accepted
inline constexpr int32_t LINE_AS_EDGE = 4;    // linear segments are sampled and drawn as edges
inline constexpr int32_t NO_SKIP_STRIDE = 8;  // stride sampling keeps segment start points

// Sampling modes.
inline constexpr int32_t STEP = 0;    // `step` samples per segment
inline constexpr int32_t STRIDE = 1;  // samples about `subFactor` apart along the curve
inline constexpr int32_t CHORD = 2;   // adaptive: deviation from the chords below `subFactor`

struct CurveControlPoint {
  int32_t segFlag;
  float position[4];
  float inHandle[4];
  float outHandle[4];
  // Power-basis coefficients of the segment that starts here: rows t^3, t^2, t, 1; column j
  // is coordinate j.
  float coeffs[4][4];
  float length;  // length of that segment's control polygon
};

// A polyline: `count` points of `stride` floats.
struct CurveCache {
  int32_t stride;
  int32_t count;
  int32_t cursor;      // next point to read, or the last point written while building
  float* data;         // count * stride floats, null when empty
  float* cursorPoint;  // the point at `cursor`
  float deviation;     // CHORD: largest distance from a chord; -1 STEP/STRIDE; 0 others
};

struct CurveStruct {
  int32_t type;
  CurveControlPoint* points;
  int32_t numPoints;
  int32_t numSegments;
  int32_t closed;
  int32_t dimension;    // coordinates used in every vector, 0..4
  int32_t subdivision;  // STEP, STRIDE or CHORD
  int32_t step;
  float subFactor;      // stride length or chord tolerance
  int32_t current;
  int32_t flags;
  CurveCache* cache;
};

// Basis matrices: rows t^3, t^2, t, 1; columns the geometry vectors G0..G3 of a segment.
extern const float crvBasisLinear[4][4];
extern const float crvBasisBezier[4][4];
extern const float crvBasisCatrom[4][4];
extern const float crvBasisBspline[4][4];

// Creation, state and destruction.
CurveStruct* CrvBeginOpen(int32_t type, int32_t dimension);    // null for a dimension outside 0..4
CurveStruct* CrvBeginClosed(int32_t type, int32_t dimension);
int32_t CrvEnd(CurveStruct* curve);
int32_t CrvEdit(CurveStruct* curve);
void CrvKill(CurveStruct* curve);
int32_t CrvChangeType(CurveStruct* curve, int32_t type);
int32_t CrvOpen(CurveStruct* curve);
int32_t CrvClose(CurveStruct* curve);
int32_t CrvLinearStraight(CurveStruct* curve);
int32_t CrvLinearSplined(CurveStruct* curve);
int32_t CrvIsLinearSplined(const CurveStruct* curve);

// Control points. Vectors hold at least `dimension` floats; only that many are copied.
int32_t CrvAddPt(CurveStruct* curve, int32_t segFlag, const float* inHandle, const float* position,
                 const float* outHandle);
int32_t CrvAddLinPt(CurveStruct* curve, const float* position);
int32_t CrvCptEdit(CurveStruct* curve, int32_t index, int32_t segFlag, const float* inHandle,
                   const float* position, const float* outHandle);  // null vectors stay
int32_t CrvCptKill(CurveStruct* curve, int32_t index);
int32_t CrvGetPoint(const CurveStruct* curve, int32_t index, int32_t* segFlag, float* inHandle,
                    float* position, float* outHandle);
int32_t CrvSetCurPoint(CurveStruct* curve, int32_t index);
int32_t CrvSegSetLin(CurveStruct* curve, int32_t index);
int32_t CrvSegSetBez(CurveStruct* curve, int32_t index);
int32_t CrvCptInit(const CurveStruct* curve, CurveControlPoint* point);

// Segments. CrvSegGeom returns the segment's basis kind (1 linear, 2 Bezier, 3 B-spline,
// 4 Catmull-Rom), or the curve type for a segment out of range.
int32_t CrvNSegments(CurveStruct* curve);
int32_t CrvSegGeom(const CurveStruct* curve, int32_t segment, float* g0, float* g1, float* g2,
                   float* g3);
int32_t CrvSegUpdate(CurveStruct* curve, int32_t segment);
int32_t CrvSegUpdataAll(CurveStruct* curve);
int32_t CrvPtUpdate(CurveStruct* curve, int32_t index);
int32_t CrvSegCoeffs(const CurveStruct* curve, int32_t segment, float* t3, float* t2, float* t1,
                     float* t0);
// The point at u, one equal share of [0, 1) per segment. A closed curve wraps any u; an open
// one gives its end points beyond [0, 1). 0 also for a u that is not finite.
int32_t CrvEval(const CurveStruct* curve, float u, float* out);

// Sampling mode; each drops the polyline.
int32_t CrvStep(CurveStruct* curve, int32_t steps);
int32_t CrvStride(CurveStruct* curve, float length, int32_t skip);
int32_t CrvAdaptive(CurveStruct* curve, float tolerance);
int32_t CrvIsStrideSkipping(const CurveStruct* curve);

// Reading the polyline: CrvPolyBegin builds it when needed, sets CHOPPING and returns its
// point count; CrvPolyEnd clears CHOPPING and keeps the polyline.
int32_t CrvPolyBegin(CurveStruct* curve);
int32_t CrvPolyPt(CurveStruct* curve, float* out);
int32_t CrvPolyEnd(CurveStruct* curve);
float CrvDeviation(const CurveStruct* curve);

// Caches. CrvCache gives the caller a rewound copy of the curve's polyline (built for its mode
// when the curve has none); null for a curve without segments.
CurveCache* CrvCache(const CurveStruct* curve);
CurveCache* CrvCacheMake(int32_t stride, int32_t count);
CurveCache* CrvCacheCopy(const CurveCache* cache);
void CrvCacheKill(CurveCache* cache);
int32_t CrvCacheBegin(CurveCache* cache);
int32_t CrvCachePt(CurveCache* cache, float* out);
int32_t CrvCacheEnd(const CurveCache* cache);

// Start point and first three forward differences of a segment for step 1/steps.
int32_t CrvSegFwdDiffs(const CurveStruct* curve, int32_t segment, int32_t steps, float* p,
                       float* d1, float* d2, float* d3);

// Drawing in the current window: STEP curves through the graphics library's curve calls,
// other modes as the polyline.
using CrvPointCallback = void (*)(const float* position, int32_t index, void* user);
using CrvTangentCallback = void (*)(const float* inHandle, const float* position,
                                    const float* outHandle, int32_t index, void* user);
int32_t CrvDraw(CurveStruct* curve);
int32_t CrvDrawPts(const CurveStruct* curve, CrvPointCallback callback, void* user);
int32_t CrvDrawTans(const CurveStruct* curve, CrvTangentCallback callback, void* user);
