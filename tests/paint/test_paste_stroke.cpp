// Paste strokes: the eleven blends against a model of their table on every display path, on a
// small canvas and on a film-size one; the hard and soft shadows against OpenCV's box blur;
// trails, the direct pixel write, strokes of a single point and the variant by auxiliary
// draw type.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#ifdef ZELKO_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "paint/canvas.h"
#include "paint/paste_draw.h"
#include "paint/stroke_params.h"
#include "paint/unzoom.h"
#include "paint/zoom.h"
#include "tests/paint/keep.h"
#include "zevezazave/frameGeometry.h"
#include "tests/paint/gl_calls.h"
#include "tests/paint/paste_stroke_fixture.h"

namespace {

using namespace paste_test;
using paint_test::Calls;
using shape_test::red;

int channel(uint32_t c, int k) { return int(c >> (8 * k) & 0xFF); }

int luminance(uint32_t c) { return 79 * channel(c, 0) + 156 * channel(c, 1) + 21 * channel(c, 2); }

// The blended result R of canvas C and paste P, channel k, by the blend table; the two pixels
// of equal luminance under types 6 and 7 may give either.
int blendResult(int type, uint32_t c, uint32_t p, uint32_t colour1, int k, bool* either) {
  const int a = channel(c, k), b = channel(p, k);
  *either = false;
  switch (type) {
    case 0: return b;
    case 1: return std::min(a + b, 255);
    case 2: return std::max(b - a, 0);
    case 3: return 0;
    case 4: return 255;
    case 5: return channel(colour1, k);
    case 6:
    case 7:
      *either = luminance(c) == luminance(p);
      return (type == 6 ? luminance(p) < luminance(c) : luminance(p) > luminance(c)) ? b : a;
    case 8: return a * b / 256;
    case 9: return std::max(a - b, 0);
    default: return a ^ b;
  }
}

// The paste's pixels: random colours, alpha 0, 128 and 255 in turn, its last row and column
// clear (the meshes may leave them out).
std::vector<uint32_t> blendPaste(int w, int h, uint32_t seed) {
  auto v = randomColours(size_t(w) * h, seed);
  static const uint32_t alphas[3] = {0, 128, 255};
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      const uint32_t a = c == w - 1 || r == h - 1 ? 0 : alphas[(c + 2 * r) % 3];
      v[size_t(r) * w + c] = (v[size_t(r) * w + c] & 0xFFFFFF) | a << 24;
    }
  return v;
}

constexpr uint32_t Colour1 = 0x3080C0;

class BlendCheck : public PasteScreen {
 protected:
  BlendCheck(int w, int h) : PasteScreen(w, h) {}
  // Every type at opacity 100 and 50 with a pw x ph paste centred at (cx, cy): the worst
  // channel error against C + (R - C) x a x o.
  void checkBlends(const Hardware& hw, int pw, int ph, int cx, int cy) {
    use(hw);
    const auto pixels = blendPaste(pw, ph, 7);
    paste(pw, ph, pixels);
    const auto canvas = randomColours(size_t(W) * H, 11);
    for (int type = 0; type <= 10; ++type)
      for (int opacity : {100, 50}) {
        SCOPED_TRACE(std::string(hw.name) + ", type " + std::to_string(type) + ", opacity " +
                     std::to_string(opacity));
        PointStroke s({float(cx), float(cy)});
        s->paste_blend_type = uint8_t(type);
        s.set(&s->chBrushColor, float(opacity));
        write(1, canvas);
        render(s.get(), 2, Colour1);
        const auto got = back();
        int worst = 0, x = -1, y = -1;
        for (int r = 0; r < H; ++r)
          for (int c = 0; c < W; ++c) {
            const uint32_t C = canvas[size_t(r) * W + c];
            const int pc = c - (cx - pw / 2), pr = r - (cy - ph / 2);
            const bool inside = pc >= 0 && pr >= 0 && pc < pw && pr < ph;
            if (!inside) {
              // Away from the paste the canvas stays as it was.
              if ((got[size_t(r) * W + c] ^ C) & 0xFFFFFF) worst = 255, x = c, y = r;
              continue;
            }
            const uint32_t P = inside ? pixels[size_t(pr) * pw + pc] : 0;
            const double a = double(P >> 24) / 255.0 * opacity / 100.0;
            for (int k = 0; k < 3; ++k) {
              bool either = false;
              const int R = blendResult(type, C, P, Colour1, k, &either);
              const double want = channel(C, k) + (R - channel(C, k)) * a;
              const double other = channel(C, k) + (channel(P, k) - channel(C, k)) * a;
              double error = std::fabs(channel(got[size_t(r) * W + c], k) - want);
              if (either) error = std::min(error, std::fabs(channel(got[size_t(r) * W + c], k) - other));
              if (error > worst) worst = int(std::ceil(error - 1e-9)), x = c, y = r;
            }
          }
        EXPECT_LE(worst, 1) << "at " << x << ", " << y;
      }
  }
};

