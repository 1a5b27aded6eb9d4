/*
 * Drives the AL audio calls against a simulated device and checks parameters, queue levels,
 * descriptor readiness, input samples and underrun counts. The fixtures reset the device before a
 * test, and a test that needs another setup resets it again before opening a port. In the 8000 Hz
 * stereo fixture time moves only through step and drain calls, so a tenth of a second is exactly
 * 1600 samples.
 */
#include "platform/audio/audio.h"

#include <gtest/gtest.h>
#include <sys/select.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

int Reported = 0;
void countReport(long, const char*, ...) { ++Reported; }

// The zero timeout turns select into a poll, so this tells the state at this instant and never
// waits. A select error gives -1, which counts as not ready.
bool ready(int fd, bool forWriting) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(fd, &set);
  timeval none{0, 0};
  return select(fd + 1, forWriting ? nullptr : &set, forWriting ? &set : nullptr, nullptr, &none) == 1;
}

class SimulatedDevice : public ::testing::Test {
 protected:
  void SetUp() override { AudioSimReset({}); }
  // The queue size counts samples, not frames: a queue of 20000 holds 10000 stereo frames. The
  // config is needed only for the opening call and is freed here, while the caller must close the
  // port.
  ALport open(const char* mode, int32_t queue, int32_t channels = 2) {
    ALconfig c = ALnewconfig();
    ALsetqueuesize(c, queue);
    ALsetchannels(c, channels);
    ALport p = ALopenport("test", mode, c);
    ALfreeconfig(c);
    return p;
  }
};

TEST_F(SimulatedDevice, ParametersHaveDefaultsAndRefuseUnknownNumbers) {
  struct Case {
    int32_t param, value;
  } cases[] = {{AL_INPUT_SOURCE, 0},      {AL_INPUT_RATE, 48000},        {AL_OUTPUT_RATE, 48000},
               {AL_LEFT_SPEAKER_GAIN, 255}, {AL_MONITOR_CTL, 0},         {AL_DIGITAL_INPUT_RATE, 48000}};
  for (const Case& c : cases) {
    int32_t pv[2] = {c.param, -99};
    ASSERT_EQ(ALgetparams(AL_DEFAULT_DEVICE, pv, 2), 0);
    EXPECT_EQ(pv[1], c.value) << "parameter " << c.param;
    EXPECT_EQ(ALgetdefault(AL_DEFAULT_DEVICE, c.param), c.value);
    EXPECT_NE(ALgetname(AL_DEFAULT_DEVICE, c.param), nullptr);
  }
  // Rates can also be negative codes that name a source; the device must hold the code itself, not
  // a rate in hertz.
  const int32_t set[] = {AL_OUTPUT_RATE, AL_RATE_INPUTRATE, AL_INPUT_RATE, AL_RATE_DIGITAL};
  ASSERT_EQ(ALsetparams(AL_DEFAULT_DEVICE, set, 4), 0);
  EXPECT_EQ(AudioSimParam(AL_OUTPUT_RATE), -1);
  EXPECT_EQ(AudioSimParam(AL_INPUT_RATE), -2);

  Reported = 0;
  ALseterrorhandler(countReport);
  // The third call below passes a length of 0, so only the device number 2 can make it fail. Each
  // refusal must reach the handler exactly once, which makes three.
  int32_t bad[2] = {7, 0};
  EXPECT_EQ(ALgetparams(AL_DEFAULT_DEVICE, bad, 2), -1);
  EXPECT_EQ(ALsetparams(AL_DEFAULT_DEVICE, bad, 2), -1);
  EXPECT_EQ(ALgetparams(2, bad, 0), -1);
  EXPECT_EQ(Reported, 3);
  ALseterrorhandler(nullptr);
  EXPECT_EQ(ALqueryparams(AL_DEFAULT_DEVICE, nullptr, 0), 22) << "eleven parameters, two longs each";
}

// The device's clock moves only when the test steps it: each step lets out, or brings in, what
// the rate gives in that time.
class SteppedDevice : public SimulatedDevice {
 protected:
  // Replaces the base SetUp without calling it, since the reset here does the same work with its
  // own setup.
  void SetUp() override {
    AudioSimSetup setup;
    setup.steppedClock = true;
    setup.params = {{AL_OUTPUT_RATE, 8000}, {AL_INPUT_RATE, 8000}};
    AudioSimReset(setup);
  }
};

TEST_F(SteppedDevice, OutputDrainsAtTheOutputRateAndIsKeptInOrder) {
  ALport port = open("w", 100000);
  ASSERT_TRUE(port != nullptr);
  std::vector<int16_t> samples(6400);  // 0.4 s of 8 kHz stereo
  std::iota(samples.begin(), samples.end(), int16_t(1));
  ASSERT_EQ(ALwritesamps(port, samples.data(), int32_t(samples.size())), 0);
  EXPECT_EQ(ALgetfilled(port), 6400) << "nothing leaves before the clock moves";
  ASSERT_EQ(AudioSimStep(0.1), 1);
  EXPECT_EQ(ALgetfilled(port), 4800) << "0.1 s takes 1600 samples";
  ASSERT_EQ(AudioSimStep(0.3), 1);
  EXPECT_EQ(ALgetfilled(port), 0);
  EXPECT_EQ(AudioSimOutput(), samples);
  const auto times = AudioSimOutputTimes();
  ASSERT_EQ(times.size(), samples.size());
  EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
  // The first and last frames lie 3199 frame periods apart, 0.399875 s, so the tolerance must
  // cover the missing period.
  EXPECT_NEAR(double(times.back() - times.front()) / 1e9, 0.4, 0.001) << "samples left at the rate, not all at once";
  EXPECT_EQ(AudioSimUnderruns(), 0);
  ALcloseport(port);
}

