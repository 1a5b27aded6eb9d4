// The distort module's state, start-up, entering and leaving, the drawing of the warped image
// and of the outlines, the front-frame loader and the menu table. The warp map and its keys
// live for the whole run of the program; the outlines are cleared at every entry.
#include "warp/distort.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/error.h"
#include "frames/memory.h"
#include "model/clip_desktop.h"
#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "shell/menu.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "shell/tile.h"
#include "warp/warp.h"
#include "warp/warp_anim.h"
#include "zevezazave/frameGeometry.h"

// Texts of the error resource file this module raises.
enum : int {
  ErrorDistortEmptyFront = 565,  // the front clip has no frames
  ErrorDistortFrameSize = 566,   // frames larger than a warp map can be (width, height, limit)
  ErrorDistortMemory = 567,      // no memory for the warp map
};

NumericRecord DistortFrameNumeric = {{1}, {1}, {10000}, 1.0f};
NumericRecord DistortFramesNumeric = {{1}, {1}, {10000}, 1.0f};
int32_t DistortLoadedFrame = 0;
int32_t DistortSeeChannelsOn = 0;
int32_t DistortChannelModeValue = 0, DistortChannelInterpValue = 1, DistortChannelExtrapValue = 0;
int32_t DistortEditorFirstShow = 1;
int32_t DistortMotionUpdateOn = 1;
int32_t DistortTool = 0;
int32_t DistortDefineState = 2;
int32_t DistortMode = 3;
int32_t DistortWeightMode = 7;
int32_t DistortPreviewStep = 12;
Warp* DistortWarp = nullptr;
int32_t DistortInterpCurve = 0;
// Minification by point sampling, bilinear magnification, clamped edges.
float DistortProp[7] = {256.0f, 272.0f, 512.0f, 544.0f, 768.0f, 770.0f, 0.0f};
// Modulate.
float DistortTev[2] = {257.0f, 0.0f};
float DistortTextureRange = 1.0f;
int32_t DistortSetupPending = 0;
float DistortTransformCentre[2] = {0.0f, 0.0f};
float DistortDragStart[2] = {0.0f, 0.0f}, DistortDragPoint[2] = {0.0f, 0.0f};
float DistortKeyedDrag[2] = {0.0f, 0.0f};
int32_t DistortInnerIsShape1 = 0;
ChannelStruct* DistortTimeChannel = nullptr;
ChannelEditorStruct* DistortEditor = nullptr;
int32_t DistortZNear = 10000, DistortZFar = 0, DistortZMid = 0;
float DistortZRange = 0.0f, DistortZScale = 0.0f;
int32_t DistortFrameBytes = 0;
float DistortSin[DistortTableSize], DistortCos[DistortTableSize];

uint8_t* DistortFront = nullptr;
WarpEntry* DistortMap = nullptr;
WarpEntry* DistortMapCopy = nullptr;
uint8_t* DistortResult = nullptr;
float* DistortFMap = nullptr;
uint32_t* DistortZMap = nullptr;
uint32_t* DistortFront32 = nullptr;
WarpEntry* DistortMapUndo = nullptr;
float* DistortZFMap = nullptr;

LassoShape DistortShape1, DistortShape2, DistortShape1Undo, DistortShape2Undo;
bool DistortShapeUndoHeld = false;
LassoShape DistortInnerShape, DistortInnerBase, DistortOuterShape, DistortScratchShape;

ClipSet* (*DistortPickClips)(int16_t mask, int16_t flags) = ClipSelect;

