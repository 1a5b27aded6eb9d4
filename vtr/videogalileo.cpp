/*
 * Moves video between the screen, memory and the Galileo board's video connectors through the SGI
 * Video Library. A continuous path either shows incoming video in a subwindow or sends the screen
 * area to video out; setting up one first tears down both. Single frames go through a memory path,
 * built and destroyed in one call or kept open over many frames, where the order is set-up, one
 * call for each frame, then unset. The paths, nodes, picture size and streaming buffers are
 * globals that these routines share, so the size and origin must be computed before a path is
 * built. Failures come back as status numbers, while VGError only prints them.
 */
#include "vtr/videogalileo.h"

#include <sys/select.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <cstring>

#include "platform/irisgl/gl.h"
#include "platform/process/process.h"
#include "base/error.h"
#include "base/eval.h"
#include "shell/graphics.h"
#include "vtr/video.h"
#include "vtr/videodump.h"
#include "zevezazave/frameGeometry.h"

VLServer vlSvr = nullptr;
// 0 stands for no path: the tear-down code tests these ids before it touches the server, and the
// continuous pair is zeroed once destroyed.
VLPath InputPath = 0, OutputPath = 0, InputMemPath = 0, OutputMemPath = 0;
int32_t InputActive = 0, OutputActive = 0, InputMemActive = 0, OutputMemActive = 0;
// The nodes are shared across directions, so the prefixes don't tell which path uses them: the
// input path drains to OutputDrainScreen, and the output path reads from InputSourceScreen.
VLNode InputSourceVideo = 0, InputSourceScreen = 0, InputSourceMemory = 0;
VLNode OutputDrainVideo = 0, OutputDrainScreen = 0, OutputDrainMemory = 0;
int32_t WindowGalileoInput = 0;
VLControlValue VGSize{}, VGOrigin{};
// The one-frame buffers of the streaming calls. Null between frames; a non-null value means a
// frame stopped before its last step and still has to be released.
VLBuffer vgInBuffer = nullptr, vgOutBuffer = nullptr;
int32_t vgTransferSize = 0;
VLTransferDescriptor VGTransferDescriptor = {102, 0, 1, 0};
int32_t VGDebug = 0, VGVerboseDebug = 0, VGErrorRoutineOutput = 0;
int32_t vlPathIdCounter = 999999;
// The nap goes through a pointer so that it can be replaced, as with the dump's own nap.
long (*VGNap)(long ticks) = sginap;

namespace {

constexpr int32_t kVideoDrain2 = 2;
constexpr VLEventMask kTransferEvents = VLTransferCompleteMask | VLTransferFailedMask;  // 0x600
constexpr VLEventMask kAllEvents = 0x7E7EF;
constexpr int32_t kWindowValue = 0x10000010;
constexpr int kWaitNaps = 17;
constexpr int kWaitTicks = 16;

bool tracing() { return VGDebug || VGVerboseDebug || VGErrorRoutineOutput; }

bool isScreenOrMemory(int32_t kind) { return kind == VL_SCREEN || kind == VL_MEM; }

int32_t transferSize(VLServer server, VLPath path) {
  int size = vlGetTransferSize(server, path);
  // The board's size is one picture of VGSize in UYVY, and the caller's frame is a frame
  // buffer: anything larger would run past it (a partition of small frames).
  int64_t most = std::min<int64_t>(int64_t(VGSize.xyVal.x) * VGSize.xyVal.y * 2, FramePageSize);
  // A refused size becomes -1, which both copy routines turn into VG_TRANSFER_SIZE before a byte
  // is copied. For a 720 by 576 picture the first limit is 720 * 576 * 2 = 829440 bytes.
  if (size < 0 || size > most) return -1;
  return size;
}

// The streaming wait's bound: VGEventWait's naps (ticks of 10 ms) in retraces of the
// graphics timer, rounded up.
int32_t transferWaitRetraces() {
  // With a 60 Hz timer, 17 naps of 16 ticks are 272 ticks or 2.72 s, and (272 * 60 + 99) / 100
  // gives 164 retraces. A timer rate of 0 or less is taken as 60, since a bound of 0 would end the
  // wait at once.
  const int64_t hz = getgdesc(GD_TIMERHZ);
  return int32_t((int64_t(kWaitNaps) * kWaitTicks * (hz > 0 ? hz : 60) + 99) / 100);
}

// What a streaming frame still holds when it stops before its last step: the running
// transfer (unless it has been ended) and the one-frame buffer, registered on `node`.
void releaseStreamFrame(VLPath path, VLNode node, VLBuffer* buffer, int32_t* active, bool ended) {
  // The transfer is stopped before its buffer is taken away. Results are ignored here because the
  // caller is already returning the status of the step that failed.
  if (*active && !ended) vlEndTransfer(vlSvr, path);
  *active = 0;
  if (!*buffer) return;
  vlDeregisterBuffer(vlSvr, path, node, *buffer);
  vlDestroyBuffer(vlSvr, *buffer);
  *buffer = nullptr;
}

}  // namespace

