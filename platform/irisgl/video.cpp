// What the graphics layer offers a video board: the board extensions of glcompat (live
// reading on and off, the copy of one live field into the screen), the screen regions that
// the board's screen nodes show and take, and the monitor timing (getmonitor, setmonitor and
// the timing that the monitor program sets).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/bytes/pixel.h"
#include "platform/irisgl/internal.h"

using namespace irisgl::detail;

namespace {

const irisgl::LiveVideo* liveVideo = nullptr;
bool liveReading = false;
std::vector<uint32_t> fieldPixels;
std::vector<uint32_t> fieldRow;

int32_t monitorType = 1;
std::string timingName = "1280x1024_60";
std::string timingStateSeen;
// The state file as last read: the monitor program writes each timing into a file of its
// own, so that setting again the timing it set before (after a setmonitor) is seen too.
struct stat timingFileSeen {};

// Retrace rate of a monitor code or of a timing name ("..._50f", "..._76").
double rateOfMonitor(int32_t type) {
  switch (type) {
    case 23: return 72;
    case 24: return 50;
    case 25: return 76;
    default: return 60;
  }
}

double rateOfTiming(const std::string& name) {
  size_t u = name.rfind('_');
  if (u == std::string::npos) return 0;
  double hz = std::atof(name.c_str() + u + 1);
  bool fractional = name.back() == 'f' && (hz == 60 || hz == 30);
  return fractional ? hz * 1000 / 1001 : hz;
}

// The timing the monitor program last wrote, when it wrote one since it was last read.
void readTimingState() {
  const char* path = std::getenv("ZELKO_SETMON_STATE");
  if (!path || !*path) return;
  int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  const bool stated = fstat(fd, &st) == 0;
  char buf[1100];
  ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  if (n <= 0) return;
  std::string name(buf, size_t(n));
  while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
  const bool sameFile = stated && st.st_dev == timingFileSeen.st_dev && st.st_ino == timingFileSeen.st_ino &&
                        st.st_mtim.tv_sec == timingFileSeen.st_mtim.tv_sec &&
                        st.st_mtim.tv_nsec == timingFileSeen.st_mtim.tv_nsec;
  if (name == timingStateSeen && sameFile) return;
  timingStateSeen = name;
  if (stated) timingFileSeen = st;
  timingName = name;
  monitorType = irisgl::MonitorCustom;
  double hz = rateOfTiming(name);
  if (hz > 0) irisgl::setRetraceRate(hz);
}

void copyField(const int32_t* rec) {
  Window* win = current();
  if (!win || !liveVideo || !liveVideo->nextField || !liveReading) return;
  int w = rec[0], h = rec[1], x = rec[2], y = rec[3];
  if (w <= 0 || h <= 0 || w > 4096 || h > 4096) return;
  fieldPixels.assign(size_t(w) * size_t(h), 0);
  if (!liveVideo->nextField(w, h, fieldPixels.data())) return;
  // With pixel mode 8 the field's first (top) line is the highest; its lines go to every
  // second row, leaving the other field's rows as they are.
  // The board writes whole pixels whatever transfer mode the program set for its reads.
  DrawState& d = win->ds;
  bool topFirst = d.pmTtoB;
  d.pmTtoB = false;
  const int32_t size = d.pmSize, shift = d.pmShift, stride = d.pmStride, offset = d.pmOffset, add = d.pmAdd24;
  d.pmSize = 32, d.pmShift = 0, d.pmStride = 0, d.pmOffset = 0, d.pmAdd24 = 0;
  fieldRow.resize(size_t(w));
  for (int j = 0; j < h; ++j) {
    const uint32_t* src = fieldPixels.data() + size_t(j) * size_t(w);
    for (int i = 0; i < w; ++i) px::store32(reinterpret_cast<uint8_t*>(&fieldRow[size_t(i)]), src[i]);
    int row = topFirst ? y + 2 * (h - 1 - j) : y + 2 * j;
    if (row < -32768 || row > 32767) continue;
    lrectwrite(Screencoord(x), Screencoord(row), Screencoord(x + w - 1), Screencoord(row),
               fieldRow.data());
  }
  d.pmTtoB = topFirst;
  d.pmSize = size, d.pmShift = shift, d.pmStride = stride, d.pmOffset = offset, d.pmAdd24 = add;
}

}  // namespace

namespace irisgl::detail {

void videoCompat(int32_t mode, intptr_t value) {
  const auto* rec = reinterpret_cast<const int32_t*>(value);
  if (!rec) return;
  if (mode == GLC_VIDEO_READ && rec[0] == GLC_VIDEO_READ_KEY) {
    liveReading = rec[1] != 0;
    if (liveVideo && liveVideo->reading) liveVideo->reading(liveReading);
  } else if (mode == GLC_VIDEO_FIELD) {
    copyField(rec);
  }
}

}  // namespace irisgl::detail

namespace irisgl {

void setLiveVideo(const LiveVideo* source) {
  liveVideo = source;
  liveReading = false;
}

void videoWriteScreen(int x, int yTop, int w, int h, const uint32_t* packed) {
  if (!screenOpen() || w <= 0 || h <= 0) return;
  int sw = screen().width, sh = screen().height;
  for (int j = 0; j < h; ++j) {
    int row = sh - 1 - (yTop + j);
    if (row < 0 || row >= sh) continue;
    int x0 = std::max(x, 0), x1 = std::min(x + w, sw);
    if (x1 <= x0) continue;
    writePlane(Plane::Front, x0, row, x1 - x0, 1, packed + size_t(j) * size_t(w) + (x0 - x));
  }
}

void videoReadScreen(int x, int yTop, int w, int h, uint32_t* packed) {
  if (w <= 0 || h <= 0) return;
  std::memset(packed, 0, size_t(w) * size_t(h) * 4);
  if (!screenOpen()) return;
  int sw = screen().width, sh = screen().height;
  for (int j = 0; j < h; ++j) {
    int row = sh - 1 - (yTop + j);
    if (row < 0 || row >= sh) continue;
    int x0 = std::max(x, 0), x1 = std::min(x + w, sw);
    if (x1 <= x0) continue;
    readPlane(Plane::Front, x0, row, x1 - x0, 1, packed + size_t(j) * size_t(w) + (x0 - x));
  }
}

const char* monitorProgram() {
  const char* p = std::getenv("ZELKO_SETMON");
  return p && *p ? p : ZELKO_SETMON_PROGRAM;
}

const char* displayTiming() {
  readTimingState();
  return timingName.c_str();
}

}  // namespace irisgl

int32_t getmonitor() {
  readTimingState();
  return monitorType;
}

void setmonitor(short type) {
  monitorType = type;
  timingName = "monitor " + std::to_string(type);
  irisgl::setRetraceRate(rateOfMonitor(type));
}
