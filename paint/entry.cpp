#include "paint/geometry_mode.h"
#include "paint/entry.h"

#include <cstdio>
#include <exception>

#include "base/error.h"
#include "base/home.h"
#include "base/message.h"
#include "ddr/ddr_process.h"
#include "frames/frames.h"
#include "frames/memory.h"
#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "paint/brushcache.h"
#include "paint/brushset.h"
#include "paint/brushes.h"
#include "paint/brushedit.h"
#include "paint/buffers.h"
#include "paint/correct.h"
#include "paint/cursor.h"
#include "paint/canvas.h"
#include "paint/crop.h"
#include "paint/display.h"
#include "paint/flows.h"
#include "paint/frame_load.h"
#include "paint/modes.h"
#include "paint/paint.h"
#include "paint/library_files.h"
#include "paint/palette.h"
#include "paint/parked.h"
#include "paint/prepare.h"
#include "paint/result_clips.h"
#include "paint/roll.h"
#include "paint/runs.h"
#include "paint/save_buffers.h"
#include "paint/show.h"
#include "paint/stroke_channels.h"
#include "paint/zoom.h"
#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "shell/menu_window.h"
#include "shell/pointer.h"
#include "shell/tile.h"
#include "shell/viewer.h"
#include "zevezazave/frameGeometry.h"
#include "zevezazave/frameRefMap.h"

int32_t PaintClipSelect = PAINT_FRONT_CLIP;
NumericRecord PaintFrameNumeric = {{1}, {1}, {1}, 1.0f};
NumericRecord PaintFramesNumeric = {{1}, {1}, {PaintFramesMaximum}, 1.0f};
NumericRecord PaintFrameRateNumeric = {{30}, {1}, {60}, 1.0f};
int32_t DestinationClipAllocated = 0, MaskClipAllocated = 0;
int32_t CanvasModified = 0, MaskModified = 0;
int32_t PaintFrameLock = 0;

int16_t paintClipSelectMask = PaintClipSelectMasks[PAINT_FRONT_CLIP];
ClipSet paintClipSets[5];
int32_t paintSameBrushPending = 0;
int32_t paintFirstEntry = 1;
int32_t paintSavedTile = 1;

