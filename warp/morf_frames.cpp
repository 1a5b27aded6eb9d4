// The morph module's current frame and input loading: the needs by display and layers, the
// input frames with their slips, the four loaders that read a picture only when its frame
// changed and the texture cache cannot stand in for it, and the frame items.
#include "warp/morf_frames.h"

#include <algorithm>

#include "channels/chEdit.h"
#include "channels/channel.h"
#include "desktop/desktop.h"
#include "frames/memory.h"
#include "model/clip_desktop.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/menu.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "shell/viewer.h"
#include "warp/morf.h"
#include "warp/morf_texture.h"

int32_t MorfInputNeeds[MorfNeedCount] = {};
int32_t MorfFrontInputFrame = 0, MorfBackInputFrame = 0, MorfMatteInputFrame = 0;

namespace {

// The TextureValid flags by texture: front, front with the matte, back, matte.
enum : int32_t { ValidFront = 0, ValidFrontMatte = 1, ValidBack = 2, ValidMatte = 3 };

int32_t& Frame() { return MorfFrameNumeric.Value; }
int32_t Frames() { return MorfFramesNumeric.Value; }

bool HasBack(const MorfRecord* r) { return r->ClipSelect == 1 || r->ClipSelect == 3; }
bool HasMatte(const MorfRecord* r) { return r->ClipSelect == 2 || r->ClipSelect == 3; }

// The frame-store number of the role's entry at the current frame with its slip, clamped to
// the clip; false, with `out` as it was, for a role without frames.
bool InputFrame(const int32_t* count, const ClipFrame* list, int32_t slip, int32_t& out) {
  if (count == nullptr || list == nullptr || *count <= 0) return false;
  const int64_t index = std::clamp<int64_t>(int64_t(Frame()) + slip - 1, 0, *count - 1);
  out = list[index].No;
  return true;
}

void Read(int32_t frame, uint8_t* buffer) {
  if (ModelNeighbours.ReadFrame != nullptr && buffer != nullptr) ModelNeighbours.ReadFrame(frame, buffer);
}

void Clear(std::initializer_list<int32_t> flags) {
  for (int32_t f : flags) MorfCurrent->TextureValid[f] = 0;
}

// Reads the role's picture unless its buffer holds it already; the flags of the textures made
// from it are cleared after a read. The read's result is not looked at: the frame store
// reports its failures itself.
void ReadPicture(int32_t& last, int32_t frame, uint8_t* buffer, std::initializer_list<int32_t> flags) {
  if (last == frame) return;
  Read(frame, buffer);
  last = frame;
  Clear(flags);
}

// Step 2 of every loader: with the texture needed and in the cache, its flags are cleared so
// that it is defined from the cached texels, and nothing is read.
bool CacheStandsIn(int32_t need, int32_t key1, int32_t key2, std::initializer_list<int32_t> flags) {
  if (!MorfInputNeeds[need] || MorfTexCacheFind(key1, key2) == nullptr) return false;
  Clear(flags);
  return true;
}

// The end of every change of frame: the meshes and channels at the frame, then its inputs.
void GoAndLoad() {
  MorfGotoFrame(float(Frame()));
  MorfLoadInputs();
}

void Steady(int32_t frame) {
  Frame() = frame;
  GoAndLoad();
  MenuUpdate(&MorfFrameNumeric, 0);
}

// One frame of a scrub or playback: the pictures are loaded only without the play lock.
void ShowMoving() {
  MorfGotoFrame(float(Frame()));
  if (MorfCurrent != nullptr && !MorfCurrent->PlayLock) MorfLoadInputs();
  MorfScrubRefresh();
  ViewingDraw(1);
}

void Play(int32_t step) {
  PointerWaitOff();
  const int32_t first = step > 0 ? 1 : Frames(), last = step > 0 ? Frames() : 1;
  if (Frame() == last) Frame() = first;
  while (!PointerRead() && (step > 0 ? Frame() < last : Frame() > last)) {
    Frame() += step;
    ShowMoving();
  }
  MorfLoadInputs();
}

// A key jump on the channel editor's current channel: nothing at all when none is found.
void KeyJump(int32_t (*find)(ChannelStruct*, float, float*), bool previous) {
  const MorfRecord* r = MorfCurrent;
  ChannelStruct* channel = r != nullptr ? CeGetCurrentChannel(r->ChannelEditor) : nullptr;
  if (channel == nullptr) return;
  float found = 0;
  if (!find(channel, float(Frame()), &found)) return;
  // A key outside the frames goes to the last; any other is truncated, and one just after the
  // current frame is passed.
  int32_t frame = Frames();
  const bool outside = previous ? found < 1.0f : found > float(Frames());
  if (!outside && !ChStepToKey(channel, Frame(), previous ? 0 : 1, 1, Frames(), &frame)) frame = Frame();
  Steady(frame);
}

}  // namespace

