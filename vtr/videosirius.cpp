/*
 * Drives live video through two library paths that stay open side by side: one from a video input
 * into the graphics screen, one from a rectangle of the screen to the video output.
 * InitVideoSirius opens the server and fills Timing, Size and Origin first, because the format
 * calls that build the paths send those shared values to the board. The sync, dominance and signal
 * calls then act on the paths just made. Format, Sync and SyncSource are scratch values used by
 * both directions in turn, so each call fills them just before sending. Grabs copy fields to the
 * screen through glcompat, outside the paths' own controls.
 */
#include "vtr/videosirius.h"

#include <cstdio>

#include "platform/irisgl/gl.h"
#include "base/clock.h"
#include "base/error.h"
#include "base/eval.h"
#include "base/home.h"
#include "shell/graphics.h"
#include "vtr/video.h"

VLServer Server = nullptr;
VLPath InPath = -1, OutPath = -1;
VLNode InSource = 0, InDrain = 0, OutSource = 0, OutDrain = 0;
VLControlValue Size{}, Origin{}, Timing{}, Format{}, Sync{}, SyncSource{};
int32_t SiriusFieldToggle = 0;

// Indexed by the front-end format code, 0 to 11. Several codes share a format and differ only in
// the jack: 6 and 7 both use input format 7, on nodes 0 and 1. Input and output codes can differ
// too, as in row 9, which takes in 8 and sends out 7.
const SiriusFormat SiriusFormats[12] = {
    {0, 2, 0}, {1, 2, 1}, {2, 2, 2}, {3, 2, 3}, {4, 2, 4},  {5, 2, 5},
    {7, 0, 7}, {7, 1, 7}, {9, 0, 9}, {8, 0, 7}, {8, 1, 8}, {10, 0, 9},
};
// Codes 1 to 7 share mode 2 and differ only in their source, 2 to 8.
const SiriusSync SiriusSyncs[8] = {{0, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 5}, {2, 6}, {2, 7}, {2, 8}};

namespace {

constexpr int32_t kGraphicsDrainNode = 0;
constexpr int32_t kBoardDominance[2] = {1, 2};

void setControl(VLPath path, VLNode node, VLControlType type, VLControlValue* value,
                const char* label) {
  if (vlSetControl(Server, path, node, type, value) < 0)
    Error(156, label, vlStrError(vlGetErrno()));
}

VLNode node(int32_t type, int32_t kind, int32_t number, const char* label) {
  VLNode n = vlGetNode(Server, type, kind, number);
  if (n < 0) Error(154, label);
  return n;
}

// A path has to be set up before controls or a transfer can be applied to it, so both steps are
// kept together here. Sharing is asked for controls and stream alike.
VLPath makePath(VLNode source, VLNode drain, const char* label) {
  VLPath p = vlCreatePath(Server, VL_ANY, source, drain);
  if (p < 0) Error(152, label);
  if (vlSetupPaths(Server, &p, 1, VL_SHARE, VL_SHARE) < 0) Error(153, label);
  return p;
}

// Copies one field, hence half the height: 288 lines of a 576-line frame, 243 of 486. The caller
// picks the start row y and must have switched reading and the top-to-bottom pixel mode on.
void fieldCopy(int32_t y) {
  int32_t rec[6] = {Size.xyVal.x, Size.xyVal.y / 2, VideoBufferX, y, 0, 0};
  glcompat(GLC_VIDEO_FIELD, reinterpret_cast<intptr_t>(rec));
}

void reading(int32_t on) {
  int32_t rec[3] = {GLC_VIDEO_READ_KEY, on, 0};
  glcompat(GLC_VIDEO_READ, reinterpret_cast<intptr_t>(rec));
}

bool standardKnown() { return VideoStandard == 0 || VideoStandard == 1; }

}  // namespace

void InitVideoSirius() {
  Server = vlOpenVideo("");
  if (!Server) ErrorFatal(151);
  if (VideoStandard == 0) {
    Timing.intVal = 3;
    Size.xyVal = {720, 576};
  } else {
    Timing.intVal = 2;
    Size.xyVal = {720, 486};
  }
  Origin.xyVal.x = MenuFrameCenterX - Size.xyVal.x / 2;
  // Screen rows count up from the bottom while the video origin counts down from the top, so the
  // centre is flipped. With GraphicsMaxY 1023, centre 512 and 576 lines, the area covers rows 224
  // to 799 from below, and its top edge is 1023 - 512 - 288 + 1 = 224 from above.
  Origin.xyVal.y = GraphicsMaxY - MenuFrameCenterY - Size.xyVal.y / 2 + 1;
  VideoSiriusInputFormat(VideoInputFormat);
  VideoSiriusSetInSync(VideoInSync);
  VideoSiriusOutputFormat(VideoOutputFormat);
  VideoSiriusSetOutSync(VideoOutSync);
  VideoSiriusVideoOutput(1);
}

