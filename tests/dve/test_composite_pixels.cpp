// The composite's final picture: a front moved by whole pixels at scale 100 over the back,
// against the matte composite computed here; the layer blur over the whole layer.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "imgproc/mp.h"
#include "platform/bytes/bigendian.h"
#include "shell/graphics.h"
#include "tests/dve/composite_fixture.h"
#include "zevezazave/frameGeometry.h"

namespace {

class CompositePixelsTest : public CompositeFixture {};

TEST_F(CompositePixelsTest, AFrontMovedByWholePixelsLandsOverTheBackAsTheMatteComposite) {
  const float aspect = GraphicsScreenAspectRatio;
  // Square pixels: the camera's window is the frame, one unit a pixel.
  GraphicsScreenAspectRatio = float(FrameWidth) / float(FrameHeight);
  enterWith(1, 1, 1);
  const int w = FrameWidth, h = FrameHeight;
  auto at = [w](uint8_t* b, int x, int y) { return b + (size_t(y) * size_t(w) + size_t(x)) * 3; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* f = at(CompFrontBuffer, x, y);
      f[0] = uint8_t(30 + 3 * x), f[1] = uint8_t(220 - 4 * y), f[2] = uint8_t((x * 7 + y * 5) % 256);
      uint8_t* b = at(CompBackBuffer, x, y);
      b[0] = uint8_t(200 - 2 * y), b[1] = uint8_t(40 + 2 * x), b[2] = 90;
      uint8_t* m = at(CompMatteBuffer, x, y);
      // The cut-out lies inside the picture: the layer's outermost column and row are clear.
      const bool edge = x == w - 1 || y == h - 1;
      m[0] = m[1] = m[2] = uint8_t(edge || x < 8 ? 0 : x < 40 ? 255 : (x * 37 + y * 11) % 256);
    }
  RenderTouchFront(CompositeRender);
  RenderTouchMatte(CompositeRender);
  RenderGenerateFront(CompositeRender, 0);
  const int dx = 5, dy = -3;
  ChSetValue(channel("object/translate/x"), float(dx));
  ChSetValue(channel("object/translate/y"), float(dy));
  CompAALevelNumeric.Value = 1;
  CompFinalRender(CompResultBuffer, 3);
  GraphicsScreenAspectRatio = aspect;

  int worst = 0, wx = 0, wy = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int sx = x - dx, sy = y - dy;
      const uint8_t* b = at(CompBackBuffer, x, y);
      const bool inside = sx >= 0 && sx < w && sy >= 0 && sy < h;
      const int m = inside ? at(CompMatteBuffer, sx, sy)[0] : 0;
      const uint8_t* f = inside ? at(CompFrontBuffer, sx, sy) : b;
      const uint8_t* r = at(CompResultBuffer, x, y);
      for (int k = 0; k < 3; ++k) {
        const int want = (f[k] * m + b[k] * (255 - m) + 127) / 255;
        const int d = std::abs(int(r[k]) - want);
        if (d > worst) worst = d, wx = x, wy = y;
      }
    }
  EXPECT_LE(worst, 1) << "at " << wx << ", " << wy;
  EXPECT_EQ(CompRenderLevel, 3);
}

// A striped front inside a matte box, blurred: the workers start as the program leaves them,
// whatever earlier tests did.
class CompositeBlurTest : public CompositeFixture {
 protected:
  float savedAspect = 1;
  void SetUp() override {
    CompositeFixture::SetUp();
    MpSpanInit();
    savedAspect = GraphicsScreenAspectRatio;
    GraphicsScreenAspectRatio = float(FrameWidth) / float(FrameHeight);
  }
  void TearDown() override {
    MpSpanInit();
    GraphicsScreenAspectRatio = savedAspect;
    CompositeFixture::TearDown();
  }
  static void paint(ClipStruct* clip, int role) {
    std::vector<uint8_t> p(size_t(FramePageSize), 0);
    for (int y = 0; y < FrameHeight; ++y)
      for (int x = 0; x < FrameWidth; ++x) {
        uint8_t v = 10;
        if (role == 1) v = (x / 4) % 2 ? 250 : 20;
        if (role == 3) v = x >= 8 && x < 56 && y >= 8 && y < 40 ? 255 : 0;
        std::memset(p.data() + (size_t(y) * FrameWidth + x) * 3, v, 3);
      }
    be::put32(p.data(), uint32_t(clip->Frame[0].No));
    ::WriteFrame(clip->Frame[0].No, p.data());
  }
  static std::vector<uint8_t> render() {
    RenderTouchFront(CompositeRender);
    CompFinalRender(CompResultBuffer, 3);
    return {CompResultBuffer, CompResultBuffer + FrameByteSize};
  }
};

TEST_F(CompositeBlurTest, TheLayerBlurCoversTheWholeLayerWhateverCropBoxWasLeftToTheWorkers) {
  enterWith(1, 1, 1);
  paint(FrontClipPtr, 1);
  paint(BackClipPtr, 2);
  paint(MatteClipPtr, 3);
  CurrentFrontFrame = CurrentBackFrame = CurrentMatteFrame = -1;
  CompLoadInputs();
  const std::vector<uint8_t> sharp = render();
  ChSetValue(channel("object/blur"), 3);
  const std::vector<uint8_t> blurred = render();
  ASSERT_NE(sharp, blurred);
  struct Left {
    const char* name;
    int32_t box, x1, y1, x2, y2;
  } left[] = {{"none", 0, 0, 0, 0, 0}, {"corner box", 1, 0, 0, 20, 20}, {"box outside the frame", 1, 100, 100, 200, 200}};
  for (const Left& l : left) {
    SCOPED_TRACE(l.name);
    MpSpanSetBox(l.box);
    if (l.box) MpSpanSetCrop(l.x1, l.y1, l.x2, l.y2);
    const std::vector<uint8_t> got = render();
    size_t differ = 0;
    for (size_t i = 0; i < got.size(); ++i) differ += got[i] != blurred[i];
    EXPECT_EQ(differ, 0u);
  }
}