// Callers often write VGError(status = X, ...). The assignment is made while the arguments are
// evaluated, so the status is set even when tracing is off and nothing is printed.
void VGError(int32_t status, const char* format, ...) {
  if (!tracing()) return;
  // Saved first because the prints below may change errno. It can also be left over from an
  // earlier call, so the errno line doesn't prove that this failure set it.
  int os = errno;
  std::fprintf(stderr, "VGError:[");
  va_list ap;
  va_start(ap, format);
  std::vfprintf(stderr, format, ap);
  va_end(ap);
  int e = vlGetErrno();
  std::fprintf(stderr, "][status %d]\n    [vlErrno %d]: (%s)\n", status, e, vlStrError(e));
  if (os) std::fprintf(stderr, "    [errno %d]: (%s)\n", os, std::strerror(os));
}

// Passed to the library as its path id allocator. The counter starts at 999999, so the first id is
// 1000000 plus the word at byte 28 of the record. At 4000000 the counter stops, and from then on
// ids differ only by that word.
int32_t _vlAllocPathID(void* record) {
  if (vlPathIdCounter < 4000000) ++vlPathIdCounter;
  int32_t word = 0;
  std::memcpy(&word, static_cast<const char*>(record) + 28, sizeof word);
  return vlPathIdCounter + word;
}

// A class of 0 skips the lookup of that node: a source or drain then keeps the value already in
// the caller's variable, and a second drain is left out. Path and nodes are written through the
// pointers even when the result is an error.
int32_t VGCreatePath(VLPath* path, VLNode* source, VLNode* drain, VLNode* drain2,
                     VLServer server, int32_t sourceClass, int32_t sourceNumber,
                     int32_t drainClass, int32_t drainNumber, int32_t drain2Class,
                     int32_t drain2Number, int32_t width, int32_t height, int32_t originX,
                     int32_t originY) {
  // Every step runs even after one failed; the status is that of the last failing step.
  int32_t status = 0;
  VLControlValue value{};
  if (sourceClass) {
    *source = vlGetNode(server, VL_SRC, sourceClass, sourceNumber);
    if (*source == -1) VGError(status = VG_GET_NODE, "VGCreatePath: vlGetNode src(%d)", sourceClass);
  }
  if (drainClass) {
    *drain = vlGetNode(server, VL_DRN, drainClass, drainNumber);
    if (*drain == -1) VGError(status = VG_GET_NODE, "VGCreatePath: vlGetNode drn(%d)", drainClass);
  }
  if (drain2Class) {
    *drain2 = vlGetNode(server, VL_DRN, drain2Class, drain2Number);
    if (*drain2 == -1)
      VGError(status = VG_GET_NODE, "VGCreatePath: vlGetNode drn2(%d)", drain2Class);
  }
  *path = vlCreatePath(server, VL_ANY, *source, *drain);
  if (*path == -1) VGError(status = VG_CREATE_PATH, "VGCreatePath: vlCreatePath");
  // The second drain has to join before vlSetupPaths, so that the one set-up covers the whole
  // path.
  if (drain2Class && vlAddNode(server, *path, *drain2) < 0)
    VGError(status = VG_ADD_NODE, "VGCreatePath: vlAddNode drn2(%d)", *drain2);
  if (vlSetupPaths(server, path, 1, VL_SHARE, VL_SHARE) < 0)
    VGError(status = VG_SETUP_PATH, "VGCreatePath: vlSetupPaths path(%d)", *path);
  value.xyVal = {width, height};
  // Size is set only on screen and memory nodes; a video node keeps the size it has.
  if (isScreenOrMemory(drainClass) && vlSetControl(server, *path, *drain, VL_SIZE, &value) < 0)
    VGError(status = VG_SET_CONTROL, "VGCreatePath: vlSetControl drn(%d) VL_SIZE", *drain);
  if (isScreenOrMemory(sourceClass) && vlSetControl(server, *path, *source, VL_SIZE, &value) < 0)
    VGError(status = VG_SET_CONTROL, "VGCreatePath: vlSetControl src(%d) VL_SIZE", *source);
  // Only a screen node has a place on the display, so only it gets an origin. A screen source is
  // preferred to a screen drain.
  VLNode graphics = sourceClass == VL_SCREEN ? *source : drainClass == VL_SCREEN ? *drain : 0;
  if (graphics) {
    value.xyVal = {originX, originY};
    if (vlSetControl(server, *path, graphics, VL_ORIGIN, &value) < 0)
      VGError(status = VG_SET_CONTROL, "VGCreatePath: VL_ORIGIN gl_node(%d)", graphics);
    if (graphics == *drain && drainClass == VL_SCREEN) {
      // The value is a union that still holds the origin pair, so it is cleared before its integer
      // member is used.
      value = {};
      value.intVal = kWindowValue;
      if (vlSetControl(server, *path, graphics, VL_WINDOW, &value) < 0)
        VGError(status = VG_SET_CONTROL, "VGCreatePath: VL_WINDOW gl_node(%d)", graphics);
    }
  }
  return status;
}

