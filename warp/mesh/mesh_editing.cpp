// Vertex and tangent editing.
#include "warp/mesh/mesh_editing.h"

#include <cmath>

#include "warp/mesh/mesh_topology.h"

namespace {

constexpr float NoTurn = 0.0001f;  // turns of the opposite handle up to this are not made

MeshTangent* Slot(const MeshVertex* v, int32_t slot) {
  switch (slot) {
    case PL: return v->LeftTangent;
    case PR: return v->RightTangent;
    case PD: return v->DownTangent;
    default: return v->UpTangent;
  }
}

// Whether MeshAutoTangent places the tangent's opposite with it.
bool PlacesPair(const MeshTangent* t) {
  return t->opposite != nullptr && !t->BrokenTangentFlag && t->AutoTangentFlag;
}

}  // namespace

float MeshLength(float x, float y) { return std::sqrt(x * x + y * y); }

float MeshSignedAngle(const float a[2], const float b[2]) {
  const float la = MeshLength(a[0], a[1]), lb = MeshLength(b[0], b[1]);
  if (la == 0 || lb == 0) return 0;
  float c = (a[0] * b[0] + a[1] * b[1]) / (la * lb);
  // Rounding can carry the quotient slightly past 1 for parallel vectors, and acos of that is not
  // a number.
  c = c < -1 ? -1 : c > 1 ? 1 : c;
  const float angle = std::acos(c);
  const float cross = a[0] * b[1] - b[0] * a[1];
  if (cross == 0) return 0;
  // From (1, 0) to (0, 1) the cross product is 1 and the angle +pi/2; the other way round it is
  // -pi/2.
  return cross < 0 ? -angle : angle;
}

void MeshTurn(const float d[2], float c, float s, float out[2]) {
  // Both results are formed before out is written, so out may be the same array as d.
  const float x = d[0] * c - d[1] * s, y = d[1] * c + d[0] * s;
  out[0] = x, out[1] = y;
}

void MeshSetVertex(MeshVertex* vertex, const float point[3]) {
  MeshMoveVertex(vertex, point, MESH_MOVE_SET, nullptr, nullptr);
}

void MeshScaleVertex(MeshVertex* vertex, float sx, float sy, float cx, float cy) {
  // Scaling starts from the backup position, so repeated calls do not build up: a backup x of 2
  // about centre 0 with factor 1.5 gives 3 each time. The backup must hold the starting position
  // beforehand.
  const float target[3] = {cx + (vertex->BackupPoint[0] - cx) * sx,
                           cy + (vertex->BackupPoint[1] - cy) * sy, vertex->Point[2]};
  const float centre[2] = {cx, cy}, factors[2] = {sx, sy};
  MeshMoveVertex(vertex, target, MESH_MOVE_SCALE, centre, factors);
}

void MeshRotateVertex(MeshVertex* vertex, float angle, float cx, float cy) {
  const auto r = float(double(angle) / 180.0 * M_PI);
  const float d[2] = {vertex->BackupPoint[0] - cx, vertex->BackupPoint[1] - cy};
  float turned[2];
  MeshTurn(d, std::cos(r), std::sin(r), turned);
  const float target[3] = {cx + turned[0], cy + turned[1], vertex->Point[2]};
  const float centre[2] = {cx, cy}, factors[2] = {r, 0};
  MeshMoveVertex(vertex, target, MESH_MOVE_ROTATE, centre, factors);
}

