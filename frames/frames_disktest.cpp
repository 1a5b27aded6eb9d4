// The disk speed test of the frames menu: passes of N consecutive frames (or proxies) in one
// raw block request each, placed sequentially, at random or from both ends in turn, from or
// into the frame-buffer pool, and the rates they reach. It bypasses frame identities and
// reference counts: a write test overwrites whatever lies in the blocks it touches.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "imgproc/mp.h"
#include "base/error.h"
#include "base/message.h"
#include "shell/cursor.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "shell/neighbours.h"
#include "shell/pointer.h"
#include "frames/frames.h"

int32_t TestDisksFrameProxy = 0;
int32_t TestDisksReadWrite = 0;
int32_t TestDisksMode = 0;
NumericRecord TestDisksPasses = {{200}, {1}, {10000}, 1};
NumericRecord TestDisksFrames = {{10}, {1}, {50}, 1};

namespace {

const char* const ModeNames[] = {"Sequential", "Random", "Butterfly"};

const char* modeName(int32_t mode) { return mode >= 0 && mode <= 2 ? ModeNames[mode] : ""; }

}  // namespace

int32_t TestDisksStart(int32_t mode, int32_t pass, int32_t total, int32_t frames, int32_t passes) {
  int64_t s = 0;
  switch (mode) {
    case 0: s = int64_t(pass) * frames; break;
    case 1: s = total > frames ? int64_t(random() % (total - frames)) : 0; break;
    case 2:
      s = pass % 2 ? int64_t(pass / 2) * frames : int64_t(total) - int64_t(passes - pass / 2) * frames;
      break;
    default: break;
  }
  if (s + frames >= total) s = int64_t(total) - frames - 1;
  return s < 0 ? 0 : int32_t(s);
}

int32_t TestDisksRunPasses(const TestDisksLayout& layout, int32_t write, int32_t mode, int32_t passes,
                           int32_t frames, void* buffer, int (*pressed)()) {
  // A pass never reaches past the partition's last slot (frame and proxy areas hold as many).
  if (frames > FramesTotal) frames = FramesTotal;
  int32_t i = 0;
  for (; i < passes; ++i) {
    if (i % 10 == 0) CursorBusy();
    const int32_t s = TestDisksStart(mode, i, FramesTotal, frames, passes);
    const int64_t first = int64_t(s) * layout.blocks + layout.first;
    const int32_t count = frames * layout.blocks;
    const int r = write ? FramesBlockWrite(0, layout.step, buffer, int32_t(first), count)
                        : FramesBlockRead(0, layout.step, buffer, int32_t(first), count);
    if (r == -1) {
      std::printf("Test Disks Failed Count %d\n", int(i));
      std::printf("UNIX : %s\n", std::strerror(errno));
    }
    if (pressed && pressed()) break;
  }
  return i;
}

void TestDisksRates(int32_t passes, int32_t frames, int32_t blocks, int32_t blockSize, int64_t seconds,
                    float* framesPerSecond, float* secondsPerFrame, float* megabytesPerSecond) {
  const float d = float(seconds), n = float(passes) * float(frames);
  *secondsPerFrame = d / n;
  *megabytesPerSecond = n * float(blocks) * float(blockSize) / d / 1048576.0f;
  *framesPerSecond = 1.0f / *secondsPerFrame;
}

void TestDisks() {
  const ShellNeighbourHooks& hooks = ShellNeighbours;
  if (!hooks.ClipSelect || !hooks.ClipSelect(32, 2)) ErrorAbort();
  if (TestDisksReadWrite) {
    MessageDisplay(9);
    if (!MenuCheckConfirm(nullptr)) Error(10);
  }
  CursorChange(0);
  PointerWaitOff();
  MpRestrict();
  if (!Proxys && TestDisksFrameProxy) TestDisksFrameProxy = 0;
  const char* kind = TestDisksFrameProxy ? "Proxy" : "Frame";
  const char* direction = TestDisksReadWrite ? "Write" : "Read";
  MessageDisplay(10, modeName(TestDisksMode), kind, direction);

  TestDisksLayout layout;
  if (TestDisksFrameProxy) layout = {ProxyStepSize, ProxyBlockSizeIO, ProxyByteSizeIO, ProxyStartBlock};
  else layout = {FrameStepSize, FrameBlockSizeIO, FrameByteSizeIO, FrameStartBlock};
  // The transfers use the whole pool from FrameA, and a pass stays inside the partition.
  int64_t fit = layout.bytes > 0 ? int64_t(MemoryTotalBuffers) * FramePageSize / layout.bytes : 0;
  if (fit > FramesTotal) fit = FramesTotal;
  if (TestDisksFrames.Value > fit) {
    TestDisksFrames.Value = int32_t(fit);
    MenuUpdate(&TestDisksFrames, 1);
  }
  const int32_t frames = TestDisksFrames.Value;
  srandom(unsigned(TestDisksPasses.Value));
  ReadFrame(0, FrameA);

  const time_t start = time(nullptr);
  const int32_t done = TestDisksRunPasses(layout, TestDisksReadWrite, TestDisksMode, TestDisksPasses.Value, frames,
                                          FrameA, [] { return int(PointerReadPressure() != 0); });
  const time_t end = time(nullptr);
  MpUnRestrict();
  float fps = 0, spf = 0, mbps = 0;
  TestDisksRates(done, frames, layout.blocks, GetDiskBlockSize(), int64_t(end - start), &fps, &spf, &mbps);

  // The button goes out in the redraw that comes with the result.
  if (PickItem) PickItem->Status = 0;
  MenuDisplay();
  MessageDisplay(11, modeName(TestDisksMode), kind, direction, double(fps), double(spf), double(mbps));
  std::printf("%s\n", MessageBuffer);
  CursorChange(1);
}
