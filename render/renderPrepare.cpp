// The layer's pictures brought up to date before it is drawn: the working matte, the matte
// extent, the layer picture (front colour with the matte and transparency as alpha, blurred
// when asked) and the shadow picture (shadow colour with the box-filtered matte as alpha).
// The combine and the shadow run in the graphics where the window has alpha planes, else in
// software on all processors.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/eval.h"
#include "imgproc/ip.h"
#include "imgproc/ip_colour.h"
#include "imgproc/mp.h"
#include "platform/irisgl/gl.h"
#include "render/render.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/pointer.h"
#include "shell/tile.h"
#include "zevezazave/frameGeometry.h"

namespace {

// What the per-pixel workers read, set before each fork. The combine and the software shadow
// share the alpha table and never run at the same time.
const uint8_t* CombineFront = nullptr;
const uint8_t* CombineMatte = nullptr;
uint8_t* CombineDest = nullptr;
uint8_t AlphaTable[256];
int32_t AlphaTableOn = 0;
uint8_t ShadowColour[3];  // blue, green, red
// A layer drawn as colour already weighted by its alpha (blending mode 1): whatever scales the
// alpha here scales the colour too, and the shadow colour is weighted by the shadow's alpha.
bool Weighted = false;

void buildAlphaTable(float scale) {
  scale = std::clamp(scale, 0.0f, 1.0f);
  for (int i = 0; i < 256; ++i) AlphaTable[i] = uint8_t(float(i) * scale);
}

// The bytes of a 24-bit matte picture, whatever the pixel size of the partition's frames.
size_t matteBytes() { return size_t(std::max(FramePixelSize, 0)) * 3; }

inline uint8_t alphaOf(uint8_t v) { return AlphaTableOn ? AlphaTable[v] : v; }
inline uint8_t colourOf(uint8_t v) { return Weighted ? alphaOf(v) : v; }
// A colour byte weighted by an alpha byte, rounded.
inline uint8_t weigh(uint8_t v, uint8_t a) { return uint8_t((uint32_t(v) * a + 127) / 255); }

void combineFork() {
  int32_t offset = 0, count = 0;
  MpForkInfo(&offset, &count);
  const uint8_t* f = CombineFront ? CombineFront + size_t(offset) * 3 : nullptr;
  const uint8_t* m = CombineMatte ? CombineMatte + size_t(offset) * 3 : nullptr;
  uint8_t* d = CombineDest + size_t(offset) * 4;
  if (f && m) {
    for (int32_t i = 0; i < count; ++i, f += 3, m += 3, d += 4) {
      d[0] = alphaOf(m[0]);
      d[1] = colourOf(f[0]);
      d[2] = colourOf(f[1]);
      d[3] = colourOf(f[2]);
    }
  } else if (f) {
    const uint8_t a = alphaOf(255);
    for (int32_t i = 0; i < count; ++i, f += 3, d += 4) {
      d[0] = a;
      d[1] = colourOf(f[0]);
      d[2] = colourOf(f[1]);
      d[3] = colourOf(f[2]);
    }
  } else {
    const uint8_t white = colourOf(255);
    for (int32_t i = 0; i < count; ++i, m += 3, d += 4) {
      d[0] = alphaOf(m[0]);
      d[1] = d[2] = d[3] = white;
    }
  }
}

void shadowFork() {
  int32_t offset = 0, count = 0;
  MpForkInfo(&offset, &count);
  const uint8_t* f = CombineFront + size_t(offset) * 3;
  uint8_t* d = CombineDest + size_t(offset) * 4;
  for (int32_t i = 0; i < count; ++i, f += 3, d += 4) {
    const uint8_t a = alphaOf(f[0]);
    d[0] = a;
    d[1] = Weighted ? weigh(ShadowColour[0], a) : ShadowColour[0];
    d[2] = Weighted ? weigh(ShadowColour[1], a) : ShadowColour[1];
    d[3] = Weighted ? weigh(ShadowColour[2], a) : ShadowColour[2];
  }
}

// The tiles a frame-size graphics pass runs over: the four quarters when the frame is tiled.
template <class Pass>
void forEachTile(Pass pass) {
  if (Tiles) {
    for (int16_t tile = 3; tile <= 6; ++tile) pass(tile);
  } else {
    pass(0);
  }
}

// Writes the first byte of every pixel of a 24-bit picture into the alpha planes.
void writeAlphaPlanes(const uint8_t* picture, int16_t tile) {
  wmpack(0xFF000000u);
  pixmode(PM_SHIFT, 8);
  lrectwriteBuffer(picture, tile, 24);
  pixmode(PM_SHIFT, 0);
}

void combine(const uint8_t* front, const uint8_t* matte, float transparency, bool weighted, uint8_t* dest) {
  AlphaTableOn = transparency > 0;
  if (AlphaTableOn) buildAlphaTable((100.0f - transparency) * 0.01f);
  Weighted = weighted;
  if (!dest || (!front && !matte) || FramePixelSize <= 0) return;
  CombineFront = front;
  CombineMatte = matte;
  CombineDest = dest;
  MpFork(combineFork, FramePixelSize, 0);
}

void shadowGraphics(const uint8_t* filtered, uint8_t* shadow, int16_t r, int16_t g, int16_t b, int16_t transparency,
                    int16_t tile, bool weighted) {
  if (!filtered || !shadow) return;
  writeAlphaPlanes(filtered, tile);
  if (transparency > 0) RenderFadeAlphaPlanes(uint32_t(std::min<int32_t>(transparency, 255)));
  wmpack(0x00FFFFFFu);
  cpack(uint32_t(r & 0xFF) | uint32_t(g & 0xFF) << 8 | uint32_t(b & 0xFF) << 16);
  // Weighted, the colour is scaled by the alpha just written.
  if (weighted) blendfunction(BF_DA, BF_ZERO);
  glcompat(GLC_OLDPOLYGON, 0);
  rectfs(FrameBufferX, FrameBufferY, Scoord(FrameBufferXX + 1), Scoord(FrameBufferYY + 1));
  glcompat(GLC_OLDPOLYGON, 1);
  if (weighted) blendfunction(BF_ONE, BF_ZERO);
  lrectreadBuffer(shadow, tile, 32);
  wmpack(0xFFFFFFFFu);
}

void shadowSoftware(const uint8_t* filtered, uint8_t* shadow, int16_t r, int16_t g, int16_t b, int16_t transparency,
                    bool weighted) {
  AlphaTableOn = transparency > 0;
  if (AlphaTableOn) buildAlphaTable(1.0f - float(transparency) / 255.0f);
  Weighted = weighted;
  if (!filtered || !shadow || FramePixelSize <= 0) return;
  CombineFront = filtered;
  CombineDest = shadow;
  ShadowColour[0] = uint8_t(b);
  ShadowColour[1] = uint8_t(g);
  ShadowColour[2] = uint8_t(r);
  MpFork(shadowFork, FramePixelSize, 0);
}

void generateShadow(const uint8_t* matte, uint8_t* shadow, uint8_t* filtered, int16_t r, int16_t g, int16_t b,
                    int16_t transparency, int16_t softness, int16_t cropSoftness, int32_t matteOn, int32_t refilter,
                    bool weighted) {
  if (!shadow) return;
  if (matteOn == 0 && cropSoftness <= 0) {
    const uint8_t a = uint8_t(255 - std::clamp<int32_t>(transparency, 0, 255));
    const auto byte = [weighted, a](int16_t v) { return weighted ? weigh(uint8_t(v), a) : uint8_t(v); };
    const uint32_t colour = uint32_t(byte(r)) | uint32_t(byte(g)) << 8 | uint32_t(byte(b)) << 16 | uint32_t(a) << 24;
    IP_Clear_Buffer(shadow, int32_t(colour), 32);
    return;
  }
  if (!matte || !filtered) return;
  if (refilter) {
    if (softness > 0) {
      // The summed-area table needs the scratch buffer; without it the last filtered matte stays.
      if (IP_Buffer) {
        IP_Sum_Area_Table(matte, static_cast<float*>(IP_Buffer));
        IP_Rect_Filter(static_cast<const float*>(IP_Buffer), softness, softness, filtered);
      }
    } else {
      std::memcpy(filtered, matte, matteBytes());
    }
  }
  if (GraphicsVersion == 3 || GraphicsVersion == 4) {
    forEachTile([&](int16_t tile) { shadowGraphics(filtered, shadow, r, g, b, transparency, tile, weighted); });
  } else {
    shadowSoftware(filtered, shadow, r, g, b, transparency, weighted);
  }
}

}  // namespace