// ---- Needs ----

void MorfComputeInputNeeds() {
  int32_t* n = MorfInputNeeds;
  std::fill(n, n + MorfNeedCount, 0);
  const MorfRecord* r = MorfCurrent;
  if (r == nullptr) return;
  if (!MorfRendering && r->TextureInteract && MorfTextureCapable && r->DisplayMode == 3) {
    n[MorfNeedFrontTexture] = r->FrontLayerMode == 1;
    n[MorfNeedFrontMatteTexture] = r->FrontLayerMode == 1 && r->MatteLayerMode == 1;
    n[MorfNeedBackTexture] = r->BackLayerMode == 1;
    n[MorfNeedMatteTexture] = r->MatteLayerMode == 1;
  }
  if (MorfRendering || r->DisplayMode == 3) {
    n[MorfNeedFrontMatte] = r->FrontLayerMode == 1 && r->MatteLayerMode == 1;
    n[MorfNeedBack] = r->BackLayerMode == 1 || r->BackLayerMode == 2;
    n[MorfNeedFront] = r->FrontLayerMode == 1 || r->FrontLayerMode == 2;
    n[MorfNeedMatte] = r->MatteLayerMode == 1;
  } else {
    // The front over the composition colour (5) shows the front picture, so it loads it.
    switch (r->DisplayMode) {
      case 0: case 5: n[MorfNeedFront] = 1; break;
      case 1: n[MorfNeedBack] = 1; break;
      case 2: n[MorfNeedMatte] = 1; break;
      default: break;
    }
  }
  if (!HasMatte(r)) n[MorfNeedFrontMatte] = n[MorfNeedMatte] = 0;
  if (!HasBack(r)) n[MorfNeedBack] = 0;
  // A role whose clip holds no frames has no entry to read: its buffer stays as it is.
  if (n[MorfNeedFront] && !InputFrame(FrontFrames, FrontFramePtr, r->FrontSlip, MorfFrontInputFrame))
    n[MorfNeedFront] = n[MorfNeedFrontMatte] = 0;
  if (n[MorfNeedBack] && !InputFrame(BackFrames, BackFramePtr, r->BackSlip, MorfBackInputFrame))
    n[MorfNeedBack] = 0;
  if (n[MorfNeedMatte] && !InputFrame(MatteFrames, MatteFramePtr, r->MatteSlip, MorfMatteInputFrame))
    n[MorfNeedMatte] = n[MorfNeedFrontMatte] = 0;
}

// ---- Loaders ----

void MorfLoadFrontMatte(uint8_t* front, uint8_t* matte) {
  if (MorfCurrent == nullptr || !MorfInputNeeds[MorfNeedFrontMatte]) return;
  if (CacheStandsIn(MorfNeedFrontMatteTexture, MorfFrontInputFrame, MorfMatteInputFrame,
                    {ValidFront, ValidFrontMatte, ValidMatte}))
    return;
  ReadPicture(CurrentFrontFrame, MorfFrontInputFrame, front, {ValidFront, ValidFrontMatte});
  ReadPicture(CurrentMatteFrame, MorfMatteInputFrame, matte, {ValidMatte, ValidFrontMatte});
}

void MorfLoadFront(uint8_t* buffer) {
  if (MorfCurrent == nullptr || !MorfInputNeeds[MorfNeedFront]) return;
  if (CacheStandsIn(MorfNeedFrontTexture, MorfFrontInputFrame, MorfFrontInputFrame, {ValidFront, ValidFrontMatte}))
    return;
  ReadPicture(CurrentFrontFrame, MorfFrontInputFrame, buffer, {ValidFront, ValidFrontMatte});
}

void MorfLoadBack(uint8_t* buffer) {
  if (MorfCurrent == nullptr || !MorfInputNeeds[MorfNeedBack] || !HasBack(MorfCurrent)) return;
  if (CacheStandsIn(MorfNeedBackTexture, MorfBackInputFrame, MorfBackInputFrame, {ValidBack})) return;
  ReadPicture(CurrentBackFrame, MorfBackInputFrame, buffer, {ValidBack});
}