void MeshMoveVertex(MeshVertex* vertex, const float target[3], int32_t operation,
                    const float centre[2], const float factors[2]) {
  const float oldX = vertex->Point[0], oldY = vertex->Point[1];
  for (int c = 0; c < 3; ++c) vertex->Point[c] = target[c];
  if (MeshRecordZ) vertex->save_z = target[2];
  bool pairPlaced = false;  // the previous slot's automatic tangent placed this one with it
  // The loop, and slot + 1 below, rely on PL, PR, PD and PU being consecutive, with the two slots
  // of an axis side by side.
  for (int32_t slot = PL; slot <= PU; ++slot) {
    MeshTangent* t = Slot(vertex, slot);
    const bool secondOfAxis = slot == PR || slot == PU;
    if (t == nullptr) {
      pairPlaced = false;
      continue;
    }
    if (t->AutoTangentFlag) {
      if (!(secondOfAxis && pairPlaced)) MeshAutoTangent(t);
    } else if (operation == MESH_MOVE_SET) {
      // A manual handle keeps its offset: when the vertex goes from (1, 1) to (4, 5), a handle at
      // (2, 1) goes to (5, 5).
      t->Point[0] = (t->Point[0] - oldX) + vertex->Point[0];
      t->Point[1] = (t->Point[1] - oldY) + vertex->Point[1];
    } else if (operation == MESH_MOVE_SCALE && centre != nullptr && factors != nullptr) {
      for (int c = 0; c < 2; ++c)
        t->Point[c] = centre[c] + (t->BackupPoint[c] - centre[c]) * factors[c];
    } else if (operation == MESH_MOVE_ROTATE && centre != nullptr && factors != nullptr) {
      const float d[2] = {t->BackupPoint[0] - centre[0], t->BackupPoint[1] - centre[1]};
      float turned[2];
      MeshTurn(d, std::cos(factors[0]), std::sin(factors[0]), turned);
      t->Point[0] = centre[0] + turned[0], t->Point[1] = centre[1] + turned[1];
    }
    pairPlaced = !secondOfAxis && t->AutoTangentFlag && PlacesPair(t) &&
                 t->opposite == Slot(vertex, slot + 1);
    MeshTangent* far = MeshFarTangent(t);
    // An automatic handle at the other end of the spline depends on where this vertex lies, so it
    // is placed again. MeshSkipOwnSpline is a shared switch, raised for this one touch and lowered
    // at once so that later touches run without it.
    if (far != nullptr && far->AutoTangentFlag) {
      MeshAutoTangent(far);
      MeshSkipOwnSpline = 1;
      MeshTouchTangent(far);
      MeshSkipOwnSpline = 0;
    }
  }
  MeshTouchVertex(vertex);
}

MeshTangent* MeshFarTangent(const MeshTangent* tangent) {
  const MeshVertex* other = tangent->opp_vtx;
  if (other == nullptr) return nullptr;
  switch (tangent->dtag) {
    case PL: return other->RightTangent;
    case PR: return other->LeftTangent;
    case PD: return other->UpTangent;
    default: return other->DownTangent;
  }
}

void MeshSetTangent(MeshTangent* tangent, const float point[2]) {
  MeshTangent* o = tangent->opposite;
  if (o != nullptr && !tangent->BrokenTangentFlag && tangent->Vertex != nullptr) {
    const float* v = tangent->Vertex->Point;
    // The turn is measured from the handle's old position, so this must come before Point is
    // overwritten below. About a vertex at (0, 0), a handle moved from (1, 0) to (0, 2) turns by
    // 90 degrees, and an opposite at (-3, 0) goes to (0, -3), keeping its length of 3.
    const float a[2] = {tangent->Point[0] - v[0], tangent->Point[1] - v[1]};
    const float b[2] = {point[0] - v[0], point[1] - v[1]};
    const float theta = MeshSignedAngle(a, b);
    if (std::fabs(theta) > NoTurn) {
      const float d[2] = {o->Point[0] - v[0], o->Point[1] - v[1]};
      float turned[2];
      MeshTurn(d, std::cos(theta), std::sin(theta), turned);
      o->Point[0] = v[0] + turned[0], o->Point[1] = v[1] + turned[1];
    }
    // The opposite becomes manual even when the turn was too small to make, so a later move of the
    // vertex carries it along instead of recomputing it.
    o->AutoTangentFlag = 0;
  }
  tangent->Point[0] = point[0], tangent->Point[1] = point[1], tangent->Point[2] = 0;
  MeshTouchTangent(tangent);
  tangent->AutoTangentFlag = 0;
}