namespace {

int32_t FrontCount() { return FrontFrames != nullptr && FrontFramePtr != nullptr ? *FrontFrames : 0; }

void UpdateFrameBytes() { DistortFrameBytes = int32_t(FrameWidth) * int32_t(FrameHeight) * 4; }

// Drawing in the pop-up planes over the frame area.
void OverlayBegin(int32_t colourIndex) {
  drawmode(PUPDRAW);
  wmpack(0xFFFFFF);
  GraphicsFrameMask();
  color(Colorindex(colourIndex));
  setlinestyle(1);
  linewidth(2);
  pushmatrix();
}

void OverlayEnd() {
  popmatrix();
  setlinestyle(0);
  linewidth(1);
  drawmode(NORMALDRAW);
}

void HandleSquare(const float h[2]) { rect(h[0] - 7.0f, h[1] - 7.0f, h[0] + 7.0f, h[1] + 7.0f); }

void DrawingToBack() {
  backbuffer(1);
  frontbuffer(0);
  wmpack(0xFFFFFF);
  GraphicsFrameMask();
}

// The buffer transfers of a whole frame: one of the frame area, or, for a frame larger than
// the screen, one of each quarter (tiles 3 to 6), each drawn with its own corner on the frame
// area's.
constexpr int16_t FirstQuarter = 3, LastQuarter = 6;
int16_t FirstTile() { return Tiles ? FirstQuarter : 0; }
int16_t LastTile() { return Tiles ? LastQuarter : 0; }
// The frame pixel a tile's corner shows.
void TileCorner(int16_t tile, float* x, float* y) {
  *x = *y = 0.0f;
  if (tile < FirstQuarter) return;
  const int32_t q = tile - FirstQuarter;
  if (q & 1) *x = float(FrameWidth / 2);
  if (q & 2) *y = float(FrameHeight / 2);
}

// The span of the map's entries: the smallest and largest coordinate of each row (y) and of
// each column (x), in map units.
struct MapSpan {
  std::vector<int16_t> rowLow, rowHigh, columnLow, columnHigh;
};

void MeasureMap(MapSpan* span) {
  const int32_t w = FrameWidth, h = FrameHeight;
  span->rowLow.assign(size_t(h), INT16_MAX), span->rowHigh.assign(size_t(h), INT16_MIN);
  span->columnLow.assign(size_t(w), INT16_MAX), span->columnHigh.assign(size_t(w), INT16_MIN);
  for (int32_t j = 0; j < h; ++j) {
    const WarpEntry* row = DistortMap + size_t(j) * size_t(w);
    for (int32_t i = 0; i < w; ++i) {
      span->rowLow[size_t(j)] = std::min(span->rowLow[size_t(j)], row[i].y);
      span->rowHigh[size_t(j)] = std::max(span->rowHigh[size_t(j)], row[i].y);
      span->columnLow[size_t(i)] = std::min(span->columnLow[size_t(i)], row[i].x);
      span->columnHigh[size_t(i)] = std::max(span->columnHigh[size_t(i)], row[i].x);
    }
  }
}

// The first and last entry whose strips (an entry and the next) can reach [low, high].
void Reaching(const std::vector<int16_t>& lows, const std::vector<int16_t>& highs, int32_t low, int32_t high,
              int32_t* first, int32_t* last) {
  const int32_t n = int32_t(lows.size());
  *first = n, *last = -1;
  for (int32_t k = 0; k + 1 < n; ++k) {
    const int32_t a = std::min(lows[size_t(k)], lows[size_t(k) + 1]), b = std::max(highs[size_t(k)], highs[size_t(k) + 1]);
    if (b < low || a > high) continue;
    *first = std::min(*first, k);
    *last = k + 1;
  }
}

// The warp drawn with the tile's corner on the frame area's; at full quality only the rows
// and columns whose quadrilaterals can reach the tile (with a pixel to spare) are sent.
void DrawWarp(int16_t tile, int32_t step, const MapSpan* span = nullptr) {
  float x, y;
  TileCorner(tile, &x, &y);
  int32_t c0 = 0, c1 = FrameWidth - 1, r0 = 0, r1 = FrameHeight - 1;
  if (span != nullptr && step == 1) {
    const float scalar = WarpMapGetScalar();
    const int32_t xl = int32_t((x - 1.0f) * scalar), xh = int32_t((x + float(FrameWidth / 2) + 1.0f) * scalar);
    const int32_t yl = int32_t((y - 1.0f) * scalar), yh = int32_t((y + float(FrameHeight / 2) + 1.0f) * scalar);
    Reaching(span->columnLow, span->columnHigh, xl, xh, &c0, &c1);
    Reaching(span->rowLow, span->rowHigh, yl, yh, &r0, &r1);
    if (c1 < c0 || r1 < r0) return;
  }
  pushmatrix();
  translate(float(FrameBufferX) - x, float(FrameBufferY) - y, 0.0f);
  if (step != 1) texbind(TX_TEXTURE_0, 1);
  WarpMapRectDraw(DistortWarp, c0, c1, r0, r1, step);
  texbind(TX_TEXTURE_0, 0);
  popmatrix();
}

void ReadResultTile(int16_t tile) {
  backbuffer(1);
  frontbuffer(0);
  GraphicsFrameMask();
  readsource(SRC_BACK);
  lrectreadBuffer(DistortResult, tile, 24);
}

}  // namespace

