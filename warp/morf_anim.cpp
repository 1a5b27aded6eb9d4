// Mesh animation of the morph module: every value-locked key of a mesh's "shapes" channel
// stands for one global key of the mesh (its value is the key's position in the mesh's
// vertex and tangent key lists, counting up in frame order), so the channel's value at a
// frame is the fractional key position the mesh is shown at. Going to a frame, the auto mesh
// between the two source meshes, and the copy and paste of a mesh with its placement.
#include <cmath>

#include "base/eval.h"
#include "shell/graphics.h"
#include "shell/viewer.h"
#include "warp/mesh/mesh_keys.h"
#include "warp/mesh/mesh_lock.h"
#include "warp/morf.h"

namespace {

// The current frame of the module ("MorfFrame").
float CurrentFrame() { return float(MorfFrameNumeric.Value); }

bool SameFrame(float a, float b) { return std::fabs(a - b) < ChKeySpacing; }

// Every key whose value is at least n moved by delta.
void ShiftValues(ChannelStruct* channel, float n, float delta) {
  for (int32_t i = 0; i < ChGetSize(channel); ++i) {
    ChKeyStruct* key = ChGetKeyFromIndex(channel, i);
    if (ChKeyGetValue(key) >= n) ChKeySetValue(key, ChKeyGetValue(key) + delta);
  }
  channel->dirty = 1;
}

// The seven placement channels of a mesh, in the order of CopyValues.
void Placement(MorfMeshChannels& c, ChannelStruct* out[7]) {
  ChannelStruct* all[7] = {c.Rotation, c.TranslateX, c.TranslateY, c.ScaleX, c.ScaleY, c.AxisX, c.AxisY};
  for (int k = 0; k < 7; ++k) out[k] = all[k];
}

}  // namespace

int32_t MorfShapesMesh(const ChannelStruct* channel) {
  const MorfRecord* r = MorfCurrent;
  if (r == nullptr || channel == nullptr) return -1;
  for (int32_t m = 0; m < MorfMeshCount; ++m)
    if (r->Anim.Mesh[m].Shapes == channel) return m;
  return -1;
}

int32_t MorfSetShapeKey(ChannelStruct* channel) {
  const int32_t m = MorfShapesMesh(channel);
  if (m < 0) return 0;
  MeshMesh* mesh = MorfCurrent->Meshes[m];
  const float frame = CurrentFrame();
  int32_t n = 0, i = 0;
  const int32_t size = ChGetSize(channel);
  for (; i < size; ++i) {
    const ChKeyStruct* key = ChGetKeyFromIndex(channel, i);
    if (ChKeyGetFrame(key) >= frame || SameFrame(ChKeyGetFrame(key), frame)) break;
    if (ChKeyGetValueLock(key)) ++n;
  }
  ChKeyStruct* k = i < size ? ChGetKeyFromIndex(channel, i) : nullptr;
  // A shape key at the frame is recorded again. An ordinary key there has no mesh key of its
  // own: it becomes a shape key like a new one, and no other key's shape is overwritten.
  if (k != nullptr && SameFrame(ChKeyGetFrame(k), frame) && ChKeyGetValueLock(k)) {
    MeshReplaceKeyGlobal(mesh, MESH_VERTEX, n);
    MeshReplaceKeyGlobal(mesh, MESH_TANGENT, n);
    return 1;
  }
  // The mesh's keys first: without memory for them the channel is left as it was.
  const int32_t vertexKeys = mesh->NumGlobalVertexKeys, tangentKeys = mesh->NumGlobalTangentKeys;
  MeshInsertKeyBeforeGlobal(mesh, MESH_VERTEX, n);
  MeshInsertKeyBeforeGlobal(mesh, MESH_TANGENT, n);
  if (mesh->NumGlobalVertexKeys == vertexKeys || mesh->NumGlobalTangentKeys == tangentKeys) {
    if (mesh->NumGlobalVertexKeys != vertexKeys) MeshDeleteKeyGlobal(mesh, MESH_VERTEX, n);
    if (mesh->NumGlobalTangentKeys != tangentKeys) MeshDeleteKeyGlobal(mesh, MESH_TANGENT, n);
    return 0;
  }
  const float value = ChGetCurrentValue(channel);
  ShiftValues(channel, float(n), 1.0f);
  ChSetValue(channel, float(n));
  ChKeyStruct* added = ChKey(channel, frame, 1) ? ChGetKeyFromFrame(channel, frame) : nullptr;
  if (added == nullptr) {
    ShiftValues(channel, float(n) + 1.0f, -1.0f);
    ChSetValue(channel, value);
    MeshDeleteKeyGlobal(mesh, MESH_VERTEX, n);
    MeshDeleteKeyGlobal(mesh, MESH_TANGENT, n);
    return 0;
  }
  ChKeySetValue(added, float(n));
  ChKeySetValueLock(added, 1);
  ChKeySetDeleteLock(added, 1);
  return 1;
}