class SmallBlend : public BlendCheck {
 protected:
  SmallBlend() : BlendCheck(16, 16) {}
};

TEST_F(SmallBlend, EveryTypeMixesItsResultThroughAlphaAndOpacity) {
  for (const Hardware& hw : AllHardware) {
    releasePastes();
    checkBlends(hw, 8, 8, 8, 8);
  }
}

class LargeBlend : public BlendCheck, public ::testing::WithParamInterface<int> {
 protected:
  LargeBlend() : BlendCheck(1920, 1080) {}
};

TEST_P(LargeBlend, EveryTypeMixesItsResultThroughAlphaAndOpacity) {
  checkBlends(AllHardware[GetParam()], 512, 512, 900, 500);
}

INSTANTIATE_TEST_SUITE_P(Hardware, LargeBlend, ::testing::Range(0, 4));

// The blends of types 1, 2, 6 to 9 by their graphics sequence over the whole canvas, as the
// renderer draws them in mode 2 on a full-colour display without an accumulation buffer: the
// canvas copied into the z-buffer plane's colours, the paste drawn there, the two read and
// combined, the result laid through the paste's alpha and the opacity.
// As a paste stroke starts: the z buffer's alpha cleared, the back plane active at sub-pixel
// precision, the stroke's transform pushed.
void startStroke(PaintStroke* s) {
  p_zbufferActive();
  wmpack(0xFF000000);
  cpack(0);
  clear();
  p_backbufferActive();
  p_setSubPixel(1);
  pushmatrix();
  p_loadTRS(s);
}

class GraphicsBlend : public BlendCheck {
 protected:
  GraphicsBlend() : BlendCheck(61, 43) {}
  void copyRect() { rectcopy(0, 0, Screencoord(W - 1), Screencoord(H - 1), 0, 0); }
  void copyCanvasIntoZ() {
    readsource(SRC_AUTO);
    p_zbufferActive();
    wmpack(0x00FFFFFF);
    blendfunction(BF_ONE, BF_ZERO);
    copyRect();
  }
  void mixOpacityIntoZ(int po) {
    p_backbufferActive();
    wmpack(0xFF000000);
    cpack(uint32_t(std::trunc(double(po) * 2.55)) << 24);
    clear();
    blendfunction(BF_MSA, BF_SA);
    p_zbufferActive();
    wmpack(0x00FFFFFF);
    readsource(SRC_BACK);
    copyRect();
  }
  void read(std::vector<uint8_t>& image, int32_t source) {
    image.resize(size_t(W) * H * 4);
    readsource(source);
    lrectread(0, 0, Screencoord(W - 1), Screencoord(H - 1), reinterpret_cast<uint32_t*>(image.data()));
  }
  void writeImage(const std::vector<uint8_t>& image) {
    pixmode(PM_SIZE, 32);
    lrectwrite(0, 0, Screencoord(W - 1), Screencoord(H - 1), reinterpret_cast<const uint32_t*>(image.data()));
  }
  // Both planes after the stroke s of `type` at opacity po.
  std::pair<std::vector<uint32_t>, std::vector<uint32_t>> reference(PaintStroke* s, PaintPaste* p, int type,
                                                                    int po) {
    startStroke(s);
    float ix0, iy0, ix1, iy1, x, y;
    p_getPastePoints(s, &ix0, &iy0, &ix1, &iy1);
    p_worldToScreen(PaintZoomNumeric.Value, TilePanX, TilePanY, &x, &y, ix0, iy0);
    const float zf = p_getZfactor(PaintZoomNumeric.Value);
    auto drawPaste = [&] { p_drawPasteImage(p, false, x, y, 0, Colour1, 100, zf, zf, 0, 0, 0); };
    std::vector<uint8_t> canvas, pasted;
    if (type == 1 || type == 2 || type == 9) {
      copyCanvasIntoZ();
      read(canvas, SRC_ZBUFFER);
      wmpack(0xFFFFFFFF);
      drawPaste();
      read(pasted, SRC_ZBUFFER);
      for (size_t i = 0; i < canvas.size(); ++i) {
        const int c = canvas[i], q = pasted[i];
        canvas[i] = uint8_t(type == 1 ? std::min(c + q, 255) : type == 2 ? std::max(q - c, 0) : std::max(c - q, 0));
      }
      wmpack(0x00FFFFFF);
      writeImage(canvas);
      p_backbufferActive();
      if (po != 100) {
        mixOpacityIntoZ(po);
        p_backbufferActive();
      }
      readsource(SRC_ZBUFFER);
      blendfunction(BF_SA, BF_MSA);
      wmpack(0x00FFFFFF);
      copyRect();
    } else {
      read(canvas, SRC_AUTO);
      copyCanvasIntoZ();
      wmpack(0xFFFFFFFF);
      drawPaste();
      read(pasted, SRC_ZBUFFER);
      if (type == 6) IP_Non_Add_Min_Buffer(canvas.data(), pasted.data(), 32);
      else if (type == 7) IP_Non_Add_Max_Buffer(canvas.data(), pasted.data(), 32);
      else IP_Multiply_Buffer(canvas.data(), pasted.data(), pasted.data(), 32);
      if (po == 100) {
        p_backbufferActive();
        wmpack(0xFF000000);
        copyRect();
        wmpack(0x00FFFFFF);
        blendfunction(BF_DA, BF_MDA);
        writeImage(pasted);
      } else {
        readsource(SRC_AUTO);
        wmpack(0x00FFFFFF);
        copyRect();
        blendfunction(BF_DA, BF_MDA);
        writeImage(pasted);
        mixOpacityIntoZ(po);
        p_backbufferActive();
        blendfunction(BF_ONE, BF_ZERO);
        readsource(SRC_ZBUFFER);
        copyRect();
      }
    }
    popmatrix();
    p_setSubPixel(0);
    wmpack(0xFFFFFFFF);
    readsource(SRC_AUTO);
    blendfunction(BF_ONE, BF_ZERO);
    return {back(), plane(SRC_ZBUFFER)};
  }
};