void RenderFadeAlphaPlanes(uint32_t t) {
  cpack(t << 24);
  blendfunction(BF_ZERO, BF_MSA);
  glcompat(GLC_OLDPOLYGON, 0);
  rectfs(FrameBufferX, FrameBufferY, Scoord(FrameBufferXX + 1), Scoord(FrameBufferYY + 1));
  glcompat(GLC_OLDPOLYGON, 1);
  blendfunction(BF_ONE, BF_ZERO);
}

void RenderGenerateFront(RenderContext* c, int32_t checkInterrupt) {
  if (!c) return;
  const bool interrupted = checkInterrupt && PointerRead();
  RenderGLBegin();
  // A matte-extent box about to move under a crop softness needs the matte copied again: the
  // working matte holds the rings of the old box, and the extent is measured unsoftened.
  if (c->cropMode == 2 && c->extentDirty && c->cropSoftness > 0) c->matteDirty = 1;
  if (c->matteDirty) {
    if (c->matteOn) {
      if (c->matteImage && c->workMatte) {
        if (c->matteInvert) IP_Negative_Buffer(c->matteImage, c->workMatte);
        else std::memcpy(c->workMatte, c->matteImage, matteBytes());
      }
    } else {
      IP_Clear_Buffer(c->workMatte, 0x00FFFFFF, 24);
    }
    // The extent follows the matte either way: without one it is the whole frame.
    c->extentDirty = 1;
  }
  if (c->cropMode == 2 && c->extentDirty) {
    RenderComputeMatteExtent(c);
    c->extentDirty = 0;
  }
  if (c->matteDirty || c->frontDirty) {
    if (c->matteDirty && !interrupted) RenderSoftenCrop(c);
    if (GraphicsAlpha == 0) {
      RenderCombineSoftware(c);
    } else {
      pushviewport();
      GraphicsFrameMask();
      forEachTile([c](int16_t tile) { RenderCombineGraphics(c, tile); });
      popviewport();
    }
    if (!interrupted && c->blur > 0 && c->layerImage) {
      MpSpanInit();  // the whole layer, whatever crop box another module left to the workers
      IP_Channel_Rect_Filter(c->layerImage, c->blur, c->blur, int16_t(c->matteOn ? 15 : 7), c->layerImage, 32);
    }
    if (c->renderType == 1) RenderTouchTexture(c);
    c->shadowDirty = 1;
    c->shadowFilterDirty = 1;
  }
  if (c->shadowDirty && !interrupted) RenderUpdateShadow(c);
  if (!interrupted) {
    c->frontDirty = 0;
    c->matteDirty = 0;
  }
}

