// Colour correction setups loaded by name into the running colour module, as its library
// browser loads them: the file read into the current correction, the channel tree evaluated
// at the current frame, the source rewired and the correction rendered and shown, on small
// frames in an off-screen window. A file that the reader refuses on its own is refused with
// the module's error and leaves the correction as it was; a file it reads loads without an
// error.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/error.h"
#include "channels/channel.h"
#include "colour/colour.h"
#include "colour/corr.h"
#include "colour/corrFile.h"
#include "colour/corrRender.h"
#include "frames/memory.h"
#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "imgproc/mp.h"
#include "platform/irisgl/gl.h"
#include "platform/irisgl/retrace.h"
#include "shell/graphics.h"
#include "shell/viewer.h"
#include "tests/fuzz/fuzz.h"
#include "zevezazave/frameGeometry.h"

namespace {

constexpr int32_t ErrorNotSetup = 480;

std::vector<std::vector<uint8_t>> work(11);

void start() {
  FrameWidth = 64, FrameHeight = 48, FrameDepth = 3;
  FramePixelSize = FrameWidth * FrameHeight;
  FrameByteSize = FramePixelSize * FrameDepth;
  FrameBufferSize = FramePixelSize * 4;
  // One worker: the frames are small, and the fuzzer's own machine is shared.
  MpProcessors = 1;
  MpForkInit();
  MpSpanInit();
  unsetenv("DISPLAY");
  unsetenv("ZELKO_EVENTS");
  irisgl::setScreenSize(640, 480);
  prefposition(0, 639, 0, 479);
  noborder();
  if (winopen("colour") <= 0) FuzzFail("no window");
  RGBmode();
  doublebuffer();
  gconfig();
  GraphicsMaxX = 639;
  GraphicsMaxY = 479;
  // The retraces a swap waits for pass at once: the counter steps on every look.
  irisgl::setRetraceSource([] { static double count = 0; return count += 1; }, [](int64_t) {});
  CorrClock = [] { return 1000000000L; };
  ColourInit();
  for (auto& b : work) b.assign(size_t(FrameBufferSize), 0);
  uint8_t** roles[10] = {&FrameA, &FrameB, &FrameC, &FrameD, &FrameE, &FrameF, &FrameG, &FrameH, &FrameI, &FrameJ};
  for (int i = 0; i < 10; ++i) *roles[i] = work[size_t(i)].data();
  IP_Buffer = work[10].data();
  uint32_t v = 12345;
  for (int32_t i = 0; i < FrameByteSize; ++i) FrameA[i] = FrameB[i] = uint8_t((v = v * 1103515245u + 12345u) >> 16);
  IP_Clear_Buffer(FrameC, 0xffffff, 24);
  ColourContext& c = ColourCurrent;
  c = ColourContext{};
  c.correction = ColourCorrection;
  c.front = FrameA, c.back = FrameB, c.matte = FrameC, c.result = FrameD, c.spare = FrameE;
  c.hueSource = FrameF, c.source = FrameG, c.output = FrameH, c.back32 = FrameI, c.display = FrameJ;
  ViewingSetViewer(ColourViewerB);
  ViewingZoomHome();
}

// The correction as the module saves it.
std::string saved(Correction* c) {
  const std::string path = FuzzFile(nullptr, 0, "state.correct");
  if (!CorrSaveFile(path.c_str(), c)) FuzzFail("the correction could not be saved");
  return FuzzReadAll(path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (start(), true);
  (void)started;
  // A neutral correction on frame 3 of 5, the source rewired and rendered for it.
  CorrReset(ColourCorrection);
  ChClear(CorrGetChannel(ColourCorrection));
  CorrSetGamma(ColourCorrection, 1, 1.25f);
  ColourFrames.Value = 5;
  ColourFrame.Value = 3;
  ColourValuesFromCorrection();
  ColourCache.fullRedo = 1;
  ColourPrepareSource();
  ColourRewireSource();
  ColourRender();

  const std::string path = FuzzFile(data, size, "fuzz.correct");
  const std::string directory = path.substr(0, path.rfind('/'));
  std::snprintf(ColourDirectory, sizeof ColourDirectory, "%s", directory.c_str());
  std::snprintf(ColourExtension, sizeof ColourExtension, "%s", "correct");
  Correction* trial = CorrAllocate("trial");
  const int32_t readable = CorrReadFile(path.c_str(), trial);
  CorrDispose(&trial);

  const std::string before = saved(ColourCorrection);
  int32_t error = 0;
  try {
    std::string name = "fuzz";
    ColourLoadSetup(name.data());
  } catch (const ErrorUnwind& e) {
    error = e.number ? e.number : -1;
  }
  if (!readable) {
    if (error != ErrorNotSetup) FuzzFail("a setup the reader refuses was not refused");
    FuzzSame(before, saved(ColourCorrection), "a refused setup changed the correction");
  } else if (error) {
    FuzzFail("a setup the reader takes raised an error");
  }
  return 0;
}
