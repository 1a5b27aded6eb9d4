// The reader keeps the block being read in module state: the token loop's handler takes no
// context. The control-point array grows as points are read, so a large "NumPoints" alone
// makes no large allocation, and a block is refused whole when its points do not match it.
#include "render/geCurve.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "render/geArray.h"

const ChFlagTableEntry geCurveTypeTable[] = {
    {BEZLIN, "BEZLIN"}, {LINEAR, "LINEAR"}, {BEZIER, "BEZIER"},
    {BSPLINE, "BSPLINE"}, {CATROM, "CATROM"}, {-1, "END_OF_TABLE"},
};
const ChFlagTableEntry geCurveSubdivisionTable[] = {
    {STEP, "STEP"}, {STRIDE, "STRIDE"}, {CHORD, "CHORD"}, {-1, "END_OF_TABLE"},
};
const ChFlagTableEntry geCurveFlagsTable[] = {
    {MODIFING, "MODIFING"},         {CHOPPING, "CHOPPING"},
    {LINE_AS_EDGE, "LINE_AS_EDGE"}, {NO_SKIP_STRIDE, "NO_SKIP_STRIDE"},
    {-1, "END_OF_TABLE"},
};
const ChFlagTableEntry geCurveSegmentTable[] = {
    {SEG_LINEAR, "SEG_LINEAR"}, {SEG_BEZIER, "SEG_BEZIER"}, {-1, "END_OF_TABLE"},
};

namespace {

// Points given room at creation while reading; more arrive by doubling.
constexpr int32_t kInitialPoints = 1024;

CurveStruct* Create(int32_t n, int32_t room) {
  auto* curve = static_cast<CurveStruct*>(calloc(1, sizeof(CurveStruct)));
  if (!curve) {
    fprintf(stderr, "Cannot allocate memory for new Curve structure\n");
    return nullptr;
  }
  if (n < 0 || room < 0) {
    fprintf(stderr, "Cannot allocate memory for curve's points array\n");
    free(curve);
    return nullptr;
  }
  if (room > 0) {
    curve->points = static_cast<CurveControlPoint*>(calloc(size_t(room), sizeof(CurveControlPoint)));
    if (!curve->points) {
      fprintf(stderr, "Cannot allocate memory for curve's points array\n");
      free(curve);
      return nullptr;
    }
  }
  curve->numPoints = n;
  return curve;
}

const char* const CurveKeywords[] = {"Type",        "Closed", "Dimension", "NumPoints",
                                     "NumSegments", "Subdivision", "Step", "SubFactor",
                                     "Flags",       "ControlPoints", "CurveEnd", nullptr};
enum CurveKeyword {
  kType, kClosed, kDimension, kNumPoints, kNumSegments, kSubdivision, kStep, kSubFactor,
  kFlags, kControlPoints, kCurveEnd
};

struct CurveReadState {
  CurveStruct* curve = nullptr;
  int32_t numPoints = 0;
  bool countRead = false;
  int32_t room = 0;         // control points the record's array holds
  bool pointsRead = false;  // the "ControlPoints" block was read
};
CurveReadState curveRead;

bool EnsureCurve() {
  if (curveRead.curve) return true;
  const int32_t room = curveRead.numPoints < kInitialPoints ? curveRead.numPoints : kInitialPoints;
  curveRead.curve = Create(curveRead.numPoints, room);
  curveRead.room = room;
  return curveRead.curve != nullptr;
}

bool ReadPoints(FILE* file) {
  CurveStruct* c = curveRead.curve;
  for (int32_t i = 0; i < c->numPoints; ++i) {
    if (i >= curveRead.room) {
      const int32_t before = curveRead.room;
      if (!geGrowArray(c->points, curveRead.room, i + 1, before > 0 ? before : 16)) {
        fprintf(stderr, "Cannot allocate memory for curve's points array\n");
        return false;
      }
      memset(c->points + before, 0, size_t(curveRead.room - before) * sizeof(CurveControlPoint));
    }
    CurveControlPoint* p = c->points + i;
    if (!ChGetMix(file, &p->segFlag, geCurveSegmentTable)) return false;
    if (!ChGetGenVector(file, c->dimension, p->position)) return false;
    if (!ChGetGenVector(file, c->dimension, p->inHandle)) return false;
    if (!ChGetGenVector(file, c->dimension, p->outHandle)) return false;
  }
  curveRead.pointsRead = true;
  // A further point means the block holds more points than its count made room for.
  // (A word that cannot be read is left to the keyword loop: it ends there or skips it.)
  char word[ChPushSize];
  if (!ChGetString(file, word)) return true;
  for (const ChFlagTableEntry* row = geCurveSegmentTable; row->value != -1; ++row)
    if (strcmp(word, row->name) == 0) return false;
  ChPushString(word);
  return true;
}

int CurveKeywordHandler(FILE* file, int index) {
  if (index == kCurveEnd) return 1;
  if (index == kNumPoints) {
    // The record's size is fixed when it is made: a count after it cannot be honoured.
    if (curveRead.curve || !ChGetInt(file, &curveRead.numPoints) || curveRead.numPoints < 0)
      return -1;
    curveRead.countRead = true;
    return 0;
  }
  if (!EnsureCurve()) return -1;
  CurveStruct* c = curveRead.curve;
  switch (index) {
    case kType: return ChGetMix(file, &c->type, geCurveTypeTable) ? 0 : -1;
    case kSubdivision: return ChGetMix(file, &c->subdivision, geCurveSubdivisionTable) ? 0 : -1;
    case kClosed: return ChGetBoolean(file, &c->closed) ? 0 : -1;
    case kDimension:
      // Every point vector holds four coordinates.
      return ChGetInt(file, &c->dimension) && c->dimension >= 0 && c->dimension <= 4 ? 0 : -1;
    case kNumSegments: return ChGetInt(file, &c->numSegments) ? 0 : -1;
    case kStep: return ChGetInt(file, &c->step) && c->step >= 0 ? 0 : -1;
    case kSubFactor: return ChGetFloat(file, &c->subFactor) ? 0 : -1;
    case kFlags: return ChGetFlagsToken(file, nullptr, &c->flags, geCurveFlagsTable) ? 0 : -1;
    case kControlPoints: return ReadPoints(file) ? 0 : -1;
    default: return 0;
  }
}

}  // namespace

