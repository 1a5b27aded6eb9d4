// The colour module's picture side: loading the inputs of the current frame, the prepared
// source, the incremental preview render, frame navigation, play and scrub, and the
// processing of the frame range into a destination clip or a caller's sink.
#include <algorithm>
#include <cstring>

#include "channels/chEdit.h"
#include "colour/colour.h"
#include "colour/corrRender.h"
#include "colour/corrUtils.h"
#include "base/clock.h"
#include "base/error.h"
#include "base/message.h"
#include "ddr/ddr_process.h"
#include "effects/filter.h"
#include "effects/module.h"
#include "desktop/desktop.h"
#include "frames/frames.h"
#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "shell/tile.h"
#include "shell/viewer.h"
#include "zevezazave/frameGeometry.h"
#include "zevezazave/frameRefMap.h"

// Keeps the preview picture in step with the current correction and runs the same path over a
// frame range. Navigation and play set ColourFrame, evaluate the channels there, load the inputs
// and then render from the prepared source into the result. The dirty flags in ColourCache,
// together with a comparison against ColourCopy, decide which steps are redone. Inputs must be
// loaded and the source rewired before ColourRender, because the render clears flags and makes
// ColourCopy equal to the correction. While a caller's own result is on view, loading, rendering
// and processing return at once.
ColourCaches ColourCache;
// Receives the stage number just after each step when set; null means that nothing is reported.
void (*ColourStageWatch)(int32_t stage) = nullptr;

// Defined in colour/colour_indirect.cpp and shared with the one-frame render there, so a change to
// the tables shows in both pictures.
int32_t ColourBuildTables(Correction* c, uint16_t layers[3][3 * 256], uint16_t* lut);

constexpr int MessageColourProgress = 192;
constexpr int ErrorColourInterrupted = 5;

namespace {

void stage(int32_t s) {
  if (ColourStageWatch) ColourStageWatch(s);
}

// True when the group of values has changed since the last ColourRender, which is when ColourCopy
// was last brought up to date. CorrCompareCurrentValues returns nonzero for equal, hence the
// negation.
bool differs(int32_t group) {
  return !CorrCompareCurrentValues(ColourCurrent.correction, ColourCopy, group);
}

int32_t boxInvert() { return ColourSelectMode != 2; }

void cropSource() {
  CorrRenderCropMatte(ColourCurrent.source, ColourCurrent.matte, ColourInvertMatte, boxInvert(), ColourCropMode,
                      ColourCropLeft.Value, ColourCropRight.Value, ColourCropBottom.Value, ColourCropTop.Value);
  stage(ColourStageCrop);
}

// The role's frame entry for the 1-based frame (a short clip repeats its last frame) read
// into buffer unless it is the one read last.
int32_t loadRole(ClipStruct* clip, uint8_t* buffer, int32_t& last, int32_t frame) {
  if (!clip || !clip->Frame || clip->Frames <= 0 || !buffer) return 0;
  // Frame 15 of a 10-frame clip gives index 9, and frame 0 gives index 0.
  const int32_t index = std::clamp(frame - 1, 0, clip->Frames - 1);
  const int32_t no = clip->Frame[index].No;
  // The test is on the store's frame number and not the position, so neighbouring entries that
  // share a frame cost one read. A return of 0 tells the caller that nothing downstream needs
  // redoing.
  if (no == last) return 0;
  ReadFrame(no, buffer);
  last = no;
  return 1;
}

int32_t callLoader(ColourLoader loader, int32_t frame, uint8_t* buffer) {
  // A role without a loader counts as unchanged, the same answer as a frame already in the buffer.
  return loader ? loader(frame, buffer) : 0;
}

void widenBack(const uint8_t* from) {
  // The 32-bit back is needed only when GraphicsRead24 is off; ColourProcess then composites over
  // back32 instead of back.
  if (!GraphicsRead24 && ColourCurrent.back32 && from) IP_PixSizeChange_Buffer(from, ColourCurrent.back32, 24, 32);
}

void redrawViewer() { ViewingDraw(1); }

// The animation editor's row holds its press action as data, by which it is redrawn.
void redrawEditor() { MenuUpdate(reinterpret_cast<const void*>(ColourChEdit), 0); }

void showFrame() {
  MenuUpdate(&ColourFrame, 0);
  redrawEditor();
}

void gotoAndRender() {
  ColourGotoFrame();
  ColourRender();
}

}  // namespace

