#include "paint/area_loop.h"

#include <algorithm>
#include <cstring>

#include "base/message.h"
#include "imgproc/colorspace.h"
#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "imgproc/ip_colour.h"
#include "paint/brush_checks.h"
#include "paint/brushdab.h"
#include "paint/brushes.h"
#include "paint/canvas.h"
#include "paint/canvas_loop.h"
#include "paint/controls.h"
#include "paint/cursor.h"
#include "paint/dab_rules.h"
#include "paint/flows.h"
#include "paint/grid.h"
#include "paint/modes.h"
#include "paint/palette.h"
#include "paint/prepare.h"
#include "paint/stamp.h"
#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "shell/pointer.h"
#include "zevezazave/frameGeometry.h"

namespace {

constexpr uint32_t Alpha = 0xFF000000, Colour = 0x00FFFFFF, RedBlue = 0x00FF00FF, All = 0xFFFFFFFF;
constexpr uint32_t White = 0x00FFFFFF;

enum Medium {
  Solid = 0, Clone = 1, Restore = 2, Wash = 3, Shade = 4, Smear = 5, Drag = 6, Morph = 7, Impression = 8,
  RecursiveClone = 9, Stamp = 10
};

// The area of the stroke, inclusive.
struct Area {
  int16_t left, right, bottom, top;
  bool holds(int16_t x, int16_t y) const { return x >= left && x <= right && y >= bottom && y <= top; }
};

void replace() { blendfunction(BF_ONE, BF_ZERO); }
void throughCoverage() { blendfunction(BF_DA, BF_MDA); }
// The blend that lays the destination over the source by the destination's alpha.
void underDestination() { blendfunction(BF_MDA, BF_DA); }

void copyOnItself(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  rectcopy(Screencoord(x1), Screencoord(y1), Screencoord(x2), Screencoord(y2), Screencoord(x1), Screencoord(y1));
}
void areaOnItself(const Area& a) { copyOnItself(a.left, a.bottom, a.right, a.top); }
void mask(const Area& a) { scrmask(a.left, a.right, a.bottom, a.top); }

// The area of the drawing plane cleared to `colour` in the channels of `channels`, the write
// mask left at colour only.
void clearArea(uint32_t colour, uint32_t channels) {
  wmpack(channels);
  cpack(colour);
  clear();
  wmpack(Colour);
}

// The area copied from the front plane into the drawing plane over `wipe`.
void snapshot(const Area& a, uint32_t wipe) {
  clearArea(wipe, Colour);
  readsource(SRC_FRONT);
  areaOnItself(a);
}

// The inclusive rectangle read from the read source into `out` (its width x height pixels),
// only as far as it lies on the screen: what lies beyond is left as `out` held it. False when
// the rectangle has more pixels than the frame-sized scratch buffers hold.
bool readOnScreen(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t* out) {
  if (!out || x2 < x1 || y2 < y1 || !p_rectFitsFrame(x1, y1, x2, y2)) return false;
  const int32_t cx1 = std::max<int32_t>(x1, 0), cy1 = std::max<int32_t>(y1, 0);
  const int32_t cx2 = std::min<int32_t>(x2, GraphicsMaxX), cy2 = std::min<int32_t>(y2, GraphicsMaxY);
  if (cx2 < cx1 || cy2 < cy1) return true;
  const size_t w = size_t(x2 - x1 + 1);
  if (cx1 == x1 && cx2 == x2 && cy1 == y1 && cy2 == y2) {
    lrectread(Screencoord(x1), Screencoord(y1), Screencoord(x2), Screencoord(y2), out);
    return true;
  }
  for (int32_t y = cy1; y <= cy2; ++y)
    lrectread(Screencoord(cx1), Screencoord(y), Screencoord(cx2), Screencoord(y),
              out + size_t(y - y1) * w + size_t(cx1 - x1));
  return true;
}

// The colour amount of BrushColorNumeric in the alpha byte.
uint32_t amountAlpha() { return uint32_t(p_colourAmountByte(BrushColorNumeric.Value) & 0xFF) << 24; }

// The back plane, which holds `colour` over the area, laid over the front plane's area at
// BrushColorNumeric percent: back = front x (1 - a) + back x a.
void mixWithFront(const Area& a, uint32_t channels) {
  if (BrushColorNumeric.Value == 100) return;
  readsource(SRC_FRONT);
  clearArea(amountAlpha(), Alpha);
  wmpack(channels);
  underDestination();
  areaOnItself(a);
  replace();
  wmpack(Colour);
}

// Every colour channel of the back plane's area multiplied by `factor`, through the
// accumulation buffer or its software form on IP_Buffer.
void multiplyArea(const Area& a, float factor) {
  if (GraphicsAcbuf) {
    acbuf(AC_CLEAR_ACCUMULATE, 1.0f);
    acbuf(AC_MULT, factor);
    acbuf(AC_RETURN, 1.0f);
    return;
  }
  auto* ip = static_cast<uint32_t*>(IP_Buffer);
  if (!readOnScreen(a.left, a.bottom, a.right, a.top, ip)) return;
  const int32_t w = a.right - a.left, h = a.top - a.bottom;
  IP_acbuf_32_Rect(IP_AC_CLEAR_ACCUMULATE, 1.0f, 0, 0, w, h, ip);
  IP_acbuf_32_Rect(IP_AC_MULT, factor, 0, 0, w, h, ip);
  IP_acbuf_32_Rect(IP_AC_RETURN, 1.0f, 0, 0, w, h, ip);
  lrectwrite(a.left, a.bottom, a.right, a.top, ip);
}

// Wash and shade: the area of the back plane takes the colour's chroma (wash) or has its
// luminance scaled by the colour's (shade), in YUV or HLS by paintWashShadeType.
void washShadeSetup(const Area& a, int32_t medium) {
  p_backbufferActive();
  readsource(SRC_FRONT);
  areaOnItself(a);
  readsource(SRC_BACK);
  const int r = int(PaintColor & 0xFF), g = int((PaintColor >> 8) & 0xFF), b = int((PaintColor >> 16) & 0xFF);
  const bool yuv = paintWashShadeType == 0;
  if (paintWashShadeType == 0 || paintWashShadeType == 1) {
    int keep = 0, c1 = 0, c2 = 0;  // luminance or lightness; U and V, or saturation and hue
    if (yuv)
      RgbToYuv(r, g, b, &keep, &c1, &c2);
    else
      RgbToHls(r, g, b, &c2, &keep, &c1);
    mask(a);
    if (yuv) IP_YUV_Screen(); else IP_HLS_Screen();
    if (medium == Wash) {
      clearArea(uint32_t(c2 & 0xFF) << 16 | uint32_t(c1 & 0xFF), RedBlue);
    } else {
      p_zbufferActive();
      replace();
      areaOnItself(a);
      p_backbufferActive();
      multiplyArea(a, float(keep) / 128.0f);
      wmpack(RedBlue);
      readsource(SRC_ZBUFFER);
      areaOnItself(a);
      readsource(SRC_BACK);
      wmpack(Colour);
    }
    if (yuv) IP_RGB_Screen(); else IP_RGB_from_HLS_Screen();
  }
  mixWithFront(a, All);
}

// The pixel of the front plane under the pointer mixed with the paint colour by the colour
// amount: the impression's target.
void impressionTarget(float target[3]) {
  uint32_t raw = 0;
  readsource(SRC_FRONT);
  lrectread(PointerX, PointerY, PointerX, PointerY, &raw);
  const uint32_t p = px::load32(reinterpret_cast<const uint8_t*>(&raw));
  const int32_t n = BrushColorNumeric.Value & 0xFFFF;
  for (int i = 0; i < 3; ++i) {
    const int32_t pc = int32_t((p >> (8 * i)) & 0xFF), cc = int32_t((PaintColor >> (8 * i)) & 0xFF);
    target[i] = float((pc * n + cc * (100 - n)) / 100);
  }
}

// The state of one area stroke.
struct Stroke {
  Area area;
  int32_t medium = Solid;
  uint32_t impression = 0;  // the impression's dab colour
};

void setup(Stroke& s) {
  const Area& a = s.area;
  const int32_t size = BrushSizeNumeric.Value;
  switch (s.medium) {
    case Clone:
      p_zbufferActive();
      snapshot(a, WipeColor);
      p_frontbufferActive();
      readsource(SRC_ZBUFFER);
      return;
    case Restore: return;
    case Wash:
    case Shade: washShadeSetup(a, s.medium); break;
    case Impression: s.impression = p_impressionStart(impressionTarget); return;
    case Smear:
    case Drag:
    case RecursiveClone:
      p_backbufferActive();
      snapshot(a, WipeColor);
      readsource(SRC_BACK);
      if (s.medium == Drag) {
        const int32_t h = size >> 1;
        BrushX = int16_t(PointerX - h), BrushY = int16_t(PointerY - h);
        BrushXX = int16_t(BrushX + size - 1), BrushYY = int16_t(BrushY + size - 1);
        auto* ip = static_cast<uint32_t*>(IP_Buffer);
        if (ip && p_rectFitsFrame(BrushX, BrushY, BrushXX, BrushYY)) {
          uint32_t wipe = 0;
          px::store32(reinterpret_cast<uint8_t*>(&wipe), WipeColor);
          std::fill_n(ip, size_t(size) * size_t(size), wipe);
        }
        readOnScreen(BrushX, BrushY, BrushXX, BrushYY, ip);
        p_keepBrushImage(ip, size);
        p_frontbufferActive();
      }
      return;
    case Stamp:
      if (!PaintGetStampImage(size, size, FrameWidth, FrameHeight, IP_Buffer)) {
        MessageDisplay(PaintMessageNoStampImage);
        IP_Clear_Buffer(IP_Buffer, int32_t(PaintColor), 32);
      }
      p_keepBrushImage(static_cast<uint32_t*>(IP_Buffer), size);
      return;
    case Morph:
      p_zbufferActive();
      snapshot(a, WipeColor);
      p_morphStart(static_cast<uint32_t*>(IP_Buffer));
      texbind(TX_TEXTURE_0, 2);
      cpack(White);
      p_frontbufferActive();
      return;
    default:  // solid, and media outside 1 to 10
      p_backbufferActive();
      clearArea(PaintColor, Colour);
      mixWithFront(a, Colour);
      break;
  }
  replace();
  p_frontbufferActive();
  readsource(SRC_BACK);
}

// Coverage of the dab into the alpha of the drawing plane; colour only afterwards.
void coverageDab() {
  wmpack(Alpha);
  replace();
  DrawBrush(0, 1);
  wmpack(Colour);
}

// The smear of one dab in the back plane: the dab moved back by the pointer's motion; a
// source beyond the area is read, its edge replicated, and written. False when the source
// lies beyond the area by the whole dab.
bool smearDab(const Area& a) {
  const int32_t x1 = BrushX - PointerDeltaX, y1 = BrushY - PointerDeltaY;
  const int32_t x2 = BrushXX - PointerDeltaX, y2 = BrushYY - PointerDeltaY;
  int32_t direction = 0, dx = 0, dy = 0;
  if (!p_CrossAreaBorder(x1, y1, x2, y2, a.left, a.bottom, a.right, a.top, direction, dx, dy)) {
    rectcopy(Screencoord(x1), Screencoord(y1), Screencoord(x2), Screencoord(y2), BrushX, BrushY);
    return true;
  }
  const int32_t w = BrushXX - BrushX + 1, h = BrushYY - BrushY + 1;
  if (h < dy || w < dx) return false;
  auto* ip = static_cast<uint32_t*>(IP_Buffer);
  if (!readOnScreen(x1, y1, x2, y2, ip)) return true;
  p_extendBufferRGBAC(reinterpret_cast<uint8_t*>(ip), w, h, dx, dy, direction, 7);
  lrectwrite(BrushX, BrushY, BrushXX, BrushYY, ip);
  return true;
}

// Smear and recursive clone work in the back plane; the dab is then shown in the front plane,
// clipped to the area.
void backPlaneDab(const Stroke& s) {
  const Area& a = s.area;
  p_backbufferActive();
  coverageDab();
  throughCoverage();
  readsource(SRC_BACK);
  if (s.medium == Smear) {
    if (!smearDab(a)) {
      replace();
      return;
    }
  } else {
    rectcopy(Screencoord(BrushX + CloneX), Screencoord(BrushY + CloneY), Screencoord(BrushXX + CloneX),
             Screencoord(BrushYY + CloneY), BrushX, BrushY);
  }
  replace();
  p_frontbufferActive();
  const int32_t x1 = std::max(BrushX, a.left), x2 = std::min(BrushXX, a.right);
  const int32_t y1 = std::max(BrushY, a.bottom), y2 = std::min(BrushYY, a.top);
  if (x1 <= x2 && y1 <= y2) copyOnItself(x1, y1, x2, y2);
}

void dab(Stroke& s) {
  switch (s.medium) {
    case Clone:
      p_frontbufferActive();
      coverageDab();
      throughCoverage();
      rectcopy(Screencoord(BrushX + CloneX), Screencoord(BrushY + CloneY), Screencoord(BrushXX + CloneX),
               Screencoord(BrushYY + CloneY), BrushX, BrushY);
      break;
    case Impression:
      s.impression = p_impressionStep(impressionTarget);
      wmpack(All);
      blendfunction(BF_SA, BF_MSA);
      DrawBrush(s.impression, 0);
      wmpack(Colour);
      break;
    case Smear:
    case RecursiveClone: backPlaneDab(s); break;
    case Drag:
    case Stamp:
      p_frontbufferActive();
      coverageDab();
      throughCoverage();
      p_writeBrushImage(s.medium);
      break;
    case Morph:
      replace();
      p_morphWarp();
      texbind(TX_TEXTURE_0, 2);
      break;
    default:  // solid, restore, wash, shade: the read source laid through the coverage
      p_frontbufferActive();
      coverageDab();
      throughCoverage();
      copyOnItself(BrushX, BrushY, BrushXX, BrushYY);
      break;
  }
  replace();
}

}  // namespace

