// The capture's hand-over between processes, run under ThreadSanitizer too: a writer slowed
// by its hook stalls the frame loop on the ring without a buffer being overwritten, and the
// audio process's track is taken only after the process has ended.
#include <string>

#include "tests/vtr/capture_fixture.h"

namespace {

constexpr int64_t OneHour = 90000;

// What the audio process leaves behind; the front end stores it once the process has ended.
struct AudioChild {
  static inline std::string label;
  static inline int32_t frames = 0;
  static inline std::atomic<int32_t> started{0};
  static void run(void* arg) {
    auto* c = static_cast<AudioCaptureControl*>(arg);
    started.store(1);
    while (c->hold.load(std::memory_order_acquire)) sginap(0);
    int32_t n = 0;
    while (!c->hold.load(std::memory_order_acquire) && !InputClipSprocExit.load()) {
      ++n;
      sginap(1);
    }
    frames = n;
    label = "VTR Capture";
  }
};

TEST_F(CaptureFixture, ASlowWriterStallsTheLoopWithoutABufferOverwritten) {
  VtrCaptureWriterHook = [](int32_t entry) {
    if (entry < 2 * MemoryTotalBuffers) sginap(2);
  };
  ClipRecord* clip = VtrCapture(1, 0, 0, 0, 40, 1);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(VtrCaptureStatus, 0);
  // Stepped retraces: the stalls cost no frames, and every frame is the tape's own.
  EXPECT_EQ(Tape::prerolls, 1);
  EXPECT_EQ(positions(clip), run(OneHour, 40));
  EXPECT_EQ(ProcessChildren(), 0);
}

TEST_F(CaptureFixture, TheAudioTrackIsTakenAfterItsProcessEnded) {
  VtrAudioCapture = 1;
  VtrNeighbours.InputAudioSproc = AudioChild::run;
  AudioChild::label.clear();
  AudioChild::frames = 0;
  recordRange(1);
  EXPECT_EQ(RaisedError([] { VtrInputEdit(); }), 0);
  EXPECT_EQ(AudioChild::started.load(), 1);
  EXPECT_EQ(AudioChild::label, "VTR Capture");
  EXPECT_GT(AudioChild::frames, 0);
  EXPECT_EQ(ProcessChildren(), 0);
  ClipRecord* clip = lastClip(DestinationReel);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(positions(clip), run(OneHour, 25));
}

}  // namespace