// Works from the inside out: transfer, buffer, path. A given buffer must be registered on `node`;
// pass null when the path has none. A failed step doesn't stop the later ones, and the last
// failure is returned. A null server or path 0 counts as nothing to do and returns 0.
int32_t VGDestroyPath(VLServer server, VLPath path, int32_t* active, VLBuffer buffer,
                      VLNode node) {
  if (!server || !path) return 0;
  int32_t status = 0;
  if (active && *active) {
    // The flag is cleared even if this fails, so the transfer isn't ended a second time.
    if (vlEndTransfer(server, path) < 0)
      VGError(status = VG_END_TRANSFER, "VGDestroyPath: vlEndTransfer svr(%p) path(%d)",
              static_cast<void*>(server), path);
    *active = 0;
  }
  if (buffer) {
    if (vlDeregisterBuffer(server, path, node, buffer) < 0)
      VGError(status = VG_DEREGISTER_BUFFER, "VGDestroyPath: vlDeregisterBuffer path(%d)", path);
    if (vlDestroyBuffer(server, buffer) < 0)
      VGError(status = VG_DESTROY_BUFFER, "VGDestroyPath: vlDestroyBuffer path(%d)", path);
  }
  if (vlDestroyPath(server, path) < 0)
    VGError(status = VG_DESTROY_PATH, "VGDestroyPath: vlDestroyPath path(%d)", path);
  return status;
}

// Makes a buffer that holds one frame. When only the registration fails, *buffer stays non-null,
// so the caller must still destroy it.
int32_t VGCreateBuffer(VLBuffer* buffer, VLServer server, VLPath path, VLNode node) {
  *buffer = vlCreateBuffer(server, path, node, 1);
  if (!*buffer) {
    VGError(VG_CREATE_BUFFER, "VGCreateBuffer: vlCreateBuffer path(%d)", path);
    return VG_CREATE_BUFFER;
  }
  if (vlRegisterBuffer(server, path, node, *buffer) < 0) {
    VGError(VG_REGISTER_BUFFER, "VGCreateBuffer: vlRegisterBuffer path(%d)", path);
    return VG_REGISTER_BUFFER;
  }
  return 0;
}

int32_t VGEventSelect(VLServer server, VLPath path, VLEventMask mask) {
  if (vlSelectEvents(server, path, mask) < 0) {
    VGError(VG_SELECT_EVENTS, "VGEventSelect: vlSelectEvents mask(0x%x)", mask);
    return VG_SELECT_EVENTS;
  }
  return 0;
}

// Looks once without napping, then after each of 17 naps, which makes 18 looks over about 2.72 s.
// This wait has no way to stop early; the streaming calls use vgWaitTransferComplete instead.
int32_t VGEventWait(VLServer server, VLEventMask mask, VLEvent* event) {
  if (vlCheckEvent(server, mask, event) == 0) return 0;
  for (int nap = 1; nap <= kWaitNaps; ++nap) {
    VGNap(kWaitTicks);
    if (vlCheckEvent(server, mask, event) == 0) return 0;
  }
  VGError(VG_NO_EVENT, "VGEventWait: mask(0x%x) retry(%d)*tick(%d)", mask, kWaitNaps + 1,
          kWaitTicks);
  vlCheckEvent(server, mask, event);
  return VG_NO_EVENT;
}

// Asks for a counted transfer described by VGTransferDescriptor, unlike the continuous paths,
// which pass a count of 0 and no descriptor and run until they are ended.
int32_t VGMemTransferBegin(VLServer server, VLPath path) {
  if (vlBeginTransfer(server, path, 1, &VGTransferDescriptor) < 0) {
    VGError(VG_BEGIN_TRANSFER, "VGMemTransferBegin: vlBeginTransfer path(%d)", path);
    return VG_BEGIN_TRANSFER;
  }
  return 0;
}

// A plain byte copy despite the name: the frame stays in the board's UYVY layout. `frame` must
// have room for the whole transfer size, which transferSize limits. A size of 0 copies nothing and
// still returns 0.
int32_t VGConvertMemToFrame(VLServer server, VLPath path, void* frame, void* region) {
  int32_t size = transferSize(server, path);
  if (size < 0) {
    VGError(VG_TRANSFER_SIZE, "VGConvertMemToFrame: vlGetTransferSize path(%d)", path);
    return VG_TRANSFER_SIZE;
  }
  if (size) std::memcpy(frame, region, size_t(size));
  return 0;
}

int32_t VGConvertFrameToMem(VLServer server, VLPath path, void* region, void* frame) {
  int32_t size = transferSize(server, path);
  if (size < 0) {
    VGError(VG_TRANSFER_SIZE, "VGConvertFrameToMem: vlGetTransferSize path(%d)", path);
    return VG_TRANSFER_SIZE;
  }
  if (size) std::memcpy(region, frame, size_t(size));
  return 0;
}

