/*
 * Brings tape into a clip through a disk recorder or a network deck, and sends the front clip out
 * to a network deck. Every route cuts the range into chunks that the recorder can hold or
 * transfer, and moves the tape timecode on by each chunk's length. On the disk recorder route a
 * chunk is recorded in real time and then read back through the screen into the ring of frame
 * buffers, which the capture writer empties into the clip. The network deck routes have no ring:
 * the driver's frame functions work on the clip directly. The recorder is reached through hooks in
 * VtrNeighbours, many of which may be unset.
 */
#include "vtr/vtr_ddr.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "desktop/desktop.h"
#include "model/timecode.h"
#include "platform/irisgl/gl.h"
#include "platform/process/process.h"
#include "base/clock.h"
#include "base/error.h"
#include "base/home.h"
#include "base/message.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "vtr/video.h"
#include "vtr/vtr_timecode.h"
#include "vtr/vtr.h"
#include "vtr/vtrWsd.h"
#include "vtr/vtr_capture.h"
#include "shell/tile.h"
#include "zevezazave/frameGeometry.h"
#include "zevezazave/frameRefMap.h"
#include "frames/memory.h"

long (*VtrDdrNap)(long ticks) = sginap;

namespace {

constexpr int32_t RollLead = 15;  // frames before a chunk's start at which the deck rolls

using namespace vtr_timecode;

const VtrStruct& deck() { return Vtr[VtrCurrent]; }

// The recorder as the hooks reach it; an unset hook does nothing.
int32_t ddr(int32_t (*op)()) { return op ? op() : 0; }
int32_t ddr(int32_t (*op)(int32_t), int32_t v) { return op ? op(v) : 0; }
// The reference goes to the recorder's own frame number or, without the hook, to a static
// stand-alone value, so callers can assign and increment it without a check.
int32_t& recorderFrame() {
  static int32_t none = 0;
  return VtrNeighbours.DdrFrame ? *VtrNeighbours.DdrFrame : none;
}
void redrawRecorderFrame() {
  if (VtrNeighbours.DdrFrame) MenuUpdate(VtrNeighbours.DdrFrame, 2);
}

// The acquire load pairs with the writer's release when it clears the flag, so a buffer seen as
// free here is one the writer has finished reading. An index without a flag counts as free.
bool ringFull(int32_t i) {
  return MemoryBufferReady && i < MemoryBufferReadyCount && MemoryBufferReady[i].load(std::memory_order_acquire) != 0;
}

// Raised to leave an external capture that was stopped.
struct Stopped {
  int32_t status;
};
// A menu capture is aborted (205); an external one is left with its status.
[[noreturn]] void stop(bool menu, int32_t status) {
  // For a menu capture VtrEditAbort raises the error itself, so the throw below it is reached for
  // external captures.
  if (menu) VtrEditAbort();
  throw Stopped{status};
}

// A pixel size of 24 packs three bytes to a pixel in rectangle transfers. The mode is lasting
// graphics state, so each way out of a capture has to go back to 32.
void frontOnly24() {
  frontbuffer(1);
  backbuffer(0);
  pixmode(PM_SIZE, 24);
}
void restorePixels() {
  pixmode(PM_SIZE, 32);
  frontbuffer(1);
}

// The network deck's three transfer values and frame functions, checked.
struct WsdPath {
  VtrFunctionStruct* d;
  int32_t* info;
  VtrNeighbourHooks::Frames read = nullptr, write = nullptr;
};
// The order of the checks matters: info is tested for null before its values are read, and each
// later step relies on Error not returning. Value 1 is the largest number of frames in one
// transfer, value 0 is handed on to the frame functions.
WsdPath wsdPath() {
  WsdPath p{VtrCurrentDriver(), nullptr};
  const char* port = p.d && p.d->port ? p.d->port : "";
  p.info = VtrNeighbours.DdrGetEditInfo ? VtrNeighbours.DdrGetEditInfo(port) : nullptr;
  if (!p.info || p.info[0] < 0) Error(211);
  // A transfer size of 0 would never move the capture on.
  if (p.info[1] <= 0) Error(212);
  if (!p.d || vtrWsdSelectPath(p.d, &p.read, &p.write) != 0) Error(222);
  return p;
}
const char* portOf(const VtrFunctionStruct* d) { return d && d->port ? d->port : ""; }

}  // namespace