namespace {

int16_t modeMask() {
  return PaintClipSelect >= 0 && PaintClipSelect <= PAINT_NO_CLIP ? PaintClipSelectMasks[PaintClipSelect]
                                                                  : PaintClipSelectMasks[PAINT_FRONT_CLIP];
}
int32_t modeIndex() { return PaintClipSelect >= 0 && PaintClipSelect <= PAINT_NO_CLIP ? PaintClipSelect : 0; }

// The frame counters of a stay in paint on `frames` frames at `frame`.
void startCounters(int32_t frame, int32_t frames, int32_t maskFrames) {
  PaintFrameNumeric.Value = frame;
  PaintFrameNumeric.Max = frames;
  PaintFramesNumeric.Value = PaintFramesNumeric.Min = frames;
  paintDestinationFrameCount = frames;
  paintMaskFrameCount = maskFrames;
}

// Steps common to every entry: the canvas planes off, tile 1, and the module's hooks.
void enterCommon() {
  PaintZDisplay = PaintBackDisplay = nullptr;
  PointerFlowFunction = PointerFlowPaint;
  paintSavedTile = TileCurrent;
  TileCurrent = 1;
}

void enterState() {
  p_clampPan();
  PaintFrameLock = 0;
  SwipeY = 0;
  Swipe3Y = 1;
  CursorFunction = PaintCursorFunction;
  MenuPreDisplayFunction = PaintSaveBuffers;
  PaintSaveInMemory = PaintMaskSaveInMemory = PaintMaskInMemory = 0;
  MaskInMemory();
  PaintMenu = 0;
}

// The one-frame blank clip of PAINT_NO_CLIP and its reference frame.
void makeNoClip() {
  paintNoClipRefFrame = allocFreeFrame();
  if (paintNoClipRefFrame < 0) Error(PaintErrorNoFreeFrame);
  paintNoClipRefFrameAllocated = 1;
  ClipStruct* clip = nullptr;
  try {
    clip = ReelAllocateClip(DestinationReel, 1, DestinationClip);
  } catch (...) {
    // A reel that cannot take the clip ends the entry: the reference frame goes back.
    decFrameRef(paintNoClipRefFrame);
    paintNoClipRefFrameAllocated = 0;
    throw;
  }
  DestinationClipAllocated = 1;
  MaskClipAllocated = 0;
  IP_Clear_Buffer(FrameA, int32_t(WipeColor), 24);
  WriteFrame(paintNoClipRefFrame, FrameA);
  if (clip) clip->Frame[0].No = incFrameRef(paintNoClipRefFrame);
}

// The index of `rec` on `reel`; -1 when it is not there.
int16_t clipIndex(int16_t reel, const ClipStruct* rec) {
  for (int16_t c = 0; rec && reel >= 0 && reel < ReelCount && c < Reel[reel].ClipCount; ++c)
    if (Clip[reel][c] == rec) return c;
  return -1;
}

// Deletes the result clips; which existed. They are found by their records: DestinationClip
// names the last clip made (the mask clip once both exist), and deleting a clip moves it to the
// clip model's working reel, which leaves DestinationClip on its index there. The destination
// position then goes back to just before where the first of them stood.
void deleteResultClips(bool* destination, bool* mask) {
  *destination = DestinationClipAllocated != 0;
  *mask = MaskClipAllocated != 0;
  ClipStruct* const destinationRecord = DestinationClipAllocated ? DestinationClipPtr : nullptr;
  ClipStruct* const maskRecord = MaskClipAllocated ? MaskClipPtr : nullptr;
  int16_t first = -1;
  const auto remove = [&first](ClipStruct* rec) {
    const int16_t at = clipIndex(DestinationReel, rec);
    if (at < 0) return;
    if (first < 0 || at < first) first = at;
    ClipDelete(DestinationReel, at);
  };
  if (DestinationClipAllocated) {
    remove(destinationRecord);
    DestinationClipAllocated = 0;
  }
  if (MaskClipAllocated) {
    remove(maskRecord);
    MaskClipAllocated = 0;
    MaskClipPtr = nullptr, MaskFramePtr = nullptr, MaskFrames = nullptr;
  }
  if (first >= 0) DestinationClip = int16_t(first - 1);
}

// A one-frame clip at the destination position holding the 24-bit picture in IP_Buffer.
void oneFrameClip() {
  const int32_t frame = allocFreeFrame();
  if (frame < 0) Error(PaintErrorNoFreeFrame);
  ClipStruct* clip = nullptr;
  try {
    clip = ReelAllocateClip(DestinationReel, 1, DestinationClip);
  } catch (...) {
    // A reel that cannot take the clip gives the frame back.
    decFrameRef(frame);
    throw;
  }
  if (!clip) {
    decFrameRef(frame);
    return;
  }
  // The clip holds the frame before the write, which can throw.
  clip->Frame[0].No = frame;
  WriteFrame(frame, IP_Buffer);
}

bool confirmed() {
  if (MenuCheckConfirm(nullptr)) return true;
  MessageDisplay(0, "CONFIRM : ABORTED");
  return false;
}

// The free-frame refusals of an end that stores (error 398), made before anything of the
// session is taken down so that a refusal leaves paint as it was. Taking the roll back marks
// the canvas and the mask modified, so the store is counted as it will run after that.
void checkFreeFramesToEnd(int16_t variant) {
  if (variant == PaintEndDiscard || variant == PaintEndKeepStored) return;
  const bool rolled = PaintRollAppliedX || PaintRollAppliedY;
  const int32_t canvas = rolled ? 1 : CanvasModified, mask = rolled ? 1 : MaskModified;
  const int32_t free = getNbFreeFrames(), store = p_framesNeededToStore(canvas, mask);
  if (store > 0 && free < store) Error(PaintErrorNoFreeFrame);
  if (variant != PaintEndKeepCurrent) return;
  // Keep Current then deletes the result clips and makes a one-frame clip for each the store
  // leaves. The frames the store takes go again with the clips, and the entries it adds show
  // input frames, so the frames free by then are those free now and those only the result
  // clips hold now.
  const bool matte = PaintClipSelect == PAINT_FRONT_MATTE_CLIP || PaintClipSelect == PAINT_FRONT_BACK_MATTE_CLIP;
  const ClipStruct* kept = DestinationClipAllocated ? DestinationClipPtr : nullptr;
  const ClipStruct* keptMask = MaskClipAllocated ? MaskClipPtr : nullptr;
  const int32_t need = (DestinationClipAllocated || canvas ? 1 : 0) + (MaskClipAllocated || (matte && mask) ? 1 : 0);
  if (need > 0 && free + p_framesFreedByDeleting(kept, keptMask) < need) Error(PaintErrorNoFreeFrame);
}

}  // namespace

