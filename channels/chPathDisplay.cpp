/*
 * Draws path curves, tangent lines and handles, and answers picks by running the same drawing code
 * again in pick mode, so what can be hit follows what is drawn. Curves and tangent lines are sent
 * in path coordinates, under a camera matrix combined with the path's transform. Handles instead
 * take their full matrix as an argument, so callers switch to an identity matrix and ortho2 before
 * drawing them. A curve that is dirty or has no samples is recomputed before its vertices are
 * sent. The two line styles are the only state kept here between calls, and they serve every path.
 */
#include "channels/chPathDisplay.h"

#include <cmath>

#include "channels/chUtils.h"
#include "platform/irisgl/gl.h"

namespace {

int16_t ContinuousStyle = 0;
int16_t BrokenStyle = 0;

const short SelectedColour[4] = {200, 200, 50, 255};
const short UnselectedColour[4] = {255, 255, 255, 255};
const short OddColour[4] = {94, 142, 194, 255};
const short EvenSelectedColour[4] = {220, 60, 60, 255};
const short EvenColour[4] = {0, 76, 37, 255};

// Neighbouring steps alternate between two colours, and selection changes only the even one: steps
// 0, 1, 2 of a selected path come out red, blue, red.
void ParityColour(const ChPathStruct* path, int64_t i) {
  c4s(i % 2 ? OddColour : path->selected ? EvenSelectedColour : EvenColour);
}

void Vertex(const ChPathStruct* path, const float* p) {
  if (path->dimension == 2) {
    v2f(p);
  } else {
    v3f(p);
  }
}

void KeyColour(const ChPathKeyStruct* key) {
  c4s(key->selected ? SelectedColour : UnselectedColour);
}

// Keys that show a handle: a closed path's last key is the duplicate of its first.
int32_t HandleCount(ChPathStruct* path) {
  return ChPathGetClosed(path) ? path->size - 1 : path->size;
}

// No segment comes into the first key of an open path, so its left handle is left out. On a closed
// path the first key also stands for its duplicate at the end, where the closing segment arrives.
bool OpenFirst(ChPathStruct* path, const ChPathKeyStruct* k) {
  return k == path->first && !ChPathGetClosed(path);
}

void DrawSamples(ChPathStruct* path) {
  if (path->size < 2) return;
  if (path->dirty || !path->samples) ChPathUpdateCurve(path);
  if (!path->samples) return;
  bgnline();
  Vertex(path, path->first->pos);
  for (int32_t i = 0; i < path->sampleCount; ++i) {
    // A 3D curve is drawn in whatever colour is current.
    if (path->dimension == 2) ParityColour(path, i);
    Vertex(path, path->samples[i]);
  }
  endline();
}

// The by-frames walk takes one step a frame from the timing channel's first key to its last.
// Keys further apart than a channel holds keys (only a damaged or hand-edited file's), or at
// frames where a step of 1.0 no longer advances the double sum, are drawn as samples instead.
bool CanDrawByFrames(ChPathStruct* path) {
  if (path->size < 2 || !path->timing || ChGetSize(path->timing) < 2) return false;
  ChannelStruct* t = path->timing;
  const double first = ChKeyGetFrame(ChGetKeyFromIndex(t, 0));
  const double last = ChKeyGetFrame(ChGetKeyFromIndex(t, ChGetSize(t) - 1));
  constexpr double ExactSteps = 9007199254740992.0;  // 2^53
  // A frame that is no number fails these comparisons as well, so such a channel also falls back
  // to samples.
  return last - first <= double(ChMaxKeys) && std::fabs(first) < ExactSteps &&
         std::fabs(last) < ExactSteps;
}

void DrawByFrames(ChPathStruct* path) {
  if (!CanDrawByFrames(path)) return;
  if (path->dirty || !path->samples) ChPathUpdateCurve(path);
  ChannelStruct* t = path->timing;
  double first = ChKeyGetFrame(ChGetKeyFromIndex(t, 0));
  double last = ChKeyGetFrame(ChGetKeyFromIndex(t, ChGetSize(t) - 1));
  bgnline();
  int64_t step = 0;
  // Steps count from the first key's own frame, which need not be whole: keys at 1.5 and 4.2 give
  // vertices at 1.5, 2.5 and 3.5, and the line stops short of the last key.
  for (double f = first; f <= last; f += 1.0, ++step) {
    float p[3] = {0, 0, 0};
    ChPathEvaluate(path, float(f), p);
    ParityColour(path, step);
    Vertex(path, p);
  }
  endline();
}

void DrawTangentLines(ChPathStruct* path) {
  int32_t n = HandleCount(path);
  ChPathKeyStruct* k = path->first;
  for (int32_t i = 0; i < n && k; ++i, k = k->next) {
    setlinestyle(k->continuity == 0 ? BrokenStyle : ContinuousStyle);
    KeyColour(k);
    if (!OpenFirst(path, k)) {
      bgnline();
      Vertex(path, k->pos);
      Vertex(path, k->leftTangent);
      endline();
    }
    // No segment leaves the last key of an open path; on a closed path the loop ends before
    // reaching it.
    if (k != path->last) {
      bgnline();
      Vertex(path, k->pos);
      Vertex(path, k->rightTangent);
      endline();
    }
  }
  // The line style is GL state that outlives this call, so the solid default is put back.
  setlinestyle(0);
}

void LoadPathTransform(const ChPathStruct* path) {
  if (!path->identity) multmatrix(path->transform);
}

// The pick set-up shared by the curve picks: the camera's matrix refreshed, its viewport
// loaded and pick mode on.
void BeginCurvePick(ChCameraStruct* camera, short* buffer) {
  pushmatrix();
  ChCameraSetup(camera);
  popmatrix();
  initnames();
  picksize(6, 6);
  pushviewport();
  ChCameraViewport(camera);
  gflush();
  pick(buffer, 100);
}

}  // namespace