void DistortBuildTables() {
  for (int32_t i = 0; i < DistortTableSize; ++i) {
    const float fraction = float(i) / 721.0f;
    const float angle = i == 360 ? 0.0f : float(double(fraction * 4.712389f) - 4.712389 * 0.5);
    DistortSin[i] = std::sin(angle);
    DistortCos[i] = std::cos(angle);
  }
}

void DistortInit() {
  DistortBuildTables();
  DistortZFar = getgdesc(GD_ZMAX);
  DistortZNear = 10000;
  DistortZRange = float(uint32_t(DistortZFar - 10000));
  DistortZScale = float(1.0 / double(DistortZRange));
  DistortZMid = int32_t(double(DistortZFar - 10000) * 0.5 + 10000.0);
  for (LassoShape* s : {&DistortShape1, &DistortShape2, &DistortShape1Undo, &DistortShape2Undo, &DistortOuterShape,
                        &DistortScratchShape, &DistortInnerShape})
    s->Count = 0;
  DistortWeightMode = 7;
  UpdateFrameBytes();

  ChDispose(&DistortTimeChannel);
  DistortTimeChannel = ChAllocate("Time");
  ChSetInterpType(DistortTimeChannel, DistortChannelInterpValue);
  ChSetExtrapType(DistortTimeChannel, DistortChannelExtrapValue);
  ChSetUpdateCallback(DistortTimeChannel, DistortTimeUpdate, nullptr);

  CeDispose(&DistortEditor);
  DistortEditor = CeAllocate();
  CeAddChannel(DistortEditor, DistortTimeChannel);
  CeSetPrefFlag(DistortEditor, 4, 0);
  CeSetPointerFunction(DistortEditor, PointerGet);
  CeSetExposeCallback(DistortEditor, DistortEditorExpose, nullptr);
  CeSetEditMode(DistortEditor, DistortChannelModeValue);
  CeSetCurrentFrame(DistortEditor, 1.0f);
  DistortTimeDefaults();
  CeSetCurrentChannel(DistortEditor, DistortTimeChannel);
  CeBackupChannel(DistortEditor);
}

void DistortUnInit() {}

void DistortSelect() {
  if (!DistortPickClips(0x21, 2)) ErrorAbort();
  // Refused before anything changes: a front clip without frames, and frames the warp map
  // cannot address.
  if (FrontCount() <= 0) Error(ErrorDistortEmptyFront);
  if (FrameWidth > WarpMaxSide || FrameHeight > WarpMaxSide)
    Error(ErrorDistortFrameSize, int(FrameWidth), int(FrameHeight), int(WarpMaxSide));
  UpdateFrameBytes();

  DistortFront = FrameA;
  DistortMap = reinterpret_cast<WarpEntry*>(FrameB);
  DistortMapCopy = reinterpret_cast<WarpEntry*>(FrameC);
  DistortResult = FrameD;
  DistortFMap = reinterpret_cast<float*>(FrameE);
  DistortZMap = reinterpret_cast<uint32_t*>(FrameF);
  DistortFront32 = reinterpret_cast<uint32_t*>(FrameG);
  DistortMapUndo = reinterpret_cast<WarpEntry*>(FrameH);
  DistortZFMap = reinterpret_cast<float*>(FrameI);

  DistortFrameNumeric.Value = FrontFrame + 1;
  const int32_t front = FrontCount();
  const int32_t last = DistortWarp != nullptr ? WarpAnimGetLastKey(DistortWarp) : -1;
  DistortFramesNumeric.Value = last != -1 ? std::max(front, last) : front;

  DistortTimeDefaults();
  DistortLoadedFrame = 0;
  DistortLoadFrames(DistortFrameNumeric.Value);
  DistortDefineTexture();

  // A warp made for frames of another size (another partition) cannot stand for these.
  if (DistortWarp != nullptr && (DistortWarp->width != FrameWidth || DistortWarp->height != FrameHeight)) {
    WarpDelete(DistortWarp);
    DistortWarp = nullptr;
  }
  if (DistortWarp == nullptr) {
    DistortMakeWarp();
  } else {
    WarpMapSet(DistortWarp, DistortMap);
    DistortWarpAtFrame(DistortFrameNumeric.Value);
  }
  DistortSetupPending = 1;

  DistortShape1.Count = DistortShape2.Count = 0;
  DistortCopyMap(DistortMapCopy, DistortMap);
  DistortCopyMap(DistortMapUndo, DistortMap);
  DistortShape1Undo.Count = DistortShape2Undo.Count = 0;
  DistortShapeUndoHeld = false;

  DistortDefineState = 3;
  DistortTool = 0;
  DistortMode = 3;
  DistortWeightMode = 7;
  ReelReDraw = 1;

  tevdef(2, 2, DistortTev);
  tevbind(TV_ENV0, 2);
}