// Returns 0 when the transfer completed, VG_NO_EVENT when it was aborted or ran out of time, and 1
// when the library reported an error or another event arrived. A null `abort` leaves only the time
// limit.
int32_t vgWaitTransferComplete(const std::atomic<int32_t>* abort) {
  int fd = vlConnectionNumber(vlSvr);
  // The wait busy-polls, so its bound is read off the retrace counter instead of naps.
  const int32_t budget = transferWaitRetraces();
  int32_t start = VideoFrameCountGet(0);
  for (;;) {
    // FD_SET with a descriptor outside 0 to FD_SETSIZE - 1 would write outside the set.
    if (fd >= 0 && fd < FD_SETSIZE) {
      fd_set readable;
      FD_ZERO(&readable);
      FD_SET(fd, &readable);
      timeval zero = {0, 0};
      select(fd + 1, &readable, nullptr, nullptr, &zero);
    }
    int pending = vlPending(vlSvr);
    if (pending < 0) {
      vlPerror("vgWaitTransferComplete: vlPending");
      return 1;
    }
    // Tested before the abort flag, so a frame that has already arrived is still taken after an
    // abort.
    if (pending > 0) break;
    if (abort && abort->load(std::memory_order_acquire)) {
      VGError(VG_NO_EVENT, "vgWaitTransferComplete: aborted");
      return VG_NO_EVENT;
    }
    const int32_t now = VideoFrameCountGet(0);
    // Subtracting as unsigned keeps the count right when the counter wraps: from 0x7FFFFFFE to
    // 0x80000001 gives 3, where a signed subtraction would overflow.
    const int32_t passed = int32_t(uint32_t(now) - uint32_t(start));
    if (passed < 0) {
      start = now;  // the counter was set back: count from here
    } else if (passed >= budget) {
      VGError(VG_NO_EVENT, "vgWaitTransferComplete: retrace(%d)", budget);
      return VG_NO_EVENT;
    }
  }
  VLEvent event{};
  if (vlNextEvent(vlSvr, &event) < 0) {
    vlPerror("vgWaitTransferComplete: vlNextEvent");
    return 1;
  }
  if (event.reason == VLTransferComplete) return 0;
  vlPerror("vgWaitTransferComplete");
  return 1;
}

// Opens a borderless child of `parent` at a tiny preferred position, switches it to RGB, and only
// then moves it to its real place. Mode changes take effect at gconfig, hence the repeated calls.
// The new window is left current, so the caller must select its own window again before drawing.
int32_t VGCreateSubWindow(int32_t* window, int32_t parent, int32_t x1, int32_t x2, int32_t y1,
                          int32_t y2) {
  singlebuffer();
  gconfig();
  noborder();
  prefposition(0, 1, 0, 1);
  *window = swinopen(parent);
  RGBmode();
  gconfig();
  winposition(x1, x2, y1, y2);
  reshapeviewport();
  doublebuffer();
  gconfig();
  return 0;
}

namespace {

// Combinations of standard and format not listed here leave VGSize as it was; the origin is still
// worked out again from it.
void computeSizeAndOrigin() {
  bool ntsc = VideoStandard == 1, pal = VideoStandard == 0;
  if (ntsc && VideoInputFormat == 0) VGSize.xyVal = {646, 486};
  // A PAL composite input gives the whole 576-line PAL picture.
  else if (pal && VideoInputFormat == 0) VGSize.xyVal = {720, 576};
  else if (ntsc && (VideoInputFormat == 6 || VideoInputFormat == 9)) VGSize.xyVal = {720, 486};
  else if (pal && (VideoInputFormat == 6 || VideoInputFormat == 9)) VGSize.xyVal = {720, 576};
  // Centres the picture on the menu's frame area, with y counted from the other edge of the
  // screen. With a centre at (640, 512), GraphicsMaxY 1023 and a 720 by 486 picture, x is 640 -
  // 360 + 1 = 281 and y is 1023 - 512 - 243 + 1 = 269.
  VGOrigin.xyVal.x = MenuFrameCenterX - VGSize.xyVal.x / 2 + 1;
  VGOrigin.xyVal.y = GraphicsMaxY - MenuFrameCenterY - VGSize.xyVal.y / 2 + 1;
}

// Fills in what the paths here have in common: the server, any source number, and the current
// VGSize and VGOrigin.
int32_t buildPath(VLPath* path, VLNode* source, VLNode* drain, VLNode* drain2,
                  int32_t sourceClass, int32_t drainClass, int32_t drainNumber,
                  int32_t drain2Class, int32_t drain2Number) {
  return VGCreatePath(path, source, drain, drain2, vlSvr, sourceClass, VL_ANY, drainClass,
                      drainNumber, drain2Class, drain2Number, VGSize.xyVal.x, VGSize.xyVal.y,
                      VGOrigin.xyVal.x, VGOrigin.xyVal.y);
}

}  // namespace

// The order matters: vgVideoOut2 and VideoGalileoSetOutput both use the size and origin, and the
// id allocator is in place before the server is opened and the first path made. It ends with the
// screen area going to video out.
void InitVideoGalileo() {
  if (VGDebug) std::fprintf(stderr, "InitVideoGalileo\n");
  EnableVideoDumpMenu();
  if (VideoNeighbours.EnableDdrMenus) VideoNeighbours.EnableDdrMenus();
  computeSizeAndOrigin();
  if (VGVerboseDebug)
    std::fprintf(stderr, "InitVidGal: SIze(%d,%d) Origin(%d,%d)\n", VGSize.xyVal.x,
                 VGSize.xyVal.y, VGOrigin.xyVal.x, VGOrigin.xyVal.y);
  vlSetPathIdAllocator(_vlAllocPathID);
  vlSvr = vlOpenVideo("");
  if (!vlSvr) VGError(VG_OPEN_VIDEO, "InitVidGal: vlOpenVideo");
  if (VideoDeviceAddress) vgVideoOut2(vlSvr);
  VideoGalileoSetOutput();
}