// A front already weighted by its matte (colour 0 where the matte is 0), over the back: in both
// blending modes the layer's transparency fades the front, 100 % leaves the back as it is, and
// the shadow's soft edge blends the same. Each blending mode is rendered right after the other
// with nothing else changed.
class CompositeBlendTest : public CompositeBlurTest {
 protected:
  static uint8_t* at(uint8_t* b, int x, int y) { return b + (size_t(y) * size_t(FrameWidth) + size_t(x)) * 3; }
  static bool inBox(int x, int y) { return x >= 16 && x < 48 && y >= 12 && y < 36; }
  static void paintInputs() {
    for (int y = 0; y < FrameHeight; ++y)
      for (int x = 0; x < FrameWidth; ++x) {
        const bool in = inBox(x, y);
        uint8_t* m = at(CompMatteBuffer, x, y);
        m[0] = m[1] = m[2] = in ? 255 : 0;
        uint8_t* f = at(CompFrontBuffer, x, y);
        f[0] = in ? uint8_t(40 + 6 * (x - 16)) : 0, f[1] = in ? uint8_t(230 - 5 * (y - 12)) : 0, f[2] = in ? 200 : 0;
        uint8_t* b = at(CompBackBuffer, x, y);
        b[0] = uint8_t(20 + 3 * x), b[1] = uint8_t(60 + 2 * y), b[2] = 50;
      }
    RenderTouchFront(CompositeRender);
    RenderTouchMatte(CompositeRender);
  }
  static std::vector<uint8_t> renderIn(int32_t blend) {
    CompBlendingMode = blend;
    CompFinalRender(CompResultBuffer, 3);
    return {CompResultBuffer, CompResultBuffer + FrameByteSize};
  }
};

TEST_F(CompositeBlendTest, TransparencyFadesAWeightedFrontInBothBlendingModes) {
  enterWith(1, 1, 1);
  CompAALevelNumeric.Value = 1;
  for (int32_t matteOn : {1, 0}) {
    CompMatteMode = matteOn;
    CompSetMatteMode();
    paintInputs();
    for (float t : {0.0f, 50.0f, 100.0f}) {
      ChSetValue(channel("object/transparency"), t);
      for (int32_t blend : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "matte " << matteOn << " transparency " << t << " blend " << blend);
        const std::vector<uint8_t> got = renderIn(blend);
        const float k = 1.0f - t / 100.0f;
        int worst = 0, wx = 0, wy = 0;
        // The mesh leaves the layer's outermost column and row clear, matte or not.
        for (int y = 0; y < FrameHeight - 1; ++y)
          for (int x = 0; x < FrameWidth - 1; ++x) {
            const float m = !matteOn || inBox(x, y) ? 1.0f : 0.0f;
            for (int c = 0; c < 3; ++c) {
              const float front = at(CompFrontBuffer, x, y)[c], back = at(CompBackBuffer, x, y)[c];
              const float want = front * k + back * (1 - m * k);
              const int d = std::abs(int(got[(size_t(y) * size_t(FrameWidth) + size_t(x)) * 3 + size_t(c)]) -
                                     int(std::lround(want)));
              if (d > worst) worst = d, wx = x, wy = y;
            }
          }
        EXPECT_LE(worst, 1) << "at " << wx << ", " << wy;
        if (t == 100.0f) {
          EXPECT_TRUE(std::equal(got.begin(), got.end(), CompBackBuffer)) << "the back as it is";
        }
      }
    }
  }
  CompMatteMode = 1;
  CompSetMatteMode();
}

TEST_F(CompositeBlendTest, TheShadowsSoftEdgeIsTheSameInBothBlendingModes) {
  enterWith(1, 1, 1);
  CompAALevelNumeric.Value = 1;
  paintInputs();
  CompShadowMode = 1;
  CompSetShadowMode();
  ChSetValue(channel("object/shadow/color/r"), 100);
  ChSetValue(channel("object/shadow/softness"), 4);
  ChSetValue(channel("object/shadow/translate/x"), -14);
  const std::vector<uint8_t> plain = renderIn(0);
  const std::vector<uint8_t> weighted = renderIn(1);
  ASSERT_NE(plain, std::vector<uint8_t>(CompBackBuffer, CompBackBuffer + FrameByteSize)) << "a shadow is drawn";
  // Row 24 across the shadow's left edge: a ramp up to the shadow colour.
  EXPECT_LT(plain[(size_t(24) * size_t(FrameWidth) + 0) * 3 + 2], plain[(size_t(24) * size_t(FrameWidth) + 8) * 3 + 2]);
  int worst = 0;
  size_t where = 0;
  for (size_t i = 0; i < plain.size(); ++i) {
    const int d = std::abs(int(plain[i]) - int(weighted[i]));
    if (d > worst) worst = d, where = i / 3;
  }
  EXPECT_LE(worst, 1) << "at " << where % size_t(FrameWidth) << ", " << where / size_t(FrameWidth);
  CompShadowMode = 0;
  CompSetShadowMode();
}

}  // namespace