void DistortWarpAtFrame(int32_t frame) {
  if (WarpAnimGetLastKey(DistortWarp) == -1) {
    WarpMapZero(DistortWarp);
  } else {
    // Between keys the map is rebuilt from them: the map buffer is shared with the other
    // modules and holds nothing of this warp after they ran.
    const float t = DistortTimeAt(float(frame));
    if (DistortInterpCurve == 0) WarpAnimCurrentFromCubic(DistortWarp, t, 1);
    else if (DistortInterpCurve == 1) WarpAnimCurrentFromLinear(DistortWarp, t, 1);
    else WarpAnimCurrentFromKey(DistortWarp, frame);
  }
  DistortSetup(0);
}

void DistortEnd() {
  DistortClearOverlay();
  DistortMode = 3;
}

void DistortNew() {
  if (DistortMap == nullptr) return;
  DistortMakeWarp();
  // Nothing of the old warp stays behind: the drag base and the undo copy are the new identity
  // map, the outlines of its last edit are forgotten, and the next drag computes a field of its
  // own instead of going on with the old one.
  DistortCopyMap(DistortMapCopy, DistortMap);
  DistortCopyMap(DistortMapUndo, DistortMap);
  DistortShape1Undo.Count = DistortShape2Undo.Count = 0;
  DistortShapeUndoHeld = false;
  DistortWeightMode = 7;
  DistortSetup(0);
  ChClear(DistortTimeChannel);
  MenuUpdate(&DistortFrameNumeric, 0);
  DistortTimeDefaults();
}

void DistortMakeWarp() {
  // The new warp is made before the old one goes: without memory for it the old warp and its
  // keys stay in place, and the module can still draw.
  Warp* const warp = WarpNew(FrameWidth, FrameHeight, reinterpret_cast<uint32_t*>(DistortFront), DistortMap);
  if (warp == nullptr) Error(ErrorDistortMemory);
  WarpDelete(DistortWarp);
  DistortWarp = warp;
  WarpMapZero(DistortWarp);
}

int16_t DistortShownTile() { return FirstTile(); }

void DistortSetup(int32_t full) {
  DrawingToBack();
  for (int16_t tile = FirstTile(); tile <= LastTile(); ++tile) {
    lrectwriteBuffer(DistortFront, tile, 24);
    readsource(SRC_BACK);
    lrectreadBuffer(DistortFront32, tile, 32);
  }
  // Read back as frame memory (bytes A, B, G, R); the warp draws with packed colours.
  uint8_t* const bytes = reinterpret_cast<uint8_t*>(DistortFront32);
  const size_t pixels = size_t(FrameWidth) * size_t(FrameHeight);
  for (size_t i = 0; i < pixels; ++i) DistortFront32[i] = px::load32(bytes + 4 * i);
  WarpSetTexture(DistortWarp, DistortFront32, DistortTextureRange);
  DistortDrawAll(1, full ? 1 : 12);
}

void DistortDisplay() {
  if (DistortSetupPending) {
    DistortSetup(1);
    CeFrameCanvas(DistortEditor, 0);
    DistortSetupPending = 0;
  }
  MenuDrawItemBuffer();
  // The warp covers the area between the first and the last pixel centres; the last column
  // and row, pinned to the identity, show the front frame beneath it.
  DrawingToBack();
  lrectwriteBuffer(DistortFront, DistortShownTile(), 24);
  DistortDrawPreview();
}