bool ColourResultShown() { return ColourIndirect && ColourShowResultFunction && ColourView == 4; }

// Forces everything to be rebuilt: matteChanged and fullRedo make the next ColourLoadInputs
// prepare the source again, and the other flags make the next ColourRender recompute hue, tables
// and result.
void ColourMarkDirty() {
  ColourCaches& k = ColourCache;
  k.fullRedo = k.hueRedo = k.matteChanged = k.lutDirty = 1;
  k.sourceDirty = 1;
  k.sampleRecompute = 1;
}

// Moves the editor and the correction to the frame. With evaluate set it also computes the
// animated channels there and copies the values into the fields, which the render reads for hue,
// rewiring and crop.
void ColourSetFrame(float frame, int32_t evaluate) {
  CeSetCurrentFrame(ColourEditor, frame);
  CorrSetCurrentFrame(ColourCurrent.correction, frame);
  if (!evaluate) return;
  ChannelStruct* top = CeGetTopLevelChannel(ColourEditor);
  ChUpdateMotion(top ? top : CorrGetChannel(ColourCurrent.correction), frame);
  ColourValuesFromCorrection();
}

int32_t ColourLoadFront(int32_t frame) {
  if (ColourIndirect) return callLoader(ColourCurrent.frontLoader, frame, ColourCurrent.front);
  return loadRole(FrontClipPtr, ColourCurrent.front, CurrentFrontFrame, frame);
}

int32_t ColourLoadBack(int32_t frame) {
  if (ColourIndirect) return callLoader(ColourCurrent.backLoader, frame, ColourCurrent.back);
  return loadRole(BackClipPtr, ColourCurrent.back, CurrentBackFrame, frame);
}

int32_t ColourLoadMatte(int32_t frame) {
  if (ColourIndirect) return callLoader(ColourCurrent.matteLoader, frame, ColourCurrent.matte);
  return loadRole(MatteClipPtr, ColourCurrent.matte, CurrentMatteFrame, frame);
}

// Reloads what changed for the frame and prepares the source if needed. Returns 1 when the back
// buffer was refilled, which ColourShowView uses to tell whether the 32-bit back is already up to
// date.
int32_t ColourLoadInputs(int32_t frame, int32_t selectMode) {
  if (ColourResultShown()) return 0;
  ColourCaches& k = ColourCache;
  ColourContext& c = ColourCurrent;
  if (ColourLoadFront(frame)) k.fullRedo = k.hueRedo = 1;
  int32_t backLoaded = 0;
  if (selectMode >= 1) {
    if (ColourLoadBack(frame)) {
      widenBack(c.back);
      backLoaded = 1;
    }
  } else if (k.fullRedo) {
    // With no separate back selected, the front stands in for it. An indirect caller that gives no
    // back has both pointers on one buffer, and memcpy must not be given overlapping ranges.
    if (c.back && c.front && c.back != c.front) std::memcpy(c.back, c.front, size_t(FrameBufferSize));
    widenBack(c.front);
    backLoaded = 1;
  }
  if (selectMode == 2) {
    if (ColourLoadMatte(frame)) k.fullRedo = k.matteChanged = k.hueRedo = 1;
  } else if (k.matteChanged && c.matte) {
    // Without a matte clip the matte is filled with white, so that values left from an earlier
    // matte do not reach the source.
    IP_Clear_Buffer(c.matte, 0xffffff, 24);
  }
  if (k.fullRedo || k.matteChanged) {
    // Preparing writes the source from the front again, so the rewiring has to follow it or its
    // channel order would be overwritten.
    ColourPrepareSource();
    ColourRewireSource();
    k.sourceDirty = 0;
    k.matteChanged = 0;
  }
  if (k.fullRedo) k.histRecount = 1;
  return backLoaded;
}

