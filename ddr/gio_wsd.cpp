// The GIO WSD transfer driver: a WSD recorder on a GIO bus device file. Commands go as
// encoded text in 4096-byte blocks, each but the frame-mode command answered by a block read
// back; frames move as whole pages of 4-byte pixels.
#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ddr/scsi_drivers.h"
#include "platform/devfile/devfile.h"
#include "base/error.h"
#include "vtr/video.h"
#include "zevezazave/frameGeometry.h"

namespace {

constexpr int32_t ErrorName = 788, ErrorEnded = 786, ErrorTooLarge = 787;
// Commands and their answers move as one block of this size, and GioWsdInit sizes a frame as a
// whole number of them.
constexpr long Page = 4096;

GioWsdState& state(ScsiFunctionStruct* r) { return *static_cast<GioWsdState*>(r->state); }

// Gives up a transfer for good: the descriptor is closed and fd set to 0, the mark for "not open",
// before the error is raised, so that a later open or close does not touch the dead descriptor.
[[noreturn]] void fail(GioWsdState& s, const char* text) {
  if (s.fd > 0) DevFileClose(s.fd);
  s.fd = 0;
  ErrorUnix("%s", text);
}

// Does nothing when fd is 0, so a repeated close is harmless. The field is cleared before the
// close is tried: a close that fails raises its error with the record already marked as closed.
int32_t gioClose(ScsiFunctionStruct* r) {
  GioWsdState& s = state(r);
  if (s.fd != 0) {
    const int fd = s.fd;
    s.fd = 0;
    if (DevFileClose(fd) < 0) ErrorUnix("%s", s.device);
  }
  return 0;
}

int32_t gioOpen(ScsiFunctionStruct* r, int32_t start) {
  GioWsdState& s = state(r);
  const int fd = DevFileOpen(s.device, O_RDWR);
  if (fd < 0) {
    s.fd = 0;
    ErrorUnix("%s", s.device);
  }
  // Must be stored before GioWsdCmd, which takes the descriptor from the state. Mode 1 then
  // positions the recorder on the start frame.
  s.fd = fd;
  GioWsdCmd(r, start, 1);
  return 0;
}

int32_t gioOpenRead(ScsiFunctionStruct* r, int32_t start) {
  if (state(r).fd != 0) gioClose(r);
  return gioOpen(r, start);
}

int32_t gioOpenWrite(ScsiFunctionStruct* r, int32_t start) {
  GioWsdState& s = state(r);
  if (s.fd != 0) {
    std::printf("gio device %s already open. Closing it first\n", s.device);
    gioClose(r);
  }
  return gioOpen(r, start);
}

// The front end's GIO buffer: whole pages, never less than a frame of device pixels.
void checkFrame(const GioWsdState& s) {
  const int64_t pages = int64_t(GioBufferPages) * Page;
  // Rounds the frame up to whole pages: 720 x 486 x 4 is 1399680 bytes, which gives 342 pages or
  // 1400832 bytes, while 720 x 576 x 4 fills exactly 405. The 64-bit arithmetic keeps the products
  // from overflowing.
  const int64_t frame = (int64_t(FrameWidth) * int64_t(FrameHeight) * 4 + Page - 1) / Page * Page;
  if (s.frameBytes <= 0 || s.frameBytes > (pages > frame ? pages : frame)) Error(ErrorTooLarge, s.label, s.frameBytes);
}

int32_t gioRead(ScsiFunctionStruct* r, int32_t index, uint8_t* buffer) {
  GioWsdState& s = state(r);
  checkFrame(s);
  // Frame 0 was reached by the goto of the opening; each later one is reached by a single jog. The
  // index is not sent, so frames have to be read in sequence.
  if (index > 0) GioWsdCmd(r, 0, 2);
  const long n = ScsiDeviceReadAll(s.fd, buffer, s.frameBytes);
  if (n < 0) fail(s, s.device);
  // A short count is not a system error, so it ends in Error with its own message number and not
  // in ErrorUnix.
  if (n != s.frameBytes) {
    DevFileClose(s.fd);
    s.fd = 0;
    Error(ErrorEnded, s.device);
  }
  return 0;
}

int32_t gioWrite(ScsiFunctionStruct* r, int32_t, uint8_t* buffer) {
  GioWsdState& s = state(r);
  checkFrame(s);
  const long n = ScsiDeviceWriteAll(s.fd, buffer, s.frameBytes);
  if (n < 0) fail(s, s.device);
  if (n != s.frameBytes) {
    DevFileClose(s.fd);
    s.fd = 0;
    Error(ErrorEnded, s.device);
  }
  return 0;
}

int32_t nothing(ScsiFunctionStruct*) { return 0; }

}  // namespace