void RenderComputeMatteExtent(RenderContext* c) {
  if (!c) return;
  int16_t x0 = 0, y0 = 0, x1 = int16_t(std::max(FrameWidth - 1, 0)), y1 = int16_t(std::max(FrameHeight - 1, 0));
  if (c->matteOn && c->cropMode == 2 && c->workMatte) {
    int16_t l, r, b, t;
    if (MatteEdgeDetect(c->workMatte, &l, &r, &b, &t)) {
      x0 = l;
      x1 = r;
      y0 = b;
      y1 = t;
    }
  }
  int32_t margin;
  if (c->shadowMode) margin = c->shadowSoftness < c->blur ? 2 * c->blur : c->shadowSoftness;
  else margin = c->blur > 0 ? 2 * c->blur : 0;
  if (margin > 0) {
    x0 = int16_t(std::max(0, x0 - margin));
    y0 = int16_t(std::max(0, y0 - margin));
    x1 = int16_t(std::min(x1 + margin, FrameWidth - 1));
    y1 = int16_t(std::min(y1 + margin, FrameHeight - 1));
  }
  c->extentX0 = x0;
  c->extentY0 = y0;
  c->extentX1 = x1;
  c->extentY1 = y1;
}

void RenderSoftenCrop(RenderContext* c) {
  if (!c || !c->cropSoftness) return;
  int16_t x0, x1, y0, y1;
  RenderGetCropBox(c, &x0, &x1, &y0, &y1);
  RenderSoftenMatte(c->workMatte, c->cropSoftness, x0, x1, y0, y1, 0);
}

