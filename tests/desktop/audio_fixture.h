// The audio module over the simulated audio device and the clip model of ClipFixture: a
// configured device and buffer, a video rate chosen per test (a high rate keeps real-time
// recordings short), and helpers to step the device's clock and to wait for the children.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "desktop/audio.h"
#include "desktop/play.h"
#include "platform/process/process.h"
#include "base/config.h"
#include "base/error.h"
#include "base/message.h"
#include "base/neighbours.h"
#include "tests/desktop/clip_fixture.h"
#include "zevezazave/frameGeometry.h"

template <class F>
int32_t AudioErrorOf(F f) {
  try {
    f();
  } catch (const ErrorUnwind& e) {
    return e.number ? e.number : ERROR_Number;
  }
  return 0;
}

class AudioFixture : public ClipFixture {
 protected:
  static void SetUpTestSuite() {
    ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res"));
    MessageRead(ZELKO_SOURCE_PATH("/home/bin/res/message.res"));
  }
  void SetUp() override {
    frameBytes = 4096;
    ClipFixture::SetUp();
    AudioSimReset({});
    FrameByteSize = 4096;
    videoRate = 25.0f;
    PlayVideo.VideoFrameRate = &videoRate;
    standard = 0;
    BaseNeighbours.VideoStandard = &standard;
    AudioNeighbours = AudioNeighbourHooks{};
    AudioInputLevelNumeric.Value = 80;
    AudioOutputLevelNumeric.Value = 15;
    AudioSource = 1;
    AudioMonitorFlag = 1;
    AudioSlipNumeric = {{0}, {-300}, {300}, 1.0f};
    AudioWindowNumeric.Value = 30;
    AudioRecDurNumeric = {{300}, {1}, {1800}, 1.0f};
    AudioPlayFrameNumeric = {{1}, {-30}, {1800}, 1.0f};
    AudioClipType = 0;
    AudioClipPtr = nullptr;
    AudioEnable = 0;
    AudioTimelineReset();
  }
  void TearDown() override {
    AudioPlayStop();
    AudioSimRunFree();  // a child held up by a stepped clock gets on to its stop
    AudioShuttleStop();
    waitChildren();
    AudioUnInit();
    AudioDevice = AudioDeviceNone;
    AudioBufferSeconds = 0;
    AudioRate = AudioDefaultRate = 5;
    PlayVideo.VideoFrameRate = nullptr;
    BaseNeighbours.VideoStandard = nullptr;
    AudioNeighbours = AudioNeighbourHooks{};
    FrameByteSize = 0;
    ClipFixture::TearDown();
  }
  // A device from an "AudioDevice" line, at a video rate, started.
  void start(const char* line, float rate) {
    videoRate = rate;
    ASSERT_EQ(AudioConfig(line), 1) << line;
    AudioInit();
  }
  // The device on a clock the test steps, its setup otherwise as given.
  static void resetStepped(AudioSimSetup setup = {}) {
    setup.steppedClock = true;
    AudioSimReset(setup);
  }
  // Waits for the sound children to end. A stepped clock runs free from here on, playing what
  // they write at once, so a stopped child never waits for the device to reach its stop.
  static void waitChildren() {
    AudioSimRunFree();
    for (const std::atomic<pid_t>* id : {&audioPlayPid, &audioShuttlePid})
      if (const pid_t pid = id->load(); pid != -1) ProcessWaitpid(pid, nullptr, 0);
  }
  // A clip object on reel 0 with `frames` black frames, and its release with its tracks.
  static ClipRecord* newClip(int32_t frames) { return SoftAllocateClip(new MoClip, 0, frames, -1); }
  static void release(ClipRecord* rec) {
    MoClip* c = rec->SoftClip;
    c->ref();
    c->move(ReelHidden, -1);
    c->unref();
  }
  // Frame k of the buffer holds the value k in every sample.
  static void frameCoded(int32_t frames) {
    for (int32_t i = 0; i < frames * SamplesPerFrame; ++i) AudioBuffer[i] = int16_t(i / SamplesPerFrame + 1);
    AudioNumSamples = frames * SamplesPerFrame;
  }

  // The samples a track reads back.
  static std::vector<int16_t> samples(MoClip* track) {
    std::vector<int16_t> back(size_t(AudioBufferSize) / 2);
    back.resize(size_t(SoftAudioRead(track, back.data(), AudioBufferSize)));
    return back;
  }
  // A clip of 10 frames on reel 0 whose track holds 8 frames of sound (8000 samples in 4
  // data frames), labelled "Old", slip 3, window 20.
  static ClipRecord* clipWithOldTrack(MoClip** old) {
    ClipRecord* clip = newClip(10);
    frameCoded(8);
    AudioParams p{};
    getAudioParams(&p);
    *old = SoftARecordCreate(&p, "old");
    EXPECT_EQ(SoftAudioWrite(*old, AudioBuffer, AudioNumSamples), 16000);
    setSoftAudioClip(clip->SoftClip, *old, "Old", 3, 20);
    EXPECT_EQ(samples(*old).size(), 8000u);
    return clip;
  }

  float videoRate = 25.0f;
  int32_t standard = 0;
};