void UnInitVideoGalileo() {
  // The paths belong to the server connection, so they go before it is closed.
  if (VideoGalileoDestroyPaths()) VGError(0, "UnInitVidGal: VideoGalileoDestroyPaths");
  if (vlCloseVideo(vlSvr) < 0) VGError(VG_CLOSE_VIDEO, "UnInitVidGal: vlCloseVideo");
  vlSvr = nullptr;
}

// Shows live video in a subwindow over the frame buffer area and passes it on to the second video
// output as well. `port` is used only in the trace; it doesn't choose the source.
void VideoGalileoSetInput(int32_t port) {
  if (VGDebug) std::fprintf(stderr, "VidGalSetIn: port %d\n", port);
  VideoGalileoDestroyPaths();
  VGCreateSubWindow(&WindowGalileoInput, WindowGID, FrameBufferX, FrameBufferXX, FrameBufferY,
                    FrameBufferYY - 2);
  if (int32_t s = buildPath(&InputPath, &InputSourceVideo, &OutputDrainScreen, &OutputDrainVideo,
                            VL_VIDEO, VL_SCREEN, VL_ANY, VL_VIDEO, kVideoDrain2))
    VGError(s, "VidGalSetIn: VGCreatePath InputPath");
  if (vlBeginTransfer(vlSvr, InputPath, 0, nullptr) < 0)
    VGError(VG_BEGIN_TRANSFER, "VidGalSetIn: vlBeginTransfer InputPath(%d)", InputPath);
  // Set even when the transfer failed to begin, so the tear-down will still try to end it.
  InputActive = 1;
  gconfig();
  // Back to the main window, because opening the subwindow made that one current.
  winset(WindowGID);
  doublebuffer();
  gconfig();
}

void VideoGalileoSetOutput() {
  VideoGalileoDestroyPaths();
  VLNode none = 0;
  if (int32_t s = buildPath(&OutputPath, &InputSourceScreen, &OutputDrainVideo, &none, VL_SCREEN,
                            VL_VIDEO, kVideoDrain2, 0, 0))
    VGError(s, "VidGalSetOut: VGCreatePath OutputPath");
  if (vlBeginTransfer(vlSvr, OutputPath, 0, nullptr) < 0)
    VGError(VG_BEGIN_TRANSFER, "VidGalSetOut: vlBeginTransfer OutputPath(%d)", OutputPath);
  OutputActive = 1;
}

// Covers only the two continuous paths; memory paths are destroyed by the routines that use them.
// The ids are zeroed, so a repeated call does nothing. Destroy errors are traced, and the result
// is 0 either way.
int32_t VideoGalileoDestroyPaths() {
  if (InputPath) {
    if (int32_t s = VGDestroyPath(vlSvr, InputPath, &InputActive, nullptr, 0))
      VGError(s, "VideoGalileoDestroyPaths: VGDestroyPath InputPath(%d)", InputPath);
    if (WindowGalileoInput > 0) winclose(WindowGalileoInput);
    WindowGalileoInput = 0;
    winset(WindowGID);
    // Both buffers are cleared inside the frame mask, so that no part of the live picture comes
    // back at the next buffer swap.
    frontbuffer(1);
    backbuffer(1);
    GraphicsFrameMask();
    wmpack(0xFFFFFF);
    color(0);
    clear();
    InputPath = 0;
  }
  if (OutputPath) {
    if (int32_t s = VGDestroyPath(vlSvr, OutputPath, &OutputActive, nullptr, 0))
      VGError(s, "VideoGalileoDestroyPaths: VGDestroyPath OutputPath(%d)", OutputPath);
    OutputPath = 0;
  }
  return 0;
}