CurveStruct* geCurveCreate(int32_t n) { return Create(n, n); }

CurveStruct* geCurveRead(FILE* file) {
  curveRead = CurveReadState{};
  bool ok = ChTokenParseFile(file, CurveKeywords, CurveKeywordHandler) == 1;
  CurveStruct* c = curveRead.curve;
  // A record of points that never came would hold fewer points than it claims.
  if (ok && c && c->numPoints > 0 && !curveRead.pointsRead) ok = false;
  curveRead = CurveReadState{};
  if (!ok) {
    geCurveDispose(c);
    return nullptr;
  }
  if (!c) return nullptr;
  // The segments follow from the points and the type; a count that does not would index
  // points that do not exist.
  const int32_t written = c->numSegments;
  if (CrvNSegments(c) != written) c->numSegments = CrvNSegments(c);
  // No polyline of a curve just read is being walked: kept from a file, the bit would refuse
  // every change of the sampling until the curve was first drawn.
  c->flags &= ~CHOPPING;
  CrvSegUpdataAll(c);
  return c;
}

void geCurveWrite(FILE* file, const CurveStruct* curve) {
  if (!file || !curve) return;
  ChPutIntToken(file, "NumPoints", curve->numPoints);
  ChPutMixToken(file, "Type", curve->type, geCurveTypeTable);
  ChPutBooleanToken(file, "Closed", curve->closed);
  ChPutIntToken(file, "Dimension", curve->dimension);
  ChPutIntToken(file, "NumSegments", curve->numSegments);
  ChPutMixToken(file, "Subdivision", curve->subdivision, geCurveSubdivisionTable);
  ChPutIntToken(file, "Step", curve->step);
  ChPutFloatToken(file, "SubFactor", curve->subFactor);
  ChPutFlagsToken(file, "Flags", curve->flags, geCurveFlagsTable);
  ChPutString(file, "ControlPoints");
  ChIncrIndentLevel();
  const int32_t dim = curve->dimension < 0 ? 0 : curve->dimension > 4 ? 4 : curve->dimension;
  for (int32_t i = 0; i < curve->numPoints; ++i) {
    const CurveControlPoint* p = curve->points + i;
    ChPutMix(file, p->segFlag, geCurveSegmentTable);
    ChPutGenVector(file, dim, p->position);
    ChPutGenVector(file, dim, p->inHandle);
    ChPutGenVector(file, dim, p->outHandle);
  }
  ChDecrIndentLevel();
  ChPutString(file, "CurveEnd");
}

CurveStruct* geCurveCopy(const CurveStruct* curve) {
  if (!curve) return nullptr;
  CurveStruct* copy = geCurveCreate(curve->numPoints);
  if (!copy) return nullptr;
  if (curve->numPoints > 0)
    memcpy(copy->points, curve->points, size_t(curve->numPoints) * sizeof(CurveControlPoint));
  copy->type = curve->type;
  copy->numSegments = curve->numSegments;
  copy->closed = curve->closed;
  copy->dimension = curve->dimension;
  copy->subdivision = curve->subdivision;
  copy->step = curve->step;
  copy->subFactor = curve->subFactor;
  copy->current = curve->current;
  copy->flags = curve->flags;
  if (curve->cache) {
    copy->cache = CrvCacheCopy(curve->cache);
    if (!copy->cache) {
      geCurveDispose(copy);
      return nullptr;
    }
  }
  return copy;
}

void geCurveDispose(CurveStruct* curve) { CrvKill(curve); }

void geCurveChangeSubDiv(CurveStruct* curve, int32_t mode, float value) {
  switch (mode) {
    case STEP:
      // Truncation towards zero; a value beyond an int is no step count.
      CrvStep(curve, std::fabs(value) < 2147483648.0f ? int32_t(value) : 0);
      break;
    case STRIDE: CrvStride(curve, value, CrvIsStrideSkipping(curve)); break;
    case CHORD: CrvAdaptive(curve, value); break;
    default: fprintf(stderr, "No such subdivision type\n"); break;
  }
}