int32_t VtrGetStartClockCount(int32_t h, int32_t m, int32_t s, int32_t f) {
  for (int k = 0; k < 4; ++k) VideoGrabFrame(1);
  VtrLocationRequest(0);
  // The frames from the deck to the start the short way round the day: a deck pre-rolled to
  // before midnight is short of a start after it.
  const int32_t d = aroundTheDay(deckTime(), {h, m, s, f});
  // The start must lie 1 to VtrPreRollNumeric frames ahead. Zero or a negative distance means that
  // the deck has already passed it, and a larger one that it was not cued for this start.
  if (d <= 0 || d > VtrPreRollNumeric.Value) Error(207);
  // At 25 frames a second, with 40000 microseconds to a frame, a deck 15 frames short of the start
  // gives 600000.
  const int32_t result = int32_t(float(d) * ClockTicksPerFrame);
  if (Debug) std::printf("zelko: vtr debug  %d %d\n", result, d);
  return result;
}

// Polls the deck once for each grabbed frame. With 30 frames a second, a target of 00:00:00:05 and
// a deck at 23:59:59:28, the distance is -7 and the wait goes on. A deck that stands still before
// the target is left only by a pen press.
int32_t VtrWaitForTC(int32_t h, int32_t m, int32_t s, int32_t f) {
  const Tc target = {h, m, s, f};
  for (;;) {
    VtrLocationRequest(1);
    // At or past the target the short way round the day, as the deck runs over midnight.
    if (aroundTheDay(target, deckTime()) >= 0) return 0;
    frontbuffer(1);
    VideoGrabFrame(1);
    redrawDeckTime();
    if (PointerReadPressure()) return 1;
  }
}

int32_t VtrReadDdrFrames(int32_t first, int32_t count, int32_t* ringIndex, int32_t external) {
  const bool menu = external == 0;
  const VtrNeighbourHooks& n = VtrNeighbours;
  int32_t ring = ringIndex ? *ringIndex : 0;
  // The ring position is saved before the abort, which does not come back for a menu capture. The
  // pixel mode is still 24 on this path, and the caller's handler restores it.
  auto pressed = [&] {
    if (ringIndex) *ringIndex = ring;
    if (menu) VtrEditAbort();
    VtrCaptureStatus = 1;
    return 1;
  };
  // A count below 1 skips the read-back and only puts the recorder back on the first frame.
  if (count >= 1) {
    if (menu) MessageDisplay(492, count);
    ddr(n.DdrVideoReference1);
    ddr(n.DdrVideoDisk);
    VtrDdrNap(80);
    ddr(n.DdrGoTo, first);
    VtrDdrNap(60);
    swapbuffers();
    for (int k = 0; k < 4; ++k) VideoGrabFrame(1);
    // The recorder lays down two frames of its input delay before the recording: step
    // past them.
    for (int k = 0; k < 2; ++k) {
      VideoGrabFrame(1);
      ddr(n.DdrStepForward);
      VtrDdrNap(25);
    }
    frontOnly24();
    readsource(SRC_FRONT);
    recorderFrame() = first;
    const int32_t buffers = MemoryTotalBuffers > 0 ? MemoryTotalBuffers : 1;
    for (int32_t i = 0; i < count; ++i) {
      if (menu) MessageDisplay(455, count, i + 1);
      VideoGrabFrame(1);
      ddr(n.DdrStepForward);
      recorderFrame() += 1;
      redrawRecorderFrame();
      // The buffer is still waiting for the writer, and overwriting it would lose a frame of the
      // clip. The nap of 0 just yields the processor so that the writer can run.
      while (ringFull(ring)) {
        // A writer that has gone never empties the ring: the read-back stops as on a press.
        if (PointerReadPressure() || VtrCaptureWriterGone()) return pressed();
        VtrDdrNap(0);
      }
      VtrDdrNap(1);
      lrectreadBuffer(FrameBuffers[ring], 3, int16_t(PIX_FS));
      swapbuffers();
      // The flag is set with release after the pixels are in place, so a writer that sees 1 also
      // sees the whole frame. Setting it earlier could write a half-copied picture.
      MemoryBufferReady[ring].store(1, std::memory_order_release);
      InputFrames += 1;
      // With 4 buffers the index runs 0, 1, 2, 3, 0. It carries over from chunk to chunk, because
      // the writer keeps its own place in the same ring.
      ring = (ring + 1) % buffers;
      if (PointerReadPressure()) return pressed();
    }
  }
  recorderFrame() = first;
  ddr(n.DdrGoTo, first);
  restorePixels();
  if (ringIndex) *ringIndex = ring;
  return 0;
}