// Within the paste the blends leave both planes as their graphics sequence does, every byte,
// and the back plane's colours everywhere, and the same plane the target and colour current:
// on full-colour displays with and without an accumulation buffer, pastes cut at each edge
// and a corner of the canvas (where the last pixels of the rectangle mixed lie in the paste)
// and odd sizes, meshes and textures (on whole pixels and half a pixel off), over a z-buffer
// plane of colours, at opacity 100, 99 and 50.
TEST_F(GraphicsBlend, TheCanvasReadOnceGivesTheGraphicsSequencesPlanes) {
  // Full colour, through the accumulation buffer and through the software accumulation.
  for (int hw : {0, 1}) {
    use(AllHardware[hw]);
    struct Case {
      int pw, ph;
      float cx, cy;
      int texture;
    } cases[] = {{9, 7, 30, 20, 0},   {16, 16, 3, 40, 0},  {13, 20, 58, 2, 0}, {13, 20, 58, 40, 0},
                 {9, 7, 30, 20, 1},   {16, 16, 3, 40, 1},  {13, 20, 58, 2, 1}, {13, 20, 58, 40, 1},
                 {12, 9, 30.5f, 20, 1}};
    const auto canvas = randomColours(size_t(W) * H, 21), z = randomColours(size_t(W) * H, 22);
    for (const Case& c : cases)
      for (int type : {1, 2, 6, 7, 8, 9})
        for (int po : {100, 99, 50}) {
          SCOPED_TRACE(std::string(AllHardware[hw].name) + ", " + std::to_string(c.pw) + " x " +
                       std::to_string(c.ph) + " at " + std::to_string(c.cx) + ", " + std::to_string(c.cy) +
                       (c.texture ? " texture" : " meshes") + " type " + std::to_string(type) + " opacity " +
                       std::to_string(po));
          paintTextureCutPaste = c.texture;
          releasePastes();
          PaintPaste* p = paste(c.pw, c.ph, blendPaste(c.pw, c.ph, 5));
          PointStroke s({c.cx, c.cy});
          s->paste_blend_type = uint8_t(type);
          s.set(&s->chBrushColor, float(po));
          write(1, canvas), write(2, z);
          const auto [wantBack, wantZ] = reference(s.get(), p, type, po);
          // The plane left the target and the colour left current, as a clear after the stroke
          // shows them at the paste's centre.
          const size_t centre = size_t(std::floor(c.cy)) * W + size_t(std::floor(c.cx));
          clear();
          const uint32_t wantLeft[2] = {back()[centre], plane(SRC_ZBUFFER)[centre]};
          write(1, canvas), write(2, z);
          render(s.get(), 2, Colour1);
          const auto gotBack = back(), gotZ = plane(SRC_ZBUFFER);
          clear();
          EXPECT_EQ(back()[centre], wantLeft[0]);
          EXPECT_EQ(plane(SRC_ZBUFFER)[centre], wantLeft[1]);
          int wrong = 0;
          for (int r = 0; r < H; ++r)
            for (int k = 0; k < W; ++k) {
              const size_t i = size_t(r) * W + k;
              const int pc = k - (int(std::floor(c.cx)) - c.pw / 2), pr = r - (int(std::floor(c.cy)) - c.ph / 2);
              const bool inside = pc >= 0 && pr >= 0 && pc < c.pw && pr < c.ph;
              const uint32_t mask = inside ? 0xFFFFFFFFu : 0x00FFFFFFu;
              wrong += ((gotBack[i] ^ wantBack[i]) & mask) != 0 || (inside && gotZ[i] != wantZ[i]);
            }
          EXPECT_EQ(wrong, 0);
        }
  }
}

// A w x h paste opaque but for its clear last row and column, in one colour.
std::vector<uint32_t> squarePaste(int w, int h, uint32_t colour = 0xFFFFFF) {
  std::vector<uint32_t> v(size_t(w) * h);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c)
      v[size_t(r) * w + c] = (colour & 0xFFFFFF) | (c == w - 1 || r == h - 1 ? 0u : 0xFF000000u);
  return v;
}