int32_t MorfRemoveShapeKey(ChannelStruct* channel) {
  const int32_t m = MorfShapesMesh(channel);
  if (m < 0) return 0;
  const float frame = CurrentFrame();
  ChKeyStruct* k = ChGetKeyFromFrame(channel, frame);
  if (k == nullptr) return 1;
  if (!ChKeyGetValueLock(k)) {
    ChRemoveKey(channel, frame);
    return 1;
  }
  // A setup may hold any finite value here: it is held to the int range, and a value that
  // names no global key of the mesh removes none and renumbers no other shape.
  const int32_t n = EvalToInt32(ChKeyGetValue(k));
  MeshMesh* mesh = MorfCurrent->Meshes[m];
  if (n >= 0 && n < mesh->NumGlobalVertexKeys) {
    MeshDeleteKeyGlobal(mesh, MESH_VERTEX, n);
    if (n < mesh->NumGlobalTangentKeys) MeshDeleteKeyGlobal(mesh, MESH_TANGENT, n);
    ShiftValues(channel, float(n), -1.0f);
  }
  ChRemoveKey(channel, frame);
  return 1;
}

void MorfClearShapeKeys(ChannelStruct* top, int32_t selectedOnly) {
  for (ChannelStruct* c = top; c != nullptr; c = ChGetNext(top, c, nullptr)) {
    if (ChIsGroup(c)) continue;
    const int32_t m = MorfShapesMesh(c);
    if (m < 0 || (selectedOnly && !ChGetSelected(c))) continue;
    MeshMesh* mesh = MorfCurrent->Meshes[m];
    // Every global key goes, and no more: the channel's ordinary keys have no mesh key, and a
    // delete past the last one would drive the count below 0.
    while (mesh->NumGlobalVertexKeys > 0) MeshDeleteKeyGlobal(mesh, MESH_VERTEX, 0);
    while (mesh->NumGlobalTangentKeys > 0) MeshDeleteKeyGlobal(mesh, MESH_TANGENT, 0);
    ChClear(c);
  }
}

void MorfGotoFrame(float frame) {
  MorfRecord* r = MorfCurrent;
  if (r == nullptr) return;
  CeSetCurrentFrame(r->ChannelEditor, frame);
  if (!r->UpdateMode) return;
  ChUpdateMotion(CeGetTopLevelChannel(r->ChannelEditor), frame);
  for (int32_t m = MorfFrontSrc; m <= MorfBackDst; ++m)
    MeshInterpolateKey(r->Meshes[m], ChGetCurrentValue(r->Anim.Mesh[m].Shapes), MESH_CURVE);
  // With the dissolve curves off the menu puts "interpolate" back to its field's number, which
  // the auto mesh must take rather than the ramp's value at the frame; with them on it leaves
  // the channel at its curve. The auto mesh's vertices are never selected, so the position
  // fields the menu refresh shows do not depend on it.
  MorfUpdateMenus();
  MorfUpdateAutoMesh();
}

void MorfUpdateAutoMesh() {
  MorfRecord* r = MorfCurrent;
  if (r == nullptr) return;
  const auto mesh = [r](int32_t index) { return index >= 0 && index < MorfMeshCount ? r->Meshes[index] : nullptr; };
  MeshMesh *a = mesh(r->MapFrontSrc), *b = mesh(r->MapBackSrc);
  if (a == nullptr || b == nullptr) return;
  MeshInterpolateMesh(r->Meshes[MorfAuto], a, b, ChGetCurrentValue(r->Anim.Interpolate) / 100.0f, MESH_LINEAR);
}

void MorfMeshCopy() {
  MorfRecord* r = MorfCurrent;
  if (r == nullptr) return;
  ChannelStruct* placement[7];
  Placement(r->Anim.Mesh[r->CurrentMesh], placement);
  r->CopyValid = 1;
  for (int k = 0; k < 7; ++k) r->CopyValues[k] = ChGetCurrentValue(placement[k]);
  MeshCopyMesh(r->Meshes[MorfCopy], r->Meshes[r->CurrentMesh]);
}

void MorfMeshPaste() {
  MorfRecord* r = MorfCurrent;
  if (r == nullptr) return;
  MorfMeshChannels& c = r->Anim.Mesh[r->CurrentMesh];
  ChannelStruct* placement[7];
  Placement(c, placement);
  if (r->CopyValid)
    for (int k = 0; k < 7; ++k) ChSetValue(placement[k], r->CopyValues[k]);
  MeshCopyMesh(r->Meshes[r->CurrentMesh], r->Meshes[MorfCopy]);
  if (r->AutoKeyMode) {
    for (ChannelStruct* channel : placement) ChKey(channel, CurrentFrame(), 1);
    MorfSetShapeKey(c.Shapes);
    MorfRedrawChannelEditorItem();
    GraphicsScreen();
  }
  ViewingDraw(1);
}