void PaintAreaNow(int32_t left, int32_t right, int32_t bottom, int32_t top) {
  Stroke s;
  s.area = {int16_t(left), int16_t(right), int16_t(bottom), int16_t(top)};
  CursorOff();
  RemovePaintCursor();
  p_frontbufferActive();
  replace();
  readsource(SRC_FRONT);
  p_setSubPixel(1);
  if (KeyboardStatus & PaintAreaMediumKey) {
    s.medium = PaintMedium;
    GraphicsScreenMask();
    clearArea(0, Alpha);
  }
  wmpack(Colour);
  mask(s.area);
  p_setGridOn(0);
  setup(s);
  while (PointerFlowPaint()) {
    if (!s.area.holds(PointerX, PointerY) || (PointerDeltaX == 0 && PointerDeltaY == 0)) continue;
    dab(s);
  }
  RemovePaintCursor();
  if (s.medium == Morph) texbind(TX_TEXTURE_0, 0);
  replace();
  wmpack(Colour);
  readsource(SRC_FRONT);
  p_backbufferActive();
  areaOnItself(s.area);
  p_frontbufferActive();
  p_setSubPixel(0);
  if (paintGridLockType) p_setGridOn(1);
  PointerSetY(PointerY);
  PointerSetX(PointerX);
  CursorOn();
}