class Shadow : public PasteScreen {
 protected:
  Shadow() : PasteScreen(320, 240) {}
  // A white shadow of a 40 x 40 paste at (90, 120) on black, the paste itself at (250, 120).
  std::vector<uint32_t> shadow(int32_t mode, float softness, float opacity = 60) {
    PointStroke s({250, 120, 90, 120});
    s->aux_draw_type = 1;
    s.set(&s->chShadSoftness, softness);
    s.set(&s->chShadColour, opacity);
    write(1, std::vector<uint32_t>(size_t(W) * H, 0));
    render(s.get(), mode, 0xFFFFFF);
    return back();
  }
};

#ifdef ZELKO_OPENCV
TEST_F(Shadow, SoftShadowIsTheBoxBlurOfTheSilhouetteTimesItsOpacity) {
  const int pw = 40, ph = 40;
  paste(pw, ph, squarePaste(pw, ph));
  // The silhouette as drawn: the paste's alpha at 60 per cent.
  cv::Mat silhouette = cv::Mat::zeros(H, W, CV_8UC1);
  for (int r = 0; r < ph - 1; ++r)
    for (int c = 0; c < pw - 1; ++c) silhouette.at<uint8_t>(120 - ph / 2 + r, 90 - pw / 2 + c) = 255 * 60 / 100;
  cv::Mat blurred;
  cv::blur(silhouette, blurred, cv::Size(30, 30));
  for (int rgb : {1, 0}) {
    SCOPED_TRACE(rgb ? "full colour" : "reduced colour");
    use(AllHardware[rgb ? 1 : 3]);
    const auto got = shadow(2, 30);
    int worst = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < 180; ++x)
        worst = std::max(worst, std::abs(red(got[size_t(y) * W + x]) - int(blurred.at<uint8_t>(y, x))));
    EXPECT_LE(worst, 1);
    EXPECT_GT(red(got[size_t(120) * W + 90 - 20 - 10]), 0) << "blurred beyond the silhouette";
  }
}
#endif

TEST_F(Shadow, SoftnessZeroOrDirectModeIsHardAndTheBoxStopsAt200) {
  const int pw = 40, ph = 40;
  paste(pw, ph, squarePaste(pw, ph));
  // Hard: the silhouette's own alpha inside, nothing one pixel outside.
  for (auto [mode, softness] : {std::pair{2, 0.0f}, {3, 0.0f}, {0, 30.0f}}) {
    SCOPED_TRACE("mode " + std::to_string(mode) + " softness " + std::to_string(softness));
    const auto got = shadow(mode, softness, 100);
    EXPECT_EQ(red(got[size_t(120) * W + 90]), 255);
    EXPECT_EQ(red(got[size_t(120) * W + 90 - pw / 2]), 255);
    EXPECT_EQ(red(got[size_t(120) * W + 90 - pw / 2 - 1]), 0);
  }
  // 250 blurs as 200 does, 150 less.
  const auto at200 = shadow(2, 200), at250 = shadow(2, 250), at150 = shadow(2, 150);
  EXPECT_EQ(at250, at200);
  EXPECT_NE(at150, at200);
}

// The soft shadow by its whole-frame sequence, then the paste itself, as p_paintDrawPaste
// draws a shadow stroke in mode 2: the canvas read, the shape drawn white on black and read,
// its red blurred over the whole frame and written as alpha under the canvas's colours, the
// colour laid through that alpha over the canvas.
class WholeFrameShadow : public Shadow {
 protected:
  std::vector<uint32_t> wholeFrame(PaintStroke* s, PaintPaste* p, uint32_t colour) {
    startStroke(s);
    readsource(SRC_AUTO);
    wmpack(0x00FFFFFF);
    std::vector<uint8_t> canvas(size_t(W) * H * 4), shape(size_t(W) * H * 4);
    PaintReadBuffer(canvas.data(), TileCurrent, 32, SRC_AUTO, 0, 0);
    blendfunction(BF_ONE, BF_ZERO);
    cpack(0);
    clear();
    float ix0, iy0, ix1, iy1, x, y;
    p_getPastePoints(s, &ix0, &iy0, &ix1, &iy1);
    p_worldToScreen(PaintZoomNumeric.Value, TilePanX, TilePanY, &x, &y, ix1, iy1);
    const float zf = p_getZfactor(PaintZoomNumeric.Value);
    blendfunction(BF_SA, BF_MSA);
    p_drawPasteImage(p, false, x, y, 1, 0xFFFFFF, int32_t(p_getShadColour(s)), zf * p_getShadScaleX(s),
                     zf * p_getShadScaleY(s), p_getShadShearX(s), p_getShadShearY(s), 0);
    blendfunction(BF_ONE, BF_ZERO);
    readsource(SRC_AUTO);
    PaintReadBuffer(shape.data(), TileCurrent, 32, SRC_AUTO, 0, 0);
    p_boxFilterRed(shape.data(), std::min(int32_t(p_getShadSoftness(s)), 200));
    for (size_t i = 0; i < size_t(W) * H; ++i) {
      shape[i * 4] = shape[i * 4 + 3];
      std::memcpy(&shape[i * 4 + 1], &canvas[i * 4 + 1], 3);
    }
    wmpack(0xFFFFFFFF);
    PaintDisplayBuffer(shape.data(), TileCurrent, 32, 0, 0);
    wmpack(0x00FFFFFF);
    popmatrix();
    blendfunction(BF_DA, BF_MDA);
    cpack(colour);
    glcompat(GLC_OLDPOLYGON, 0);
    rectf(Coord(PaintImageBufferX), Coord(PaintImageBufferY), Coord(PaintImageBufferXX + 1),
          Coord(PaintImageBufferYY + 1));
    glcompat(GLC_OLDPOLYGON, 1);
    blendfunction(BF_SA, BF_MSA);
    pushmatrix();
    p_loadTRS(s);
    p_drawPaste(s, p, 0, colour, 2, 0, 0);
    popmatrix();
    p_setSubPixel(0);
    wmpack(0xFFFFFFFF);
    readsource(SRC_AUTO);
    blendfunction(BF_ONE, BF_ZERO);
    return back();
  }
  // Renders `s` over `canvas` and holds the back plane to the whole-frame sequence's, every
  // byte; the plane rendered.
  std::vector<uint32_t> expectWholeFrame(PaintStroke* s, PaintPaste* p, const std::vector<uint32_t>& canvas) {
    write(1, canvas);
    const auto want = wholeFrame(s, p, Colour1);
    write(1, canvas);
    render(s, 2, Colour1);
    const auto got = back();
    int wrong = 0, first = -1;
    for (size_t i = 0; i < got.size(); ++i)
      if (got[i] != want[i]) first = first < 0 ? int(i) : first, ++wrong;
    EXPECT_EQ(wrong, 0) << "first at " << first % W << ", " << first / W;
    return got;
  }
};

