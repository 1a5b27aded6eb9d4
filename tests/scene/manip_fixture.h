// A 3D editor in a 100 x 100 off-screen window for the tests of the node drags: the scripted
// pointer of EditorTest also moves the mouse valuators, which the cameras' world points and the
// trackball read; the nodes are doubles whose 3D slots hit when the pointer is inside their
// screen box and keep what the editor sets. The schematic shows ten units a pixel, so a node's
// disc covers a few pixels about its place.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "channels/chCamera.h"
#include "channels/chPath.h"
#include "channels/chTrackball.h"
#include "channels/channel.h"
#include "channels/math.h"
#include "platform/irisgl/device.h"
#include "platform/irisgl/gl.h"
#include "platform/irisgl/internal.h"
#include "scene/coEditorManip.h"
#include "scene/coSelection.h"
#include "tests/scene/editor_fixture.h"
#include "tests/support/offscreen.h"

namespace manipfix {

// The test's side of a node. Each slot the test leaves on answers from these fields.
struct Double {
  int16_t box[4] = {-1, -1, -1, -1};  // x0, y0, x1, y1 on the screen; hit inside
  CoPickRecord part = {-1, -1, -1, {-1, -1}};  // recorded by a hit
  MathMatrix matrix;
  float position[3] = {0, 0, 0};
  float rotation[3] = {0, 0, 0};
  float partPosition[3] = {0, 0, 0};
  int32_t deletable = 0;
  int32_t deletes = 0;
  ChPathStruct* path = nullptr;  // not owned
  int32_t keyIndex = -1;
  int32_t setKey = -1;   // key flag and frame of the last set
  float setFrame = -1;
  int32_t sets = 0;
  int32_t updates = 0;   // update callbacks of the channel group
  Double() { MathMatrixIdentity(matrix); }
};

inline Double* doubleOf(const CoNode* node) { return static_cast<Double*>(CoNodeGetAppData(node)); }

inline bool PointerInside(const Double* d) {
  const int32_t x = getvaluator(MOUSEX), y = getvaluator(MOUSEY);
  return x >= d->box[0] && x <= d->box[2] && y >= d->box[1] && y <= d->box[3];
}

inline int32_t pickSlot(ChCameraStruct*, CoNode* node, const MathMatrix, int32_t,
                        CoPickRecord* picked) {
  Double* d = doubleOf(node);
  if (!PointerInside(d)) return 0;
  *picked = d->part;
  return 1;
}
inline void matrixSlot(CoNode* node, MathMatrix m) { MathMatrixCopy(doubleOf(node)->matrix, m); }
inline void noteSet(Double* d, int32_t key, float frame) {
  d->setKey = key;
  d->setFrame = frame;
  ++d->sets;
}
inline void setPositionSlot(CoNode* node, float x, float y, float z, int32_t key, float frame) {
  Double* d = doubleOf(node);
  d->position[0] = x, d->position[1] = y, d->position[2] = z;
  noteSet(d, key, frame);
}
inline void getPositionSlot(CoNode* node, float* x, float* y, float* z) {
  const Double* d = doubleOf(node);
  *x = d->position[0], *y = d->position[1], *z = d->position[2];
}
inline void setRotationSlot(CoNode* node, float x, float y, float z, int32_t key, float frame) {
  Double* d = doubleOf(node);
  d->rotation[0] = x, d->rotation[1] = y, d->rotation[2] = z;
  noteSet(d, key, frame);
}
inline void getRotationSlot(CoNode* node, float* x, float* y, float* z) {
  const Double* d = doubleOf(node);
  *x = d->rotation[0], *y = d->rotation[1], *z = d->rotation[2];
}
inline int32_t setPartSlot(CoNode* node, float x, float y, float z, const CoPickRecord*,
                           int32_t key, float frame) {
  Double* d = doubleOf(node);
  d->partPosition[0] = x, d->partPosition[1] = y, d->partPosition[2] = z;
  noteSet(d, key, frame);
  return 1;
}
inline int32_t getPartSlot(CoNode* node, float* x, float* y, float* z, const CoPickRecord*) {
  const Double* d = doubleOf(node);
  *x = d->partPosition[0], *y = d->partPosition[1], *z = d->partPosition[2];
  return 1;
}
inline int32_t deletePartSlot(CoNode* node, const CoPickRecord*, int32_t, int32_t) {
  Double* d = doubleOf(node);
  ++d->deletes;
  return d->deletable;
}
inline int32_t motionPathSlot(CoNode* node, const CoPickRecord*, ChPathStruct** path,
                              int32_t* handle, int32_t* keyIndex) {
  const Double* d = doubleOf(node);
  *path = d->path;
  *handle = 1;
  *keyIndex = d->keyIndex;
  return d->path != nullptr;
}
inline void countUpdate(ChannelStruct* channel, float) {
  ++static_cast<Double*>(ChGetClientData(channel))->updates;
}

class ManipTest : public EditorTest {
 protected:
  static void SetUpTestSuite() { gid_ = OffscreenWindowOpen(100, 100, "manip"); }
  static void TearDownTestSuite() {
    if (gid_ > 0) winclose(gid_);
    gid_ = 0;
    irisgl::setScreenSize(1280, 1024);
  }
  void SetUp() override {
    ASSERT_GT(gid_, 0);
    EditorTest::SetUp();
    self_ = this;
    ChTrackballSetPointer(TrackballPointer);
    // The views fit the window, whatever screen the editor was made for.
    CoEditorSetViewport(editor, 0, 99, 0, 99);
    ChCameraSetOrtho(CoEditorGetCamera(editor, CoEditorViewSchematic), 0, -500, 500, -500, 500,
                     1.0f, 10000.0f);
    CoEditorSetCamera(editor, CoEditorViewFront);
    // One world unit a pixel, the origin in the middle of the window.
    ChCameraSetOrtho(CoEditorGetCamera(editor, CoEditorViewFront), 0, -50, 50, -50, 50, 1.0f,
                     10000.0f);
  }
  void TearDown() override {
    irisgl::setCallLog(nullptr);
    irisgl::detail::pushEvent(LEFTALTKEY, 0);
    ChTrackballSetPointer(nullptr);
    EditorTest::TearDown();
    self_ = nullptr;
  }

