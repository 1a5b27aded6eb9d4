// A screen for the paste and fill stroke tests: a W x H canvas that is the whole screen and
// the frame at zoom 1 (screen and image pixels coincide), the paint module's work images, an
// empty paste list, quads rather than textures, and paste strokes of their own points drawn
// as the stroke renderer draws them (sub-pixel positions, the stroke's transform loaded, in modes 2 and 3 the
// z-buffer plane's alpha cleared, the back plane the target).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "paint/alloc.h"
#include "paint/buffers.h"
#include "paint/entry.h"
#include "paint/geometry.h"
#include "paint/paste.h"
#include "paint/paste_stroke.h"
#include "paint/stroke_channels.h"
#include "paint/stroke_matrix.h"
#include "paint/stroke_params.h"
#include "tests/paint/canvas_screen.h"
#include "tests/paint/shape_screen.h"
#include "tests/paint/stroke_fixture.h"

namespace paste_test {

using paint_test::Keep;

// The hardware a drawing runs on.
struct Hardware {
  const char* name;
  int32_t rgb, acbuf;
};

// A stroke of its own points (floats, 2 a point, exactly as many as given).
struct PointStroke : TestStroke {
  PointStroke(std::initializer_list<float> xy, uint8_t type = 6) : TestStroke("paste", type) {
    s.pointCount = int32_t(xy.size() / 2);
    s.pointCapacity = s.pointCount;
    s.data_points_size = 2;
    s.data_points = p_malloc(xy.size() * sizeof(float));
    std::memcpy(s.data_points, xy.begin(), xy.size() * sizeof(float));
    s.paste_name = p_strdup("test paste");
  }
  ~PointStroke() {
    p_free(&s.data_points);
    p_free(&s.paste_name);
  }
  void set(ChannelStruct** leaf, float v) { p_setStrokeChannelValue(leaf, v); }
};

class PasteScreen : public shape_test::ShapeScreen {
 protected:
  PasteScreen(int w, int h) : ShapeScreen(w, h) {}
  Keep<uint8_t*> ktmp{PaintTmp2}, kfilter{PaintFilterBuffer}, kmask{PaintMask};
  Keep<int32_t> ktexture{paintTextureCutPaste}, kstep{paintGeometryPasteStepNumeric.Value},
      kframe{PaintFrameNumeric.Value}, kpick{paintGeometryPick}, kversion{GraphicsVersion},
      kbuffer{FrameBufferSize}, kdisplay{paintGeometryDisplayType};
  Keep<float> kgeometryFrame{paintGeometryFrameNumber};
  Keep<int32_t> kauto{paintGeometryAutoKey};

  void SetUp() override {
    ShapeScreen::SetUp();
    tmp_.assign(size_t(W) * H * 4, 0);
    filter_.assign(size_t(W) * H * 4, 0);
    mask_.assign(size_t(W) * H * 4, 0);
    PaintTmp2 = tmp_.data();
    PaintFilterBuffer = filter_.data();
    PaintMask = mask_.data();
    FrameBufferSize = W * H * 4;
    paintTextureCutPaste = 0;
    paintGeometryPasteStepNumeric.Value = 4;
    paintGeometryDisplayType = 2;
    PaintFrameNumeric.Value = 1;
    paintGeometryPick = 0;
    paintGeometryAutoKey = 0;
    GraphicsVersion = 3;
    releasePastes();
  }
  void TearDown() override {
    releasePastes();
    ShapeScreen::TearDown();
  }
  static void releasePastes() {
    p_deleteAllPaste();
    p_copyAllPasteToSave();
    paintCurrentPaste = nullptr;
  }
  // A paste named as the test strokes name theirs, of packed colours (0xAABBGGRR) bottom row
  // first.
  static PaintPaste* paste(int32_t w, int32_t h, const std::vector<uint32_t>& pixels) {
    PaintPaste* p = p_addPaste(0, 0, w, h, 4, PaintPasteSingle, "test paste");
    for (size_t i = 0; i < pixels.size() && i < size_t(w) * size_t(h); ++i)
      px::store32(p->data + i * 4, pixels[i]);
    return p;
  }
  // Writes packed colours into a whole plane.
  void write(int plane, const std::vector<uint32_t>& packed) {
    // One buffer serves every write of a test: a fresh frame-sized one each time costs more
    // than the drawing on a film-size screen.
    std::vector<uint8_t>& raw = written_;
    raw.resize(packed.size() * 4);
    for (size_t i = 0; i < packed.size(); ++i) px::store32(raw.data() + i * 4, packed[i]);
    target(plane);
    wmpack(0xFFFFFFFF);
    blendfunction(BF_ONE, BF_ZERO);
    pixmode(PM_SIZE, 32);
    lrectwrite(0, 0, Screencoord(W - 1), Screencoord(H - 1),
               reinterpret_cast<const uint32_t*>(raw.data()));
  }
  // As the stroke renderer draws a paste stroke.
  void render(PaintStroke* s, int32_t mode, uint32_t colour1) {
    if (mode == 2 || mode == 3) {
      p_zbufferActive();
      wmpack(0xFF000000);
      cpack(0);
      clear();
    }
    p_backbufferActive();
    wmpack(0x00FFFFFF);
    p_setSubPixel(1);
    pushmatrix();
    p_loadTRS(s);
    p_paintDrawPaste(s, mode, colour1);
    popmatrix();
    p_setSubPixel(0);
    wmpack(0xFFFFFFFF);
    readsource(SRC_AUTO);
    blendfunction(BF_ONE, BF_ZERO);
  }
  std::vector<uint32_t> back() const { return plane(SRC_BACK); }
  // Reduced-colour displays paint in a window of their own: here the test's screen.
  void use(const Hardware& hw) {
    GraphicsRGB = hw.rgb;
    GraphicsAcbuf = hw.acbuf;
    PaintGID = hw.rgb ? -1 : gid_;
  }

  std::vector<uint8_t> tmp_, filter_, mask_, written_;
};

// Random packed colours, alpha included.
inline std::vector<uint32_t> randomColours(size_t n, uint32_t seed) {
  const auto bytes = canvas_test::randomPixels(n, seed);
  std::vector<uint32_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = px::load32(bytes.data() + i * 4);
  return v;
}

inline const Hardware AllHardware[] = {
    {"full colour, accumulation buffer", 1, 1},
    {"full colour, software accumulation", 1, 0},
    {"reduced colour, accumulation buffer", 0, 1},
    {"reduced colour, software accumulation", 0, 0},
};

}  // namespace paste_test