// Drawn within the part of the frame the blur reaches, the shadow leaves every byte of the
// back plane as the whole-frame sequence does: its alpha cleared beyond that part, under
// shear, shadow scale, rotation and stroke scale, cut at each edge of the frame, off the
// frame, odd sizes and boxes wider than the frame, meshes and textures.
TEST_F(WholeFrameShadow, TheShadowOfThePartTheBlurReachesIsTheWholeFrames) {
  use(AllHardware[1]);
  struct Case {
    const char* name;
    int pw, ph;
    float x1, y1, softness, shearX, shearY, scaleX, scaleY, rotation, strokeScale;
    int texture;
  } cases[] = {
      {"inside", 40, 40, 90, 120, 30, 0, 0, 1, 1, 0, 1, 0},
      {"odd, cut at the bottom left", 41, 37, 6, 9, 31, 0, 0, 1, 1, 0, 1, 0},
      {"cut at the top right", 40, 40, 310, 232, 17, 0, 0, 1, 1, 0, 1, 1},
      {"sheared and scaled", 33, 21, 200, 150, 25, 12, -7, 1.5f, 0.7f, 0, 1, 0},
      {"rotated and stroke scaled", 40, 30, 120, 100, 20, 5, 0, 1, 1, 30, 1.3f, 1},
      {"box beyond the frame", 40, 40, 160, 120, 250, 0, 0, 1, 1, 0, 1, 0},
      {"off the frame", 20, 20, -80, 120, 30, 0, 0, 1, 1, 0, 1, 0},
      {"a box of 2", 9, 9, 150, 40, 2, 0, 0, 1, 1, 0, 1, 1},
  };
  const auto canvas = randomColours(size_t(W) * H, 5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    releasePastes();
    paintTextureCutPaste = c.texture;
    auto pixels = randomColours(size_t(c.pw) * c.ph, 9);
    PaintPaste* p = paste(c.pw, c.ph, pixels);
    PointStroke s({250, 120, c.x1, c.y1});
    s->aux_draw_type = 1;
    s.set(&s->chShadSoftness, c.softness);
    s.set(&s->chShadColour, 70);
    s.set(&s->chShadShearX, c.shearX), s.set(&s->chShadShearY, c.shearY);
    s.set(&s->chShadScaleX, c.scaleX), s.set(&s->chShadScaleY, c.scaleY);
    s.set(&s->chRZ, c.rotation), s.set(&s->chSX, c.strokeScale), s.set(&s->chSY, c.strokeScale);
    const auto got = expectWholeFrame(s.get(), p, canvas);
    int shadowed = 0;
    for (size_t i = 0; i < got.size(); ++i) shadowed += (got[i] >> 24) != 0;
    EXPECT_EQ(shadowed == 0, c.x1 < 0) << "the shadow's alpha";
  }
}

