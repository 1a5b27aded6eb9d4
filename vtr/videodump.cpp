#include "vtr/videodump.h"

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "text/gfont/gfont.h"
#include "desktop/clip_render.h"
#include "desktop/desktop.h"
#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "imgproc/ip_colour.h"
#include "imgproc/mp.h"
#include "model/clip.h"
#include "model/libclip.h"
#include "model/timecode.h"
#include "platform/irisgl/gl.h"
#include "platform/process/process.h"
#include "base/error.h"
#include "base/message.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "shell/tile.h"
#include "vtr/video.h"
#include "vtr/videogalileo.h"
#include "vtr/vtr.h"
#include "zevezazave/frameGeometry.h"
#include "zevezazave/frameRefMap.h"
#include "frames/frames.h"
#include "frames/memory.h"

// ---- state ----

VideoDumpNeighbourHooks VideoDumpNeighbours;

std::atomic<int32_t> VideoDumpAbort{0};
std::atomic<int32_t> VideoDumpWorkerStatus{-1};
std::atomic<int32_t> VideoDumpInProgress{0};
VideoDumpSlot VideoDumpSlots[2];
DumpOutContext* VideoDumpOut = nullptr;
DumpInContext* VideoDumpIn = nullptr;
int32_t VideoDumpWindow = -1;

NumericRecord DumpClipInFrameNumeric = {{0}, {0}, {2147483647}, 1.0f};
NumericRecord DumpClipInFramesNumeric = {{1}, {1}, {2147483647}, 1.0f};
NumericRecord D1DitherValueNumeric = {{1}, {1}, {128}, 1.0f};
NumericRecord BurnTCHeightNumeric = {{80}, {1}, {100}, 1.0f};
NumericRecord BurnTCLeftNumeric = {{100}, {0}, {720}, 1.0f};
NumericRecord BurnTCBottomNumeric = {{20}, {0}, {576}, 1.0f};
int32_t DumpDisplayOption = 0, D1Dither = 0;

long (*VideoDumpNap)(long ticks) = sginap;
void (*VideoDumpFrameHook)(int32_t frame) = nullptr;

namespace {

// The dither's own copy of the brightened frame: the dump-out reader fills IP_Buffer at the
// same time.
std::vector<uint8_t> DitherBuffer;

constexpr const char* FrameFailure = "failed to dump frame";

int32_t call(int32_t (*op)()) { return op ? op() : 0; }

}  // namespace

// ---- menu rows ----