// Captures one frame and builds and destroys its own path around it. The set-up steps all run even
// if one fails, and `frame` is written only when the transfer completed and its region was found.
int32_t VideoGalileoInputToMemory(void* frame) {
  int32_t status = 0;
  VLBuffer buffer = nullptr;
  VLEvent event{};
  VLInfoPtr info = nullptr;
  VLNode none = 0;
  // Source class 0 means no lookup: the path uses the node that InputSourceVideo already holds.
  if ((status = buildPath(&InputMemPath, &InputSourceVideo, &OutputDrainMemory, &none, 0, VL_MEM,
                          VL_ANY, 0, 0)))
    VGError(status, "VidGalInputToMem: VGCreatePath InputMemPath");
  if (int32_t s = VGCreateBuffer(&buffer, vlSvr, InputMemPath, OutputDrainMemory)) status = s;
  if (int32_t s = VGEventSelect(vlSvr, InputMemPath, kAllEvents)) status = s;
  if (int32_t s = VGMemTransferBegin(vlSvr, InputMemPath)) status = s;
  InputMemActive = 1;
  int32_t waited = VGEventWait(vlSvr, kTransferEvents, &event);
  if (waited) {
    // Nothing came: the transfer is torn down with the wait's status.
    status = waited;
  } else if (event.reason == VLTransferFailed) {
    VGError(status = VG_TRANSFER_FAILED, "VidGalInputToMem: event.reason is VLTransferFailed");
  } else if (!(info = vlGetNextValid(vlSvr, buffer))) {
    VGError(status = VG_NEXT_VALID, "VidGalInputToMem: vlGetNextValid");
  } else if (void* region = vlGetActiveRegion(vlSvr, buffer, info); !region) {
    VGError(status = VG_ACTIVE_REGION, "VidGalInputToMem: vlGetActiveRegion");
  } else {
    status = VGConvertMemToFrame(vlSvr, InputMemPath, frame, region);
  }
  // The frame goes back to the buffer before the tear-down below deregisters and destroys that
  // buffer.
  if (info && vlPutFree(vlSvr, buffer) < 0)
    VGError(status = VG_PUT_FREE, "VidGalInputToMem: vlPutFree");
  // A failed capture stays failed when the tear-down itself succeeds.
  if (int32_t s = VGDestroyPath(vlSvr, InputMemPath, &InputMemActive, buffer, OutputDrainMemory))
    status = s;
  InputMemPath = 0;
  return status;
}

int32_t VideoGalileoMemoryToOutput(void* frame) {
  int32_t status = 0;
  VLBuffer buffer = nullptr;
  VLEvent event{};
  VLNode none = 0;
  // A path left from an earlier call is removed first, since its id is about to be overwritten.
  if (OutputMemPath) VGDestroyPath(vlSvr, OutputMemPath, &OutputMemActive, nullptr, 0);
  OutputMemPath = 0;
  if ((status = buildPath(&OutputMemPath, &InputSourceMemory, &OutputDrainVideo, &none, VL_MEM,
                          VL_VIDEO, kVideoDrain2, 0, 0)))
    VGError(status, "VidGalMemToOutput: VGCreatePath OutputMemPath");
  int32_t size = vlGetTransferSize(vlSvr, OutputMemPath);
  if (size < 0) VGError(status = VG_TRANSFER_SIZE, "VidGalMemToOutput: vlGetTransferSize");
  if (int32_t s = VGCreateBuffer(&buffer, vlSvr, OutputMemPath, InputSourceMemory)) status = s;
  VLInfoPtr info = nullptr;
  // Polls without napping until the buffer has room for a frame or reports that it is done.
  // Without a buffer or a valid size there is nothing to wait for, and `info` stays null.
  if (buffer && size >= 0)
    while (!(info = vlGetNextFree(vlSvr, buffer, size_t(size))) && !vlBufferDone(buffer)) {
    }
  if (info) {
    void* region = vlGetActiveRegion(vlSvr, buffer, info);
    if (!region) VGError(status = VG_ACTIVE_REGION, "VidGalMemToOutput: vlGetActiveRegion");
    else if (int32_t s = VGConvertFrameToMem(vlSvr, OutputMemPath, region, frame)) status = s;
    // Marks the frame as ready to send. This comes before the transfer begins, so that the
    // transfer finds a picture waiting.
    if (vlPutValid(vlSvr, buffer) < 0) VGError(status = VG_PUT_VALID, "VidGalMemToOutput: vlPutValid");
  }
  if (int32_t s = VGEventSelect(vlSvr, OutputMemPath, kAllEvents)) status = s;
  if (int32_t s = VGMemTransferBegin(vlSvr, OutputMemPath)) status = s;
  OutputMemActive = 1;
  // The recorder is told to take one frame while the transfer is running, before the wait. The
  // streaming output does it the other way round, once the transfer has completed.
  if (VideoNeighbours.DdrRecordFrames) VideoNeighbours.DdrRecordFrames(1);
  if (int32_t s = VGEventWait(vlSvr, kTransferEvents, &event)) status = s;
  else if (event.reason == VLTransferFailed)
    VGError(status = VG_TRANSFER_FAILED, "VidGalMemToOutput: event.reason is VLTransferFailed");
  if (info && vlPutFree(vlSvr, buffer) < 0)
    VGError(status = VG_PUT_FREE, "VidGalMemToOutput: vlPutFree");
  if (int32_t s = VGDestroyPath(vlSvr, OutputMemPath, &OutputMemActive, buffer, InputSourceMemory))
    status = s;
  OutputMemPath = 0;
  return status;
}

// Builds the capture path once for many vgVidToMem calls; each frame then needs only its own
// buffer and transfer. vgUnsetVidToMem ends the series.
int32_t vgSetupVidToMem() {
  VLNode none = 0;
  int32_t status = buildPath(&InputMemPath, &InputSourceVideo, &OutputDrainMemory, &none,
                             VL_VIDEO, VL_MEM, VL_ANY, 0, 0);
  if (status) VGError(status, "vgSetupVidToMem");
  return status;
}