const ScsiFunctionStruct GioWsdFunctions{
    nullptr, nullptr, {nothing, gioOpenRead, gioRead, gioClose, gioOpenWrite, gioWrite, gioClose}};

// Puts two underscores before each pair of characters and a zero byte at the end; an odd last
// character stands alone after its underscores. "jog 1" becomes "__jo__g __1" and the zero, and 12
// is returned. The destination needs up to twice the text's length plus two bytes.
int32_t GioWsdEncode(const char* text, uint8_t* destination) {
  int32_t n = 0;
  for (const char* c = text; *c;) {
    destination[n++] = '_';
    destination[n++] = '_';
    destination[n++] = uint8_t(*c++);
    if (!*c) break;
    destination[n++] = uint8_t(*c++);
  }
  destination[n++] = 0;
  return n;
}

// Mode 1 switches to frame mode and goes to the given frame; with another mode the frame is
// ignored and the recorder jogs by one.
void GioWsdCmd(ScsiFunctionStruct* r, int32_t frame, int32_t mode) {
  GioWsdState& s = state(r);
  if (!giobuff) ErrorUnix("GioWsdCmd: memalign failed");
  char text[32];
  if (mode == 1) {
    GioWsdEncode("mode frame", giobuff);
    if (ScsiDeviceWriteAll(s.fd, giobuff, Page) != Page) fail(s, "GioWsdCmd: write frame moode cmd to GIO failed");
    std::snprintf(text, sizeof text, "goto %d", frame);
  } else {
    std::snprintf(text, sizeof text, "jog 1");
  }
  GioWsdEncode(text, giobuff);
  if (ScsiDeviceWriteAll(s.fd, giobuff, Page) != Page) fail(s, "GioWsdCmd: write cmd to GIO failed");
  // The answer lands in the shared giobuff over the command just sent and is not examined; only
  // its full length counts.
  if (ScsiDeviceReadAll(s.fd, giobuff, Page) != Page) fail(s, "GioWsdCmd: read cmd to GIO failed");
}

void GioWsdInit(char* name, int32_t videoStandard, int32_t frames, ScsiFunctionStruct** record) {
  auto* r = static_cast<ScsiFunctionStruct*>(std::malloc(sizeof(ScsiFunctionStruct)));
  auto* s = static_cast<GioWsdState*>(std::calloc(1, sizeof(GioWsdState)));
  char* title = strdup("WSD");
  if (!r || !s || !title) {
    std::free(r);
    std::free(s);
    std::free(title);
    ErrorUnix("%s", "malloc");
  }
  *r = GioWsdFunctions;
  r->name = title;
  r->state = s;
  // The name has the form label|device. It is cut in place at the bar: the label stays in the
  // caller's buffer, which must therefore outlive the record, while the device part is copied.
  char* bar = std::strchr(name, '|');
  if (!bar) {
    ScsiDriverFree(r);
    ErrorFatal(ErrorName, name);
  }
  *bar = '\0';
  s->device = strdup(bar + 1);
  if (!s->device) ErrorUnix("%s", "malloc");
  s->label = name;
  s->videoStandard = videoStandard;
  s->width = 720;
  s->height = videoStandard == 1 ? 486 : 576;
  s->pages = videoStandard == 1 ? 342 : 405;
  s->frameBytes = s->pages * int32_t(Page);
  s->frames = frames;
  s->timeout = videoStandard == 1 ? 10000 : 2000;
  s->fd = 0;
  *record = r;
}

void GioWsdStart(GioStruct& e) { GioWsdInit(e.name, VideoStandard, e.frames, &e.record); }