ClipRecord* VtrCaptureDdr(int32_t h, int32_t m, int32_t s, int32_t f, int32_t count, int32_t external) {
  const bool menu = external == 0;
  const VtrNeighbourHooks& n = VtrNeighbours;
  // The refusals come before any shared state is touched, so a refused capture leaves no clip,
  // writer or changed cursor behind.
  if (count < 0) Error(209);
  if (count == 0) Error(210);
  if (count > getNbFreeFrames()) Error(113);
  const int32_t rangeMin = n.DdrRecordMin ? *n.DdrRecordMin : 0;
  const int32_t rangeMax = n.DdrRecordMax ? *n.DdrRecordMax : 0;
  const int32_t capacity = rangeMax - rangeMin;
  // An empty recording range would never move the edit on.
  if (capacity <= 0) Error(208);
  InputDuration = count;
  InputFrames = 0;
  CursorChange(0);
  VtrCaptureRecord = nullptr;
  VtrEditInProgress = 7;
  VtrLocationProcess(2);
  if (n.DdrRecordStartFrame) *n.DdrRecordStartFrame = recorderFrame();
  recorderFrame() = rangeMin;

  ClipRecord* clip = VtrCaptureNewClip(count);
  // The clip starts at the capture's first frame (the record in, from the deck menu); stamped
  // now, so that the frames an interrupted edit keeps carry it too.
  SetTimeCode(clip, h, m, s, f, VtrFCM);
  VtrCaptureStartWriter(clip, "Input Clip Kelmarin");
  ddr(n.DdrLoopOff);
  VtrDdrNap(10);
  try {
    Tc start = {h, m, s, f};
    int32_t ring = 0;
    // With a capacity of 300 and a count of 700 the chunks are 300, 300 and 100 frames. Each one
    // is recorded over the same stretch from rangeMin, so a chunk has to be read back completely
    // before the next one is recorded.
    for (int32_t done = 0; done < count;) {
      recorderFrame() = rangeMin;
      const int32_t frames = std::min(capacity, count - done);
      const Tc preroll = later(start, -deck().preRoll);
      if (menu) MessageDisplay(450);
      ddr(n.DdrGoTo, recorderFrame());
      if (VtrCueTo(preroll.h, preroll.m, preroll.s, preroll.f, 0) != 0) stop(menu, 2);

      ddr(n.DdrVideoInputForDeck);
      frontOnly24();
      if (VtrAwaitStatus(VTR_STILL, 1, 1) == 0) stop(menu, 1);
      if (menu) MessageDisplay(451);
      if (PointerReadPressure()) stop(menu, 1);

      const Tc roll = later(start, -RollLead);
      if (menu) MessageDisplay(452);
      VtrRoll();
      ddr(n.DdrPreRecordFrames, frames);
      if (VtrWaitForTC(roll.h, roll.m, roll.s, roll.f) != 0) stop(menu, 2);

      const float delay = float(deck().playDelay) + (n.DdrRecordDelay ? n.DdrRecordDelay() : 0.0f);
      // The trigger is moved later by the deck's and the recorder's delays together, cut to whole
      // frames: 2 and 1.5 give 3 frames.
      const Tc startPoint = later(start, long(std::trunc(delay)));
      const int32_t wait = VtrGetStartClockCount(startPoint.h, startPoint.m, startPoint.s, startPoint.f);
      // A nap has the granularity of a clock tick: the trigger busy-waits on the microseconds.
      UsecRead(1);
      while (UsecRead(0) < wait) {
      }
      ddr(n.DdrPostRecordFrames);

      VtrEditActive = 1;
      if (menu) MessageDisplay(453);
      deckTimeUnknown();
      VtrLocationRequest(0);
      MenuDisplay();

      const Tc end = later(start, frames);
      if (VtrWaitForTC(end.h, end.m, end.s, end.f) != 0) stop(menu, 2);
      VtrEditActive = 0;
      deckTimeUnknown();
      VtrLocationRequest(0);
      if (menu) MessageDisplay(454);

      const Tc post = later(end, VtrPostRollNumeric.Value);
      // The result is not looked at, since the chunk is already recorded when the post-roll
      // begins.
      VtrWaitForRoll(post.h, post.m, post.s, post.f);
      VtrPause();
      MenuDisplay();

      if (const int32_t r = VtrReadDdrFrames(recorderFrame(), frames, &ring, external)) stop(menu, r);
      done += frames;
      start = later(start, frames);
    }
    // The writer writes the last frames read back; one that did not finish stops the capture.
    if (!VtrCaptureJoinWriter()) stop(menu, 1);
  } catch (const Stopped& st) {
    VtrCaptureStatus = st.status;
    VtrCaptureAbort();
    ddr(n.DdrVideoInputForDeck);
    restorePixels();
    CursorChange(1);
    return nullptr;
  }

  ReelCenterClip(DestinationReel, DestinationClip, 0);
  InputClipSprocExit.store(1);
  VtrCaptureJoinWriter();

  ddr(n.DdrVideoInputForDeck);
  pixmode(PM_SIZE, 32);
  frontbuffer(1);
  VtrLocationProcess(0);
  VtrEditInProgress = 0;
  VtrCaptureStatus = 0;
  CursorChange(1);
  return clip;
}

