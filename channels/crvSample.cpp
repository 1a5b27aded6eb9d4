// Sampling curves into polylines (step, stride and chord), the polyline cache on the curve and
// its reading. Every builder walks the segments with forward differences of their cubic
// coefficients in single precision.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include "channels/crv.h"
#include "channels/fast_sqrt.h"

namespace {

bool Chopping(const CurveStruct* c) { return (c->flags & CHOPPING) != 0; }

void DropCache(CurveStruct* c) {
  CrvCacheKill(c->cache);
  c->cache = nullptr;
}

int32_t Wrap(int64_t x, int32_t m) {
  int64_t r = x % m;
  return int32_t(r < 0 ? r + m : r);
}

// A straight segment contributes its control points instead of samples.
bool Straight(const CurveStruct* c, int32_t segment) {
  return (c->flags & LINE_AS_EDGE) && c->type == BEZLIN &&
         c->points[segment].segFlag == SEG_LINEAR;
}

const float* Position(const CurveStruct* c, int64_t index) {
  return c->points[Wrap(index, c->numPoints)].position;
}

// The start point and forward differences of one segment.
struct Walk {
  int32_t dim = 0;
  float p[4] = {}, d1[4] = {}, d2[4] = {}, d3[4] = {};

  void Start(const CurveStruct* c, int32_t segment, int32_t steps) {
    dim = c->dimension;
    CrvSegFwdDiffs(c, segment, steps, p, d1, d2, d3);
  }
  void Advance() {
    for (int32_t j = 0; j < dim; ++j) {
      p[j] += d1[j];
      d1[j] += d2[j];
      d2[j] += d3[j];
    }
  }
};

// The points of a polyline while it is built; they become a cache when it is complete.
class Builder {
 public:
  explicit Builder(int32_t stride) : stride_(size_t(stride)) {}
  void Reserve(int64_t points) { data_.reserve(size_t(points) * stride_); }
  void Append(const float* point) {
    data_.insert(data_.end(), point, point + stride_);
    ++count_;
  }
  int64_t Count() const { return count_; }
  // Null when the polyline has too many points for a cache or the cache cannot be allocated.
  CurveCache* Finish(float deviation) const {
    if (count_ > INT32_MAX) return nullptr;
    CurveCache* cache = CrvCacheMake(int32_t(stride_), int32_t(count_));
    if (!cache) return nullptr;
    if (!data_.empty()) std::memcpy(cache->data, data_.data(), sizeof(float) * data_.size());
    cache->deviation = deviation;
    return cache;
  }