void UnInitVideoSirius() {
  // Comes first because switching the signal off needs OutPath and the server still open. The
  // handles are reset afterwards, so a second call does nothing.
  VideoSiriusVideoOutput(0);
  if (InPath != -1) vlDestroyPath(Server, InPath);
  if (OutPath != -1) vlDestroyPath(Server, OutPath);
  InPath = OutPath = -1;
  if (Server) vlCloseVideo(Server);
  Server = nullptr;
}

void VideoSiriusInputFormat(int32_t code) {
  if (InPath != -1) vlDestroyPath(Server, InPath);
  if (code < 0 || code > 11) Error(155);
  const SiriusFormat& f = SiriusFormats[code];
  InSource = node(VL_SRC, VL_VIDEO, f.inputNode, "INPUT SOURCE");
  InDrain = node(VL_DRN, VL_GFX, kGraphicsDrainNode, "INPUT DRAIN");
  InPath = makePath(InSource, InDrain, "INPUT");
  Format.intVal = f.inputFormat;
  setControl(InPath, InDrain, VL_FORMAT, &Format, "IN FORMAT");
  setControl(InPath, InDrain, VL_TIMING, &Timing, "IN TIMING");
  setControl(InPath, InSource, VL_FORMAT, &Format, "IN FORMAT");
  setControl(InPath, InSource, VL_TIMING, &Timing, "IN TIMING");
  // Set before the transfer begins. During start-up OutPath is still -1 here, and the dominance
  // call skips it; VideoSiriusOutputFormat calls it again once that path exists.
  VideoSiriusFieldDominance(VideoFieldDominance);
  vlBeginTransfer(Server, InPath, 0, nullptr);
  if (standardKnown() && VideoFieldDominance != 1) VideoSiriusGrabField();
}

void VideoSiriusOutputFormat(int32_t code) {
  if (OutPath != -1) vlDestroyPath(Server, OutPath);
  if (code < 0 || code > 11) Error(155);
  OutSource = node(VL_SRC, VL_GFX, 0, "OUTPUT SOURCE");
  OutDrain = node(VL_DRN, VL_VIDEO, 0, "OUTPUT DRAIN");
  OutPath = makePath(OutSource, OutDrain, "OUTPUT");
  Format.intVal = SiriusFormats[code].outputFormat;
  setControl(OutPath, OutDrain, VL_FORMAT, &Format, "OUT FORMAT");
  setControl(OutPath, OutDrain, VL_TIMING, &Timing, "OUT TIMING");
  setControl(OutPath, OutSource, VL_TIMING, &Timing, "OUT TIMING");
  setControl(OutPath, OutSource, VL_SIR_GFX_SIZE, &Size, "OUT GFX SIZE");
  setControl(OutPath, OutSource, VL_ORIGIN, &Origin, "OUT ORIGIN");
  VideoSiriusFieldDominance(VideoFieldDominance);
  vlBeginTransfer(Server, OutPath, 0, nullptr);
}

namespace {

void mapSync(int32_t code) {
  // A code out of range leaves Sync and SyncSource as they were, so the caller sends the last
  // mapped pair again, which may come from the other direction.
  if (code < 0 || code > 7) return;
  Sync.intVal = SiriusSyncs[code].mode;
  SyncSource.intVal = SiriusSyncs[code].source;
}

}  // namespace

void VideoSiriusSetInSync(int32_t code) {
  // For formats in the digital range no sync is sent at all.
  if (VideoInputFormat >= VideoFirstDigitalFormat && VideoInputFormat < VideoFormatCount) return;
  mapSync(code);
  setControl(InPath, InSource, VL_SYNC_SOURCE, &SyncSource, "INSYNC SOURCE");
  setControl(InPath, InSource, VL_SYNC, &Sync, "INSYNC");
}

void VideoSiriusSetOutSync(int32_t code) {
  mapSync(code);
  setControl(OutPath, OutDrain, VL_SYNC_SOURCE, &SyncSource, "OUTSYNC SOURCE");
  setControl(OutPath, OutDrain, VL_SYNC, &Sync, "OUTSYNC");
}

