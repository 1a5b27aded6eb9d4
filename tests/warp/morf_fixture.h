// The morph module over the effect modules' file-backed frame store: its work buffers, the
// module started once per process, its record given up and its menu values put back after
// every test, and scripted clip picks.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "base/message.h"
#include "frames/memory.h"
#include "tests/effects/module_fixture.h"
#include "tests/warp/mesh/mesh_rings.h"
#include "warp/mesh/mesh_keys.h"
#include "warp/mesh/mesh_lock.h"
#include "warp/morf.h"
#include "warp/warp.h"

class MorfFixture : public ModuleFixture {
 protected:
  // What each scripted input pick puts in the roles: front, back and matte frame counts (-1
  // leaves the role empty) and the front's current frame. A destination-only pick keeps the
  // roles, as finding the saved clips again would; an empty queue cancels.
  struct Pick {
    int32_t front, back, matte, frontFrame;
  };
  static inline std::deque<Pick> picks;
  static inline std::vector<int16_t> asked;
  static inline MorfFixture* self = nullptr;

  MorfFixture() { StoreFrames = 1000; }

  void SetUp() override {
    ModuleFixture::SetUp();
    if (HasFatalFailure()) return;
    self = this;
    for (size_t i = 0; i < std::size(work); ++i) {
      work[i].assign(FrameTransferSize(), 0);
      *Roles()[i] = work[i].data();
    }
    static bool started = false;
    if (!started) {
      MorfInit();
      started = true;
    }
    MessageRead((std::string(ZELKO_SOURCE_DIR) + "/home/bin/res/message.res").c_str());
    picks.clear();
    asked.clear();
    MorfPickInputs = [](int16_t* mask, int16_t) -> ClipSet* {
      asked.push_back(*mask);
      return self->scripted(*mask);
    };
    MorfPickDestination = [](int16_t mask, int16_t) -> ClipSet* {
      asked.push_back(mask);
      return self->scripted(mask);
    };
    FirstSettings();
  }

  void TearDown() override {
    MorfClose(&MorfMain);
    MorfCurrent = nullptr;
    MeshFailAllocation(0);
    meshfix::FreeAllMeshes();
    MorfPickInputs = ClipSelectInd;
    MorfPickDestination = ClipSelect;
    SetRoles(nullptr, nullptr, nullptr);
    FrontFrame = 0;
    for (uint8_t** r : Roles()) *r = nullptr;
    FirstSettings();
    self = nullptr;
    ModuleFixture::TearDown();
  }

  static std::vector<uint8_t**> Roles() {
    return {&FrameA, &FrameB, &FrameC, &FrameD, &FrameE, &FrameF, &FrameG, &FrameH, &FrameJ, &FrameL, &FrameM};
  }

  // The menu values and module statics a test may change, back at their first values.
  static void FirstSettings() {
    MorfClipSelectValue = 0;
    MorfFrameNumeric = {{1}, {1}, {100}, 1.0f};
    MorfFramesNumeric = {{100}, {1}, {100000}, 1.0f};
    MorfDissolveNumeric.Value = 0;
    MorfSrcInterpNumeric.Value = 0;
    MorfSelectionCode = -1;
    ClipSelectResetFlag = 0;
    for (ClipSet& set : MorfClipSet) set.Valid = 0;
  }

  // A clip of n new frames of the store, each picture holding its own number.
  ClipRecord* frames(int16_t reel, int32_t n) { return input(reel, n); }

  // The roles as the desktop's pick leaves them: clip, frame count and frame list, with
  // nothing read into the module's buffers yet.
  static void SetRoles(ClipRecord* front, ClipRecord* back, ClipRecord* matte) {
    CurrentFrontFrame = CurrentBackFrame = CurrentMatteFrame = -1;
    FrontClipPtr = front, BackClipPtr = back, MatteClipPtr = matte;
    FrontFrames = front ? &front->Frames : nullptr, FrontFramePtr = front ? front->Frame : nullptr;
    BackFrames = back ? &back->Frames : nullptr, BackFramePtr = back ? back->Frame : nullptr;
    MatteFrames = matte ? &matte->Frames : nullptr, MatteFramePtr = matte ? matte->Frame : nullptr;
  }

  ClipSet* scripted(int16_t mask) {
    if (picks.empty()) return nullptr;
    const Pick p = picks.front();
    picks.pop_front();
    if (mask != 32) {
      SetRoles(p.front >= 0 ? frames(1, p.front) : nullptr, (mask & 2) && p.back >= 0 ? frames(2, p.back) : nullptr,
               (mask & 4) && p.matte >= 0 ? frames(3, p.matte) : nullptr);
      FrontFrame = p.frontFrame;
    }
    return &ClipSelectSet;
  }

  // Selects through "MorfSelect" with one scripted pick.
  void select(int32_t front, int32_t back = -1, int32_t matte = -1, int32_t frontFrame = 0) {
    picks.push_back({front, back, matte, frontFrame});
    MorfSelectInputs();
  }

  static MorfRecord* R() { return MorfCurrent; }
  static MeshMesh* Mesh(int32_t m) { return MorfCurrent->Meshes[m]; }

  // The points of every vertex and then every tangent of a mesh.
  static std::vector<float> Points(MeshMesh* mesh) {
    std::vector<float> out;
    for (MeshElement* e = mesh->vertices.Head; e != nullptr; e = e->next) {
      const float* p = static_cast<MeshVertex*>(e)->Point;
      out.insert(out.end(), p, p + 3);
    }
    for (MeshElement* e = mesh->tangents.Head; e != nullptr; e = e->next) {
      const float* p = static_cast<MeshTangent*>(e)->Point;
      out.insert(out.end(), p, p + 2);
    }
    return out;
  }
  // Every vertex and tangent of the mesh moved by (dx, dy).
  static void Move(MeshMesh* mesh, float dx, float dy) {
    for (MeshElement* e = mesh->vertices.Head; e != nullptr; e = e->next)
      static_cast<MeshVertex*>(e)->Point[0] += dx, static_cast<MeshVertex*>(e)->Point[1] += dy;
    for (MeshElement* e = mesh->tangents.Head; e != nullptr; e = e->next)
      static_cast<MeshTangent*>(e)->Point[0] += dx, static_cast<MeshTangent*>(e)->Point[1] += dy;
  }
  // The frames and values of a channel's keys, with their value locks.
  struct Key {
    float frame, value;
    int32_t locked;
    bool operator==(const Key&) const = default;
  };
  static std::vector<Key> Keys(ChannelStruct* channel) {
    std::vector<Key> out;
    for (int32_t i = 0; i < ChGetSize(channel); ++i) {
      const ChKeyStruct* k = ChGetKeyFromIndex(channel, i);
      out.push_back({k->frame, k->value, k->valueLock});
    }
    return out;
  }

  std::vector<uint8_t> work[11];
};