// Every row the page can pick is picked by its item's rectangle; the frame area is display
// only, and the two dump rows take their pick with their active forms below.
MenuFunctionRecord RecordMenuFunctions[] = {
    {"DumpClipIn", 0x10, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
    {"DumpClipInFrame", 0x200, 0x226, &DumpClipInFrameNumeric, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DumpClipInFrames", 0x200, 0x226, &DumpClipInFramesNumeric, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DumpClipOutFrame", 0x200, 0x226, nullptr, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DumpClipOut", 0x10, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
    {"DumpDisplay", 0x10, 0, nullptr, nullptr, nullptr, 0, DumpDisplay, nullptr, nullptr},
    {"DumpDisplayOption", 0x200, 0x213, &DumpDisplayOption, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"D1Dither", 0x100, 0x213, &D1Dither, nullptr, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"D1DitherValue", 0x200, 0x226, &D1DitherValueNumeric, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"BurnTC", 0x10, 0x29a, nullptr, BurnTC, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"BurnTCHeight", 0x200, 0x226, &BurnTCHeightNumeric, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"BurnTCLeft", 0x200, 0x226, &BurnTCLeftNumeric, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"BurnTCBottom", 0x200, 0x226, &BurnTCBottomNumeric, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    MENU_TABLE_END,
};

namespace {

// The active forms of the dump rows, put in place once the Galileo board has started.
const MenuFunctionRecord VideoDumpMenuFunctions[] = {
    {"DumpClipIn", 0x10, 0x409a, nullptr, DumpClipIn, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DumpClipOut", 0x10, 0x409a, nullptr, DumpClipOut, nullptr, 0, nullptr, MenuPickRect, nullptr},
    MENU_TABLE_END,
};

MenuFunctionRecord* rowNamed(const char* name) {
  for (MenuFunctionRecord* row = RecordMenuFunctions; row->Name[0]; ++row)
    if (std::strcmp(row->Name, name) == 0) return row;
  return nullptr;
}

}  // namespace

void EnableVideoDumpMenu() {
  for (const MenuFunctionRecord* own = VideoDumpMenuFunctions; own->Name[0]; ++own)
    if (MenuFunctionRecord* row = rowNamed(own->Name)) *row = *own;
}

void VideoDumpSetStartFrameField(NumericRecord* field) {
  if (MenuFunctionRecord* row = rowNamed("DumpClipOutFrame")) row->Data = field;
}

int32_t VideoDumpOutStartFrame() {
  const MenuFunctionRecord* row = rowNamed("DumpClipOutFrame");
  return row && row->Data ? static_cast<NumericRecord*>(row->Data)->Value : 0;
}

void DumpDisplay() {
  if (!VideoDumpInProgress.load() || DumpDisplayOption) return;
  MenuDrawItemSize(int16_t(FrameBufferX - 8), int16_t(FrameBufferY - 8), int16_t(FrameBufferWidth + 16),
                   int16_t(FrameBufferHeight + 16), MenuItem ? MenuCurrentTitle(MenuItem) : "");
}

// ---- the two processes ----

namespace {

bool workerFailed() { return VideoDumpWorkerStatus.load(std::memory_order_acquire) == VideoDumpWorkerFailed; }

bool workerGone() {
  const int32_t pid = VideoDumpWorkerStatus.load(std::memory_order_acquire);
  return pid <= 0 || ProcessKill(pid, 0) != 0;
}

void emptySlots() {
  for (VideoDumpSlot& s : VideoDumpSlots) s.full.store(0, std::memory_order_release);
}

// The slot buffers: pool buffers 0 and 2 for slot 0, 1 and 3 for slot 1.
void bindSlots() {
  for (int s = 0; s < 2; ++s) {
    VideoDumpSlots[s].buffer[0] = FrameBuffers ? FrameBuffers[s] : nullptr;
    VideoDumpSlots[s].buffer[1] = FrameBuffers ? FrameBuffers[s + 2] : nullptr;
  }
}

// How a wait of the main process for a full slot ended.
enum class Wait { Full, Gone, Interrupted };

// Waits in 2-tick naps for the slot to fill while the worker lives and the pointer is up.
Wait waitFull(VideoDumpSlot& slot) {
  for (;;) {
    if (workerFailed()) return Wait::Gone;
    if (slot.full.load(std::memory_order_acquire)) return Wait::Full;
    if (workerGone()) return slot.full.load(std::memory_order_acquire) ? Wait::Full : Wait::Gone;
    if (PointerRead()) return Wait::Interrupted;
    VideoDumpNap(2);
  }
}

// The main process's turn at a slot: Taken with the context's current frame set from it,
// Interrupted by the pointer (the worker is told to stop), or Failed when the worker ended.
enum class Turn { Taken, Interrupted, Failed };
template <class Context>
Turn takeSlot(Context* c, VideoDumpSlot& slot) {
  const Wait w = waitFull(slot);
  if (w == Wait::Interrupted) {
    VideoDumpAbort.store(1, std::memory_order_release);
    return Turn::Interrupted;
  }
  if (w == Wait::Gone) return Turn::Failed;
  c->current = slot.buffer[0];
  return workerFailed() ? Turn::Failed : Turn::Taken;
}

// The worker's wait for an empty slot; false when the dump was aborted meanwhile.
bool waitEmpty(VideoDumpSlot& slot) {
  while (slot.full.load(std::memory_order_acquire)) {
    if (VideoDumpAbort.load(std::memory_order_acquire)) return false;
    VideoDumpNap(2);
  }
  return !VideoDumpAbort.load(std::memory_order_acquire);
}

// Waits in 20-tick naps until the worker has ended, and reaps it.
void waitWorker(int32_t pid) {
  while (!workerGone()) VideoDumpNap(20);
  if (pid > 0) {
    int status = 0;
    ProcessWaitpid(pid, &status, 0);
  }
  VideoDumpWorkerStatus.store(-1, std::memory_order_release);
}

// Sets the worker status on every way out of a worker: -1 when it has handed every frame it
// was to hand, VideoDumpWorkerFailed when an error, a kill or the board ended it early.
struct WorkerEnd {
  bool whole = false;
  ~WorkerEnd() { VideoDumpWorkerStatus.store(whole ? -1 : VideoDumpWorkerFailed, std::memory_order_release); }
  [[noreturn]] void exit() {
    whole = true;
    VideoDumpWorkerStatus.store(-1, std::memory_order_release);
    ProcessExit(1);
  }
};

// Starts the worker; when it cannot start, `release` undoes the set-up before the error.
template <class Release>
int32_t startWorker(void (*entry)(void*), const char* failure, Release release) {
  VideoDumpWorkerStatus.store(1 << 30, std::memory_order_release);  // running until the id is in
  const pid_t pid = sproc(entry, PR_SALL, nullptr);
  if (pid < 0) {
    const int error = errno;
    VideoDumpWorkerStatus.store(-1);
    release();
    errno = error;
    ErrorUnix("%s", failure);
  }
  // A worker that has already ended leaves its -1 in place.
  int32_t running = 1 << 30;
  VideoDumpWorkerStatus.compare_exchange_strong(running, int32_t(pid));
  return int32_t(pid);
}

void openDumpWindow(int16_t x, int16_t xx, int16_t y, int16_t yy, int32_t main) {
  if (DumpDisplayOption) {
    VideoDumpWindow = -1;
    return;
  }
  noborder();
  prefposition(x, xx, y, yy);
  VideoDumpWindow = winopen("dump");
  RGBmode();
  singlebuffer();
  gconfig();
  cursoff();
  winset(main);
}

void closeDumpWindow(int32_t main) {
  if (VideoDumpWindow >= 0) winclose(VideoDumpWindow);
  VideoDumpWindow = -1;
  winset(main);
}

// The slot's 32-bit picture in the dump window.
void drawInDumpWindow(void* picture, int32_t tileCurrent, int32_t main) {
  if (DumpDisplayOption || VideoDumpWindow < 0) return;
  winset(VideoDumpWindow);
  lrectwriteBufferAt(picture, int16_t(tileCurrent), 32, int16_t(-FrameBufferX), int16_t(-FrameBufferY));
  winset(main);
}

void restoreCursor() {
  curson();
  CursorChange(1);
}

// ---- dump out ----

void RecordClipSproc(void*) {
  WorkerEnd end;
  sysmp(MP_MUSTRUN, MpDiskReadProcessor);
  const DumpOutContext* c = VideoDumpOut;
  for (int32_t i = 0; i < c->count && !VideoDumpAbort.load(std::memory_order_acquire); ++i) {
    VideoDumpSlot& slot = VideoDumpSlots[i % 2];
    if (!waitEmpty(slot)) break;
    ProcessSafePoint();
    ReadFrame(c->frames[i].No, IP_Buffer);
    IP_RGB_to_UYVY_Buffer_A(c->frameWidth, c->frameHeight, IP_Buffer, slot.buffer[1], slot.buffer[0]);
    slot.full.store(1, std::memory_order_release);
  }
  end.exit();
}

// The pause of a recorder speed: the whole part of speed x 4 ticks, held to what a long can
// count (no pause for a speed that is no number), so that no speed makes the conversion fail.
long speedTicks(float speed) {
  const double ticks = double(speed) * 4.0;
  if (std::isnan(ticks)) return 0;
  if (ticks >= double(LONG_MAX)) return LONG_MAX;
  if (ticks <= double(LONG_MIN)) return LONG_MIN;
  return long(ticks);
}

// Shows frame i (the slot's) on the screen, the dump window and the board; false when the
// board refused it.
bool showOutFrame(DumpOutContext* c, VideoDumpSlot& slot, int32_t i) {
  if (i > 0) {
    MessageDisplay(c->message, c->count, i + 1);
    VideoDumpNap(6);
    VideoDumpNap(speedTicks(c->speed));
  }
  frontbuffer(0);
  backbuffer(1);
  int32_t status = 0;
  if (c->tiles && c->tileCurrent == 2) {
    wmpack(0xFFFFFF);
    cpack(0);
    rectfi(c->x, c->y, c->xx, c->yy);
    wmpack(0xFFFFFFFF);
    pixmode(PM_SIZE, 24);
    rectzoom(c->zoom, c->zoom);
    lrectwrite(c->videoX, Screencoord(c->videoY + c->offset), Screencoord(c->videoX + c->frameWidth - 1),
               Screencoord(c->videoY + c->offset + c->frameHeight - 1), static_cast<const uint32_t*>(c->current));
    rectzoom(1, 1);
    pixmode(PM_SIZE, 32);
  } else {
    drawInDumpWindow(slot.buffer[1], c->tileCurrent, c->window);
    status = vgMemToVid(c->current);
  }
  if (c->dither) D1DitherFrame();
  swapbuffers();
  VideoDisplayScreen();
  return status == 0;
}

}  // namespace

int32_t RecordClipProcess(DumpOutContext* c, ClipFrame* frames, int32_t count, int16_t x, int16_t xx, int16_t y,
                          int16_t yy, int16_t frameWidth, int16_t frameHeight, int16_t videoWidth,
                          int16_t videoHeight, int16_t videoX, int16_t videoY, int32_t videoDevice,
                          int32_t startFrame, int32_t window, int32_t message, int32_t tiles, int32_t tileCurrent,
                          int32_t dither, float speed, void* frameA) {
  *c = DumpOutContext{};
  c->frames = frames;
  c->count = count;
  c->x = x, c->xx = xx, c->y = y, c->yy = yy;
  c->frameWidth = frameWidth, c->frameHeight = frameHeight;
  c->videoWidth = videoWidth, c->videoHeight = videoHeight, c->videoX = videoX, c->videoY = videoY;
  c->videoDevice = videoDevice;
  c->startFrame = startFrame;
  c->window = window;
  c->message = message;
  c->tiles = tiles, c->tileCurrent = tileCurrent;
  c->dither = dither;
  c->speed = speed;
  c->current = frameA;
  c->zoom = frameWidth > 0 ? float(videoWidth) / float(frameWidth) : 1.0f;
  c->offset = int32_t((videoHeight - frameHeight * c->zoom) / 2);

  VideoDumpOut = c;
  VideoDumpAbort.store(0);
  bindSlots();
  emptySlots();
  MpRestrict();
  GraphicsVideoMask();
  int32_t result = call(VideoDumpNeighbours.DdrLoopOff);
  VideoChangeOutput(1);
  if (!result && VideoDumpNeighbours.DdrGoTo) result = VideoDumpNeighbours.DdrGoTo(startFrame);
  if (!result) result = call(VideoDumpNeighbours.DdrVideoInput1);
  VideoDumpNap(10);
  MessageDisplay(message, count, 1);
  openDumpWindow(x, xx, y, yy, window);
  vgSetupMemToVid();

  const int32_t pid = startWorker(RecordClipSproc, "Could not spawn a new process", [&] {
    MpUnRestrict();
    closeDumpWindow(window);
    vgUnsetMemToVid();
    restoreCursor();
    VideoDumpOut = nullptr;
  });
  int32_t shown = 0;
  bool failed = false;
  for (int32_t i = 0; i < count && !VideoDumpAbort.load(); ++i) {
    VideoDumpSlot& slot = VideoDumpSlots[i % 2];
    const Turn turn = takeSlot(c, slot);
    if (turn == Turn::Interrupted) {
      result = VideoDumpInterrupted;
      break;
    }
    if (turn == Turn::Failed) {
      failed = true;
      break;
    }
    const bool sent = showOutFrame(c, slot, i);
    shown = i + 1;
    if (!sent) failed = true;
    if (VideoDumpFrameHook) VideoDumpFrameHook(i);
    if (!failed && PointerRead()) {
      VideoDumpAbort.store(1, std::memory_order_release);
      result = VideoDumpInterrupted;
    }
    slot.full.store(0, std::memory_order_release);
    if (failed) break;
  }
  if (failed) VideoDumpAbort.store(1, std::memory_order_release);

  waitWorker(pid);
  VideoDumpInProgress.store(0);
  call(VideoDumpNeighbours.DdrVideoDisk);
  if (VideoDumpNeighbours.DdrLoop) {
    // A start near the top of the field would carry the last frame's number past 32 bits.
    const int64_t lastFrame = int64_t(startFrame) + shown - 1;
    VideoDumpNeighbours.DdrLoop(startFrame, int32_t(std::clamp<int64_t>(lastFrame, INT32_MIN, INT32_MAX)), 0);
  }
  VideoDumpNap(30);
  call(VideoDumpNeighbours.DdrLoopOff);
  MpUnRestrict();
  closeDumpWindow(window);
  vgUnsetMemToVid();
  restoreCursor();
  VideoDumpOut = nullptr;
  if (failed) ErrorUnix("%s", FrameFailure);
  return result;
}

namespace {

// Clears the dump-in-progress flag on every way out of a menu action.
struct InProgress {
  InProgress() {
    VideoDumpInProgress.store(1);
    MenuDisplay();
  }
  ~InProgress() { VideoDumpInProgress.store(0); }
};

int32_t recorderFrames() { return VideoDumpNeighbours.DdrFrames ? VideoDumpNeighbours.DdrFrames() : 0; }

}  // namespace

void DumpClipOut() {
  if (!ClipSelect(1, 2) || !FrontClipPtr) ErrorAbort();
  // The pick's press is still held: let go, or the dump's first look at the pen takes it for
  // a stop.
  PointerWaitOff();
  DumpClipOutClip(FrontClipPtr);
}

void DumpClipOutClip(ClipRecord* front) {
  InProgress busy;
  if (!call(VideoDumpNeighbours.DdrValid)) Error(VideoDumpNoRecorder);
  const int32_t start = VideoDumpOutStartFrame();
  // Counted in 64 bits: the start frame field reaches the top of the 32-bit range.
  if (recorderFrames() < int64_t(start) + front->Frames) {
    MessageDisplay(VideoDumpFitPrompt);
    if (!WaitYesNo()) Error(VideoDumpDeclined);
  }
  static DumpOutContext context;
  const float speed = VideoDumpNeighbours.DdrSpeed ? *VideoDumpNeighbours.DdrSpeed : 0.0f;
  const int32_t r = RecordClipProcess(&context, front->Frame, front->Frames, FrameBufferX, FrameBufferXX, FrameBufferY,
                                      FrameBufferYY, FrameWidth, FrameHeight, VideoWidth, VideoHeight, VideoBufferX,
                                      VideoBufferY, VideoDevice, start, WindowGID, VideoDumpOutMessage, Tiles,
                                      TileCurrent, D1Dither, speed, FrameA);
  if (r) Error(r);
}

// ---- dump in ----

namespace {

void InputClipSproc(void*) {
  WorkerEnd end;
  sysmp(MP_MUSTRUN, MpDiskReadProcessor);
  const DumpInContext* c = VideoDumpIn;
  for (int32_t i = 0; i < c->count && !VideoDumpAbort.load(std::memory_order_acquire); ++i) {
    VideoDumpSlot& slot = VideoDumpSlots[i % 2];
    if (!waitEmpty(slot)) break;
    ProcessSafePoint();
    // A frame the board does not deliver ends the worker as failed; the main process reports it.
    if (vgVidToMem(slot.buffer[0]) != 0) return;
    call(VideoDumpNeighbours.DdrStepForward);
    slot.full.store(1, std::memory_order_release);
  }
  end.exit();
}

}  // namespace

int32_t InputClipProcess(DumpInContext* c, int32_t count, int16_t reel, int16_t clipIndex, ClipRecord*,
                         int32_t startFrame, int16_t x, int16_t xx, int16_t y, int16_t yy, int32_t window,
                         int32_t tileCurrent, int32_t videoDevice, int32_t message, void* frameP, void* frameQ) {
  *c = DumpInContext{};
  c->count = count;
  c->reel = reel, c->clipIndex = clipIndex;
  c->x = x, c->xx = xx, c->y = y, c->yy = yy;
  c->width = FrameBufferWidth, c->height = FrameBufferHeight;
  c->videoDevice = videoDevice;
  c->startFrame = startFrame;
  c->window = window;
  c->tileCurrent = tileCurrent;
  c->message = message;
  c->frameP = frameP;
  c->current = frameQ;

  VideoDumpIn = c;
  VideoDumpAbort.store(0);
  bindSlots();
  emptySlots();
  MpRestrict();
  int32_t result = call(VideoDumpNeighbours.DdrLoopOff);
  if (!result && VideoDumpNeighbours.DdrGoTo) result = VideoDumpNeighbours.DdrGoTo(startFrame);
  VideoDumpNap(10);
  if (!result && getNbFreeFrames() < count) result = VideoDumpNoFreeFrames;
  // A dump in that stops at its set-up (a reel that refuses the clip too) also ends the
  // video-to-memory path set up for it.
  const auto endSetUp = [] {
    MpUnRestrict();
    vgUnsetVidToMem();
    VideoDumpIn = nullptr;
  };
  if (result) {
    endSetUp();
    return result;
  }
  ClipRecord* clip = nullptr;
  try {
    clip = ReelAllocateClip(reel, count, clipIndex);
  } catch (...) {
    endSetUp();
    throw;
  }
  if (!clip) {
    endSetUp();
    Error(113);
  }
  c->clip = clip;
  c->reel = DestinationReel;
  c->clipIndex = DestinationClip;
  for (int32_t i = 0; i < count; ++i) {
    clip->Frame[i].No = allocFreeFrame();
    int32_t h = 0, m = 0, s = 0, f = 0;
    VtrTimeCodeAdd(&h, &m, &s, &f, 0, 0, 0, 0, 0, 0, 0, i);
    clip->Frame[i].Bytes[0] = uint8_t(h);
    clip->Frame[i].Bytes[1] = uint8_t(m);
    clip->Frame[i].Bytes[2] = uint8_t(s);
    clip->Frame[i].Bytes[3] = uint8_t(f);
  }
  GraphicsFrameMask();
  VideoGrabFrame(1);
  VideoGrabFrame(1);
  VideoDumpNap(25);
  VideoGrabFrame(1);
  openDumpWindow(x, xx, y, yy, window);
  winset(window);
  VideoDumpNap(25);

  // A worker that cannot start leaves a clip of no frames.
  int32_t done = 0;
  struct Cut {
    ClipRecord* clip;
    int32_t* done;
    ~Cut() {
      for (int32_t j = *done; j < clip->Frames; ++j) decFrameRef(clip->Frame[j].No);
      if (*done < clip->Frames) clip->Frames = *done;
    }
  };
  int32_t pid = -1;
  bool failed = false;
  {
    Cut cut{clip, &done};
    pid = startWorker(InputClipSproc, "Could not spwan a new process", [&] {
      vgUnsetVidToMem();
      closeDumpWindow(window);
      MpUnRestrict();
      restoreCursor();
      VideoDumpIn = nullptr;
    });
    for (int32_t i = 0; i < count && !VideoDumpAbort.load(); ++i) {
      VideoDumpSlot& slot = VideoDumpSlots[i % 2];
      const Turn turn = takeSlot(c, slot);
      if (turn == Turn::Interrupted) {
        result = VideoDumpInterrupted;
        break;
      }
      if (turn == Turn::Failed) {
        failed = true;
        break;
      }
      MessageDisplay(message, count, i);
      VideoGrabFrame(1);
      readsource(SRC_FRONT);
      IP_UYVY_to_RGB_Buffer_A(c->width, c->height, slot.buffer[0], IP_Buffer, slot.buffer[1]);
      drawInDumpWindow(slot.buffer[1], tileCurrent, window);
      WriteFrame(clip->Frame[i].No, IP_Buffer);
      done = i + 1;
      if (VideoDumpFrameHook) VideoDumpFrameHook(i);
      if (PointerRead()) {
        VideoDumpAbort.store(1, std::memory_order_release);
        result = VideoDumpInterrupted;
      }
      slot.full.store(0, std::memory_order_release);
    }
    if (failed) VideoDumpAbort.store(1, std::memory_order_release);
    waitWorker(pid);
  }
  VideoDumpInProgress.store(0);
  vgUnsetVidToMem();
  closeDumpWindow(window);
  MpUnRestrict();
  ReelCenterClip(c->reel, c->clipIndex, 0);
  restoreCursor();
  VideoDumpIn = nullptr;
  if (failed) ErrorUnix("%s", FrameFailure);
  return result;
}

void DumpClipIn() {
  if (!ClipSelect(0x20, 2)) ErrorAbort();
  DumpClipInDestination();
}

void DumpClipInDestination() {
  InProgress busy;
  if (!call(VideoDumpNeighbours.DdrValid)) Error(VideoDumpNoRecorder);
  // The recorder holds at its last frame, so every frame asked past it would be another copy
  // of that one: ask first, as dump out does, counted in 64 bits for the same reason.
  if (recorderFrames() < int64_t(DumpClipInFrameNumeric.Value) + DumpClipInFramesNumeric.Value) {
    MessageDisplay(VideoDumpFitPrompt);
    if (!WaitYesNo()) Error(VideoDumpDeclined);
  }
  vgSetupVidToMem();
  VideoGalileoSetInput(call(VideoDumpNeighbours.DdrGetVideoInputPort));
  static DumpInContext context;
  int32_t r = 0;
  try {
    r = InputClipProcess(&context, DumpClipInFramesNumeric.Value, DestinationReel, DestinationClip,
                         DestinationClipPtr, DumpClipInFrameNumeric.Value, FrameBufferX, FrameBufferXX, FrameBufferY,
                         FrameBufferYY, WindowGID, TileCurrent, VideoDevice, VideoDumpInMessage, FrameP, FrameQ);
  } catch (...) {
    VideoGalileoSetOutput();
    throw;
  }
  VideoGalileoSetOutput();
  if (r) Error(r);
}

// ---- burn-in and dither ----

namespace {

void copyAudio(ClipRecord* from, ClipRecord* to) {
  if (!from || !to || !from->SoftClip || !to->SoftClip) return;
  MoClip* audio = getSoftAudioClip(from->SoftClip);
  if (!audio) return;
  setSoftAudioClip(to->SoftClip, audio, getSoftAudioLabel(from->SoftClip), getSoftAudioSlip(from->SoftClip),
                   getSoftAudioWindow(from->SoftClip));
}

// The text in black, then 2 left and 2 up in white.
void drawShadowed(float x, float y, const char* text) {
  pushmatrix();
  translate(x, y, 0);
  cpack(0xFF000000);
  GFontDrawStr(text);
  translate(-2, 2, 0);
  cpack(0xFFFFFFFF);
  GFontDrawStr(text);
  popmatrix();
}

}  // namespace

void BurnTC() {
  if (!ClipSelect(0x21, 6)) ErrorAbort();
  if (!FrontClipPtr) ErrorAbort();
  BurnTCClip(FrontClipPtr, DestinationReel, DestinationClip);
}

void BurnTCClip(ClipRecord* front, int16_t reel, int16_t position) {
  GFontSetCur(recordFont);
  GFontSetSize(GFontGetCur(), float(BurnTCHeightNumeric.Value), 0);
  ClipRecord* dest = ReelAllocateClip(reel, 0, position);
  if (!dest) Error(113);
  const int16_t destIndex = DestinationClip;
  copyAudio(front, dest);
  const float x = float(FrameBufferX + BurnTCLeftNumeric.Value + 2);
  const float y = float(FrameBufferY + BurnTCBottomNumeric.Value - 2);
  for (int32_t i = 0; i < front->Frames; ++i) {
    backbuffer(1);
    frontbuffer(0);
    zdraw(0);
    MessageDisplay(VideoDumpBurnMessage, front->Frames, i);
    const int32_t frame = allocFreeFrame();
    if (frame < 0) Error(113);
    // The entry, a copy of the front clip's, holds the frame before the read and the write,
    // which can throw; an entry the clip cannot take gives the frame back.
    ClipRenderAppend(dest, &front->Frame[i], frame);
    GraphicsFrameMask();
    ReadFrame(front->Frame[i].No, FrameA);
    char text[TimecodeTextSize + 4] = "";
    FrameCodeModes mode = FCM_DEFAULT;
    if (front->SoftClip) softGetTimecode(front->SoftClip, 1, i, text, &mode);
    ReelReDraw = 1;
    zdraw(1);
    backbuffer(0);
    frontbuffer(0);
    readsource(SRC_ZBUFFER);
    lrectwriteBuffer(FrameA, 3, int16_t(PIX_FS));
    drawShadowed(x, y, text);
    char starred[sizeof text + 2];
    std::snprintf(starred, sizeof starred, "%s *", text);
    setpattern(VideoFieldDominance == 1 ? 2 : 3);
    drawShadowed(x, y, starred);
    setpattern(0);
    lrectreadBuffer(FrameA, 3, int16_t(PIX_FS));
    if (!GraphicsRead24) IP_PixSizeChange_Buffer(FrameA, FrameA, 32, 24);
    zdraw(0);
    backbuffer(1);
    readsource(SRC_AUTO);
    WriteFrame(frame, FrameA);
    if (dest->SoftClip) softSetTimecode(dest->SoftClip, i, text, mode);
    if (PointerRead()) {
      ReelCenterClip(reel, destIndex, 0);
      Error(VideoDumpInterrupted);
    }
  }
  ReelCenterClip(reel, destIndex, 0);
  copyAudio(front, dest);
  CursorChange(1);
}

void D1DitherFrame() {
  const int16_t w = FrameBufferWidth, h = FrameBufferHeight;
  const size_t rowBytes = (size_t(w) * 3 + 3) & ~size_t(3);
  DitherBuffer.resize(rowBytes * size_t(h > 0 ? h : 0));
  if (DitherBuffer.empty()) return;
  const float value = float(D1DitherValueNumeric.Value) / 255.0f;
  GraphicsFrameMask();
  readsource(SRC_BACK);
  wmpack(0x00FFFFFF);
  acbuf(AC_CLEAR_ACCUMULATE, 1.0f);
  acbuf(AC_ADD, value);
  acbuf(AC_RETURN, 1.0f);
  pixmode(PM_SIZE, 24);
  lrectread(FrameBufferX, FrameBufferY, FrameBufferXX, FrameBufferYY, reinterpret_cast<uint32_t*>(DitherBuffer.data()));
  acbuf(AC_ADD, -2 * value);
  acbuf(AC_RETURN, 1.0f);
  // Alpha 0xFF on the pattern's pixels, 0 elsewhere.
  wmpack(0xFF000000);
  cpack(0);
  clear();
  setpattern(1);
  cpack(0xFF000000);
  clear();
  setpattern(0);
  // The brightened copy replaces every pixel off the pattern.
  wmpack(0x00FFFFFF);
  blendfunction(BF_MDA, BF_DA);
  lrectwrite(FrameBufferX, FrameBufferY, FrameBufferXX, FrameBufferYY,
             reinterpret_cast<const uint32_t*>(DitherBuffer.data()));
  blendfunction(BF_ONE, BF_ZERO);
  pixmode(PM_SIZE, 32);
  wmpack(0xFFFFFFFF);
  readsource(SRC_AUTO);
}