void DistortDrawAll(int32_t readBack, int32_t step) {
  const bool busy = readBack != 0 || step == 1;
  if (busy) CursorChange(0);
  DrawingToBack();
  subpixel(1);
  // A tiled frame is read back quarter by quarter, each drawn over its front quarter (which
  // the last column and row of the frame keep); the quarter shown is drawn last.
  if (readBack && Tiles) {
    MapSpan span;
    if (step == 1) MeasureMap(&span);
    for (int16_t tile = LastTile(); tile >= FirstTile(); --tile) {
      DrawingToBack();
      lrectwriteBuffer(DistortFront, tile, 24);
      DrawWarp(tile, step, step == 1 ? &span : nullptr);
      ReadResultTile(tile);
    }
  } else {
    DrawWarp(DistortShownTile(), step);
    if (readBack) DistortReadResult();
  }
  subpixel(0);
  if ((KeyboardCheckStatus() & 4) && PointerX >= FrameBufferX && PointerX < FrameBufferXX &&
      PointerY >= FrameBufferY && PointerY < FrameBufferYY && DistortZFMap != nullptr) {
    const size_t at = size_t(PointerY - FrameBufferY) * size_t(FrameWidth) + size_t(PointerX - FrameBufferX);
    char text[64];
    std::snprintf(text, sizeof text, "%f", double(DistortZFMap[at]));
    cpack(0xFFFFFFFF);
    cmov2i(FrameBufferX, FrameBufferY);
    charstr(text);
  }
  if (busy) CursorChange(1);
}

void DistortDrawPreview() { DistortDrawAll(0, 12); }

// The frame area into its place in the result: the whole frame, or the quarter shown.
void DistortReadResult() { ReadResultTile(DistortShownTile()); }

void DistortDefineTexture() {
  texdef2d(1, 3, FrameWidth, FrameHeight, reinterpret_cast<const uint32_t*>(DistortFront), 7, DistortProp);
}

void DistortCopyMap(void* dst, const void* src) {
  if (dst != nullptr && src != nullptr && dst != src) std::memcpy(dst, src, size_t(uint32_t(DistortFrameBytes)));
}

void DistortPostDisplay() {}

void DistortClearOverlay() {
  OverlayBegin(0);
  cpack(0);
  clear();
  OverlayEnd();
}

void DistortDrawShapes() {
  if (DistortShape1.Count > 0) DistortDrawShape(&DistortShape1, 2);
  if (DistortShape2.Count > 0) DistortDrawShape(&DistortShape2, 1);
}

void DistortDrawShape(const LassoShape* shape, int32_t colourIndex) {
  const int32_t n = std::clamp(shape->Count, 0, DistortLassoPoints);
  if (n == 0) return;
  OverlayBegin(colourIndex);
  HandleSquare(shape->Handle1);
  HandleSquare(shape->Handle2);
  bgnclosedline();
  for (int32_t i = 0; i < n; ++i) {
    const float v[2] = {shape->Points[i].x, shape->Points[i].y};
    v2f(v);
  }
  endclosedline();
  OverlayEnd();
}

float DistortTimeAt(float frame) {
  if (DistortSeeChannelsOn == 0) return frame;
  DistortTimeDefaults();
  return ChGetInterpolatedValue(DistortTimeChannel, frame);
}

void DistortTimeDefaults() {
  const int32_t n = DistortFramesNumeric.Value;
  if (n < 2 || DistortTimeChannel == nullptr || ChGetSize(DistortTimeChannel) != 0) return;
  ChSetValue(DistortTimeChannel, 1.0f);
  ChKey(DistortTimeChannel, 1.0f, 1);
  ChSetValue(DistortTimeChannel, float(n));
  ChKey(DistortTimeChannel, float(n), 1);
  ChSetSelected(DistortTimeChannel, 1);
  CeFrameCanvas(DistortEditor, 0);
}

int32_t DistortLoadFrames(int32_t frame) {
  const int32_t n = FrontCount();
  if (n <= 0) return 0;
  if (frame > n) frame = n;
  if (frame <= 0) frame = 1;
  if (frame == DistortLoadedFrame) return 0;
  DistortLoadedFrame = frame;
  const int32_t number = FrontFramePtr[frame - 1].No;
  if (number == CurrentFrontFrame) return 1;
  if (ModelNeighbours.ReadFrame != nullptr && DistortFront != nullptr) ModelNeighbours.ReadFrame(number, DistortFront);
  CurrentFrontFrame = number;
  return 1;
}