// Where the paste's texels fall on pixels one for one, the shape comes from the paste's own
// pixels: with softness 1 (no blur) each pixel of the shadow's alpha is the drawn shape's, and
// the back plane is the whole-frame sequence's, every byte. Even and odd sizes, cut at each
// edge of the frame, opacities from 0 to 100, the stroke moved by whole pixels, and moves by a
// fraction of a pixel, a shear and a shadow scale that draw the texture instead.
TEST_F(WholeFrameShadow, TheShapeFromThePastesPixelsIsTheDrawnShape) {
  use(AllHardware[1]);
  struct Case {
    int pw, ph;
    float x1, y1, opacity, softness, dx, shearX, scaleY, tx = 0, ty = 0;  // tx, ty: the stroke's move
  } cases[] = {
      {40, 40, 90, 120, 60, 1, 0, 0, 1},     {41, 37, 160, 100, 100, 1, 0, 0, 1},  {33, 20, 5, 7, 37, 1, 0, 0, 1},
      {36, 45, 310, 230, 1, 1, 0, 0, 1},     {120, 90, 150, 120, 0, 2, 0, 0, 1},   {25, 31, 100, 60, 99, 3, 0, 0, 1},
      {40, 40, 90, 120, 60, 1, 0.5f, 0, 1},  {40, 40, 90, 120, 60, 1, 0.25f, 0, 1}, {40, 40, 90, 120, 60, 1, 0, 3, 1},
      {40, 40, 90, 120, 60, 1, 0, 0, 0.5f},  {40, 40, 90, 120, 60, 1, 0, 0, 1, 12, -7},
      {40, 40, 90, 120, 60, 1, 0, 0, 1, 3.5f, 0},
  };
  const auto canvas = randomColours(size_t(W) * H, 17);
  paintTextureCutPaste = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pw) + " x " + std::to_string(c.ph) + " at " + std::to_string(c.x1 + c.dx + c.tx) +
                 ", " + std::to_string(c.y1 + c.ty) + " opacity " + std::to_string(c.opacity) + " softness " +
                 std::to_string(c.softness));
    releasePastes();
    PaintPaste* p = paste(c.pw, c.ph, randomColours(size_t(c.pw) * c.ph, 23));
    PointStroke s({250, 120, c.x1 + c.dx, c.y1});
    s->aux_draw_type = 1;
    s.set(&s->chShadSoftness, c.softness);
    s.set(&s->chShadColour, c.opacity);
    s.set(&s->chShadShearX, c.shearX), s.set(&s->chShadScaleY, c.scaleY);
    s.set(&s->chTX, c.tx), s.set(&s->chTY, c.ty);
    expectWholeFrame(s.get(), p, canvas);
  }
}

// The box filter of the soft shadow against the summed-area formula it replaced: per pixel,
// the sum over the box clipped to the frame plus half the clipped area, divided by that area.
// Frames narrower and shorter than the box, single rows and columns, odd and even boxes, and
// pictures whose quotients fall on whole numbers and halves.
TEST(BoxFilterRed, EqualsTheSummedAreaFormulaAndLeavesTheOtherBytes) {
  paint_test::Keep<int16_t> keepW(FrameWidth), keepH(FrameHeight);
  paint_test::Keep<int32_t> keepPixels(FramePixelSize);
  paint_test::Keep<void*> keepBuffer(IP_Buffer);
  struct Case {
    int w, h, size;
  };
  const Case cases[] = {{1, 1, 2},   {7, 5, 2},    {37, 23, 3},   {37, 23, 8},    {64, 1, 5},
                        {1, 50, 9},  {90, 70, 201}, {300, 170, 200}, {301, 171, 199}, {250, 40, 250}};
  for (const Case& c : cases)
    for (int picture : {0, 1, 2}) {
      SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + " box " + std::to_string(c.size) +
                   " picture " + std::to_string(picture));
      FrameWidth = int16_t(c.w), FrameHeight = int16_t(c.h), FramePixelSize = c.w * c.h;
      std::vector<uint32_t> work(size_t(c.w) * c.h);
      IP_Buffer = work.data();
      auto image = randomColours(size_t(c.w) * c.h, uint32_t(7 + picture));
      for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
          uint32_t& p = image[size_t(y) * c.w + x];
          const uint32_t r = picture == 0 ? p >> 24 : picture == 1 ? 255u : (x + y) % 2 ? 255u : 0u;
          p = (p & 0x00FFFFFFu) | r << 24;
        }
      // The clipped sums through a summed-area table.
      std::vector<int64_t> table(size_t(c.w + 1) * (c.h + 1), 0);
      for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x)
          table[size_t(y + 1) * (c.w + 1) + x + 1] = int64_t(image[size_t(y) * c.w + x] >> 24) +
                                                      table[size_t(y) * (c.w + 1) + x + 1] +
                                                      table[size_t(y + 1) * (c.w + 1) + x] -
                                                      table[size_t(y) * (c.w + 1) + x];
      const int before = c.size / 2, after = c.size - 1 - before;
      auto want = image;
      for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
          const int x0 = std::max(x - before, 0), x1 = std::min(x + after, c.w - 1) + 1;
          const int y0 = std::max(y - before, 0), y1 = std::min(y + after, c.h - 1) + 1;
          auto at = [&](int tx, int ty) { return table[size_t(ty) * (c.w + 1) + tx]; };
          const int64_t sum = at(x1, y1) - at(x0, y1) - at(x1, y0) + at(x0, y0);
          const int64_t area = int64_t(x1 - x0) * (y1 - y0);
          uint32_t& p = want[size_t(y) * c.w + x];
          p = (p & 0x00FFFFFFu) | uint32_t((sum + area / 2) / area) << 24;
        }
      p_boxFilterRed(reinterpret_cast<uint8_t*>(image.data()), c.size);
      int wrong = 0;
      for (size_t i = 0; i < image.size(); ++i) wrong += image[i] != want[i];
      EXPECT_EQ(wrong, 0);
    }
  // Below a box of 2, or without the working buffer, nothing changes.
  FrameWidth = 9, FrameHeight = 4, FramePixelSize = 36;
  std::vector<uint32_t> work(36);
  const auto image = randomColours(36, 3);
  for (auto [size, buffer] : {std::pair{1, work.data()}, {0, work.data()}, {5, nullptr}}) {
    IP_Buffer = buffer;
    auto got = image;
    p_boxFilterRed(reinterpret_cast<uint8_t*>(got.data()), size);
    EXPECT_EQ(got, image) << "box " << size;
  }
}