void RenderSoftenMatte(uint8_t* buffer, int16_t softness, int16_t x0, int16_t x1, int16_t y0, int16_t y1,
                       int32_t is32) {
  if (!buffer || softness == 0 || FrameWidth <= 0 || FrameHeight <= 0) return;
  // Only the part of the box inside the frame is softened.
  const int32_t w = FrameWidth, h = FrameHeight;
  const int32_t bx0 = std::max<int32_t>(x0, 0), bx1 = std::min<int32_t>(x1, w - 1);
  const int32_t by0 = std::max<int32_t>(y0, 0), by1 = std::min<int32_t>(y1, h - 1);
  const int32_t s = std::min({int32_t(softness), bx1 - bx0, by1 - by0});
  if (s <= 0) return;
  const size_t stride = is32 ? 4 : 3;
  auto at = [&](int32_t x, int32_t y) -> uint8_t& { return buffer[(size_t(y) * size_t(w) + size_t(x)) * stride]; };
  for (int32_t i = 0; i < s; ++i) {
    // The raised cosine in the precision the layer has always had: the fraction in single
    // precision, its angle in double, the cosine in single, the weight rounded to single.
    const float fraction = float(i) / float(s);
    const float cosine = std::cos(float(double(fraction) * M_PI));
    const float weight = float((1.0 - double(cosine)) * 0.5);
    auto scale = [weight](uint8_t& b) { b = uint8_t(float(b) * weight); };
    for (int32_t x = bx0 + i; x <= bx1 - i; ++x) {
      scale(at(x, by0 + i));
      scale(at(x, by1 - i));
    }
    for (int32_t y = by0 + i + 1; y <= by1 - i - 1; ++y) {
      scale(at(bx0 + i, y));
      scale(at(bx1 - i, y));
    }
  }
}

void RenderCombineGraphics(RenderContext* c, int16_t tile) {
  if (!c || !c->layerImage) return;
  if (c->workMatte) writeAlphaPlanes(c->workMatte, tile);
  const bool fade = c->transparency > 0 && c->renderType != 1;
  const uint32_t t = fade ? uint32_t(std::min(c->transparency * 2.55f, 255.0f)) : 0;
  const bool weighted = c->blendMode == 1;
  if (fade && !weighted) RenderFadeAlphaPlanes(t);
  if (c->frontOn || c->matteOn) {
    const uint8_t* colour = c->frontOn ? c->frontImage : c->matteImage;
    wmpack(0x00FFFFFFu);
    if (colour) lrectwriteBuffer(colour, tile, 24);
  }
  // Weighted, the colour fades with the alpha.
  if (fade && weighted) {
    wmpack(0xFFFFFFFFu);
    RenderFadeAlphaPlanes(t);
  }
  lrectreadBuffer(c->layerImage, tile, 32);
  wmpack(0xFFFFFFFFu);
}

void RenderCombineSoftware(RenderContext* c) {
  if (!c) return;
  const uint8_t* front = !c->frontOn && c->matteOn ? nullptr : c->frontImage;
  combine(front, c->workMatte, c->renderType == 0 ? c->transparency : 0.0f, c->blendMode == 1, c->layerImage);
}

void RenderCombineFrontMatteTransparency(const uint8_t* front, const uint8_t* matte, float transparency,
                                         uint8_t* dest, bool weighted) {
  combine(front, matte, transparency, weighted, dest);
}

void RenderUpdateShadow(RenderContext* c) {
  if (!c || !c->shadowMode) return;
  const int16_t previous = CursorChange(0);
  // 0..100 as 0..255, whatever the float holds.
  const int16_t transparency = int16_t(std::clamp(EvalToInt32(c->shadowTransparency * 2.55f), 0, 255));
  // The shadow colour is never weighted by its alpha: for a layer drawn as weighted it is
  // weighted here, so that the shadow blends as ordinary alpha in every blending mode.
  generateShadow(c->workMatte, c->shadowImage, c->shadowMatte, c->shadowRed, c->shadowGreen, c->shadowBlue,
                 transparency, c->shadowSoftness, c->cropSoftness, c->matteOn, c->shadowFilterDirty,
                 c->blendMode == 1);
  c->shadowFilterDirty = 0;
  c->shadowDirty = 0;
  RenderTouchTexture(c);
  CursorChange(previous);
}

void RenderGenerateShadowBuffer(const uint8_t* matte, uint8_t* shadow, uint8_t* filtered, int16_t r, int16_t g,
                                int16_t b, int16_t transparency, int16_t softness, int16_t cropSoftness,
                                int32_t matteOn, int32_t refilter, bool weighted) {
  generateShadow(matte, shadow, filtered, r, g, b, transparency, softness, cropSoftness, matteOn, refilter, weighted);
}

void RenderShadowGraphics(const uint8_t* filtered, uint8_t* shadow, int16_t r, int16_t g, int16_t b,
                          int16_t transparency, int16_t tile) {
  shadowGraphics(filtered, shadow, r, g, b, transparency, tile, false);
}

void RenderShadowSoftware(const uint8_t* filtered, uint8_t* shadow, int16_t r, int16_t g, int16_t b,
                          int16_t transparency) {
  shadowSoftware(filtered, shadow, r, g, b, transparency, false);
}
