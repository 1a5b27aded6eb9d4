// The V-LAN library: one handle per controller on a serial port, the framing of a command
// line and its answer, and the port lock that makes a command and its answer one transaction
// among every process driving the same controller. Every function gives 0 (VLAN_S_OK) or a
// status of vtr/vlanerror.h and reports its failures through VlanError.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/arena/arena.h"

struct VlanNodeInfo {
  int32_t hours, minutes, seconds, frames, field;
  int32_t inHours, inMinutes, inSeconds, inFrames, inField;
  int32_t outHours, outMinutes, outSeconds, outFrames, outField;
  int32_t dropFrame;
  int32_t transport;  // VlanConvertTransportStatus code
  int32_t statusBits; // bit 1: EE on
  int32_t vtrStatus;  // the status word the deck driver composes
  float varSpeed;
  int32_t reserved;
};

constexpr int VlanNodes = 31;
constexpr int VlanLineSize = 80;  // a command line, terminator included; an answer's most bytes

struct VlanStruct {
  int32_t rd, wr;
  char device[64];
  int32_t baud_code;
  int32_t video_standard;  // 0 PAL, 1 NTSC
  float version;
  int32_t echo_on;
  int32_t node, record_node, source_node;  // node numbers minus one
  VlanNodeInfo node_info[VlanNodes];
  char usinit_fname[80];
  usptr_t* arena;
  int32_t lock_held;
  int32_t preroll, postroll;
  int32_t rec_nd, n_src_nd;
  int32_t src_nd[VlanNodes];
  uint64_t* lock_cell;  // the arena word holding the offset of the port lock (0: none)
  int32_t last_hours, last_minutes, last_seconds, last_frames;
  int32_t last_time[2];
  float speed;
  // Who holds the port lock through this handle (ProcessSelf), 0 when nobody: the poller
  // and the main process share the handle, and only the holder may release the lock.
  int32_t lock_owner;
};

extern int32_t VlanDebug;
extern int32_t VlanErrorOutputEnable;
// The controller's settling time after its reset (3 s; tests of the framing shorten it).
extern int32_t VlanResetWaitMsec;
// A line a test steps, in place of the port's own descriptors. With it set, VlanPortWrite
// hands its bytes to write and VlanPortReadN asks read for each piece of an answer; read
// gives the bytes the peer has sent, or 0 once the peer has nothing more to send, so that
// the silence ending an answer (the line's VTIME) elapses on the test's clock. Each gives
// what write(2) and read(2) give. Null, as in the product: the descriptors and their timeout.
struct VlanLine {
  long (*write)(VlanStruct* v, const char* bytes, size_t count);
  long (*read)(VlanStruct* v, char* buffer, size_t max);
};
extern const VlanLine* VlanTestLine;
constexpr int VlanBaudrateCount = 16;
extern const int32_t VlanBaudrate[VlanBaudrateCount][2];

// Receive flags.
constexpr int32_t VlanFlagEchoOff = 1;  // works while echo is off
constexpr int32_t VlanFlagSilentOk = 2; // a silent line is no error

// VlanUnInit closes the port; the handle keeps its lock arena for its next VlanInit, and
// whoever frees the handle detaches it.
int32_t VlanInit(VlanStruct* v, int32_t standard, const char* device, int32_t baud);
int32_t VlanUnInit(VlanStruct* v);
int32_t VlanPortInit(VlanStruct* v, const char* device, int32_t baud);
int32_t VlanPortTermio(VlanStruct* v, int fd, unsigned oflag, unsigned lflag, unsigned iflag,
                       unsigned cflag, int vmin, int vtime);
int32_t VlanPortOperateTimeout(VlanStruct* v);
int32_t VlanPortWrite(VlanStruct* v, const char* bytes, int32_t count);
int32_t VlanPortReadN(VlanStruct* v, int32_t flags, char* buffer, int32_t max, int32_t* count);

int32_t VlanTx(VlanStruct* v, const char* cmd, float version, int32_t flags, const char* ctx);
int32_t VlanTxString(VlanStruct* v, const char* cmd, const char* arg, float version,
                     int32_t flags, const char* ctx);
int32_t VlanTxInt(VlanStruct* v, const char* cmd, int32_t format, int32_t bare, int32_t min,
                  int32_t max, int32_t value, float version, int32_t flags, const char* ctx);
int32_t VlanTxTime(VlanStruct* v, const char* cmd, int32_t h, int32_t m, int32_t s, int32_t f,
                   float version, int32_t flags, const char* ctx);
int32_t VlanRx(VlanStruct* v, const char* cmd, float version, int32_t flags, const char* ctx);
// Copies the first n characters of the answer into text, NUL-padded to n and not
// terminated when the answer is as long (the answer itself is scanned terminated).
int32_t VlanRxChar(VlanStruct* v, const char* cmd, float version, int32_t flags,
                   const char* ctx, int32_t n, char* text);
int32_t VlanRxInt(VlanStruct* v, const char* cmd, float version, int32_t flags,
                  const char* ctx, int32_t* value);
int32_t VlanRxTime(VlanStruct* v, const char* cmd, float version, int32_t flags,
                   const char* ctx, int32_t* h, int32_t* m, int32_t* s, int32_t* f);
// Reads one decimal number as "%d" does (blanks, a sign, digits) and gives the text after
// it; null when there is no number or it does not fit 32 bits, so that a garbled run of
// digits is refused rather than cut down to some other value.
const char* VlanScanInt(const char* text, int32_t* value);
// Reads a timecode of four VlanScanInt numbers, "h:m:s:f" or the drop-frame "h:m:s.f"
// (dropFrame 1), ignoring any text after it; false, with the outputs untouched, when
// neither form is there.
bool VlanScanTime(const char* text, int32_t* h, int32_t* m, int32_t* s, int32_t* f,
                  int32_t* dropFrame);

int32_t VlanRspStripCmd(char* out, const char* raw);
int32_t VlanRspError(VlanStruct* v, const char* rsp, int32_t len, float version);
int32_t VlanRspCheck(VlanStruct* v, const char* rsp, int32_t len, float version);
int32_t VlanVerifyInt(int32_t value, int32_t bare, int32_t min, int32_t max);
int32_t VlanVerifyTime(VlanStruct* v, int32_t h, int32_t m, int32_t s, int32_t f);
// Formats into a line buffer of VlanLineSize; a line that would not fit gives 29.
int32_t VlanFmtInt(char* line, const char* cmd, int32_t format, int32_t value, int32_t bare,
                   int32_t min);
// Appends to text, a buffer of `size` bytes; a list that would not fit gives 29.
int32_t VlanFmtAppendList(char* text, int32_t size, const int32_t* list, int32_t count,
                          int32_t separate, int32_t min, int32_t max);

int32_t VlanLockInit(VlanStruct* v, const char* device, int32_t* first);
int32_t VlanLockUsinitFname(VlanStruct* v, const char* device);
int32_t VlanLockCreate(VlanStruct* v, int32_t* first);
int32_t VlanLockSet(VlanStruct* v);
int32_t VlanLockUnset(VlanStruct* v);
// Whether the port lock is held through this handle by the calling process.
bool VlanLockHeldHere(VlanStruct* v);

void VlanDebugEnable();
void VlanDebugDisable();
void VlanDebugPrintString(const char* label, const char* bytes, int32_t count);