void ChPathDisplaySetLineStyles(int16_t continuous, int16_t broken) {
  ContinuousStyle = continuous;
  BrokenStyle = broken;
}

void ChPathDrawSpline(ChPathStruct* path, int32_t byFrames) {
  if (!path) return;
  if (byFrames && CanDrawByFrames(path)) {
    DrawByFrames(path);
  } else {
    DrawSamples(path);
  }
}

void ChPathDrawHandles(ChPathStruct* path, ChCameraStruct* camera, int32_t mode) {
  if (!path || path->size == 0 || !camera) return;
  MathMatrix m;
  ChCameraGetMatrix(camera, m);
  if (!path->identity) {
    MathMatrix world;
    // The path's transform comes first and the camera second, taking points from path to world to
    // view.
    MathMatrixMult(path->transform, m, world);
    MathMatrixCopy(world, m);
  }
  // The ortho2 range of -1 to 1 is 2 units wide, so a half width of 5 / width covers 5 pixels in
  // full: at 500 pixels, 0.01 each way is 0.02 of 2 units.
  const float hw = 5.0f / float(camera->vpRight - camera->vpLeft);
  const float hh = 5.0f / float(camera->vpTop - camera->vpBottom);
  int32_t n = HandleCount(path);
  ChPathKeyStruct* k = path->first;
  for (int32_t i = 0; i < n && k; ++i, k = k->next) {
    if (mode >= 1 && mode <= 3) loadname(short(i));
    KeyColour(k);
    const bool left = !OpenFirst(path, k), right = k != path->last;
    if (mode == 0 || mode == 1) ChDrawHandle(k->pos, hw, hh, m, k->locked);
    if ((mode == 0 || mode == 2) && left) ChDrawHandle(k->leftTangent, hw, hh, m, !k->automatic);
    if ((mode == 0 || mode == 3) && right) ChDrawHandle(k->rightTangent, hw, hh, m, !k->automatic);
  }
}

void ChPathDraw(ChPathStruct* path, ChCameraStruct* camera, int32_t byFrames,
                int32_t showHandles) {
  if (!path) return;
  pushviewport();
  pushmatrix();
  ChCameraViewport(camera);
  ChCameraSetup(camera);
  LoadPathTransform(path);
  ChPathDrawSpline(path, byFrames);
  if (showHandles) DrawTangentLines(path);
  ChCameraViewport(camera);
  // The handle matrix already holds camera and path transform, so leaving them loaded would apply
  // them twice.
  loadmatrix(MathIdentityMatrix);
  ortho2(-1, 1, -1, 1);
  ChPathDrawHandles(path, camera, showHandles ? 0 : 1);
  popmatrix();
  popviewport();
}

int32_t ChPathHandlesPick(ChPathStruct* path, ChCameraStruct* camera, int32_t withTangents,
                          int32_t* what, int32_t* index) {
  if (!what || !index) return 0;
  *what = *index = -1;
  if (!path || !camera) return 0;
  picksize(6, 6);
  pushviewport();
  pushmatrix();
  ChCameraSetup(camera);
  struct Round {
    int32_t mode, what;
  };
  // Tangent rounds come before the key round, so a tangent point lying on its key can still be
  // picked.
  const Round rounds[3] = {{2, ChPathWhatLeftTangent}, {3, ChPathWhatRightTangent}, {1, ChPathWhatKey}};
  for (const Round& round : rounds) {
    if (round.mode != 1 && !withTangents) continue;
    ChCameraViewport(camera);
    gflush();
    initnames();
    short buffer[100];
    pick(buffer, 100);
    loadmatrix(MathIdentityMatrix);
    ortho2(-1, 1, -1, 1);
    ChPathDrawHandles(path, camera, round.mode);
    // Each hit is stored as a name count followed by its names, so buffer[1] is the first hit's
    // key index.
    if (endpick(buffer) > 0) {
      *what = round.what;
      *index = buffer[1];
      popmatrix();
      popviewport();
      gflush();
      return 1;
    }
  }
  popmatrix();
  popviewport();
  return 0;
}

int32_t ChPathPick(ChPathStruct* path, ChCameraStruct* camera) {
  if (!path || !camera) return 0;
  short buffer[100];
  BeginCurvePick(camera, buffer);
  loadname(1);
  loadmatrix(camera->matrix);
  LoadPathTransform(path);
  ChPathDrawSpline(path, 1);
  int32_t hits = endpick(buffer);
  gflush();
  popviewport();
  return hits > 0 ? 1 : 0;
}

int32_t ChPathArrayPick(ChPathStruct** paths, int32_t count, ChCameraStruct* camera,
                        int32_t* index) {
  if (!index) return 0;
  *index = -1;
  if (!paths || !camera) return 0;
  short buffer[100];
  BeginCurvePick(camera, buffer);
  // The spline is drawn under the camera's stored matrix, as the single-path pick does.
  loadmatrix(camera->matrix);
  for (int32_t i = 0; i < count; ++i) {
    if (!paths[i]) continue;
    loadname(short(i));
    // Restores the camera matrix after each path, or the transforms would pile up from one path to
    // the next.
    pushmatrix();
    LoadPathTransform(paths[i]);
    ChPathDrawSpline(paths[i], 1);
    popmatrix();
  }
  // Names are array positions and null entries keep theirs: a hit on the third path reports 2 even
  // when the second is null. Where curves overlap, the one drawn first is reported.
  if (endpick(buffer) > 0) *index = buffer[1];
  gflush();
  popviewport();
  return *index != -1 ? 1 : 0;
}