void PaintSelect() {
  paintClipSelectMask = modeMask();
  if (!ClipSelectInd(&paintClipSelectMask, 6)) ErrorAbort();
  ClipSetSave(&paintClipSets[modeIndex()]);
  Paint();
}

void PaintSame() {
  paintClipSelectMask = -1;
  if (!ClipSelect(0x20, 6)) ErrorAbort();
  ClipSetFind(&paintClipSets[modeIndex()]);
  Paint();
  paintSameBrushPending = 1;
}

void PaintClipSelectChanged() {
  const int16_t old = paintClipSelectMask, mask = modeMask();
  paintClipSelectMask = mask;
  if (mask != old && old != -1) ClipSelectResetFlag = 1;
}

namespace {

// The brush sets' file "default", read on the first entry and written at every end: a file that
// cannot be read or written is reported once paint has entered or ended whole, not half way.
template <typename Step>
std::exception_ptr guardedSetFile(Step step) {
  try {
    step();
  } catch (const ErrorUnwind& e) {
    if (e.child) throw;
    return std::current_exception();
  }
  return nullptr;
}

}  // namespace

void Paint() {
  MessageDisplay(PaintMessageEnter);
  MaskClipPtr = nullptr, MaskFramePtr = nullptr, MaskFrames = nullptr;
  if (PaintClipSelect == PAINT_NO_CLIP) {
    startCounters(1, 1, 1);
    makeNoClip();
  } else {
    const int32_t front = FrontFrames ? *FrontFrames : 0;
    const bool matte = PaintClipSelect == PAINT_FRONT_MATTE_CLIP || PaintClipSelect == PAINT_FRONT_BACK_MATTE_CLIP;
    startCounters(FrontFrame + 1, front, matte ? (MatteFrames ? *MatteFrames : 0) : front);
    DestinationClipAllocated = MaskClipAllocated = 0;
  }
  ReelReDraw = 1;
  if (paintVu) ViewingSetViewer(paintVu);
  PaintSetupBuffers();
  const bool back = PaintClipSelect == PAINT_FRONT_BACK_CLIP || PaintClipSelect == PAINT_FRONT_BACK_MATTE_CLIP;
  if (PaintClipSelect == PAINT_NO_CLIP) {
    PaintFront = PaintBack = PaintDestination;
  } else {
    PaintFront = FrameB;
    PaintBack = back ? FrameC : FrameB;
  }
  enterCommon();
  if (paintFirstEntry) {
    PaintZoomNumeric.Value = 1;
    p_setImageBufferCoord();
    TilePanX = PaintImageBufferWidth >= FrameWidth ? 0 : int16_t((FrameWidth >> 1) - (PaintImageBufferWidth >> 1));
    TilePanY = PaintImageBufferHeight >= FrameHeight ? 0 : int16_t((FrameHeight >> 1) - (PaintImageBufferHeight >> 1));
    p_getViewCentre(&LastPaintX, &LastPaintY);
  }
  enterState();
  p_loadFramesCorrected();
  PaintSelectBrush();
  p_setGeometryFrameNumber(float(PaintFrameNumeric.Value));
  PointerStream();
  PointerFlowSetSpacing(PaintSpacing);
  std::exception_ptr setFailed;
  if (paintFirstEntry) {
    paintFirstEntry = 0;
    setFailed = guardedSetFile([] {
      char name[] = "default";
      LoadSetIfThere(name);
    });
  }
  Window_winset(WindowGID, 0, paintVu ? paintVu->BackColor : 0);
  PrepareBuffers();
  DdrProcessBegin();
  if (Debug) p_printPaintClips();
  if (setFailed) std::rethrow_exception(setFailed);
}

