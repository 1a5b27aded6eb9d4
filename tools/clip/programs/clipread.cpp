// clipread: a read test that shows the frames of a clip one a second in a window of the
// clip's size, then waits for the Escape key.
#include <chrono>
#include <cstdio>
#include <new>
#include <string>
#include <thread>

#include "cliplib/clipCalls.h"
#include "platform/irisgl/gl.h"
#include "tools/clip/clipTransfer.h"

using namespace cliptools;

int main(int argc, char** argv) {
  // A stop ends the show through the clip's close, which gives its frames back.
  StopOnSignals();
  FrameRange range;
  if (argc < 2 || !ParseFrameRange(argv + 2, argc - 2, range)) {
    std::fprintf(stderr, "usage : %s clip start stop\n", argv[0]);
    return 1;
  }
  ClipDescriptor clip;
  if (ClipOpen(&clip, argv[1], "r") != 0) return 1;
  const int32_t end = range.hasEnd ? range.end : clip.frames;
  // Rectangle writes of 24-bit pixels take rows padded to 4 bytes: the buffer has room for
  // the padded rows as well as the frame, so a width whose rows are not padded is never read
  // beyond the buffer's end.
  uint32_t* frame = nullptr;
  if (clip.width > 0 && clip.height > 0 && clip.bytes > 0) {
    const size_t padded = (size_t(clip.width) * 3 + 3) / 4 * 4 * size_t(clip.height);
    const size_t size = padded > size_t(clip.bytes) ? padded : size_t(clip.bytes);
    frame = new (std::nothrow) uint32_t[(size + 3) / 4]();
  }
  if (!frame) {
    ClipClose(&clip);
    return 1;
  }
  auto finish = [&](int status) {
    delete[] frame;
    const int closed = ClipClose(&clip);
    return status != 0 || closed != 0 ? 1 : 0;
  };

  char count[16];
  std::snprintf(count, sizeof count, "%d", clip.frames);
  const std::string title = std::string(argv[1]) + " - " + count + " Frames";
  prefsize(clip.width, clip.height);
  foreground();
  if (winopen(title.c_str()) < 0) return finish(1);
  RGBmode();
  doublebuffer();
  gconfig();
  pixmode(PM_SIZE, 24);
  frontbuffer(FALSE);
  backbuffer(TRUE);
  cpack(0);
  clear();
  swapbuffers();

  const auto right = Screencoord(clip.width - 1), top = Screencoord(clip.height - 1);
  for (int32_t n = range.start; n <= end; ++n) {
    if (StopRequested()) return finish(1);
    const int read = RetryWhileBusy([&] { return ClipReadFrame(&clip, n, frame); },
                                    [n] { std::fprintf(stderr, "Zelko/Vobek busy, retrying frame(%d)\n", n); });
    if (read != 0) return finish(1);
    lrectwrite(0, 0, right, top, frame);
    swapbuffers();
    Nap(1);
  }
  pixmode(PM_SIZE, 32);
  while (!getbutton(ESCKEY) && !StopRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return finish(StopRequested() ? 1 : 0);
}
