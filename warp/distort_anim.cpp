// The distort module's animation: keys at the current frame, the transport rows, playback,
// the frame fields, the time line strip and the curve editor of the timing channel. Every
// change of frame rebuilds the map from the keys and loads the front frame for it.
#include <algorithm>

#include "channels/chCanvas.h"
#include "channels/chEdit.h"
#include "channels/channel.h"
#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/menu.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "warp/distort.h"
#include "warp/warp_anim.h"

namespace {

constexpr uint32_t KeyMarkColour = 0xFF567DDD;

int32_t& Frame() { return DistortFrameNumeric.Value; }
int32_t Frames() { return DistortFramesNumeric.Value; }

// Redraws the items bound to the current frame: the frame field, the time line and the
// curve editor.
void UpdateFrameItems() { MenuUpdate(&DistortFrameNumeric, 0); }

// Sets the frame and brings everything to it.
void GoTo(int32_t frame) {
  Frame() = frame;
  PostAnimSetup();
}

// To the key the search finds: nothing when there is none or it is the current frame.
void ToKey(int32_t (*find)(const Warp*, int32_t)) {
  if (DistortWarp == nullptr) return;
  const int32_t k = find(DistortWarp, Frame());
  if (k == -1 || k == Frame()) return;
  GoTo(k <= 0 ? 1 : k < Frames() ? k : Frames());
}

// Once through every frame at preview quality, stopped by a press, back to the start.
void Play(int32_t direction) {
  PointerWaitOff();
  const int32_t start = Frame();
  const int32_t n = Frames();
  for (int32_t i = 0; i < n; ++i) {
    if (PointerRead()) break;
    Frame() += direction;
    if (Frame() < 1) Frame() = n;
    if (Frame() > n) Frame() = 1;
    DistortScrubFrame();
  }
  Frame() = start;
  UpdateFrameItems();
  PostAnimSetup();
}

// Whether Distort_Interp writes the map: with keys, cubic or linear.
bool InterpRebuildsTheMap() {
  return DistortWarp != nullptr && WarpAnimGetLastKey(DistortWarp) != -1 &&
         (DistortInterpCurve == 0 || DistortInterpCurve == 1);
}

int32_t Limited(int32_t v, int32_t lo, int32_t hi) { return v > hi ? hi : v < lo ? lo : v; }

void MarkAt(int32_t frame, int16_t width) {
  const int32_t x = ButtonCanvasLeft + DistortTimeLineOffset(frame, Frames(), width);
  rectfs(Scoord(x), ButtonCanvasBottom, Scoord(x + 4), ButtonCanvasTop);
}

}  // namespace

void DistortKey() {
  if (DistortWarp == nullptr) return;
  WarpAnimSetKey(DistortWarp, Frame());
  // The key holds the drag: it becomes the base, with a drag of nothing on top, so a frame
  // change does not add it again and a later press goes on from what was keyed. A scaled or
  // turned outline, moved whole, becomes its base too, so a later press scales or turns it
  // on top as it does the picture; a pulled one is moved by the weights under its base
  // points, so it keeps its base and the drag folded in is kept for it.
  DistortCopyMap(DistortMapCopy, DistortMap);
  if (DistortMode == 2 || DistortMode == 4) {
    DistortInnerBase = DistortInnerIsShape1 ? DistortShape1 : DistortShape2;
  } else {
    DistortKeyedDrag[0] += DistortDragPoint[0] - DistortDragStart[0];
    DistortKeyedDrag[1] += DistortDragPoint[1] - DistortDragStart[1];
  }
  DistortDragStart[0] = DistortDragPoint[0], DistortDragStart[1] = DistortDragPoint[1];
  UpdateFrameItems();
}

void DistortUnKey() {
  if (DistortWarp == nullptr || WarpAnimRemoveKey(DistortWarp, Frame()) == 0) {
    ringbell();
    return;
  }
  UpdateFrameItems();
}

void Distort_Interp(int32_t step) {
  if (DistortWarp == nullptr) return;
  const float t = DistortTimeAt(float(Frame()));
  if (DistortInterpCurve == 0) WarpAnimCurrentFromCubic(DistortWarp, t, step);
  else if (DistortInterpCurve == 1) WarpAnimCurrentFromLinear(DistortWarp, t, step);
  if (DistortEditor != nullptr) CeSetCurrentFrame(DistortEditor, float(Frame()));
  UpdateFrameItems();
}

void DistortScrubFrame() {
  if (DistortMotionUpdateOn) {
    Distort_Interp(12);
    DistortDrawAll(0, 12);
    swapbuffers();
  }
  UpdateFrameItems();
}

void PostAnimSetup() {
  CursorChange(0);
  Frame() = Limited(Frame(), 1, Frames());
  UpdateFrameItems();
  if (DistortMotionUpdateOn) {
    Distort_Interp(1);
    // Only a map rebuilt from the keys is a new base for the drag in force; a map the keys
    // left alone already holds that drag.
    if (InterpRebuildsTheMap()) DistortCopyMap(DistortMapCopy, DistortMap);
  }
  DistortCopyMap(DistortMapUndo, DistortMap);
  DistortShape1Undo.Count = DistortShape2Undo.Count = 0;
  DistortShapeUndoHeld = false;
  DistortApplyCurrentFMap(1);
  if (DistortLoadFrames(Frame())) {
    DistortDefineTexture();
    DistortSetup(0);
  } else if (DistortWarp != nullptr) {
    // The same front frame: the map of the new frame is shown all the same.
    DistortDrawPreview();
  }
  CursorChange(1);
}