// ---- Menu table ----
namespace {
constexpr uint32_t Button = MENU_BUTTON, Toggle = MENU_TOGGLE, Int = MENU_INT;
}  // namespace

MenuFunctionRecord DistortMenuFunctions[] = {
    {"Distort", Button, 0x229a, nullptr, DistortSelect, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DistortEnd", Button, 0x29a, nullptr, DistortEnd, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DistortDisplay", Button, 0x0, nullptr, DistortPC, nullptr, 0, DistortDisplay, MenuPickBuffer, DistortPCGhost},
    {"DistortProcess", Button, 0x21a, nullptr, DistortProcess, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DistortNew", Button, 0x21a, nullptr, DistortNew, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DistortUndo", Button, 0x21a, nullptr, DistortUndo, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DistortKey", Button, 0x21a, nullptr, DistortKey, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DistortUnKey", Button, 0x21a, nullptr, DistortUnKey, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DistortReset", Button, 0x21a, nullptr, DistortReset, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DistortFrame", Int, 0x236, &DistortFrameNumeric, Distort_NC_Frame, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DistortTimeLine", Button, 0x212, &DistortFrameNumeric, Distort_TimeLine, nullptr, 0, Distort_DisplayTimeLine, MenuPickRect, nullptr},
    {"DistortFrames", Int, 0x236, &DistortFramesNumeric, Distort_NC_Frames, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DistortFirst", Button, 0x21a, nullptr, Distort_First, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DistortPreviousKey", Button, 0x21a, nullptr, Distort_PreviousKey, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DistortStepBackward", Button, 0x21a, nullptr, Distort_StepBackward, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DistortBackward", Button, 0x21a, nullptr, Distort_Backward, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DistortForward", Button, 0x21a, nullptr, Distort_Forward, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DistortStepForward", Button, 0x21a, nullptr, Distort_StepForward, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DistortNextKey", Button, 0x21a, nullptr, Distort_NextKey, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DistortLast", Button, 0x21a, nullptr, Distort_Last, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DistortSeeChannels", Toggle, 0x213, &DistortSeeChannelsOn, nullptr, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"DistortChannelEdit", Button, 0x29a, &DistortFrameNumeric, DistortChannelEditor, nullptr, 0, DistortChannelEditorDraw, MenuPickRect, DistortChannelEditorGhost},
    {"DistortChannelInterp", Int, 0x213, &DistortChannelInterpValue, DistortChannelInterpChanged, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DistortChannelExtrap", Int, 0x213, &DistortChannelExtrapValue, DistortChannelExtrapChanged, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DistortChannelMode", Int, 0x213, &DistortChannelModeValue, DistortChannelModeChanged, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DistortChannelUndo", Button, 0x21a, nullptr, DistortChannelUndoPick, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DistortChannelFrameAll", Button, 0x21a, nullptr, DistortChannelFrameAllPick, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DistortMotionUpdate", Toggle, 0x213, &DistortMotionUpdateOn, nullptr, nullptr, 1, nullptr, MenuPickRect,
     nullptr},
    {"DistortLasso", Int, 0x213, &DistortTool, DistortLasso, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DistortRemove1", Button, 0x21a, nullptr, RemoveLasso1, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DistortRemove2", Button, 0x21a, nullptr, RemoveLasso2, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DistortDefine1", Button, 0x21a, nullptr, Define1, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DistortDefine2", Button, 0x21a, nullptr, Define2, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DistortPullOn", Int, 0x213, &DistortMode, nullptr, ChangeMode, 0, nullptr, MenuPickRect, nullptr},
    {"DistortScaleOn", Int, 0x213, &DistortMode, nullptr, ChangeMode, 2, nullptr, MenuPickRect, nullptr},
    {"DistortTranslateOn", Int, 0x213, &DistortMode, nullptr, ChangeMode, 3, nullptr, MenuPickRect, nullptr},
    {"DistortStretchOn", Int, 0x213, &DistortMode, nullptr, ChangeMode, 1, nullptr, MenuPickRect, nullptr},
    {"DistortRotateOn", Int, 0x213, &DistortMode, nullptr, ChangeMode, 4, nullptr, MenuPickRect, nullptr},
    {"DistortInterp", Int, 0x213, &DistortInterpCurve, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    MENU_TABLE_END,
};