void PaintIndirect(uint8_t* buffer, void* /*spare*/, int32_t frame, int32_t frames) {
  startCounters(frame, frames, frames);
  ReelReDraw = 1;
  PaintSetupBuffers();
  PaintDestination = buffer;
  PaintFront = PaintBack = FrameB;
  enterCommon();
  enterState();
  PaintSelectBrush();
  p_setGeometryFrameNumber(float(frame));
  PointerStream();
  PrepareBuffers();
  DdrProcessBegin();
}

void p_parkAndReleaseBuffers() {
  if (PaintSaveInMemory) WriteSave(PaintSave);
  if (PaintMaskSaveInMemory) WriteMaskSave(PaintMaskSave);
  if (PaintMaskInMemory) WriteMask(PaintMask);
  PaintReleaseBuffers();
}

void PaintEnd() { p_paintEnd(PickItem); }

void p_paintEnd(MenuItemRecord* item) {
  const int16_t variant = item ? item->TitleCurrent : PaintEndStore;
  // Asked and counted before anything of the session is taken down: a refusal leaves paint
  // as it was.
  if ((variant == PaintEndDiscard || variant == PaintEndKeepCurrent) && !confirmed()) return;
  checkFreeFramesToEnd(variant);
  PaintResetRollFrame();  // the frame kept is the one painted, unrolled
  p_leavePaintGeometry();
  PaintMenu = PaintDisplayMenu = 0;
  PaintCaptureUnInit();
  switch (variant) {
    case PaintEndDiscard: {
      bool destination = false, mask = false;
      deleteResultClips(&destination, &mask);
      break;
    }
    case PaintEndKeepCurrent: {
      PaintSaveCurrentFrame();
      bool destination = false, mask = false;
      deleteResultClips(&destination, &mask);
      if (destination) {
        IP_PixSizeChange_Buffer(PaintDestination, IP_Buffer, 32, 24);
        oneFrameClip();
      }
      if (mask) {
        p_maskToIPBuffer();
        oneFrameClip();
      }
      if (destination || mask) ReelCenterClip(DestinationReel, DestinationClip, 0);
      break;
    }
    case PaintEndKeepStored:
      std::printf("Paint keep original\n");
      break;
    default: {
      const int16_t glyph = CursorCurrent;
      CursorBusy();
      PaintSaveCurrentFrame();
      if (PaintReverseMask == 1) p_reverseMaskClip(0, 0);
      CursorChange(glyph);
      if (DestinationClipAllocated || MaskClipAllocated) ReelCenterClip(DestinationReel, DestinationClip, 0);
      break;
    }
  }
  p_parkAndReleaseBuffers();
  if (PaintSet >= 1 && PaintSet <= PaintSets) p_getPaintContext(&gPaintContext[PaintSet - 1]);
  const std::exception_ptr setFailed = guardedSetFile([] {
    char name[] = "default";
    SaveSet(name);
  });
  if (item) item->TitleCurrent = PaintEndStore;
  KeyboardClear();
  CursorFunction = nullptr;
  MenuGhostFunction = nullptr;
  MenuPreDisplayFunction = nullptr;
  if (BrushMenu == 1) {
    BrushMenu = 0;
    BrushEditInit();
  }
  DdrProcessEnd(0, paintDestinationFrameCount);
  PointerSwitchStream();
  if (PaletteModified) PaintSavePaletteQuiet("current");
  if (!GraphicsRGB) {
    PaintWindowCloseAll();
    p_disposeBrushCache();
  }
  if (GraphicsInitFlag) {
    tevbind(0, 0);
    drawmode(PUPDRAW);
    color(0);
    GraphicsScreenMask();
    clear();
    mapcolor(1, 255, 0, 0);
    drawmode(NORMALDRAW);
  }
  TileCurrent = paintSavedTile;
  PointerFlowFunction = PointerFlowPaint;
  paintSameBrushPending = 0;
  if (paintNoClipRefFrameAllocated) {
    decFrameRef(paintNoClipRefFrame);
    paintNoClipRefFrameAllocated = 0;
  }
  if (Debug) p_printPaintClips();
  ReelReDraw = 1;
  PushMenu(-1);
  ReelReDraw = 1;
  MenuDisplay();
  if (setFailed) std::rethrow_exception(setFailed);
}