void ColourGotoFrame() {
  ColourSetFrame(float(ColourFrame.Value), 1);
  ColourLoadInputs(ColourFrame.Value, ColourSelectMode);
}

void ColourPrepareSource() {
  ColourContext& c = ColourCurrent;
  if (!c.source || !c.front) return;
  CorrRenderAddMatte(c.front, c.matte, ColourInvertMatte, c.source);
  stage(ColourStageAddMatte);
  if (ColourCropMode) cropSource();
}

void ColourRewireSource() {
  ColourContext& c = ColourCurrent;
  if (!c.source || !c.front) return;
  // Relies on ColourCopy still holding the last rendered values; called after ColourRender, a
  // changed rewiring would no longer be seen.
  if (!ColourCache.fullRedo && !differs(CorrCompareRewire)) return;
  CorrRenderRewire(c.front, c.source, ColourRewireRed, ColourRewireGreen, ColourRewireBlue);
  stage(ColourStageRewire);
  if (c.result) std::memcpy(c.result, c.source, size_t(FrameBufferSize));
}

void ColourApplyLut(const uint16_t* lut) {
  CorrRenderApplyLut(ColourCurrent.result, ColourCurrent.result, lut);
  stage(ColourStageLut);
}

// Brings the result up to date while redoing as little as it can: crop, then hue into its own
// buffer, then the remaining corrections in place on the result. With no flag set and no value
// changed it does no picture work.
void ColourRender() {
  ColourCaches& k = ColourCache;
  if (ColourResultShown()) {
    k.sampleRecompute = 1;
    return;
  }
  ColourContext& cx = ColourCurrent;
  Correction* c = cx.correction;
  if (!cx.source || !cx.result) return;
  if (k.sourceDirty || differs(CorrCompareCrop)) {
    cropSource();
    // Cropping alters the source, and the hue buffer is made from the source, so both the shifted
    // copy and the result are stale.
    k.fullRedo = k.hueRedo = 1;
    k.sourceDirty = 0;
  }
  const bool changed = differs(CorrCompareAll);
  bool busy = false;
  if (k.fullRedo || changed) {
    CursorChange(0);
    busy = true;
    const bool hueChanged = differs(CorrCompareHueShift);
    // Must be tested before ColourCopy is updated at the end. The flag stays set until the tables
    // are really rebuilt.
    if (!k.lutDirty && (differs(CorrCompareBasics) || differs(CorrCompareRange) || differs(CorrCompareCurves)))
      k.lutDirty = 1;
    const uint8_t* input = cx.source;
    // The shifted picture is kept in hueSource, so changes to later steps reuse it without
    // shifting again. At hue 0 the source itself is the input.
    if (ColourHue.Value != 0 && cx.hueSource) {
      if (k.hueRedo || hueChanged) {
        // The shift leaves alpha and the pixels under alpha 0 alone: they come from the source.
        std::memcpy(cx.hueSource, cx.source, size_t(FrameBufferSize));
        CorrRenderShiftHueBuffer(cx.source, cx.hueSource, ColourHue.Value);
        stage(ColourStageHue);
        k.hueRedo = 0;
        k.fullRedo = 1;
      }
      input = cx.hueSource;
    } else if (hueChanged) {
      // The hue has gone back to 0, or there is no hue buffer: the result still shows the old
      // shift and must be made again from the source.
      k.fullRedo = 1;
    }
    if (k.fullRedo || changed) {
      // The steps below work in place, so each pass must start from the untouched input. Applied
      // again to an old result they would add up: a negative turns 40 into 215, and a second one
      // turns it back into 40.
      std::memcpy(cx.result, input, size_t(FrameBufferSize));
      stage(ColourStageCopy);
      float saturations[4], gains[4];
      int32_t hues[4];
      for (int32_t layer = 0; layer < 4; ++layer) {
        saturations[layer] = CorrGetSaturation(c, layer);
        hues[layer] = CorrUtils_HueDegrees(CorrGetHueBalance(c, layer));
        gains[layer] = CorrGetGainBalance(c, layer);
      }
      CorrRenderSaturate(cx.result, saturations);
      stage(ColourStageSaturate);
      CorrRenderColorBalance(cx.result, cx.result, hues, gains);
      stage(ColourStageBalance);
      if (k.lutDirty) {
        ColourBuildTables(c, k.layerLut, k.lut);
        k.lutDirty = 0;
      }
      ColourApplyLut(k.lut);
      // Monochrome takes the place of colour suppression, the same choice that ColourRenderBuffer
      // makes.
      if (CorrGetGrayScale(c)) {
        CorrRenderMonochrome(cx.result);
        stage(ColourStageMonochrome);
      } else {
        int32_t flags[6];
        for (int32_t i = 0; i < 6; ++i) flags[i] = CorrGetSuppress(c, i);
        CorrRenderSuppressColours(cx.result, flags);
        stage(ColourStageSuppress);
      }
      if (CorrGetNegative(c)) {
        CorrRenderNegative(cx.result);
        stage(ColourStageNegative);
      }
      k.fullRedo = 0;
      k.sampleRecompute = 1;
    }
  }
  // Sets the baseline for the next comparison, even when nothing was rendered. The early returns
  // above skip it, so changes made meanwhile are still seen later.
  CorrCopyCurrentValues(c, ColourCopy);
  if (busy) {
    CursorChange(-3);
    if (CursorCurrent < 0) CursorChange(1);
  }
}