// The centres of the drawn texture quads.
std::vector<std::pair<double, double>> quadCentres(const Calls& calls) {
  std::vector<std::pair<double, double>> out;
  for (const auto& q : calls.polygons()) {
    double x = 0, y = 0;
    for (const auto& v : q) x += v.first / double(q.size()), y += v.second / double(q.size());
    out.push_back({x, y});
  }
  return out;
}

class Trail : public PasteScreen {
 protected:
  Trail() : PasteScreen(320, 240) {}
};

TEST_F(Trail, CopiesAtEveryImagePixelOrEveryStepTowardsTheSecondPoint) {
  struct Case {
    int32_t mode, texture, zoom;
    const char* call;  // one a copy
    std::vector<double> distances;  // screen x from the paste, the paste last
  } cases[] = {
      {2, 1, 1, "bgnpolygon", {}},
      {3, 1, 1, "bgnpolygon", {}},
      {0, 1, 1, "bgnpolygon", {30, 25, 20, 15, 10, 5, 0}},
      {0, 0, 1, "lrectwrite", {}},  // the direct pixel write, spaced by the step as well
      {2, 1, 2, "bgnpolygon", {}},
  };
  for (int d = 30; d >= 0; --d) cases[0].distances.push_back(d), cases[1].distances.push_back(d);
  cases[3].distances = cases[2].distances;
  for (int d = 30; d >= 0; --d) cases[4].distances.push_back(2 * d);
  paste(8, 8, squarePaste(8, 8));
  paintGeometryPasteStepNumeric.Value = 5;
  for (auto& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " texture " + std::to_string(c.texture) +
                 " zoom " + std::to_string(c.zoom));
    paintTextureCutPaste = c.texture;
    PaintZoomNumeric.Value = c.zoom;
    p_setImageBufferCoord();
    for (uint8_t aux : {5, 6}) {
      PointStroke s({100, 100, 130, 100});
      s->aux_draw_type = aux;
      Calls calls;
      render(s.get(), c.mode, 0x00FF00);
      ASSERT_EQ(calls.count(c.call), c.distances.size()) << "aux " << int(aux);
      if (c.texture) {
        // The paste last, at the first point: its pixel 4 of 8 fills the screen block of that
        // image pixel, so the quad's middle is the block's left edge, half a screen pixel left
        // of the block's first pixel centre at every zoom.
        const auto centres = quadCentres(calls);
        float x0, y0;
        p_worldToScreen(c.zoom, TilePanX, TilePanY, &x0, &y0, 100, 100);
        EXPECT_NEAR(centres.back().first, x0 - 0.5, 1e-3);
        for (size_t i = 0; i < centres.size(); ++i)
          EXPECT_NEAR(centres[i].first - centres.back().first, c.distances[i], 1e-3) << i;
      }
    }
  }
}