namespace {

// One frame of the streaming capture; `ended` is set once its transfer has been ended.
int32_t vidToMemFrame(void* frame, bool& ended) {
  static const char kName[] = "VgVidToMem";
  int32_t status = VGCreateBuffer(&vgInBuffer, vlSvr, InputMemPath, OutputDrainMemory);
  if (status) {
    VGError(status, "%s: VGCreateBuffer failed", kName);
    return status;
  }
  // A failure here or at the transfer start is traced but doesn't return. The wait below has a
  // time limit, so it still comes to an end.
  if ((status = VGEventSelect(vlSvr, InputMemPath, kTransferEvents)))
    VGError(status, "%s: VGEventSelect failed", kName);
  if ((status = VGMemTransferBegin(vlSvr, InputMemPath)))
    VGError(status, "%s: VGMemTransferBegin failed", kName);
  InputMemActive = 1;
  // The dump in's capture worker also stops waiting once the dump is aborted.
  if (int32_t waited = vgWaitTransferComplete(VideoDumpIn ? &VideoDumpAbort : nullptr))
    return waited == VG_NO_EVENT ? VG_NO_EVENT : 0;
  VLInfoPtr info = vlGetNextValid(vlSvr, vgInBuffer);
  if (!info) {
    VGError(VG_NEXT_VALID, "%s: %s", kName, vlStrError(vlGetErrno()));
    return VG_NEXT_VALID;
  }
  // The transfer is stopped before the copy. The buffer is still registered, so the frame's region
  // can be read until the steps below give it up.
  if (vlEndTransfer(vlSvr, InputMemPath) < 0) {
    VGError(VG_END_TRANSFER, "%s: %s", kName, vlStrError(vlGetErrno()));
    return VG_END_TRANSFER;
  }
  // Tells vgVidToMem not to end the transfer again if the copy fails, because InputMemActive is
  // still 1 at that point.
  ended = true;
  void* region = vlGetActiveRegion(vlSvr, vgInBuffer, info);
  if (!region) {
    VGError(VG_ACTIVE_REGION, "%s: %s", kName, vlStrError(vlGetErrno()));
    return VG_ACTIVE_REGION;
  }
  if ((status = VGConvertMemToFrame(vlSvr, InputMemPath, frame, region))) {
    VGError(status, "%s: VGConvertMemToFrame failed", kName);
    return status;
  }
  InputMemActive = 0;
  if (vlDeregisterBuffer(vlSvr, InputMemPath, OutputDrainMemory, vgInBuffer) < 0)
    VGError(status = VG_DEREGISTER_BUFFER, "%s: vlDeregisterBuffer", kName);
  if (vlDestroyBuffer(vlSvr, vgInBuffer) < 0)
    VGError(status = VG_DEREGISTER_BUFFER, "%s: vlDestroyBuffer", kName);
  vgInBuffer = nullptr;
  return status;
}

}  // namespace

int32_t vgVidToMem(void* frame) {
  bool ended = false;
  const int32_t status = vidToMemFrame(frame, ended);
  // Only the last step gives the buffer back; any earlier way out keeps its own status.
  if (vgInBuffer) releaseStreamFrame(InputMemPath, OutputDrainMemory, &vgInBuffer, &InputMemActive, ended);
  return status;
}

int32_t vgUnsetVidToMem() {
  // vgVidToMem returns with no buffer held, so this finds one only if a frame was cut off inside
  // that call.
  if (vgInBuffer) releaseStreamFrame(InputMemPath, OutputDrainMemory, &vgInBuffer, &InputMemActive, false);
  int result = vlDestroyPath(vlSvr, InputMemPath);
  if (result < 0) VGError(VG_DESTROY_PATH, "vgUnsetVidToMem");
  return result;
}

// Builds the output path once for many vgMemToVid calls and notes its transfer size, which each
// frame then asks room for. The copy itself reads the size again and checks it against the limit.
int32_t vgSetupMemToVid() {
  VLNode none = 0;
  int32_t status = buildPath(&OutputMemPath, &InputSourceMemory, &OutputDrainVideo, &none,
                             VL_MEM, VL_VIDEO, kVideoDrain2, 0, 0);
  if (status) {
    VGError(status, "vgSetupMemToVid");
    return status;
  }
  vgTransferSize = vlGetTransferSize(vlSvr, OutputMemPath);
  if (vgTransferSize < 0) {
    VGError(VG_TRANSFER_SIZE, "vgSetupMemToVid: vlGetTransferSize");
    return VG_TRANSFER_SIZE;
  }
  return 0;
}

