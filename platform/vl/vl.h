// The video-library calls the board drivers make, over a deterministic simulated video board
// with video, memory and screen (or graphics) nodes.
//
// The board: a path joins a source node to one or two drain nodes. A transfer on a path
// whose drain is memory fills the buffer registered on it with the input frame of the
// current retrace as UYVY 4:2:2 (BT.601, top line first) and posts the transfer-complete
// event; a path whose source is memory keeps each valid slot it takes as an output frame. A
// screen drain shows the input at its VL_ORIGIN (y counted from the top of the screen); a
// screen source keeps its VL_ORIGIN/VL_SIZE region of the screen as an output frame once a
// retrace. The live picture is also offered to the graphics layer's field-copy extension.
//
// A test (through vl::sim) or, for a run of the program, the script file named by the
// environment variable ZELKO_VIDEO_BOARD sets the input, the drops, stalls and failed
// transfers, and failures of any call. Script lines:
//   frame FILE          an input frame, a binary PPM (P6, 8 bits); frames follow each other
//                       one a retrace and repeat
//   drop RETRACE        the input drops a frame at that retrace
//   stall N / failtransfer N   the next N memory transfers post no event / the failed event
//   fail CALL [N]       the Nth next call of CALL (a vl function name) fails
//   word VALUE          the library's word of the path-id record
//   stepped FILE        the retrace counter moves only as the program waits for it (see
//                       SteppedCounter), whatever time its work takes; FILE holds the count
//                       for simulated peers in other processes to follow
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct _VLServer;
struct _VLBuffer;
struct _VLInfo;
typedef _VLServer* VLServer;
typedef _VLBuffer* VLBuffer;
typedef _VLInfo* VLInfoPtr;
typedef int32_t VLNode;
typedef int32_t VLPath;
typedef int32_t VLDev;
typedef int32_t VLControlType;
typedef int32_t VLUsageType;
typedef uint32_t VLEventMask;

// Node types and classes.
constexpr int32_t VL_SRC = 1;
constexpr int32_t VL_DRN = 2;
constexpr int32_t VL_VIDEO = 1;
constexpr int32_t VL_GFX = 2;
constexpr int32_t VL_MEM = 3;
constexpr int32_t VL_SCREEN = 4;
// Any node of a class; also the device argument of a path.
constexpr int32_t VL_ANY = 0x10000000;
// Control and stream usage of vlSetupPaths.
constexpr VLUsageType VL_SHARE = 2;

// Controls.
constexpr VLControlType VL_TIMING = 1;
constexpr VLControlType VL_ORIGIN = 2;
constexpr VLControlType VL_SIZE = 4;
constexpr VLControlType VL_WINDOW = 8;
constexpr VLControlType VL_FORMAT = 21;
constexpr VLControlType VL_SYNC = 22;
constexpr VLControlType VL_SYNC_SOURCE = 58;
// Controls of the graphics-attached board: graphics size, the two output-signal controls
// and field dominance.
constexpr VLControlType VL_SIR_GFX_SIZE = 0x53490000;
constexpr VLControlType VL_SIR_SIGNAL_A = 0x53490029;
constexpr VLControlType VL_SIR_SIGNAL_B = 0x5349002A;
constexpr VLControlType VL_SIR_FIELD_DOMINANCE = 0x5349002B;

// Events: reason and the mask bit that selects it.
constexpr int32_t VLTransferComplete = 11;
constexpr int32_t VLTransferFailed = 12;
constexpr int32_t VLFrameDropped = 0x80;
constexpr VLEventMask VLTransferCompleteMask = 0x200;
constexpr VLEventMask VLTransferFailedMask = 0x400;
constexpr VLEventMask VLFrameDroppedMask = 0x80;

// Error numbers of vlGetErrno.
constexpr int VLSuccess = 0;
constexpr int VLBadServer = 1;
constexpr int VLBadNode = 2;
constexpr int VLBadPath = 3;
constexpr int VLBadControl = 4;
constexpr int VLBadValue = 5;
constexpr int VLBadBuffer = 6;
constexpr int VLNoEvent = 7;
constexpr int VLBufferEmpty = 8;
constexpr int VLBufferFull = 9;
constexpr int VLInjected = 20;  // a failure set by the script or a test

union VLControlValue {
  struct {
    int32_t x, y;
  } xyVal;
  struct {
    int32_t numerator, denominator;
  } fractVal;
  int32_t intVal;
  int32_t words[8];
};

struct VLEvent {
  int32_t reason;
  VLServer server;
  VLPath path;
  VLNode node;
  int64_t retrace;
};

struct VLTransferDescriptor {
  int32_t mode, count, delay, trigger;
};

VLServer vlOpenVideo(const char* name);
int vlCloseVideo(VLServer server);
VLNode vlGetNode(VLServer server, int32_t type, int32_t kind, int32_t number);
VLPath vlCreatePath(VLServer server, VLDev device, VLNode source, VLNode drain);
int vlAddNode(VLServer server, VLPath path, VLNode node);
int vlSetupPaths(VLServer server, VLPath* paths, uint32_t count, VLUsageType control,
                 VLUsageType stream);
int vlDestroyPath(VLServer server, VLPath path);
int vlSetControl(VLServer server, VLPath path, VLNode node, VLControlType type,
                 VLControlValue* value);
int vlGetControl(VLServer server, VLPath path, VLNode node, VLControlType type,
                 VLControlValue* value);
int vlBeginTransfer(VLServer server, VLPath path, int count, VLTransferDescriptor* desc);
int vlEndTransfer(VLServer server, VLPath path);
int vlGetTransferSize(VLServer server, VLPath path);