// ---- navigation ----

void ColourFirst() {
  ColourFrame.Value = 1;
  gotoAndRender();
}

void ColourLast() {
  ColourFrame.Value = ColourFrames.Value;
  gotoAndRender();
}

void ColourStepBackward() {
  if (ColourFrame.Value < 2) return;
  --ColourFrame.Value;
  gotoAndRender();
}

void ColourStepForward() {
  if (ColourFrame.Value >= ColourFrames.Value) return;
  ++ColourFrame.Value;
  gotoAndRender();
}

namespace {
// The key's frame truncated into the frames; a key just after the current frame is passed.
void toKey(bool next) {
  int32_t frame = 0;
  // The search is bounded to 1 through the frame count; when no key is found the frame stays and
  // nothing is rendered.
  if (!ChStepToKey(CeGetCurrentChannel(ColourEditor), ColourFrame.Value, next ? 1 : 0, 1,
                   std::max(1, ColourFrames.Value), &frame))
    return;
  ColourFrame.Value = frame;
  gotoAndRender();
}

// Shows each frame in turn to `last`; a press stops on the frame shown and goes to the menus.
void play(int32_t step, int32_t last) {
  PointerWaitOff();
  const int32_t from = ColourFrame.Value;
  // The direction of the test follows the sign of step, so one loop serves both ways.
  for (int32_t f = from; step > 0 ? f <= last : f >= last; f += step) {
    ColourFrame.Value = f;
    frontbuffer(FALSE);
    backbuffer(TRUE);
    MenuUpdate(&ColourFrame, 0);
    gotoAndRender();
    ViewingDraw(1);
    if (PointerRead()) {
      PointerReProcess(PointerX, PointerY);
      return;
    }
  }
  ColourFrame.Value = last;
  ColourRender();
}
}  // namespace

void ColourPreviousKey() { toKey(false); }
void ColourNextKey() { toKey(true); }

void ColourBackward() {
  // From frame 1 of 8, play starts at 8 and runs down to 1.
  if (ColourFrame.Value <= 1) ColourFrame.Value = ColourFrames.Value;
  play(-1, 1);
}

void ColourForward() {
  if (ColourFrame.Value > ColourFrames.Value) ColourFrame.Value = 1;
  play(1, ColourFrames.Value);
}