TEST_F(SteppedDevice, TheDescriptorIsReadyAtTheFillPoint) {
  ALport out = open("w", 20000);
  ASSERT_TRUE(out != nullptr);
  ALsetfillpoint(out, 12000);
  EXPECT_TRUE(ready(ALgetfd(out), true)) << "an empty queue has 20000 free";
  std::vector<int16_t> samples(16000, 5);
  ALwritesamps(out, samples.data(), 16000);
  EXPECT_FALSE(ready(ALgetfd(out), true)) << "4000 free, fill point 12000";
  AudioSimStep(0.4);
  EXPECT_FALSE(ready(ALgetfd(out), true)) << "11200 free";
  // After 0.5 s in all, 8000 of the 16000 samples are gone, which leaves exactly 12000 free:
  // reaching the fill point is enough.
  AudioSimStep(0.1);
  EXPECT_TRUE(ready(ALgetfd(out), true)) << "the queue drained to the fill point";
  EXPECT_EQ(ALgetfilled(out), 8000);

  ALport in = open("r", 20000);
  ASSERT_TRUE(in != nullptr);
  ALsetfillpoint(in, 8000);
  EXPECT_FALSE(ready(ALgetfd(in), false));
  AudioSimStep(0.4);
  EXPECT_FALSE(ready(ALgetfd(in), false)) << "6400 queued";
  AudioSimStep(0.1);
  EXPECT_TRUE(ready(ALgetfd(in), false)) << "input filled to the fill point";
  EXPECT_EQ(ALgetfilled(in), 8000);
  ALcloseport(in);
  ALcloseport(out);
}

TEST_F(SimulatedDevice, ScriptedInputArrivesInOrderThenSilence) {
  AudioSimSetup setup;
  for (int i = 0; i < 3000; ++i) setup.input.push_back(int16_t(i - 1500));
  setup.steppedClock = true;  // each read finds its samples at once
  AudioSimReset(setup);
  AudioSimRunFree();
  ALport in = open("r", 100000);
  std::vector<int16_t> got(4000, 99);
  ASSERT_EQ(ALreadsamps(in, got.data(), 4000), 0);
  for (int i = 0; i < 3000; ++i) ASSERT_EQ(got[i], i - 1500) << "sample " << i;
  for (int i = 3000; i < 4000; ++i) ASSERT_EQ(got[i], 0) << "sample " << i;
  ALcloseport(in);

  setup = {};
  setup.toneFrequency = 1000.0;
  setup.toneAmplitude = 10000.0;
  setup.steppedClock = true;
  AudioSimReset(setup);
  AudioSimRunFree();
  in = open("r", 100000);
  ASSERT_EQ(ALreadsamps(in, got.data(), 96), 0);
  for (int f = 0; f < 48; ++f) {
    // At the default 48000 Hz, 48 frames are one full period of the tone, and both channels carry
    // the same sample.
    const int16_t want = int16_t(std::lround(10000.0 * std::sin(2.0 * M_PI * 1000.0 * f / 48000.0)));
    ASSERT_EQ(got[2 * f], want) << "frame " << f;
    ASSERT_EQ(got[2 * f + 1], want) << "frame " << f;
  }
  ALcloseport(in);

  // A tone louder than full scale reaches the input clipped, as a converter gives it, not
  // wrapped to the other sign: a quarter-rate tone puts frames 1 and 3 on its peaks.
  for (double amplitude : {32768.0, 40000.0, 1e12}) {
    SCOPED_TRACE(amplitude);
    setup = {};
    setup.toneFrequency = 12000.0;
    setup.toneAmplitude = amplitude;
    setup.steppedClock = true;
    AudioSimReset(setup);
    AudioSimRunFree();
    in = open("r", 100000);
    ASSERT_EQ(ALreadsamps(in, got.data(), 8), 0);
    // Indexes 2 and 6 are the left samples of frames 1 and 3. Amplitude 32768 overflows only at
    // the positive peak, as -32768 still fits in 16 bits.
    EXPECT_EQ(got[2], 32767);
    EXPECT_EQ(got[6], -32768);
    ALcloseport(in);
  }
}

TEST_F(SteppedDevice, AQueueThatRanDryBetweenWritesCountsAnUnderrun) {
  ALport out = open("w", 100000);
  std::vector<int16_t> samples(960, 1);  // 60 ms
  ALwritesamps(out, samples.data(), 960);
  ASSERT_EQ(AudioSimDrain(2.0), 1);
  EXPECT_EQ(ALgetfilled(out), 0);
  EXPECT_EQ(AudioSimUnderruns(), 0) << "drained, but not yet dry";
  AudioSimStep(0.020);
  EXPECT_EQ(AudioSimUnderruns(), 0) << "nothing written after it ran dry yet";
  // An underrun is counted by the write that follows a dry spell, not when the queue empties, so a
  // stream that simply ends adds none.
  ALwritesamps(out, samples.data(), 960);
  EXPECT_EQ(AudioSimUnderruns(), 1);
  ALcloseport(out);
  EXPECT_EQ(AudioSimPortsOpen(), 0);
}

}  // namespace