VLBuffer vlCreateBuffer(VLServer server, VLPath path, VLNode node, int frames);
int vlRegisterBuffer(VLServer server, VLPath path, VLNode node, VLBuffer buffer);
int vlDeregisterBuffer(VLServer server, VLPath path, VLNode node, VLBuffer buffer);
int vlDestroyBuffer(VLServer server, VLBuffer buffer);
VLInfoPtr vlGetNextFree(VLServer server, VLBuffer buffer, size_t size);
VLInfoPtr vlGetNextValid(VLServer server, VLBuffer buffer);
void* vlGetActiveRegion(VLServer server, VLBuffer buffer, VLInfoPtr info);
int vlPutValid(VLServer server, VLBuffer buffer);
int vlPutFree(VLServer server, VLBuffer buffer);
int vlBufferDone(VLBuffer buffer);

int vlSelectEvents(VLServer server, VLPath path, VLEventMask mask);
// 0 and the event when one of `mask` is queued (it is taken off the queue), else -1.
int vlCheckEvent(VLServer server, VLEventMask mask, VLEvent* event);
int vlPending(VLServer server);
int vlNextEvent(VLServer server, VLEvent* event);
// A descriptor that select finds readable while events are queued.
int vlConnectionNumber(VLServer server);

int vlGetErrno();
const char* vlStrError(int error);
void vlPerror(const char* text);

// The path-id source that the program supplies; it gets a record whose 32-bit word at byte
// offset 28 is the library's word. Unset, ids count from 1.
void vlSetPathIdAllocator(int32_t (*allocate)(void* record));

namespace vl::sim {

// One logged control setting.
struct ControlSet {
  VLPath path;
  VLNode node;
  VLControlType type;
  int32_t x, y;
};

struct PathInfo {
  VLPath id;
  VLNode source, drain, drain2;
  bool active;
};

// Input: fills `out` (width x height packed 0xAABBGGRR, top line first) with the frame of a
// retrace; false leaves the input black.
using InputFrame = std::function<bool(int64_t retrace, int width, int height, uint32_t* out)>;

// Back to a fresh board: no input, nothing injected, logs and kept frames emptied.
void reset();
void setInput(InputFrame input);
// Frames given as packed pixels (top line first, width x height each), one a retrace.
void setInputFrames(int width, int height, std::vector<std::vector<uint32_t>> frames);
void dropAt(int64_t retrace);
void stallTransfers(int count);
void failTransfers(int count);
// The nth next call of `call` fails (n = 1: the next).
void failCall(const std::string& call, int nth = 1);
void setRecordWord(int32_t word);
// Paced live video, as a board delivers it: a live frame copy takes the picture of the
// current retrace period when it has not been copied yet, and otherwise waits for the next
// period, so that a copy loop gets each period's picture once.
void paceLive(bool on);
// Stepped live video (paced): the retrace counter moves only with the live frame copies, one
// period a frame, whatever time they take; skipRetraces moves it on by n periods (a board
// that misses frames, or a program late by n periods), also a counter stepped by waits
// (stepByWaits). Off gives the counter back to the clock; on ends stepping by waits.
void stepRetrace(bool on);
void skipRetraces(int n);

// A retrace count kept in a file of 8 bytes (made, zero, when missing), shared by the board of
// a run of the program and simulated peers in other processes that follow its retraces. The
// count moves only with the program: a wait for a retrace (a paced swap, gsync) moves it to
// the start of that period, and each read of the counter on by a sixteenth of a period, so
// that a busy poll sees the next retrace after sixteen reads.
class SteppedCounter {
 public:
  explicit SteppedCounter(const std::string& path);
  ~SteppedCounter();
  SteppedCounter(const SteppedCounter&) = delete;
  SteppedCounter& operator=(const SteppedCounter&) = delete;
  bool ok() const { return count_ != nullptr; }
  // Periods, with the part of the current one that has passed (0 when not ok).
  double periods() const;
  void reach(int64_t period);
  void skip(int64_t periods);  // on by that many periods
  void look();

 private:
  static constexpr int64_t kSteps = 16;  // steps of the count a period
  std::atomic<int64_t>* count_ = nullptr;
};
// The board's counter is stepped by the program through the counter of `path` (the script's
// "stepped FILE"); false with a message when the file cannot be had.
bool stepByWaits(const std::string& path);
// Reads a script file (the format above) and puts all of it in force; false with a message on
// standard error when a line is wrong or the stepped counter's file cannot be had, and then
// none of it is.
bool loadScript(const char* path);

// Builds the node id that vlGetNode gives (0 when the number cannot be had).
VLNode nodeId(int32_t type, int32_t kind, int32_t number);
int32_t nodeKind(VLNode node);

const std::vector<ControlSet>& controls();
void clearControls();
// Memory-source output frames (the bytes each slot held) and screen-source output frames
// (packed pixels, top line first).
const std::vector<std::vector<uint8_t>>& keptMemoryFrames();
const std::vector<std::vector<uint32_t>>& keptScreenFrames();
std::vector<PathInfo> paths();
int buffersAlive();
bool serverOpen();
// Runs what the board does each retrace (screen drains and sources) up to now; on the main
// thread only, since screen nodes make graphics calls (elsewhere it does nothing).
void tick();

// The BT.601 UYVY bytes of packed pixels (top line first), as memory drains deliver them.
void toUYVY(const uint32_t* packed, int width, int height, uint8_t* out);

}  // namespace vl::sim
