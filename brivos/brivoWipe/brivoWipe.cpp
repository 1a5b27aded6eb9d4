// Wipe: from a front clip to a back clip across a straight edge through a pivot at an angle.
// Processed directly, pivot and angle move linearly from their initial to their final values
// over the clip and the edge is hard. In the module they come from animatable controls, the
// edge may be softened by a blur band whose width varies randomly from pixel to pixel, and
// the user drags the pivot and turns the edge in the viewer, over which the plug-in draws
// them. The overlay draws with the graphics layer's calls, bound at load against zelko like
// the host services. The controls are kept in the host's setup file.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "brivos/random.h"
#include "brivos/setup_name.h"
#include "platform/irisgl/gl.h"
#include "pluginhost/brivo.h"

extern "C" {
void* WipeRerender(int32_t reason, BrivoInfoStruct info);
void* WipeCursor(int32_t reason, BrivoInfoStruct info);
}

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr float Near = 5.0f;  // how close a press must come to the pivot or the edge
// Packed colours of the overlay, red in the low byte.
constexpr uint32_t Blue = 0x00FF0000u, Yellow = 0x0000FFFFu, Red = 0x000000FFu;

constexpr char* title(const char* text) { return const_cast<char*>(text); }

}  // namespace

extern "C" {

BrivoFloatControl BrivoFloat0 = {0.0f, 0.0f, 1.0f, 0.01f, 0, title("Initial Pivot X: %.2f"), nullptr};
BrivoFloatControl BrivoFloat1 = {0.0f, 0.0f, 1.0f, 0.01f, 0, title("Final Pivot X: %.2f"), nullptr};
BrivoFloatControl BrivoFloat2 = {1.0f, 0.0f, 1.0f, 0.01f, 0, title("Initial Pivot Y: %.2f"), nullptr};
BrivoFloatControl BrivoFloat3 = {0.0f, 0.0f, 1.0f, 0.01f, 0, title("Final Pivot Y: %.2f"), nullptr};
BrivoFloatControl BrivoFloat4 = {0.0f, -180.0f, 360.0f, 1.0f, 0, title("Initial Angle: %.2f"), nullptr};
BrivoFloatControl BrivoFloat5 = {0.0f, -180.0f, 360.0f, 1.0f, 0, title("Final Angle: %.2f"), nullptr};
BrivoFloatControl BrivoFloat6 = {0.0f, -5000.0f, 5000.0f, 1.0f, BRIVO_HORIZONTAL_SIZE, title("Pivot X: %.2f"),
                                 WipeRerender};
BrivoFloatControl BrivoFloat7 = {0.0f, -5000.0f, 5000.0f, 1.0f, BRIVO_VERTICAL_SIZE, title("Pivot Y: %.2f"),
                                 WipeRerender};
BrivoStringControl BrivoString9 = {"", title("Pointer position: %s"), BRIVO_DISPLAY_ONLY, nullptr};
BrivoFloatControl BrivoFloat13 = {0.0f, -360.0f, 360.0f, 0.5f, 0, title("Pivot angle: %.2f"), WipeRerender};
BrivoIntControl BrivoInt20 = {0, 0, 500, 1, 0, title("Blur: %d"), WipeRerender};
BrivoFloatControl BrivoFloat21 = {0.0f, 0.0f, 1.0f, 0.01f, 0, title("Blur randomness: %.2f"), WipeRerender};
BrivoBooleanControl BrivoBoolean27 = {1, title("Display Wipe Edge"), WipeCursor};

}  // extern "C"

