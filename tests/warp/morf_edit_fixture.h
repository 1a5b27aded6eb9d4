// The morph module's editing over its viewer: a frame on the off-screen screen with the record's
// six locked meshes laid over it as one grid of patches, the viewer at a zoom that shows the
// whole frame, the scripted pen, presses and drags in mesh coordinates, held keys, the bell
// counted and the messages read.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/message.h"
#include "platform/irisgl/device.h"
#include "platform/irisgl/internal.h"
#include "shell/keyboard.h"
#include "shell/viewer.h"
#include "shell/vu.h"
#include "tests/warp/morf_render_fixture.h"
#include "warp/morf_edit.h"
#include "warp/morf_view.h"
#include "warp/warp.h"

namespace morfedit {

// A point of the current mesh.
struct Pt {
  float x, y;
};

class MorfEditFixture : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    screen = new morffix::Screen(false);
    MessageRead((std::string(ZELKO_SOURCE_DIR) + "/home/bin/res/message.res").c_str());
  }
  static void TearDownTestSuite() {
    delete screen;
    screen = nullptr;
  }

  void SetUp() override { Open(2048, 1556, 3, 0.5f); }
  void TearDown() override {
    for (Device d : {Device(LEFTSHIFTKEY), Device(LEFTCTRLKEY)}) irisgl::detail::pushEvent(d, 0);
    KeyboardCheckStatus();
    KeyboardBell = ringbell;
    morph.reset();
    pen.reset();
    MorfClearMarkers();
    MenuFrameCenterX = cx, MenuFrameCenterY = cy;
    VuCurrent = vu;
    CV = cv;
    MorfViewer = morfViewer;
  }

  // A w x h frame with an n x n grid of patches on every mesh (the render fixture places the
  // grid n frames wide: it is scaled down to the frame), shown at the zoom; the record as
  // entry leaves it (backed up, nothing selected, mesh 0 current) with the picture drawn live.
  void Open(int w, int h, int n, float zoom) {
    morph.reset();
    pen.reset();
    morph = std::make_unique<morffix::Morph>(w, h, false, n);
    for (MeshMesh* mesh : MorfCurrent->Meshes)
      meshfix::PlaceQuilt(mesh, 0, 0, 1.0f / float(n), 1.0f / float(n));
    MorfRendering = 0;
    MorfFront = FrameA, MorfBack = FrameB, MorfMatte = FrameC, MorfResult = FrameD;
    // The module's start-up on this screen and frame: its viewer with the display and pointer
    // callbacks, the undo records.
    MenuFrameCenterX = morffix::ScreenW / 2, MenuFrameCenterY = 900;
    MorfInit();
    ViewingSetViewer(MorfViewer);
    // A black background, whatever colours an earlier test loaded.
    MorfViewer->BackColor = 0;
    MorfViewer->Outline = 0;
    VuSetZoom(zoom);
    VuSetPan(0, 0);
    int32_t first[2], last[2];
    ViewingGetClipping(&first[0], &first[1], &last[0], &last[1]);
    pen = std::make_unique<morffix::Pen>();
    bells = 0;
    KeyboardBell = [] { ++bells; };
    MessageClear();
    MorfBackup();
    // Shown once, as the program shows the viewer before any press: the view matrix is set.
    ViewingDraw(0);
  }

  static MorfRecord* R() { return MorfCurrent; }
  static MeshMesh* Mesh(int32_t m = 0) { return MorfCurrent->Meshes[m]; }

  // The window pixel of a point of the current mesh.
  static PenSample At(Pt p, int16_t raw = 800) {
    int16_t wx = 0, wy = 0;
    MorfMeshToWindow(p.x, p.y, &wx, &wy);
    return {wx, wy, raw};
  }
  // The press at the first sample, read as the menu engine reads it, the moves, the release
  // at the last place; the pointer callback run on it. What is left of the script is dropped.
  static void Press(const std::vector<PenSample>& path) {
    ScriptedPen::script.clear();
    for (const PenSample& s : path) ScriptedPen::script.push_back(s);
    ScriptedPen::script.push_back({path.back().x, path.back().y, 0});
    PointerRead();
    MorfPointerControl();
    ScriptedPen::script.clear();
    while (PointerRead()) {
    }
  }
  // A straight drag in window pixels from a point of the mesh, in `steps` equal steps.
  static std::vector<PenSample> Drag(Pt from, int dx, int dy, int steps = 5) {
    const PenSample s = At(from);
    std::vector<PenSample> path{s};
    for (int i = 1; i <= steps; ++i)
      path.push_back({int16_t(s.x + dx * i / steps), int16_t(s.y + dy * i / steps), s.raw});
    return path;
  }
  static void Hold(Device d, bool on) { irisgl::detail::pushEvent(d, on ? 1 : 0); }

  // The vertex of the current mesh nearest to a point.
  static MeshVertex* Near(Pt p, MeshMesh* mesh = nullptr) {
    if (mesh == nullptr) mesh = Mesh(R()->CurrentMesh);
    MeshVertex* best = nullptr;
    float d = 1e30f;
    for (MeshElement* e = mesh->vertices.Head; e != nullptr; e = e->next) {
      auto* v = static_cast<MeshVertex*>(e);
      const float dv = std::hypot(v->Point[0] - p.x, v->Point[1] - p.y);
      if (dv < d) d = dv, best = v;
    }
    return best;
  }

  // Every mesh's element counts, then its vertices' points and pick flags and its tangents'
  // points by element (an undo may give the lists another order and other numbers).
  static std::vector<float> State() {
    std::vector<float> out;
    for (MeshMesh* mesh : MorfCurrent->Meshes) {
      for (int32_t kind = 1; kind <= 5; ++kind) out.push_back(float(MeshNumberOfEntries(mesh, kind)));
      std::map<const MeshElement*, std::vector<float>> vertices, tangents;
      for (MeshElement* e = mesh->vertices.Head; e != nullptr; e = e->next) {
        const auto* v = static_cast<MeshVertex*>(e);
        vertices[e] = {v->Point[0], v->Point[1], v->Point[2], float(v->Fpick)};
      }
      for (MeshElement* e = mesh->tangents.Head; e != nullptr; e = e->next) {
        const auto* t = static_cast<MeshTangent*>(e);
        tangents[e] = {t->Point[0], t->Point[1]};
      }
      for (const auto* list : {&vertices, &tangents})
        for (const auto& [element, values] : *list) out.insert(out.end(), values.begin(), values.end());
    }
    return out;
  }

  static inline morffix::Screen* screen = nullptr;
  static inline int bells = 0;
  std::unique_ptr<morffix::Morph> morph;
  std::unique_ptr<morffix::Pen> pen;
  const int16_t cx = MenuFrameCenterX, cy = MenuFrameCenterY;
  VuContext* vu = VuCurrent;
  Viewer* cv = CV;
  Viewer* morfViewer = MorfViewer;
};

}  // namespace morfedit
