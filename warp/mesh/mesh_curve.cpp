// The cubic Bezier curves of a mesh.
#include "warp/mesh/mesh_curve.h"

#include <cstring>

#include "platform/irisgl/gl.h"

namespace {

float Clamp01(float u) { return u < 0 ? 0 : u > 1 ? 1 : u; }

}  // namespace

void MeshBezierCoefficients(float coefficients[4][3], const float control[4][3]) {
  for (int k = 0; k < 2; ++k) {
    const double p0 = control[0][k], p1 = control[1][k], p2 = control[2][k], p3 = control[3][k];
    coefficients[0][k] = float(-p0 + 3 * p1 - 3 * p2 + p3);
    coefficients[1][k] = float(3 * p0 - 6 * p1 + 3 * p2);
    coefficients[2][k] = float(3 * p1 - 3 * p0);
    coefficients[3][k] = float(p0);
  }
  for (int r = 0; r < 4; ++r) coefficients[r][2] = 0;
}

void MeshForwardDiffSetup(float differences[4][3], const float coefficients[4][3],
                          const float steps[3]) {
  const float h = steps[0], h2 = steps[1], h3 = steps[2];
  for (int k = 0; k < 2; ++k) {
    const float a = coefficients[0][k], b = coefficients[1][k], c = coefficients[2][k];
    differences[0][k] = coefficients[3][k];
    differences[1][k] = a * h3 + b * h2 + c * h;
    differences[2][k] = float(2.0 * double(b) * double(h2) + 6.0 * double(a) * double(h3));
    differences[3][k] = float(6.0 * double(a) * double(h3));
  }
  for (int r = 0; r < 4; ++r) differences[r][2] = 0;
}

void MeshForwardDiffStep(float differences[4][3]) {
  for (int k = 0; k < 2; ++k) {
    differences[0][k] += differences[1][k];
    differences[1][k] += differences[2][k];
    differences[2][k] += differences[3][k];
  }
}

void MeshDrawForwardDiff(int32_t n, const float differences[4][3]) {
  float d[4][3];
  memcpy(d, differences, sizeof d);
  bgnline();
  v2f(d[0]);
  for (int32_t k = 0; k < n; ++k) {
    MeshForwardDiffStep(d);
    v2f(d[0]);
  }
  endline();
}

void MeshSplineControlPoints(const MeshSpline* spline, float control[4][3]) {
  memcpy(control[0], spline->BgnVertex->Point, sizeof control[0]);
  memcpy(control[1], spline->BgnTangent->Point, sizeof control[1]);
  memcpy(control[2], spline->EndTangent->Point, sizeof control[2]);
  memcpy(control[3], spline->EndVertex->Point, sizeof control[3]);
}

void MeshSplineForwardDiff(MeshSpline* spline) {
  float control[4][3], coefficients[4][3];
  MeshSplineControlPoints(spline, control);
  MeshBezierCoefficients(coefficients, control);
  MeshForwardDiffSetup(spline->ForwardDiff, coefficients, spline->mesh->StepSize);
  spline->Fmodified = 0;
}

void MeshBezierSplit(const float control[4][3], float u, float left[4][3], float right[4][3]) {
  for (int k = 0; k < 2; ++k) {
    const float p0 = control[0][k], p1 = control[1][k], p2 = control[2][k], p3 = control[3][k];
    const float l1 = p0 + u * (p1 - p0);
    const float r2 = p2 + u * (p3 - p2);
    const float m = p1 + u * (p2 - p1);
    const float l2 = l1 + u * (m - l1);
    const float r1 = m + u * (r2 - m);
    const float mid = l2 + u * (r1 - l2);
    left[0][k] = p0, left[1][k] = l1, left[2][k] = l2, left[3][k] = mid;
    right[0][k] = mid, right[1][k] = r1, right[2][k] = r2, right[3][k] = p3;
  }
  left[0][2] = control[0][2];
  right[3][2] = control[3][2];
  left[3][2] = right[0][2] = control[0][2] + u * (control[3][2] - control[0][2]);
}

void MeshSplineEvaluate(float u, const MeshSpline* spline, float result[3]) {
  if (spline == nullptr) return;
  float p[4][3];
  MeshSplineControlPoints(spline, p);
  u = Clamp01(u);
  const double t = u, s = 1.0 - t;
  for (int k = 0; k < 2; ++k)
    result[k] = float(s * s * s * p[0][k] + 3 * t * s * s * p[1][k] + 3 * t * t * s * p[2][k] +
                      t * t * t * p[3][k]);
  result[2] = p[0][2] + u * (p[3][2] - p[0][2]);
}

float MeshSplineNearestParameter(const MeshSpline* spline, const float point[2]) {
  float control[4][3], coefficients[4][3], d[4][3];
  MeshSplineControlPoints(spline, control);
  MeshBezierCoefficients(coefficients, control);
  const float h = 0.001f;
  const float steps[3] = {h, h * h, h * h * h};
  MeshForwardDiffSetup(d, coefficients, steps);
  auto distance = [&] {
    const float dx = d[0][0] - point[0], dy = d[0][1] - point[1];
    return dx * dx + dy * dy;
  };
  float best = distance();
  float u = 0;
  for (int k = 1; k <= 1000; ++k) {
    MeshForwardDiffStep(d);
    const float dist = distance();
    if (!(dist < best)) break;
    best = dist;
    u = float(0.001 * k);
  }
  return u;
}

int32_t MeshSplineVector(const MeshSpline* spline, const float point[2], float result[3]) {
  if (spline == nullptr) return -1;
  MeshSplineEvaluate(MeshSplineNearestParameter(spline, point), spline, result);
  return 0;
}

void MeshEdgeEvaluate(float w, const MeshEdge* edge, int32_t side, float result[3]) {
  w = Clamp01(w);
  // The segment facing the patch side: a patch lies right of its left and top sides.
  const bool right = side == VL || side == HU;
  if (side >= VL && side <= HU)
    for (const MeshESpline* link = edge->SplineList; link != nullptr; link = link->next) {
      const MeshSpline* spline = link->spline;
      const MeshSideSegment& seg = right ? spline->RightSideSegment : spline->LeftSideSegment;
      if (w - seg.min >= -0.0001f && w - seg.max <= 0.0001f) {
        MeshSplineEvaluate((w - seg.min) / (seg.max - seg.min), spline, result);
        return;
      }
    }
  MeshDiagnostic("Can not find spline\n");
}

void MeshChainEvaluate(float r, const MeshVertex* start, const MeshVertex* end, int32_t side,
                       float result[3]) {
  r = Clamp01(r);
  const int32_t direction = side == VL || side == VR ? PU : PR;
  for (const MeshVertex* v = start; v != nullptr && v != end;) {
    const MeshSpline* spline = v->spline[direction];
    if (spline == nullptr) break;
    if (r < spline->gmax) {
      MeshSplineEvaluate((r - spline->gmin) / (spline->gmax - spline->gmin), spline, result);
      return;
    }
    v = spline->EndVertex;
  }
  MeshDiagnostic("Can not find spline\n");
}