int32_t VtrInputEditA60() {
  const Tc in = {VtrRecInHoursNumeric.head.Value, VtrRecInMinutesNumeric.head.Value, VtrRecInSecondsNumeric.head.Value,
                 VtrRecInFramesNumeric.head.Value};
  const Tc out = {VtrRecOutHoursNumeric.head.Value, VtrRecOutMinutesNumeric.head.Value,
                  VtrRecOutSecondsNumeric.head.Value, VtrRecOutFramesNumeric.head.Value};
  // An out point equal to the in point gives a count of 0, which VtrCaptureDdr refuses with error
  // 210; a negative count gives 209.
  VtrCaptureDdr(in.h, in.m, in.s, in.f, VtrTimeCodeDuration(in.h, in.m, in.s, in.f, out.h, out.m, out.s, out.f), 0);
  return 0;
}

ClipRecord* VtrCaptureWsd(int32_t h, int32_t m, int32_t s, int32_t f, int32_t count, int32_t deleteOnError) {
  if (count < 0) Error(209);
  if (count == 0) Error(210);
  if (count > getNbFreeFrames()) Error(113, "");
  const WsdPath p = wsdPath();
  CursorChange(0);
  ClipRecord* clip = ReelAllocateClip(DestinationReel, 0, DestinationClip);
  if (!clip) {
    CursorChange(1);
    Error(113, "");
  }
  // A working copy for the edit lines: element 1 is rewritten with the length of each edit, while
  // p.info[1] stays the transfer limit.
  int32_t values[3] = {p.info[0], p.info[1], p.info[2]};
  VtrDdrNap(300);
  PointerGetUserInterrupt();

  const Tc first = {h, m, s, f};
  // The clip is stamped with the capture's first timecode, not with the moving one. With
  // deleteOnError the cursor is left alone here, and the failure paths restore it themselves.
  auto finish = [&] {
    SetTimeCode(clip, first.h, first.m, first.s, first.f, VtrFCM);
    ReelCenterClip(DestinationReel, DestinationClip, 0);
    if (!deleteOnError) CursorChange(1);
  };
  // An edit line the recorder did not take ends the capture as a failed transfer does: the
  // clip is removed with deleteOnError, else keeps what came with its timecode.
  auto edit = [&](Tc at) {
    try {
      vtrWsdInputClip(p.d, at.h, at.m, at.s, at.f, values);
    } catch (const ErrorUnwind&) {
      if (deleteOnError) ClipDelete(DestinationReel, DestinationClip);
      else finish();
      CursorChange(1);
      throw;
    }
  };
  // A cue is an edit of one frame at the chunk's start; it leaves values[1] at 1, so the loop sets
  // the length again before the real edit.
  auto cue = [&](Tc at) {
    values[1] = 1;
    MessageDisplay(452);
    edit(at);
  };

  Tc at = first;
  cue(at);
  if (PointerGetUserInterrupt()) {
    CursorChange(1);
    ReelCenterClip(DestinationReel, DestinationClip, 0);
    Error(205);
  }
  // With a transfer size of 50 and a count of 120 this moves 50, 50 and 20 frames to clip offsets
  // 0, 50 and 100. The next cue is given only while frames remain.
  for (int32_t done = 0; done < count;) {
    values[1] = std::min(p.info[1], count - done);
    const int32_t frames = values[1];
    MessageDisplay(453);
    edit(at);
    if (PointerGetUserInterrupt()) {
      finish();
      Error(205);
    }
    if (const int32_t r = p.read(clip, p.info[0], frames, count, done, 52, 1)) {
      if (deleteOnError) ClipDelete(DestinationReel, DestinationClip);
      else finish();
      CursorChange(1);
      // A positive result is itself the error number; a negative one is reported as error 0 with
      // the port.
      Error(r < 0 ? 0 : r, portOf(p.d));
    }
    done += frames;
    if (PointerGetUserInterrupt()) {
      finish();
      Error(205);
    }
    if (done < count) {
      at = later(at, frames);
      cue(at);
      if (PointerGetUserInterrupt()) {
        finish();
        Error(205);
      }
    }
  }
  finish();
  return clip;
}