 private:
  size_t stride_;
  int64_t count_ = 0;
  std::vector<float> data_;
};

CurveCache* ControlPoints(const CurveStruct* c) {
  Builder b(c->dimension);
  b.Reserve(int64_t(c->numSegments) + 1);
  for (int32_t s = 0; s <= c->numSegments; ++s) b.Append(Position(c, s));
  return b.Finish(0);
}

// The most points a sampled polyline holds: far more than any picture can show, and few
// enough that a step count or stride read from a file cannot keep the sampler running for
// minutes or take gigabytes. A curve that would need more has no polyline.
constexpr int64_t MaxSamples = int64_t(1) << 22;

// Whether a polyline of this many points, or a walk of this many steps, is past MaxSamples.
// Every sampler asks it, each as soon as it knows its count.
bool PastSampleLimit(int64_t count) { return count > MaxSamples; }

// Plain (withStraight false) or with straight segments.
CurveCache* Steps(const CurveStruct* c, bool withStraight) {
  int64_t count = 1;
  for (int32_t s = 0; s < c->numSegments; ++s)
    count += withStraight && Straight(c, s) ? 1 : c->step;
  if (PastSampleLimit(count)) return nullptr;
  Builder b(c->dimension);
  b.Reserve(count);
  Walk w;
  bool lastStraight = false;
  for (int32_t s = 0; s < c->numSegments; ++s) {
    lastStraight = withStraight && Straight(c, s);
    if (lastStraight) {
      b.Append(Position(c, s));
      continue;
    }
    w.Start(c, s, c->step);
    for (int32_t i = 0; i < c->step; ++i) {
      b.Append(w.p);
      w.Advance();
    }
  }
  b.Append(lastStraight ? Position(c, c->numSegments) : w.p);
  return b.Finish(-1);
}

// Points of four coordinates are compared after division by w; one whose w is 0 is taken as
// it stands.
int32_t Project(const float* in, int32_t dim, float* out) {
  if (dim < 4) {
    for (int32_t j = 0; j < dim; ++j) out[j] = in[j];
    return dim;
  }
  float w = in[3] == 0 ? 1 : in[3];
  for (int32_t j = 0; j < 3; ++j) out[j] = in[j] / w;
  return 3;
}

float StrideDistance(const float* a, const float* b, int32_t dim) {
  float pa[4], pb[4];
  int32_t n = Project(a, dim, pa);
  Project(b, dim, pb);
  float sum = 0;
  for (int32_t j = 0; j < n; ++j) {
    float d = pb[j] - pa[j];
    sum += d * d;
  }
  return MathSqrtf(sum);
}

// Steps of a segment for stride sampling: at least 1, and an int whatever the length.
int32_t StrideSteps(float estimate) {
  float k = std::trunc(estimate);
  if (!(k >= 1)) return 1;
  if (k >= 2147483648.0f) return INT32_MAX;
  return int32_t(k);
}

CurveCache* Stride(const CurveStruct* c) {
  const int32_t dim = c->dimension;
  const float stride = c->subFactor;
  const bool keepStarts = (c->flags & NO_SKIP_STRIDE) != 0;
  Builder b(dim);
  float previous[4] = {}, latest[4] = {};
  float along = 0;
  CrvEval(c, 0, previous);
  b.Append(previous);
  Walk w;
  bool lastStraight = false;
  int64_t sampled = 0;  // the steps taken so far
  for (int32_t s = 0; s < c->numSegments; ++s) {
    lastStraight = Straight(c, s);
    if (lastStraight) {
      if (s > 0) {
        b.Append(Position(c, s));
        along = 0;
      }
      int32_t next = Wrap(int64_t(s) + 1, c->numPoints);
      if (c->points[next].segFlag != SEG_LINEAR || keepStarts) {
        b.Append(c->points[next].position);
        std::memcpy(previous, c->points[next].position, sizeof(float) * size_t(dim));
      }
      continue;
    }
    int32_t k = StrideSteps(c->points[s].length * 10 / stride);
    sampled += k;
    if (PastSampleLimit(sampled)) return nullptr;
    w.Start(c, s, k);
    if (keepStarts) {
      b.Append(w.p);
      std::memcpy(previous, w.p, sizeof previous);
      w.Advance();
      --k;
    }
    std::memcpy(latest, w.p, sizeof latest);
    for (int32_t i = 0; i < k; ++i) {
      float d = StrideDistance(previous, latest, dim);
      along += d;
      if (along > stride) {
        float f = (along - stride) / d;
        for (int32_t j = 0; j < dim; ++j) latest[j] = previous[j] + f * (latest[j] - previous[j]);
        b.Append(latest);
        along = 0;
      }
      std::memcpy(previous, latest, sizeof previous);
      std::memcpy(latest, w.p, sizeof latest);
      w.Advance();
    }
  }
  if (!lastStraight) b.Append(w.p);
  return b.Finish(-1);
}

// Squared distance of c from the line through a and b. Coincident a and b give a quotient
// that is not a number, which no comparison with the tolerance accepts as too far.
float ChordDistance2(const float* c, const float* a, const float* b, int32_t dim) {
  if (dim <= 1) return 0;
  float pa[4], pb[4], pc[4];
  int32_t n = Project(a, dim, pa);
  Project(b, dim, pb);
  Project(c, dim, pc);
  float d[3], cd = 0, bd = 0, dd = 0;
  for (int32_t j = 0; j < n; ++j) {
    d[j] = pa[j] - pb[j];
    cd += pc[j] * d[j];
    bd += pb[j] * d[j];
    dd += d[j] * d[j];
  }
  float t = (cd - bd) / dd;
  float sum = 0;
  for (int32_t j = 0; j < n; ++j) {
    float e = pc[j] - (pb[j] + t * d[j]);
    sum += e * e;
  }
  return sum;
}

// A segment is sampled at most this finely: a segment starting at level 0 halves its step 18
// times to reach it. A tolerance below what single precision resolves stops refining there,
// and the next segment, which starts at the level the last one ended on, starts at the
// highest level whose 3^(level + 1) steps stay within it (a level carried from a segment that
// refined to the end would start the next one at over a billion steps).
constexpr int32_t kChordMostSteps = 3 << 18;

// The points come as the tolerance asks, so their count is known only as they are made: one
// that passes the sample limit ends the walk with no polyline. A tolerance below single
// precision refines every segment to the bound above, and a curve of many segments would
// otherwise keep growing its points without end.
CurveCache* Chord(const CurveStruct* c) {
  const int32_t dim = c->dimension;
  const float tolerance2 = c->subFactor * c->subFactor;
  Builder b(dim);
  auto append = [&b](const float* point) {
    b.Append(point);
    return !PastSampleLimit(b.Count());
  };
  int32_t level = 0;
  float worst = 0;
  Walk w;
  bool lastStraight = false;
  float start[4] = {}, middle[4] = {}, end[4] = {};
  auto oneStep = [&](float* to) {
    for (int32_t j = 0; j < dim; ++j) to[j] = w.p[j] + w.d1[j];
  };
  auto twoSteps = [&](float* to) {
    for (int32_t j = 0; j < dim; ++j) to[j] = w.p[j] + 2 * w.d1[j] + w.d2[j];
  };
  for (int32_t s = 0; s < c->numSegments; ++s) {
    lastStraight = Straight(c, s);
    if (lastStraight) {
      if (!append(Position(c, s))) return nullptr;
      continue;
    }
    while (level > 0 && std::pow(3.0, level + 1) > double(kChordMostSteps)) --level;
    int32_t m = int32_t(std::pow(3.0, level + 1) + 0.001);
    int32_t fineness = m;  // the steps of the whole segment at the current step
    w.Start(c, s, m);
    std::memcpy(start, w.p, sizeof start);
    oneStep(middle);
    twoSteps(end);
    if (!append(w.p)) return nullptr;
    while (m >= 2) {
      float e = ChordDistance2(middle, start, end, dim);
      if (e >= tolerance2 && fineness <= kChordMostSteps / 2) {
        for (int32_t j = 0; j < dim; ++j) {
          w.d1[j] = w.d1[j] / 2 - w.d2[j] / 8 + w.d3[j] / 16;
          w.d2[j] = w.d2[j] / 4 - w.d3[j] / 8;
          w.d3[j] = w.d3[j] / 8;
        }
        std::memcpy(end, middle, sizeof end);
        oneStep(middle);
        m *= 2;
        fineness *= 2;
        ++level;
        continue;
      }
      if (e > worst) worst = e;
      if (level > 0 && m % 2 == 0) {
        float e1[4], e2[4], e3[4], q[4];
        for (int32_t j = 0; j < dim; ++j) {
          e1[j] = 2 * w.d1[j] + w.d2[j];
          e2[j] = 4 * w.d2[j] + 4 * w.d3[j];
          e3[j] = 8 * w.d3[j];
          q[j] = w.p[j] + 2 * e1[j] + e2[j];
        }
        if (ChordDistance2(end, start, q, dim) < tolerance2) {
          std::memcpy(w.d1, e1, sizeof e1);
          std::memcpy(w.d2, e2, sizeof e2);
          std::memcpy(w.d3, e3, sizeof e3);
          std::memcpy(middle, end, sizeof middle);
          std::memcpy(end, q, sizeof end);
          m /= 2;
          fineness /= 2;
          --level;
          continue;
        }
      }
      if (!append(middle)) return nullptr;
      w.Advance();
      std::memcpy(start, middle, sizeof start);
      std::memcpy(middle, end, sizeof middle);
      twoSteps(end);
      --m;
    }
  }
  if (lastStraight) {
    if (!append(Position(c, c->numSegments))) return nullptr;
  } else {
    w.Advance();
    if (!append(w.p)) return nullptr;
  }
  return b.Finish(float(std::sqrt(double(worst))));
}

}  // namespace