void Distort_First() {
  if (Frame() != 1) GoTo(1);
}

void Distort_Last() {
  if (Frames() > Frame()) GoTo(Frames());
}

void Distort_StepBackward() {
  if (Frame() >= 2) GoTo(Frame() - 1);
}

void Distort_StepForward() {
  if (Frame() < Frames()) GoTo(Frame() + 1);
  else Frame() = Frames();
}

void Distort_PreviousKey() { ToKey(WarpAnimGetPreviousKey); }
void Distort_NextKey() { ToKey(WarpAnimGetNextKey); }
void Distort_Backward() { Play(-1); }
void Distort_Forward() { Play(1); }

void Distort_NC_Frame(int32_t reason) {
  if (reason == 0) {
    DistortFrameNumeric.Max = Frames();
    return;
  }
  Frame() = Limited(Frame(), 1, Frames());
  if (reason == 2) PostAnimSetup();
}

void Distort_NC_Frames(int32_t reason) {
  DistortFramesNumeric.Value = Limited(Frames(), 1, 10000);
  if (reason == 2) {
    DistortTimeDefaults();
    PostAnimSetup();
  }
}

void Distort_TimeLine() {
  const float left = PickItem != nullptr ? float(PickItem->ScreenX) : 0.0f;
  const float width = PickItem != nullptr && PickItem->Width > 0 ? float(PickItem->Width) : 1.0f;
  while (PointerRead()) {
    const int32_t f = Limited(int32_t(float(Frames() - 1) * (float(PointerX) - left) / width + 1.0f), 1, Frames());
    if (f == Frame()) {
      PointerIdle();
      continue;
    }
    Frame() = f;
    DistortScrubFrame();
  }
  PostAnimSetup();
}

int32_t DistortTimeLineOffset(int32_t frame, int32_t frames, int16_t width) {
  // One frame in all: every mark stands at the left edge.
  if (frames < 2) return 0;
  return int32_t(float(frame - 1) / float(frames - 1) * float(width));
}

void Distort_DisplayTimeLine() {
  const int16_t width = int16_t(ButtonCanvasRight - ButtonCanvasLeft - 3);
  cpack(KeyMarkColour);
  if (DistortWarp != nullptr)
    for (int32_t i = 1; i <= Frames(); ++i)
      if (GetKey(DistortWarp, i) != nullptr) MarkAt(i, width);
  uint8_t colour = 0;
  if (MenuItem != nullptr) colour = MenuItem->Status != 0 ? MenuItem->ActiveColor : MenuItem->InActiveColor;
  cpack(MenuColors[colour].Display);
  MarkAt(Limited(Frame(), 1, Frames()), width);
}

void DistortEditorRedraw(ChannelEditorStruct* editor) {
  if (editor == nullptr) return;
  CeSetCurrentFrame(DistortEditor, float(Frame()));
  if (editor->font == nullptr) return;
  fmsetfont(editor->font);
  CeDraw(editor);
}

void DistortEditorExpose(ChannelEditorStruct* editor, int32_t swap, int32_t) {
  DistortEditorRedraw(editor);
  if (!PointerPressureOn) PostAnimSetup();
  if (swap) swapbuffers();
}

void DistortTimeUpdate(ChannelStruct*, float) {}

void DistortChannelEditor() { CeHandlePointerPress(DistortEditor); }

void DistortChannelEditorDraw() {
  if (DistortEditor == nullptr) return;
  if (DistortEditorFirstShow) {
    CeSetOrtho(DistortEditor, -10.0f, float(Frames() + 10), 0.0f, 50.0f);
    CeInitTrackDisplay(DistortEditor, 20, MenuCurrentFontHeight);
    CeInitHierarchyDisplay(DistortEditor, 200, 15);
    CcSetXGridStep(CeGetTrackCanvas(DistortEditor), 0.5f);
    CcSetYGridStep(CeGetTrackCanvas(DistortEditor), 0.0f);
    CeSetFontHandle(DistortEditor, MenuCurrentFont);
    DistortEditorFirstShow = 0;
  }
  CeSetViewport(DistortEditor, ButtonCanvasLeft, ButtonCanvasRight, ButtonCanvasBottom, ButtonCanvasTop);
  DistortEditorRedraw(DistortEditor);
  GraphicsScreen();
}

void DistortChannelEditorGhost(int32_t) {}

int32_t DistortChannelEditMode(int32_t menuIndex) {
  static constexpr int32_t modes[] = {0, 1, 2, 4, 5, 7, 8, 6, 9, 10, 11};
  return menuIndex >= 0 && menuIndex < int32_t(std::size(modes)) ? modes[menuIndex] : 0;
}

void DistortChannelModeChanged() { CeSetEditMode(DistortEditor, DistortChannelEditMode(DistortChannelModeValue)); }
void DistortChannelInterpChanged() { ChSetInterpType(DistortTimeChannel, DistortChannelInterpValue); }
void DistortChannelExtrapChanged() { ChSetExtrapType(DistortTimeChannel, DistortChannelExtrapValue); }
void DistortChannelUndoPick() { CeUndoChannel(DistortEditor); }
void DistortChannelFrameAllPick() { CeFrameCanvas(DistortEditor, 0); }