void p_extendSmearBrush(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t direction, int32_t dx,
                        int32_t dy) {
  GraphicsScreenMask();
  // Counts beyond the rectangle copy nothing, as in the edge extension of an image; a count of
  // 0 on a crossed axis replicates nothing.
  const int32_t n = dx > 0 ? dx - 1 : dx, m = dy > 0 ? dy - 1 : dy;
  if (n >= 0 && n <= x2 - x1 && m >= 0 && m <= y2 - y1) {
    dx = std::max(dx, 1), dy = std::max(dy, 1);
    const int32_t a = x2 - dx + 1, b = y2 - dy + 1, c = x1 + dx - 1, e = y1 + dy - 1;
    auto copy = [](int32_t zx, int32_t zy, int32_t sx1, int32_t sy1, int32_t sx2, int32_t sy2, int32_t tx,
                   int32_t ty) {
      rectzoom(float(zx), float(zy));
      rectcopy(Screencoord(sx1), Screencoord(sy1), Screencoord(sx2), Screencoord(sy2), Screencoord(tx),
               Screencoord(ty));
    };
    switch (direction) {
      case CrossTop: copy(1, dy, x1, b, x2, b, x1, b); break;
      case CrossRight: copy(dx, 1, a, y1, a, y2, a, y1); break;
      case CrossTop | CrossRight:
        copy(dx, dy, a, b, a, b, a, b);
        copy(1, dy, x1, b, a, b, x1, b);
        copy(dx, 1, a, y1, a, b, a, y1);
        break;
      case CrossBottom: copy(1, dy, x1, e, x2, e, x1, y1); break;
      case CrossBottom | CrossRight:
        copy(dx, dy, a, e, a, e, a, y1);
        copy(1, dy, x1, e, a, e, x1, y1);
        copy(dx, 1, a, e, a, y2, a, e);
        break;
      case CrossLeft: copy(dx, 1, c, y1, c, y2, x1, y1); break;
      case CrossTop | CrossLeft:
        copy(dx, dy, c, b, c, b, x1, b);
        copy(1, dy, c, b, x2, b, c, b);
        copy(dx, 1, c, y1, c, b, x1, y1);
        break;
      case CrossBottom | CrossLeft:
        copy(dx, dy, c, e, c, e, x1, y1);
        copy(1, dy, c, e, x2, e, c, y1);
        copy(dx, 1, c, e, c, y2, x1, e);
        break;
      default: break;
    }
  }
  rectzoom(1, 1);
  PaintGraphicsFrameMask();
}