int32_t CrvStep(CurveStruct* curve, int32_t steps) {
  if (!curve || Chopping(curve) || steps <= 0) return 0;
  curve->subdivision = STEP;
  curve->step = steps;
  DropCache(curve);
  return 1;
}

int32_t CrvStride(CurveStruct* curve, float length, int32_t skip) {
  if (!curve || Chopping(curve) || !(length > 0)) return 0;
  curve->subdivision = STRIDE;
  curve->subFactor = length;
  if (skip == 0) curve->flags |= NO_SKIP_STRIDE;
  DropCache(curve);
  return 1;
}

int32_t CrvAdaptive(CurveStruct* curve, float tolerance) {
  if (!curve || Chopping(curve) || !(tolerance > 0)) return 0;
  curve->subdivision = CHORD;
  curve->subFactor = tolerance;
  DropCache(curve);
  return 1;
}

int32_t CrvIsStrideSkipping(const CurveStruct* curve) {
  return curve && !(curve->flags & NO_SKIP_STRIDE) ? 1 : 0;
}

CurveCache* CrvCache(const CurveStruct* curve) {
  if (!curve || curve->numSegments <= 0) return nullptr;
  if (curve->cache) {
    // The copy keeps the points, not where the curve's own cache was last read to.
    CurveCache* copy = CrvCacheCopy(curve->cache);
    CrvCacheBegin(copy);
    return copy;
  }
  try {
    if (curve->type == LINEAR && (curve->flags & LINE_AS_EDGE)) return ControlPoints(curve);
    switch (curve->subdivision) {
      case STRIDE: return Stride(curve);
      case CHORD: return Chord(curve);
      default: return Steps(curve, curve->subdivision == STEP && curve->type == BEZLIN &&
                                       (curve->flags & LINE_AS_EDGE));
    }
  } catch (const std::bad_alloc&) {
    return nullptr;
  } catch (const std::length_error&) {
    return nullptr;
  }
}