// Any value other than 0 counts as the second dominance: 0 gives board value 1, 1 or more gives 2.
// Both open paths are kept in step, and a control that already holds the wanted value is not
// written again. If the read fails, the value is written anyway.
void VideoSiriusFieldDominance(int32_t d) {
  VLControlValue want{};
  want.intVal = kBoardDominance[d == 0 ? 0 : 1];
  struct {
    VLPath path;
    VLNode node;
  } targets[2] = {{OutPath, OutDrain}, {InPath, InSource}};
  for (auto& t : targets) {
    if (t.path == -1) continue;
    VLControlValue now{};
    if (vlGetControl(Server, t.path, t.node, VL_SIR_FIELD_DOMINANCE, &now) == 0 &&
        now.intVal == want.intVal)
      continue;
    vlSetControl(Server, t.path, t.node, VL_SIR_FIELD_DOMINANCE, &want);
  }
}

// Acts only on a change: on needs VideoOutputStatus 0, off needs VideoOutputBlank set. Other
// requests return without touching the board.
void VideoSiriusVideoOutput(int32_t on) {
  if (!Server) return;
  VLControlValue v{};
  if (on == 1 && VideoOutputStatus == 0) {
    VideoOutputStatus = 1;
    v.intVal = 2;
  } else if (on == 0 && VideoOutputBlank) {
    VideoOutputStatus = 0;
    v.intVal = 1;
  } else {
    return;
  }
  vlSetControl(Server, OutPath, OutDrain, VL_SIR_SIGNAL_B, &v);
  if (vlSetControl(Server, OutPath, OutDrain, VL_SIR_SIGNAL_A, &v) < 0) {
    int e = vlGetErrno();
    if (e == 20) ErrorFatal(156, "SIGNAL", vlStrError(e));
    Error(156, "SIGNAL", vlStrError(e));
  }
}

void VideoSiriusGrabFrame(int32_t checkDrop) {
  reading(1);
  pixmode(PM_TTOB, 1);
  // The field order depends on both standard and dominance, with opposite senses for the two
  // standards. The two copies start one row apart, at VideoBufferY and VideoBufferY - 1.
  bool lowerFirst = (VideoStandard == 0 && VideoFieldDominance != 1) ||
                    (VideoStandard == 1 && VideoFieldDominance == 1);
  int32_t first = lowerFirst ? VideoBufferY : VideoBufferY - 1;
  int32_t second = lowerFirst ? VideoBufferY - 1 : VideoBufferY;
  fieldCopy(first);
  fieldCopy(second);
  pixmode(PM_TTOB, 0);
  reading(0);
  if (checkDrop) DropFrameCheck();
}

void VideoSiriusGrabField() {
  backbuffer(1);
  frontbuffer(0);
  reading(1);
  pixmode(PM_TTOB, 1);
  fieldCopy(VideoBufferY - SiriusFieldToggle);
  pixmode(PM_TTOB, 0);
  // Successive calls alternate between the two start rows, so two grabs cover both fields of a
  // frame.
  SiriusFieldToggle ^= 1;
  reading(0);
}

void VideoSiriusCheckEvents() {
  VLEvent e{};
  if (vlCheckEvent(Server, VLFrameDroppedMask, &e) != 0) return;
  if (Debug) std::printf("Reason %d\n", e.reason);
  if (e.reason == VLFrameDropped) ++VideoDroppedFrame;
}

void DropFrameCheck() {
  VideoInterFrameTime = UsecRead(1);
  // A quarter frame of lateness is tolerated: with 40000 microseconds per frame, a gap above 50000
  // counts as one drop, however long it is.
  if (double(VideoInterFrameTime) > 1.25 * double(uint32_t(ClockUsecPerFrame))) ++VideoDroppedFrame;
}

void DropFieldCheck() {
  VideoInterFrameTime = UsecRead(1);
  // Fields get a wider margin of half a period: at 20000 microseconds per field, the limit is
  // 30000.
  if (double(VideoInterFrameTime) > 1.5 * double(uint32_t(ClockUsecPerField))) ++VideoDroppedFrame;
}

void VideoSiriusSetMonitorSync() { (void)VideoMonitorSync; }
void VideoSiriusSetDigitalInDigitalOut(int32_t) {}
void VideoSiriusSetOutHPhase(int32_t) {}
void VideoSiriusSetInHPhase(int32_t) {}
void VideoSiriusSetInClamp(float) {}
void VideoSiriusSetInSyncLevel(float) {}
void VideoSiriusSetInVideoLevel(int16_t, int32_t, int32_t) {}
void VideoSiriusGrabFrameAt(int32_t, int32_t, int32_t) {}