namespace {

int32_t PivotDrag = 0;  // 1 while the pivot follows the pointer
int32_t EdgeDrag = 0;   // +1 or -1 while the edge turns with the pointer, by the side held
float ScreenXMax = 0.0f, ScreenYMax = 0.0f;

// The edge of a record: a point on it and its unit normal; the front lies where s <= 0.
struct Edge {
  float px, py, nx, ny;
  float distance(float x, float y) const { return (nx * x + ny * y) - (nx * px + ny * py); }
};

// In the module the pivot and angle are the controls'; processed directly they move from the
// initial to the final values, as fractions of the frame, over the clip's frames.
Edge edgeOf(const BrivoInfoStruct& info) {
  float px, py, qx, qy;
  if (info.ModuleFlag) {
    px = BrivoFloat6.value;
    py = BrivoFloat7.value;
    const float a = float(BrivoFloat13.value * Pi / 180.0);
    qx = float(px + std::cos(double(a)) * info.Width);
    qy = float(py + std::sin(double(a)) * info.Width);
  } else {
    // A clip of one frame shows the initial edge.
    const float g = float(uint32_t(info.FrameCount > 1 ? info.FrameCount - 1 : 1));
    const float f = float(uint32_t(info.CurrentFrame));
    const float stepX = (BrivoFloat1.value - BrivoFloat0.value) / g;
    const float stepY = (BrivoFloat3.value - BrivoFloat2.value) / g;
    const float stepAngle = (BrivoFloat5.value - BrivoFloat4.value) / g;
    const float x = BrivoFloat0.value + stepX * f, y = BrivoFloat2.value + stepY * f;
    const float angle = BrivoFloat4.value + stepAngle * f;
    const float a = float(angle * Pi / 180.0);
    const float q0x = float(x + std::cos(double(a))), q0y = float(y + std::sin(double(a)));
    px = x * info.Width;
    py = y * info.Height;
    qx = q0x * info.Width;
    qy = q0y * info.Height;
  }
  float nx = py - qy, ny = qx - px;
  const float length = std::sqrt(nx * nx + ny * ny);
  nx /= length;
  ny /= length;
  return {px, py, nx, ny};
}

// The renderer's worker: its share of the pixels, the front where s <= 0 and the back beyond,
// mixed across a band |s| < w when blurred. Every worker starts the random sequence at the
// frame number, so a frame renders the same band each time.
void WipeRender(const BrivoInfoStruct* info, const uint8_t* front, const uint8_t* back, uint8_t* result) {
  int32_t offset = 0, count = 0;
  brivoMpInfo(&offset, &count);
  uint32_t state = uint32_t(info->CurrentFrame);
  float blur = 0.0f, randomness = 0.0f;
  if (info->ModuleFlag) {
    blur = float(BrivoInt20.value);
    randomness = BrivoFloat21.value;
  }
  const Edge e = edgeOf(*info);
  const float c = e.nx * e.px + e.ny * e.py;
  const uint32_t width = uint32_t(info->Width);
  const size_t first = size_t(offset) * 3;
  const uint8_t* f = front + first;
  const uint8_t* b = back + first;
  uint8_t* r = result + first;
  for (uint32_t i = uint32_t(offset); i < uint32_t(offset) + uint32_t(count); ++i, f += 3, b += 3, r += 3) {
    const float s = e.nx * float(i % width) + e.ny * float(i / width) - c;
    if (blur != 0.0f) {
      const float w = float(float(BrivoRandomR(&state)) * (randomness * blur) / 32767.0f + (1.0 - randomness) * blur);
      if (std::fabs(s) < w) {
        const float a = float(s / w * 0.5 + 0.5), z = 1.0f - a;
        r[0] = uint8_t(b[0] * a + f[0] * z);
        r[1] = uint8_t(b[1] * a + f[1] * z);
        r[2] = uint8_t(b[2] * a + f[2] * z);
        continue;
      }
    }
    const uint8_t* p = s <= 0.0f ? f : b;
    r[0] = p[0], r[1] = p[1], r[2] = p[2];
  }
}

// The pointer's direction from the pivot, in degrees.
float directionOf(float x, float y) {
  return float(std::atan2(y - BrivoFloat7.value, x - BrivoFloat6.value) * 180.0 / Pi);
}

// A press on the edge: +1 on the pivot's side the angle points to, -1 beyond the pivot, 0 off
// the edge. The pointer's direction is compared with the angle modulo 360, so an edge held
// where the directions wrap past 180 degrees is not taken for its far side.
int32_t edgeTest(const BrivoInfoStruct& info, float x, float y) {
  if (!(std::fabs(edgeOf(info).distance(x, y)) < Near)) return 0;
  const float difference = std::remainder(directionOf(x, y) - BrivoFloat13.value, 360.0f);
  return std::fabs(difference) > 90.0f ? -1 : 1;
}

// The edge turned to the pointer in half-degree steps; turns below half a degree are ignored.
void turn(int32_t side, float x, float y) {
  const float angle = side > 0 ? directionOf(x, y)
                               : float(std::atan2(BrivoFloat7.value - y, BrivoFloat6.value - x) * 180.0 / Pi);
  if (!(std::fabs(angle - BrivoFloat13.value) > 0.5f)) return;
  BrivoFloat13.value = float(std::rint(angle * 2.0) / 2.0);
  brivoControlUpdate(13);
  brivoViewingDraw();
}

}  // namespace