namespace {

// One frame of the streaming output.
int32_t memToVidFrame(void* frame) {
  int32_t status = VGCreateBuffer(&vgOutBuffer, vlSvr, OutputMemPath, InputSourceMemory);
  if (status) {
    VGError(status, "vgMemToVid");
    return status;
  }
  VLInfoPtr info = nullptr;
  // A negative size turned into size_t would ask for an enormous frame, so it is raised to 0.
  while (!(info = vlGetNextFree(vlSvr, vgOutBuffer, size_t(std::max(vgTransferSize, 0)))) &&
         !vlBufferDone(vgOutBuffer)) {
  }
  if (info) {
    void* region = vlGetActiveRegion(vlSvr, vgOutBuffer, info);
    if (!region) return VG_ACTIVE_REGION;
    if ((status = VGConvertFrameToMem(vlSvr, OutputMemPath, region, frame))) return status;
  }
  if (vlPutValid(vlSvr, vgOutBuffer) < 0) return VG_PUT_VALID;
  if ((status = VGEventSelect(vlSvr, OutputMemPath, kTransferEvents))) return status;
  // A failed start is remembered while the remaining steps still run. If they all succeed, it is
  // what the call returns.
  int32_t begun = VGMemTransferBegin(vlSvr, OutputMemPath);
  if (begun) VGError(begun, "vgMemToVid: VGMemTransferBegin failed");
  OutputMemActive = 1;
  if (int32_t waited = vgWaitTransferComplete()) return waited == VG_NO_EVENT ? VG_NO_EVENT : 0;
  // Reached only after a completed transfer, so the recorder isn't asked to record a frame that
  // failed or timed out.
  if (VideoNeighbours.DdrRecordFrames) VideoNeighbours.DdrRecordFrames(1);
  // Cleared before the end call, so that vgMemToVid's clean-up won't end this transfer again if a
  // later step fails.
  OutputMemActive = 0;
  if (vlEndTransfer(vlSvr, OutputMemPath) < 0) return VG_END_TRANSFER;
  if (vlDeregisterBuffer(vlSvr, OutputMemPath, InputSourceMemory, vgOutBuffer) < 0)
    return VG_DEREGISTER_BUFFER;
  if (vlDestroyBuffer(vlSvr, vgOutBuffer) < 0) return VG_DEREGISTER_BUFFER;
  vgOutBuffer = nullptr;
  return begun;
}

}  // namespace

int32_t vgMemToVid(void* frame) {
  const int32_t status = memToVidFrame(frame);
  // Only the last step gives the buffer back; any earlier way out keeps its own status.
  if (vgOutBuffer) releaseStreamFrame(OutputMemPath, InputSourceMemory, &vgOutBuffer, &OutputMemActive, false);
  return status;
}

// Ends a streaming output and puts the screen back on video out. If the path can't be destroyed,
// it returns that error before the output is rebuilt.
int32_t vgUnsetMemToVid() {
  if (vgOutBuffer) releaseStreamFrame(OutputMemPath, InputSourceMemory, &vgOutBuffer, &OutputMemActive, false);
  int result = vlDestroyPath(vlSvr, OutputMemPath);
  if (result < 0) {
    VGError(VG_DESTROY_PATH, "vgUnsetMemToVid");
    return result;
  }
  VideoGalileoDestroyPaths();
  VideoGalileoSetOutput();
  return 0;
}

// Sets the size and origin on the second video output by running a continuous transfer for 10
// ticks, about 100 ms, on a temporary path. It needs VGSize and VGOrigin already computed and
// leaves no path behind.
void vgVideoOut2(VLServer server) {
  VLNode source = vlGetNode(server, VL_SRC, VL_SCREEN, VL_ANY);
  VLNode drain = vlGetNode(server, VL_DRN, VL_VIDEO, kVideoDrain2);
  VLPath path = vlCreatePath(server, VL_ANY, source, drain);
  if (path < 0) {
    vlPerror("vgVideoOut2: vlCreatePath");
    ErrorUnix("%s", "");
  }
  if (vlSetupPaths(server, &path, 1, VL_SHARE, VL_SHARE) < 0) {
    vlPerror("vgVideoOut2: vlSetupPaths");
    ErrorUnix("%s", "");
  }
  vlSetControl(server, path, drain, VL_ORIGIN, &VGOrigin);
  vlSetControl(server, path, drain, VL_SIZE, &VGSize);
  vlBeginTransfer(server, path, 0, nullptr);
  VGNap(10);
  vlEndTransfer(server, path);
  vlDestroyPath(server, path);
}

void VideoGalileoSetSync() {
  if (VGDebug) std::fprintf(stderr, "VidGalSetSync: do nothing.\n");
}
void VideoGalileoDisplayScreen() {
  if (VGDebug) std::fprintf(stderr, "VidGalDispScreen: do nothing.\n");
}
// The setters and grabs from here on ignore their arguments and leave the board as it is.
void VideoGalileoSetMonitorSync() {}
void VideoGalileoSetOutHPhase(int32_t) {}
void VideoGalileoSetInHPhase(int32_t) {}
void VideoGalileoSetInClamp(float) {}
void VideoGalileoSetInSyncLevel(float) {}
void VideoGalileoSetInVideoLevel(int16_t, int32_t, int32_t) {}
void VideoGalileoGrabFrame(int32_t) {}
void VideoGalileoGrabFrameAt(int32_t, int32_t, int32_t) {}
void VideoGalileoSetInColorMatrix(void*) {}
void VideoGalileoDefaultInColorMatrix() {}
void VideoGalileoSetOutColorMatrix(void*) {}
void VideoGalileoDefaultOutColorMatrix() {}
void VideoGalileoVideoOutput(int32_t) {}