void MorfLoadMatte(uint8_t* buffer) {
  if (MorfCurrent == nullptr || !MorfInputNeeds[MorfNeedMatte] || !HasMatte(MorfCurrent)) return;
  if (CacheStandsIn(MorfNeedMatteTexture, MorfMatteInputFrame, MorfMatteInputFrame, {ValidFrontMatte, ValidMatte}))
    return;
  ReadPicture(CurrentMatteFrame, MorfMatteInputFrame, buffer, {ValidMatte, ValidFrontMatte});
}

void MorfLoadInputs() {
  MorfComputeInputNeeds();
  if (MorfInputNeeds[MorfNeedFrontMatte]) {
    MorfLoadFrontMatte(FrameA, FrameC);
  } else {
    MorfLoadFront(FrameA);
    MorfLoadMatte(FrameC);
  }
  MorfLoadBack(FrameB);
}

// ---- Frame items ----

void MorfScrubRefresh() {
  GraphicsScreen();
  switch (MorfCurrent != nullptr ? MorfCurrent->SubMenuMode : 0) {
    case 1:
    case 2:
      for (int32_t flag : {0, 1}) {
        MenuUpdate(&MorfDissolveNumeric, flag);
        MenuUpdate(&MorfSrcInterpNumeric, flag);
      }
      break;
    case 3: MorfRedrawChannelEditorItem(0); break;
    default: break;
  }
  MenuUpdate(&MorfFrameNumeric, 0);
  MorfRefreshPosition(1);
}

void MorfDisplayTimeLine() {
  uint8_t colour = 0;
  if (MenuItem != nullptr) colour = MenuItem->Status == 1 ? MenuItem->ActiveColor : MenuItem->InActiveColor;
  cpack(MenuColors[colour].Display);
  // One frame in all: the marker stands at the left edge.
  const float fraction = Frames() > 1 ? float(Frame() - 1) / float(Frames() - 1) : 0.0f;
  const int32_t x = ButtonCanvasLeft + int32_t(fraction * float(ButtonCanvasRight - ButtonCanvasLeft - 3));
  rectfs(Scoord(x), ButtonCanvasBottom, Scoord(x + 4), ButtonCanvasTop);
}

void MorfScrubTimeLine() {
  const float left = PickItem != nullptr ? float(PickItem->ScreenX) : 0.0f;
  const float width = PickItem != nullptr && PickItem->Width > 0 ? float(PickItem->Width) : 1.0f;
  // The loop reads no queue, and a replay script moves on only while the program waits for
  // input: a pass that found the pen down lets it go on (nothing without a script).
  while (PointerRead()) {
    const float f = float(Frames() - 1) * (float(PointerX) - left) / width + 1.0f;
    Frame() = f <= 0.0f ? 1 : f > float(Frames()) ? Frames() : std::max(1, int32_t(f));
    ShowMoving();
    PointerIdle();
  }
  MorfLoadInputs();
}

void MorfFrameAction(int32_t phase) {
  if (phase >= 2) GoAndLoad();
  MorfRedrawChannelEditorItem(1);
}

void MorfFramesAction(int32_t phase) {
  if (phase < 2) {
    MorfRedrawChannelEditorItem(1);
    return;
  }
  MorfFrameNumeric.Max = Frames();
  if (Frame() > Frames()) {
    Frame() = Frames();
    GoAndLoad();
    MorfRedrawChannelEditorItem(1);
  }
  MorfRecord* r = MorfCurrent;
  if (r == nullptr) return;
  MorfResetRamp(r->Anim.Interpolate);
  MorfResetRamp(r->Anim.Dissolve);
  if (!r->UseDissolveCurves) {
    ChSetValue(r->Anim.Dissolve, float(MorfDissolveNumeric.Value));
    ChSetValue(r->Anim.Interpolate, float(MorfSrcInterpNumeric.Value));
  }
}

void MorfFirst() { Steady(1); }
void MorfLast() { Steady(Frames()); }
void MorfStepBackward() { Steady(Frame() >= 2 ? Frame() - 1 : Frames()); }
void MorfStepForward() { Steady(Frame() < Frames() ? Frame() + 1 : 1); }
void MorfPreviousKey() { KeyJump(ChPreviousKey, true); }
void MorfNextKey() { KeyJump(ChNextKey, false); }
void MorfForward() { Play(1); }
void MorfBackward() { Play(-1); }