// Follows the pointer while it is held. Each new frame only updates the channels, the fields and
// the display; loading and rendering wait for the release, which keeps the drag responsive.
void ColourTimeLine() {
  const int32_t left = PickItem ? PickItem->ScreenX : 0, width = PickItem ? PickItem->Width : 1;
  const int32_t count = std::max(1, ColourFrames.Value);
  int16_t x = PointerX;
  bool swapped = false;
  while (PointerRead()) {
    if (PointerX == x) continue;
    x = PointerX;
    const int32_t f = FilterTimeLineFrame(x, left, width, count);
    if (f == ColourFrame.Value) continue;
    ColourFrame.Value = f;
    ColourSetFrame(float(f), 1);
    showFrame();
    if (ColourResultShown()) {
      swapbuffers();
      swapped = true;
    } else {
      redrawViewer();
    }
  }
  if (swapped) redrawViewer();
  gotoAndRender();
}

int32_t ColourTimeLineMarker(int32_t left, int32_t width, int32_t frame, int32_t count) {
  // Also keeps the division below from having a zero divisor.
  if (count <= 1) return left;
  // With left 100, width 203 and frame 6 of 11, the marker is at 100 + 5/10 * 200 = 200.
  return left + int32_t(double(frame - 1) / double(count - 1) * double(width - 3));
}

void ColourDisplayTimeLine() {
  const int32_t width = ButtonCanvasRight - ButtonCanvasLeft + 1;
  const int32_t x = ColourTimeLineMarker(ButtonCanvasLeft, width, ColourFrame.Value, ColourFrames.Value);
  uint8_t colour = 0;
  if (MenuItem) colour = MenuItem->Status == 1 ? MenuItem->ActiveColor : MenuItem->InActiveColor;
  cpack(MenuColors[colour].Display);
  rectfi(x, ButtonCanvasBottom, x + 4, ButtonCanvasTop);
}

void ColourFrameChanged(int32_t code) {
  if (code == 1) {
    redrawEditor();
  } else if (code == 2 || code == 3 || code == 5 || code == 6) {
    gotoAndRender();
    redrawEditor();
  }
}

void ColourShowView() {
  if (ColourCache.resultState != 0 && ColourShowResultFunction) {
    ColourShowResultFunction(ColourFrame.Value, nullptr, 1);
    // Makes ColourLoadInputs prepare the source again even if the frame numbers have not changed.
    ColourCache.fullRedo = 1;
    ColourCache.resultState = 0;
    if (!ColourLoadInputs(ColourFrame.Value, ColourSelectMode)) widenBack(ColourCurrent.back);
  }
  ColourCache.resultState = 0;
  ColourRender();
}

void ColourShowIndirect() { ColourCache.resultState = 2; }

// ---- processing ----

void ColourOutputFrame(uint8_t* buffer, int32_t start, int32_t end, int32_t frame) {
  // Both outputs share one protocol: a start call without a buffer, one call for each frame, then
  // an end call without a buffer. Indirect work passes all three to the caller's sink and leaves
  // the reel and clip untouched.
  if (ColourIndirect) {
    if (ColourCurrent.outputSink) ColourCurrent.outputSink(buffer, start, end, frame);
    return;
  }
  if (start) {
    ReelAllocateClip(DestinationReel, 0, DestinationClip);
    DdrProcessBegin();
  } else if (end) {
    ReelCenterClip(DestinationReel, DestinationClip, 0);
    DdrProcessEnd(0, DestinationClipPtr ? DestinationClipPtr->Frames : 0);
  } else {
    // The clip is looked for and the frame taken before the entry is added: a full store (the
    // store's no-frame handler raises error 113) leaves the clip with the frames written only,
    // and a clip that cannot take the entry gets no frame from the store.
    if (!DestinationClipPtr) FramesNoFrameHandler();
    const int32_t no = ::allocFreeFrame();
    if (no < 0) FramesNoFrameHandler();
    ModuleAddResultEntry(no);
    WriteFrame(no, buffer);
    DdrProcessRecordFrame(buffer, ColourFrame.Value - 1);
  }
}