extern "C" {

int32_t BrivoInitialise(BrivoInfoStruct info) {
  brivoLoadSetup(BrivoSetupName(&info));
  ScreenXMax = float(getgdesc(GD_XPMAX));
  ScreenYMax = float(getgdesc(GD_YPMAX));
  WipeCursor(0, info);
  return BRIVO_MODE_BOTH;
}

int32_t BrivoClips(void) { return 2; }  // front, back

int32_t BrivoProcessStart(BrivoInfoStruct) { return 1; }

void* BrivoProcess(BrivoInfoStruct info) {
  brivoMpFork(reinterpret_cast<BrivoMpFunction>(WipeRender), 4, reinterpret_cast<intptr_t>(&info),
              reinterpret_cast<intptr_t>(info.Buffers[0]), reinterpret_cast<intptr_t>(info.Buffers[1]),
              reinterpret_cast<intptr_t>(info.Buffers[2]));
  return info.Buffers[2];
}

void BrivoUnInitialise(BrivoInfoStruct info) { brivoSaveSetup(BrivoSetupName(&info)); }

void* WipeRerender(int32_t reason, BrivoInfoStruct info) { return reason == 1 ? BrivoProcess(info) : nullptr; }

void* WipeCursor(int32_t, BrivoInfoStruct) {
  brivoViewingCursor(BrivoBoolean27.value ? 20 : 1);
  return nullptr;
}

// The pointer over the viewer: its position shown, then a press near the pivot drags it and a
// press near the edge turns it; the release renders the frame with the new edge.
void* BrivoInteract(BrivoInfoStruct info, int32_t, int32_t, float pressure, float imageX, float imageY, float) {
  std::snprintf(BrivoString9.value, sizeof BrivoString9.value, "%d, %d", int(imageX), int(imageY));
  brivoControlUpdate(9);
  if (!BrivoBoolean27.value) {
    PivotDrag = EdgeDrag = 0;
    return nullptr;
  }
  if (pressure > 0.0f) {
    if (!PivotDrag && !EdgeDrag && std::fabs(imageX - BrivoFloat6.value) < Near &&
        std::fabs(imageY - BrivoFloat7.value) < Near)
      PivotDrag = 1;
    if (PivotDrag) {
      bool moved = false;
      if (BrivoFloat6.value != imageX) {
        BrivoFloat6.value = imageX;
        brivoControlUpdate(6);
        moved = true;
      }
      if (BrivoFloat7.value != imageY) {
        BrivoFloat7.value = imageY;
        brivoControlUpdate(7);
        moved = true;
      }
      if (moved) brivoViewingDraw();
      return nullptr;
    }
    if (!EdgeDrag) EdgeDrag = edgeTest(info, imageX, imageY);
    if (EdgeDrag) turn(EdgeDrag, imageX, imageY);
    return nullptr;
  }
  if (PivotDrag || EdgeDrag) {
    PivotDrag = EdgeDrag = 0;
    return BrivoProcess(info);
  }
  return nullptr;
}

// The edge across the whole screen through the pivot, and the pivot's box; blue while dragged.
void BrivoOverlay(BrivoInfoStruct info, float zoom) {
  if (!BrivoBoolean27.value) return;
  const float sx = BrivoFloat6.value * zoom + float(info.OriginX);
  const float sy = BrivoFloat7.value * zoom + float(info.OriginY);
  const float a = float(BrivoFloat13.value * Pi / 180.0);
  const float c = float(std::cos(double(a))), s = float(std::sin(double(a)));
  float from[2], to[2];
  if (std::fabs(c) < 0.001f) {
    from[0] = sx, from[1] = ScreenYMax;
    to[0] = sx, to[1] = 0.0f;
  } else {
    const float m = s / c, q = sy - sx * m;
    from[0] = ScreenXMax, from[1] = ScreenXMax * m + q;
    to[0] = 0.0f, to[1] = q;
  }
  cpack(EdgeDrag ? Blue : Yellow);
  bgnline();
  v2f(from);
  v2f(to);
  endline();
  cpack(PivotDrag ? Blue : Red);
  sboxf(sx - 3.0f, sy - 3.0f, sx + 2.0f, sy + 2.0f);
}

}  // extern "C"