TEST_F(Trail, DirectPixelWriteOnlyWhenNothingTransformsThePaste) {
  paste(8, 8, squarePaste(8, 8));
  struct Case {
    const char* name;
    float scale, rotation, shear, shadowScale;
    int32_t zoom, rgb, texture;
    bool direct;
  } cases[] = {
      {"plain", 1, 0, 0, 1, 1, 1, 0, true},
      {"scale 1.00005", 1.00005f, 0, 0, 1, 1, 1, 0, true},
      {"scale 1.001", 1.001f, 0, 0, 1, 1, 1, 0, false},
      {"rotation 0.00005", 1, 0.00005f, 0, 1, 1, 1, 0, true},
      {"rotation 0.001", 1, 0.001f, 0, 1, 1, 1, 0, false},
      {"shadow shear 0.001", 1, 0, 0.001f, 1, 1, 1, 0, false},
      {"shadow scale 1.001", 1, 0, 0, 1.001f, 1, 1, 0, false},
      {"zoom 2", 1, 0, 0, 1, 2, 1, 0, false},
      {"textures", 1, 0, 0, 1, 1, 1, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    paintTextureCutPaste = c.texture;
    PaintZoomNumeric.Value = c.zoom;
    p_setImageBufferCoord();
    PointStroke s({100, 100});
    s.set(&s->chSX, c.scale), s.set(&s->chSY, c.scale), s.set(&s->chRZ, c.rotation);
    s.set(&s->chShadShearX, c.shear), s.set(&s->chShadScaleY, c.shadowScale);
    Calls calls;
    render(s.get(), 0, 0);
    EXPECT_EQ(calls.count("lrectwrite") == 1, c.direct);
    EXPECT_EQ(calls.count("v2f") == 0, c.direct);
  }
}

// A second point far off the canvas: only the copies that can reach the screen are drawn,
// each where the whole trail puts it (the same back plane as a trail from a nearer second
// point on the same step grid), and no conversion of the distance overflows.
TEST_F(Trail, FarSecondPointDrawsOnlyTheCopiesThatReachTheScreen) {
  struct Mode {
    int32_t mode, texture;
    const char* call;
    size_t control;  // copies of the 30-pixel trail and the paste
  } modes[] = {
      {2, 1, "bgnpolygon", 31},
      {2, 0, "bgnqstrip", 31},  // the mesh
      {0, 0, "lrectwrite", 7},  // the direct pixel write, spaced by the step
  };
  struct Far {
    float x1;       // the second point (y 100), the first at (100, 100)
    float nearer;   // on the same step grid, its trail also crossing the whole canvas; 0: none
  } points[] = {{130, 130}, {20100, 600}, {-19900, -300}, {100 + 3e9f, 0}, {100 - 3e9f, 0}};
  paste(8, 8, squarePaste(8, 8));
  paintGeometryPasteStepNumeric.Value = 5;
  for (const auto& m : modes) {
    paintTextureCutPaste = m.texture;
    size_t perCopy = 0;
    for (const auto& p : points) {
      SCOPED_TRACE("mode " + std::to_string(m.mode) + " texture " + std::to_string(m.texture) +
                   " to " + std::to_string(p.x1));
      const auto drawn = [&](float x1, size_t* count) {
        fill(1, 0xFF000000u);
        fill(2, 0);
        PointStroke s({100, 100, x1, 100});
        s->aux_draw_type = 5;
        Calls calls;
        render(s.get(), m.mode, 0x00FF00);
        *count = calls.count(m.call);
        return back();
      };
      size_t count = 0;
      const auto got = drawn(p.x1, &count);
      if (p.x1 == 130) {
        ASSERT_EQ(count % m.control, 0u);
        perCopy = count / m.control;
        ASSERT_GT(perCopy, 0u);
        continue;
      }
      // The copies over the canvas's width, those reaching it from either side, and the paste.
      const size_t step = m.mode == 0 ? 5 : 1;
      EXPECT_LE(count, (size_t(W) / step + 32) * perCopy);
      if (p.nearer != 0) {
        size_t nearer = 0;
        EXPECT_EQ(got, drawn(p.nearer, &nearer));
      }
    }
  }
}

// Each variant by the number and kind of pastes it draws; a stroke of one point puts shadow
// and trail on its first point.
TEST_F(Trail, AuxDrawTypeChoosesTheVariant) {
  paintTextureCutPaste = 1;
  paste(8, 8, squarePaste(8, 8));
  struct Case {
    uint8_t aux, blend;
    bool onePoint;
    size_t quads;
  } cases[] = {
      {0, 0, false, 1}, {2, 0, false, 1}, {7, 0, false, 1}, {9, 0, false, 1}, {1, 0, false, 2},
      {1, 11, false, 1}, {5, 11, false, 30}, {4, 0, false, 3}, {3, 0, false, 1},
      {1, 0, true, 2}, {5, 0, true, 1}, {6, 0, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("aux " + std::to_string(c.aux) + " blend " + std::to_string(c.blend) +
                 (c.onePoint ? " one point" : ""));
    PointStroke two({100, 100, 130, 100}), one({100, 100});
    PointStroke& s = c.onePoint ? one : two;
    s->aux_draw_type = c.aux;
    s->paste_blend_type = c.blend;
    Calls calls;
    render(s.get(), 2, 0);
    EXPECT_EQ(calls.count("bgnpolygon"), c.quads);
    if (c.onePoint) {
      // At the point, the quad half a pixel left of the pixel centres.
      for (const auto& centre : quadCentres(calls)) EXPECT_NEAR(centre.first, 99.5, 1e-3);
    }
  }
  // Without its paste a stroke draws nothing; in the preview mode only its outline.
  PointStroke s({100, 100});
  p_free(&s->paste_name);
  s->paste_name = p_strdup("no such paste");
  {
    Calls calls;
    render(s.get(), 2, 0);
    EXPECT_EQ(calls.count("bgnpolygon") + calls.count("lrectwrite") + calls.count("bgnpoint"), 0u);
  }
}

}  // namespace