// Blends on the screen and reads the pixels back: the back is drawn first, then the result over it
// by its alpha. Alpha 255 shows the result and alpha 0 leaves the back.
void ColourCompositeOverBack(uint8_t* result, uint8_t* back, uint8_t* output) {
  if (GraphicsRGB) {
    frontbuffer(FALSE);
    backbuffer(TRUE);
    readsource(SRC_BACK);
  } else {
    readsource(SRC_AUTO);
  }
  // Keeps alpha out of the drawing; the full write mask is restored at the end.
  wmpack(0x00ffffff);
  GraphicsFrameMask();
  const int16_t depth = GraphicsRead24 ? 24 : 32;
  auto tile = [&](int16_t mode) {
    lrectwriteBuffer(back, mode, depth);
    blendfunction(BF_SA, BF_MSA);
    lrectwriteBuffer(result, mode, 32);
    // Returns to plain replacement, so that the next tile's back overwrites what is on the screen
    // instead of blending with it.
    blendfunction(BF_ONE, BF_ZERO);
    lrectreadBuffer(output, mode, depth);
  };
  if (!Tiles) tile(int16_t(TileCurrent));
  else
    for (int16_t mode = 3; mode <= 6; ++mode) tile(mode);
  wmpack(0xffffffff);
}

namespace {
ProcessTimer colourTimer;
}  // namespace

void ColourProcess() {
  if (ColourResultShown()) return;
  // The press that picked the row is not a request to stop.
  PointerWaitOff();
  ColourContext& c = ColourCurrent;
  const int32_t first = ColourFrame.Value, last = ColourFrames.Value;
  ColourOutputFrame(nullptr, 1, 0, first);
  bool ended = false;
  // Can be reached from the interrupt, the catch and the normal finish; the flag keeps an output
  // already closed from being closed again.
  auto endOutput = [&] {
    if (!ended) ColourOutputFrame(nullptr, 0, 1, 0);
    ended = true;
  };
  ProcessTimerStart(&colourTimer, last - first + 1);
  try {
    for (int32_t f = first; f <= last; ++f) {
      ColourFrame.Value = f;
      ProcessTime(&colourTimer);
      // Starting at frame 3 of 10, the total is 8 and the count runs from 0 to 7 inside the loop.
      MessageDisplay(MessageColourProgress, last - first + 1, f - first, colourTimer.minutesLeft,
                     colourTimer.secondsLeft);
      showFrame();
      ColourSetFrame(float(f), 1);
      ColourLoadInputs(f, ColourSelectMode);
      const bool blank = !GraphicsRGB;
      if (blank) GraphicsBlankFrame();
      // The first frame may already be loaded and rendered, in which case nothing would be marked;
      // this makes the run start from a newly built result.
      if (f == first) ColourCache.fullRedo = 1;
      ColourRender();
      if (ColourSelectMode == 2 || ColourCropMode) {
        ColourCompositeOverBack(c.result, GraphicsRead24 ? c.back : c.back32, c.output);
      } else if (GraphicsRead24) {
        IP_PixSizeChange_Buffer(c.result, c.output, 32, 24);
      } else {
        std::memcpy(c.output, c.result, size_t(FrameBufferSize));
      }
      if (blank) GraphicsUnBlankFrame();
      if (FrameBufferY < ViewingFrameBufferY) MenuDisplay();
      else ViewingDraw(1);
      if (!GraphicsRead24) {
        // The output is still 32 bits here, while the store and the sink get 24, so it is narrowed
        // through IP_Buffer and copied back.
        IP_PixSizeChange_Buffer(c.output, IP_Buffer, 32, 24);
        std::memcpy(c.output, IP_Buffer, size_t(FrameByteSize));
      }
      ColourOutputFrame(c.output, 0, 0, f);
      // Tested after the frame is handed over, so an interrupted run keeps the frame it was
      // working on.
      if (PointerRead()) {
        ColourRender();
        endOutput();
        Error(ErrorColourInterrupted);
      }
    }
  } catch (...) {
    endOutput();
    throw;
  }
  // A finished run reads all its frames done.
  if (last >= first) MessageDisplay(MessageColourProgress, last - first + 1, last - first + 1, 0, 0);
  ColourRender();
  endOutput();
  CursorChange(1);
}