  // A node under `parent` (the root when null) whose slots are all the double's.
  CoNode* add(const char* name, CoNode* parent = nullptr) {
    CoNode* node = CoNodeAllocate(Database(), name, CO_NODE_AXIS, 1);
    EXPECT_NE(node, nullptr);
    Double& d = doubles_.emplace_back();
    CoNodeSetAppData(node, &d, nullptr, nullptr);
    CoNode3D* r = node->node3D;
    r->pick = pickSlot;
    r->getMatrix = matrixSlot;
    r->setPosition = setPositionSlot;
    r->getPosition = getPositionSlot;
    r->setRotation = setRotationSlot;
    r->getRotation = getRotationSlot;
    r->setPositionPart = setPartSlot;
    r->getPositionPart = getPartSlot;
    r->deletePart = deletePartSlot;
    r->getMotionPath = motionPathSlot;
    ChSetUpdateCallback(CoNodeGetChannel(node), countUpdate, &d);
    if (parent) {
      EXPECT_EQ(CoNodeAddChild(parent, node), 1);
    }
    return node;
  }
  static void Box(CoNode* node, int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
    Double* d = doubleOf(node);
    d->box[0] = x0, d->box[1] = y0, d->box[2] = x1, d->box[3] = y1;
  }

  // Installs the script with the pointer at its first sample, as at the press.
  void Drag(std::vector<PointerSample> samples) {
    Script(std::move(samples));
    CeSetPointerFunction(Curves(), Pointer);
    MoveMouse(script[0].x, script[0].y);
  }
  static void MoveMouse(int16_t x, int16_t y) {
    irisgl::detail::pushEvent(MOUSEX, x);
    irisgl::detail::pushEvent(MOUSEY, y);
  }
  static void Pointer(int16_t* x, int16_t* y, int16_t* pressure) {
    ScriptedPointer(x, y, pressure);
    MoveMouse(*x, *y);
  }
  static void TrackballPointer(int16_t* x, int16_t* y, int16_t* button) { Pointer(x, y, button); }

  // Puts the node's schematic disc under the pixel.
  void Place(CoNode* node, int16_t x, int16_t y) {
    const MathVector p = World(CoEditorGetCamera(editor, CoEditorViewSchematic), x, y);
    node->PosX = int16_t(std::lround(p.x));
    node->PosY = int16_t(std::lround(p.y));
  }

  // The world point of a screen pixel on the camera's working plane.
  static MathVector World(ChCameraStruct* camera, int16_t x, int16_t y) {
    MathVector p = {0, 0, 0};
    EXPECT_TRUE(ChCameraScreenToWorld(camera, x, y, &p));
    return p;
  }

  void startLog() {
    calls_.clear();
    irisgl::setCallLog(&calls_);
  }
  int32_t logged(const std::string& name) const {
    int32_t n = 0;
    for (const auto& c : calls_) n += c.name == name;
    return n;
  }

  using Redraws = std::vector<std::pair<int32_t, int32_t>>;

  static inline int32_t gid_ = 0;
  static inline ManipTest* self_ = nullptr;
  std::deque<Double> doubles_;
  std::vector<irisgl::GLCall> calls_;
};

inline void Translation(MathMatrix m, float x, float y, float z) {
  MathMatrixIdentity(m);
  m[3][0] = x, m[3][1] = y, m[3][2] = z;
}

}  // namespace manipfix