int32_t CrvPolyBegin(CurveStruct* curve) {
  if (!curve || curve->numSegments <= 0) return 0;
  if (!curve->cache) {
    curve->cache = CrvCache(curve);
    if (!curve->cache) return 0;
  }
  curve->flags |= CHOPPING;
  return CrvCacheBegin(curve->cache);
}

int32_t CrvPolyPt(CurveStruct* curve, float* out) {
  if (!curve) return 0;
  return CrvCachePt(curve->cache, out);
}

int32_t CrvPolyEnd(CurveStruct* curve) {
  if (!curve || !Chopping(curve)) return 0;
  curve->flags &= ~CHOPPING;
  return 1;
}

float CrvDeviation(const CurveStruct* curve) {
  return curve && curve->cache ? curve->cache->deviation : -1.0f;
}

CurveCache* CrvCacheMake(int32_t stride, int32_t count) {
  if (stride < 0) return nullptr;
  if (count < 0) count = 0;
  auto* cache = static_cast<CurveCache*>(std::calloc(1, sizeof(CurveCache)));
  if (!cache) return nullptr;
  size_t floats = size_t(stride) * size_t(count);
  if (floats > 0) {
    cache->data = static_cast<float*>(std::calloc(floats, sizeof(float)));
    if (!cache->data) {
      std::free(cache);
      return nullptr;
    }
  }
  cache->stride = stride;
  cache->count = count;
  cache->cursorPoint = cache->data;
  return cache;
}

CurveCache* CrvCacheCopy(const CurveCache* cache) {
  if (!cache) return nullptr;
  CurveCache* copy = CrvCacheMake(cache->stride, cache->count);
  if (!copy) return nullptr;
  if (copy->data)
    std::memcpy(copy->data, cache->data,
                sizeof(float) * size_t(cache->stride) * size_t(cache->count));
  copy->cursor = cache->cursor;
  if (copy->data) copy->cursorPoint = copy->data + size_t(copy->cursor) * size_t(copy->stride);
  return copy;
}

void CrvCacheKill(CurveCache* cache) {
  if (!cache) return;
  std::free(cache->data);
  std::free(cache);
}

int32_t CrvCacheBegin(CurveCache* cache) {
  if (!cache) return 0;
  cache->cursor = 0;
  cache->cursorPoint = cache->data;
  return cache->count;
}

int32_t CrvCachePt(CurveCache* cache, float* out) {
  if (!cache || cache->cursor < 0 || cache->cursor >= cache->count) return 0;
  size_t at = size_t(cache->cursor) * size_t(cache->stride);
  if (cache->stride > 0) std::memcpy(out, cache->data + at, sizeof(float) * size_t(cache->stride));
  ++cache->cursor;
  if (cache->data) cache->cursorPoint = cache->data + at + size_t(cache->stride);
  return 1;
}

int32_t CrvCacheEnd(const CurveCache* cache) { return cache ? 1 : 0; }

int32_t CrvSegFwdDiffs(const CurveStruct* curve, int32_t segment, int32_t steps, float* p,
                       float* d1, float* d2, float* d3) {
  if (!curve || segment < 0 || segment >= curve->numSegments || steps <= 0 || !p || !d1 ||
      !d2 || !d3)
    return 0;
  float h = float(1.0 / double(steps));
  float h2 = h * h, h3 = h2 * h;
  const CurveControlPoint* cp = curve->points + segment;
  for (int32_t j = 0; j < curve->dimension; ++j) {
    float a = cp->coeffs[0][j], b = cp->coeffs[1][j], c = cp->coeffs[2][j], d = cp->coeffs[3][j];
    p[j] = d;
    d1[j] = a * h3 + b * h2 + c * h;
    d2[j] = 2 * b * h2 + 6 * a * h3;
    d3[j] = 6 * a * h3;
  }
  return 1;
}