void VtrCaptureWsdRange() {
  const Tc in = {VtrRecInHoursNumeric.head.Value, VtrRecInMinutesNumeric.head.Value, VtrRecInSecondsNumeric.head.Value,
                 VtrRecInFramesNumeric.head.Value};
  const Tc out = {VtrRecOutHoursNumeric.head.Value, VtrRecOutMinutesNumeric.head.Value,
                  VtrRecOutSecondsNumeric.head.Value, VtrRecOutFramesNumeric.head.Value};
  VtrCaptureWsd(in.h, in.m, in.s, in.f, VtrTimeCodeDuration(in.h, in.m, in.s, in.f, out.h, out.m, out.s, out.f), 0);
}

void VtrOutputWsd() {
  const Tc in = {VtrPlayInHoursNumeric.head.Value, VtrPlayInMinutesNumeric.head.Value,
                 VtrPlayInSecondsNumeric.head.Value, VtrPlayInFramesNumeric.head.Value};
  const Tc out = {VtrPlayOutHoursNumeric.head.Value, VtrPlayOutMinutesNumeric.head.Value,
                  VtrPlayOutSecondsNumeric.head.Value, VtrPlayOutFramesNumeric.head.Value};
  const int32_t frames = VtrTimeCodeDuration(in.h, in.m, in.s, in.f, out.h, out.m, out.s, out.f);
  if (frames < 0) Error(209);
  if (frames == 0) Error(210);
  ClipRecord* clip = FrontClipPtr;
  // The play range may be shorter than the front clip but not longer, or the transfers would run
  // past its last frame.
  if (!clip || frames > clip->Frames) Error(216);
  const WsdPath p = wsdPath();
  if (p.d->Close) p.d->Close(p.d);
  CursorChange(0);
  int32_t values[3] = {p.info[0], p.info[1], p.info[2]};
  Tc at = in;
  VtrDdrNap(300);
  PointerGetUserInterrupt();
  auto interrupted = [] {
    if (PointerGetUserInterrupt()) {
      CursorChange(1);
      Error(205);
    }
  };
  // The reverse of the capture: each chunk's frames go to the recorder first, and then a one-frame
  // cue and the full edit lay them to tape. Both edits use the same timecode, so it moves on only
  // after the second.
  for (int32_t done = 0; done < frames;) {
    const int32_t n = std::min(p.info[1], frames - done);
    if (const int32_t r = p.write(clip, p.info[0], n, frames, done, 53, 0)) {
      CursorChange(1);
      Error(r < 0 ? 0 : r, portOf(p.d));
    }
    done += n;
    interrupted();
    values[1] = 1;
    MessageDisplay(462);
    vtrWsdOutputClip(p.d, at.h, at.m, at.s, at.f, values);
    interrupted();
    values[1] = n;
    MessageDisplay(463);
    vtrWsdOutputClip(p.d, at.h, at.m, at.s, at.f, values);
    interrupted();
    at = later(at, n);
  }
  CursorChange(1);
}
