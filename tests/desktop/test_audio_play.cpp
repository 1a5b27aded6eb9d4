#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

#include "desktop/audio.h"
#include "tests/desktop/audio_fixture.h"

namespace {

// 48 kHz stereo at 96 frames a second: 1000 samples a frame. The device's clock is stepped
// by the tests.
class AudioPlayback : public AudioFixture {
 protected:
  void SetUp() override {
    AudioFixture::SetUp();
    start("AudioDevice Sgi, 1, 48000HZ", 96.0f);
    resetStepped();
    ASSERT_EQ(SamplesPerFrame, 1000);
    AudioEnable = 1;
  }
  // Plays and returns what the device received once the child ended and the queue ran out.
  std::vector<int16_t> play(int32_t first, int32_t end, double ratio, int32_t state = 1) {
    EXPECT_EQ(AudioPlaySet(first, end, ratio, 0), 1);
    EXPECT_EQ(AudioGetPlayState(), 1);
    EXPECT_EQ(AudioSimDrain(5.0), 1);  // plays at once whatever the child has written
    EXPECT_TRUE(AudioSimOutput().empty()) << "the child waits for its release";
    AudioPlayGo(state);
    waitChildren();
    EXPECT_EQ(AudioSimDrain(5.0), 1);
    return AudioSimOutput();
  }
  static std::vector<int16_t> frames(int32_t from, int32_t to) {  // 1-based, inclusive
    return std::vector<int16_t>(AudioBuffer + (from - 1) * 1000, AudioBuffer + to * 1000);
  }
};

TEST_F(AudioPlayback, TheControlRecordCarriesSlipAsLeadOrShiftedSource) {
  frameCoded(10);
  struct Case {
    int32_t slip, first, end;
    int32_t sourceOffset, position, endPosition, lead, tail;
  } cases[] = {
      {0, 1, 5, 0, 0, 5000, 0, 0},
      {2, 1, 5, 2000, 0, 5000, 0, 0},
      {2, 1, 12, 2000, 0, 8000, 0, 4000},
      {-2, 1, 5, 0, -2000, 3000, 2000, 0},
      {-2, 3, 14, 0, 0, 10000, 2000, 2000},
  };
  for (const Case& c : cases) {
    AudioSlipNumeric.Value = c.slip;
    ASSERT_EQ(AudioPlaySet(c.first, c.end, 1.0, 0), 1);
    const AudioPlayControlRecord& r = AudioPlayControl;
    EXPECT_EQ(r.source - AudioBuffer, c.sourceOffset) << "slip " << c.slip << " end " << c.end;
    EXPECT_EQ(r.position, c.position) << "slip " << c.slip << " end " << c.end;
    EXPECT_EQ(r.end, c.endPosition) << "slip " << c.slip << " end " << c.end;
    EXPECT_EQ(r.lead, c.lead) << "slip " << c.slip << " end " << c.end;
    EXPECT_EQ(r.tail, c.tail) << "slip " << c.slip << " end " << c.end;
    EXPECT_EQ(r.chunk, 1000);
    AudioPlayStop();
    waitChildren();
    EXPECT_EQ(AudioGetPlayState(), 0);
  }
  EXPECT_TRUE(AudioSimOutput().empty()) << "a child stopped before its release writes nothing";
}

// A start whose caller unwound before releasing or stopping its child: the next start ends
// that child, which writes nothing, and plays its own range.
TEST_F(AudioPlayback, ANewStartEndsAnEarlierChildNeverReleased) {
  frameCoded(10);
  AudioSlipNumeric.Value = 0;
  ASSERT_EQ(AudioPlaySet(1, 8, 1.0, 0), 1);
  EXPECT_EQ(play(3, 5, 1.0), frames(3, 5));
}

TEST_F(AudioPlayback, ForwardsAtSlipZeroTheDeviceReceivesExactlyTheFrames) {
  frameCoded(10);
  AudioSlipNumeric.Value = 0;
  EXPECT_EQ(play(1, 6, 1.0), frames(1, 6));
}

TEST_F(AudioPlayback, ANegativeSlipPlaysSilenceFirstAndAPositiveOneStartsLater) {
  frameCoded(10);
  AudioSlipNumeric.Value = -2;
  std::vector<int16_t> want(2000, 0);
  const auto sound = frames(1, 4);
  want.insert(want.end(), sound.begin(), sound.end());
  EXPECT_EQ(play(1, 6, 1.0), want);

  resetStepped();
  AudioSlipNumeric.Value = 2;
  EXPECT_EQ(play(1, 3, 1.0), frames(3, 5)) << "picture frame 1 is heard with sound frame 3";
}

TEST_F(AudioPlayback, BackwardsPlaysPairsInReverseKeepingLeftAndRight) {
  for (int32_t i = 0; i < 4000; ++i) AudioBuffer[i] = int16_t(i % 2 ? -i : i);
  AudioNumSamples = 4000;
  AudioSlipNumeric.Value = 0;
  const std::vector<int16_t> out = play(4, 5, -1.0);
  ASSERT_EQ(out.size(), 3000u) << "from the start of frame 4 back to the first sample";
  for (int32_t j = 0; j < 1500; ++j) {
    const int32_t pair = 1499 - j;
    ASSERT_EQ(out[2 * j], 2 * pair) << "pair " << j;
    ASSERT_EQ(out[2 * j + 1], -(2 * pair + 1)) << "pair " << j;
  }
}

// A mono track's frame is often an odd number of samples, so each backwards chunk holds a
// lone sample besides its pairs. Every sample before the start frame is heard once and
// nothing else (the scratch buffer's old contents never), each at most one place from where
// a reversal of the whole sound puts it.
TEST_F(AudioPlayback, BackwardsAMonoTrackOfOddFramesPlaysEverySampleOnce) {
  struct Case {
    int32_t rate;
    float fps;
    int32_t chunk;
  } cases[] = {{48000, 29.97f, 1601}, {44100, 29.97f, 1471}, {22050, 29.97f, 735}, {44100, 24.0f, 1837}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz at " << c.fps << " fps");
    videoRate = c.fps;
    AudioParams p{};
    getAudioParams(&p);
    p.channels = 1;
    p.inputRate = p.outputRate = c.rate;
    setAudioParams(&p, 0);
    ASSERT_EQ(SamplesPerFrame, c.chunk);
    const int32_t heard = 3 * c.chunk;  // two whole chunks and the rest
    for (int32_t i = 0; i < 4 * c.chunk; ++i) AudioBuffer[i] = int16_t(i + 1);
    AudioNumSamples = 4 * c.chunk;
    AudioSlipNumeric.Value = 0;
    std::fill(std::begin(AudioTmpBuffer), std::end(AudioTmpBuffer), int16_t(-7));
    resetStepped();
    const std::vector<int16_t> out = play(4, 5, -1.0);
    ASSERT_EQ(out.size(), size_t(heard));
    std::vector<int16_t> sorted = out;
    std::sort(sorted.begin(), sorted.end());
    std::vector<int16_t> want(heard);
    std::iota(want.begin(), want.end(), int16_t(1));
    EXPECT_EQ(sorted, want) << "every sample before frame 4 once, none from elsewhere";
    for (int32_t k = 0; k < heard; ++k) ASSERT_LE(std::abs(out[k] - (heard - k)), 1) << "sample " << k;
  }
}

// The player's frames count from 0, the sound's from 1, and a backwards child plays what
// lies before its first frame: a play loop from player frame c hears frame c's own sound
// first in both directions.
TEST_F(AudioPlayback, ThePlayerStartsTheSoundAtItsFrameInBothDirections) {
  struct Case {
    int32_t dir, current, last, first;
  } cases[] = {
      {1, 0, 9, 1}, {1, 5, 9, 6}, {1, 9, 9, 1},  // forwards from the last frame wraps to the first
      {-1, 5, 9, 7}, {-1, 1, 9, 3}, {-1, 9, 9, 11},
      {-1, 0, 9, 12},  // backwards from the first frame: a silent frame, then the last
  };
  for (const Case& c : cases)
    EXPECT_EQ(PlayAudioStartFrame(c.dir, c.current, c.last), c.first) << c.dir << " from " << c.current;

  frameCoded(10);
  AudioSlipNumeric.Value = 0;
  const std::vector<int16_t> out = play(PlayAudioStartFrame(-1, 5, 9), 10, -1.0);
  std::vector<int16_t> want = frames(1, 6);
  for (size_t i = 0; i + 1 < want.size(); i += 2) std::swap(want[i], want[i + 1]);
  std::reverse(want.begin(), want.end());
  EXPECT_EQ(out, want) << "sound frames 6 down to 1, pair by pair";
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.front(), 6) << "player frame 5 (sound frame 6) comes first";

  resetStepped();
  const std::vector<int16_t> wrapped = play(PlayAudioStartFrame(-1, 0, 9), 10, -1.0);
  ASSERT_EQ(wrapped.size(), 11000u);
  EXPECT_EQ(std::vector<int16_t>(wrapped.begin(), wrapped.begin() + 1000), std::vector<int16_t>(1000, 0))
      << "the first picture, frame 0, is silent";
  EXPECT_EQ(wrapped[1000], 10) << "then the last frame is heard with its picture";
}

TEST_F(AudioPlayback, LoopModeRepeatsSoundTailAndLead) {
  frameCoded(3);
  AudioSlipNumeric.Value = -1;  // lead 1000
  ASSERT_EQ(AudioPlaySet(1, 6, 1.0, 0), 1);  // the end lies 2 frames past the 3-frame sound
  EXPECT_EQ(AudioPlayControl.lead, 1000);
  EXPECT_EQ(AudioPlayControl.tail, 2000);
  AudioPlayGo(2);
  // Passes of lead, sound and tail take 6000 samples each.
  EXPECT_EQ(AudioSimPlay(16000, 5.0), 1);
  AudioPlayStop();
  waitChildren();
  const std::vector<int16_t> out = AudioSimOutput();
  ASSERT_GE(out.size(), 16000u);
  std::vector<int16_t> pass(1000, 0);
  const auto sound = frames(1, 3);
  pass.insert(pass.end(), sound.begin(), sound.end());
  pass.insert(pass.end(), 2000, 0);
  for (size_t i = 0; i < 16000; ++i) ASSERT_EQ(out[i], pass[i % pass.size()]) << "sample " << i;
}

// A loop started where there is no sound to hear, past the end of the sound forwards or in
// its lead backwards, writes only the rest of that silence before its next pass: every
// picture of every pass hears its own sound (picture p, from 0, hears sound frame p + slip).
TEST_F(AudioPlayback, ALoopStartedInItsSilenceKeepsEveryPassWithItsPictures) {
  constexpr int32_t clipFrames = 6;
  // The first `samples` the device receives from a loop on the clip from picture `from`.
  // What the sound child writes is played as soon as it is written, until there is enough; the
  // clock then runs free while the child stops.
  auto loop = [](int32_t from, double ratio, size_t samples) {
    resetStepped();
    EXPECT_EQ(AudioPlaySet(PlayAudioStartFrame(ratio > 0 ? 1 : -1, from, clipFrames - 1), clipFrames, ratio, 0), 1);
    AudioPlayGo(2);
    EXPECT_EQ(AudioSimPlay(samples, 5.0), 1);
    std::vector<int16_t> out = AudioSimOutput();
    AudioPlayStop();
    waitChildren();
    EXPECT_EQ(AudioSimDrain(5.0), 1) << "what the port holds plays out before the next case";
    EXPECT_GE(out.size(), samples);
    out.resize(samples);
    return out;
  };
  struct Case {
    int32_t dir, soundFrames, slip, from;
  } cases[] = {
      {1, 3, 0, 4},    // past a sound shorter than the clip
      {1, 6, 4, 3},    // past a sound that starts later
      {-1, 6, -3, 1},  // inside the lead
      {-1, 3, 0, 5},   // inside the tail
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "dir " << c.dir << " sound " << c.soundFrames << " slip " << c.slip << " from "
                                    << c.from);
    frameCoded(c.soundFrames);
    AudioSlipNumeric.Value = c.slip;
    std::vector<int16_t> want;
    for (int32_t i = 0; i < 14; ++i) {
      const int32_t picture = ((c.from + c.dir * i) % clipFrames + clipFrames) % clipFrames;
      const int32_t sound = picture + c.slip;
      want.insert(want.end(), 1000, int16_t(sound >= 0 && sound < c.soundFrames ? sound + 1 : 0));
    }
    const std::vector<int16_t> out = loop(c.from, c.dir, want.size());
    const auto [got, expected] = std::mismatch(out.begin(), out.end(), want.begin());
    EXPECT_TRUE(got == out.end()) << "sample " << got - out.begin() << " is " << *got << ", not " << *expected;
  }

  // Through the resampler the silence left, two frames of the sound, lasts 2000 / 0.75.
  struct Resampled {
    double ratio;
    int32_t soundFrames, slip, from;
    int16_t heard;
  } resampled[] = {{0.75, 3, 0, 4, 1}, {-0.75, 6, -3, 1, 3}};
  for (const Resampled& c : resampled) {
    SCOPED_TRACE(testing::Message() << "ratio " << c.ratio);
    frameCoded(c.soundFrames);
    AudioSlipNumeric.Value = c.slip;
    const std::vector<int16_t> out = loop(c.from, c.ratio, 6000);
    const auto sound = std::find_if(out.begin(), out.end(), [](int16_t v) { return v != 0; });
    ASSERT_TRUE(sound != out.end());
    EXPECT_EQ(sound - out.begin(), 2666);
    EXPECT_EQ(*sound, c.heard);
  }
}

TEST_F(AudioPlayback, OtherRatiosGoThroughTheResamplerAndSingleFramesAreWrittenDirectly) {
  frameCoded(20);
  AudioSlipNumeric.Value = 0;
  const std::vector<int16_t> out = play(1, 11, 0.5);
  EXPECT_NEAR(double(out.size()), 20000.0, 2100.0) << "half speed gives about twice the samples";
  EXPECT_EQ(out[0], 1);

  resetStepped();
  AudioNumSamples = 2500;
  AudioPlay(3, 1, 0);
  AudioPlay(0, 1, 0);
  ASSERT_EQ(AudioSimDrain(5.0), 1);
  EXPECT_EQ(AudioSimOutput().size(), 500u) << "the last, partial frame writes what exists";
}

TEST_F(AudioPlayback, ResampledSilenceKeepsWholePairsSoTheChannelsStayInOrder) {
  for (int32_t i = 0; i < 20000; ++i) AudioBuffer[i] = int16_t(i % 2 ? -7 : 7);
  AudioNumSamples = 20000;
  AudioSlipNumeric.Value = -1;  // 1000 samples of lead: 1333.3 at ratio 0.75
  const std::vector<int16_t> out = play(1, 10, 0.75);
  ASSERT_GT(out.size(), 1400u);
  for (size_t i = 0; i < 1332; ++i) ASSERT_EQ(out[i], 0) << "sample " << i;
  EXPECT_EQ(out[1332], 7) << "the sound starts on a left sample";
  EXPECT_EQ(out[1333], -7);
}

// A sound of one chunk through the resampler: a single play hears all of it, and a loop of
// it writes each pass only when the port has room for it.
TEST_F(AudioPlayback, ASoundOfOneChunkIsResampledAndItsLoopWaitsForThePort) {
  frameCoded(1);
  AudioSlipNumeric.Value = 0;
  for (const double ratio : {1.5, -1.5, 0.75, -0.75}) {
    SCOPED_TRACE(testing::Message() << "ratio " << ratio);
    const int32_t first = ratio > 0 ? 1 : 2;  // from the start of the frame, or from its end
    resetStepped();
    const std::vector<int16_t> once = play(first, 1, ratio);
    EXPECT_NEAR(double(std::count(once.begin(), once.end(), int16_t(1))), 1000 / std::fabs(ratio), 32.0);

    // Each step of the clock plays what the port holds: a child that waits for room before
    // each write has put at most two chunks there.
    resetStepped();
    ASSERT_EQ(AudioPlaySet(first, 1, ratio, 0), 1);
    AudioPlayGo(2);
    EXPECT_EQ(AudioSimPlay(10000, 5.0), 1) << "every pass plays the sound";
    const std::vector<int16_t> out = AudioSimOutput();
    AudioPlayStop();
    waitChildren();
    EXPECT_EQ(AudioSimDrain(5.0), 1);
    ASSERT_GE(out.size(), 10000u);
    EXPECT_LT(out.size(), 12000u) << "the loop waits for the port";
    EXPECT_GT(std::count(out.begin(), out.begin() + 10000, int16_t(1)), 9900);
  }
}

TEST_F(AudioPlayback, TheShuttleFollowsItsRatioAndStops) {
  frameCoded(80);
  ASSERT_EQ(AudioShuttleSet(10), 1);
  // The device plays 60 ms of output at rest, then 150 ms at the new ratio (96 samples a ms).
  EXPECT_EQ(AudioSimPlay(60 * 96, 5.0), 1);
  const std::vector<int16_t> resting = AudioSimOutput();
  ASSERT_FALSE(resting.empty());
  for (int16_t v : resting) ASSERT_EQ(v, 11) << "at rest the shuttle repeats the pair at its position";
  AudioShuttleRatio(4.0);
  EXPECT_EQ(AudioSimPlay(resting.size() + 150 * 96, 5.0), 1);
  AudioSimRunFree();  // the child, waiting for room, gets on to its stop
  AudioShuttleStop();
  EXPECT_EQ(audioShuttlePid.load(), -1);
  const std::vector<int16_t> out = AudioSimOutput();
  EXPECT_GT(*std::max_element(out.begin(), out.end()), 14) << "moving at four times the speed";
}

// A clip as long as a programme at 25 frames a second, 3840 samples a frame, with 10 frames
// of sound: from picture frame 559,242 on, a frame's first sample lies past 32 bits.
class AudioFarFrames : public AudioFixture {
 protected:
  void SetUp() override {
    AudioFixture::SetUp();
    start("AudioDevice Sgi, 1, 48000HZ", 25.0f);
    ASSERT_EQ(SamplesPerFrame, 3840);
    AudioEnable = 1;
    frameCoded(10);
  }
  // What the device receives from a play of [first, end), the clock running free.
  static std::vector<int16_t> play(int32_t first, int32_t end) {
    resetStepped();
    AudioSimRunFree();
    EXPECT_EQ(AudioPlaySet(first, end, 1.0, 0), 1);
    AudioPlayGo(1);
    waitChildren();
    EXPECT_EQ(AudioSimDrain(5.0), 1);
    return AudioSimOutput();
  }
};

TEST_F(AudioFarFrames, FramesPastA32BitSampleOffsetFindOnlyTheSoundThatIsThere) {
  const std::vector<int16_t> sound(AudioBuffer, AudioBuffer + 10 * 3840);
  for (const int32_t frame : {559240, 559242, 600000, 1118482, INT32_MAX / 2}) {
    SCOPED_TRACE(frame);
    AudioSlipNumeric.Value = 0;
    resetStepped();
    AudioSimRunFree();
    AudioPlay(frame, 1, 0);
    EXPECT_EQ(AudioSimDrain(5.0), 1);
    EXPECT_TRUE(AudioSimOutput().empty()) << "a single frame past the sound writes nothing";
    EXPECT_EQ(play(1, frame + 1), sound) << "a clip of `frame` pictures plays its sound";
    EXPECT_TRUE(play(frame, frame + 10).empty()) << "a play started past the sound";
    AudioSlipNumeric.Value = -(frame - 1);
    EXPECT_EQ(play(frame, frame + 10), sound) << "the sound slipped to start with picture `frame`";

    AudioSlipNumeric.Value = 0;
    resetStepped();
    ASSERT_EQ(AudioShuttleSet(frame), 1);
    EXPECT_EQ(AudioSimPlay(3200, 5.0), 1);
    AudioSimRunFree();
    AudioShuttleStop();
    const std::vector<int16_t> shuttled = AudioSimOutput();
    EXPECT_EQ(std::count(shuttled.begin(), shuttled.end(), int16_t(0)), std::ptrdiff_t(shuttled.size()))
        << "a shuttle past the sound is silent";
  }
}

// ---- The resampler --------------------------------------------------------------------

// The interpolated value of one channel at read position p, straight from the formula: the
// taps are the source pairs floor(p) - 8 to floor(p) - 1 (zeros before the first), at
// offset x = frac(p) + 4.
int16_t formula(const std::vector<int16_t>& source, int channel, double p) {
  const int base = int(std::floor(p)) - 8;
  const double x = p - std::floor(p) + 4.0;
  int32_t s[8];
  for (int i = 0; i < 8; ++i) {
    const int pair = base + i;
    s[i] = pair >= 0 && size_t(2 * pair + channel) < source.size() ? source[2 * pair + channel] : 0;
  }
  if (x == 4.0) return int16_t(s[4]);
  const int32_t m = (s[0] + s[1] + s[2] + s[3] + s[4] + s[5] + s[6] + s[7]) >> 3;
  double sum = 0.0;
  for (int i = 0; i < 8; ++i) sum += (i % 2 ? -1.0 : 1.0) * (s[i] - m) / (x - i);
  const double v = m + std::trunc(std::sin(3.14159265358979323846 * x) / 3.14159265358979323846 * sum);
  return int16_t(std::max(-32768.0, std::min(32767.0, v)));
}

std::vector<int16_t> randomPairs(int pairs, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> d(-20000, 20000);
  std::vector<int16_t> v(size_t(2 * pairs));
  for (auto& s : v) s = int16_t(d(gen));
  return v;
}

// Runs the resampler over the source as a player does, returning output and the pairs
// taken per call.
std::vector<int16_t> resample(const std::vector<int16_t>& source, double ratio, int32_t outputs,
                              std::vector<int32_t>* takes = nullptr) {
  int32_t taken = 0;
  reSample(nullptr, nullptr, ratio, &taken, 0);
  std::vector<int16_t> out(size_t(2 * outputs));
  int32_t produced = 0, position = 0;
  while (produced < 2 * outputs && size_t(position) + 16 <= source.size()) {
    produced += reSample(source.data() + position, out.data() + produced, ratio, &taken, 2 * outputs - produced);
    position += 2 * taken;
    if (takes) takes->push_back(taken);
  }
  out.resize(size_t(produced));
  return out;
}

TEST(AudioResampler, MatchesTheFormulaAndTheFirstPairIsExact) {
  const auto source = randomPairs(400, 7);
  for (double ratio : {0.5, 0.75, 1.5, 1.0 / 3.0}) {
    const auto out = resample(source, ratio, 200);
    ASSERT_EQ(out.size(), 400u) << ratio;
    EXPECT_EQ(out[0], source[0]) << ratio;
    EXPECT_EQ(out[1], source[1]) << ratio;
    double p = 4.0;  // the read position after a reset, moved on by the ratio per pair
    for (int j = 0; j < 200; ++j, p += ratio)
      for (int c = 0; c < 2; ++c)
        ASSERT_EQ(out[2 * j + c], formula(source, c, p)) << "ratio " << ratio << " pair " << j;
  }
}

TEST(AudioResampler, AtRestItRepeatsOnePairAndTakesOneBlock) {
  const auto source = randomPairs(16, 3);
  int32_t taken = -1;
  reSample(nullptr, nullptr, 0.0, &taken, 0);
  std::vector<int16_t> out(100, 1);
  EXPECT_EQ(reSample(source.data(), out.data(), 0.0, &taken, 100), 100);
  EXPECT_EQ(taken, 8);
  for (int j = 0; j < 50; ++j) {
    ASSERT_EQ(out[2 * j], source[0]);
    ASSERT_EQ(out[2 * j + 1], source[1]);
  }
  EXPECT_EQ(reSample(source.data() + 16, out.data(), 0.0, &taken, 10), 10);
  EXPECT_EQ(taken, 0) << "the position has not moved: nothing more is taken";
}

TEST(AudioResampler, FastRatiosSkipWholeBlocksAndKeepPace) {
  std::vector<int16_t> source(200000);
  for (size_t i = 0; i < source.size(); ++i) source[i] = int16_t((i / 2) % 30000);
  for (double ratio : {40.0, -40.0, 64.0}) {
    int32_t taken = 0;
    reSample(nullptr, nullptr, ratio, &taken, 0);
    std::vector<int16_t> out(64);
    int64_t consumed = 0, outputs = 0;
    int32_t position = ratio > 0 ? 0 : int32_t(source.size());
    bool skipped = false;
    for (int call = 0; call < 200; ++call) {
      const int16_t* from = ratio > 0 ? source.data() + position : source.data() + position - 16;
      const int32_t n = reSample(from, out.data(), ratio, &taken, 64);
      outputs += n / 2;
      consumed += std::abs(taken);
      skipped |= std::abs(taken) > 8;
      position += 2 * taken;
      // The read position runs 4 pairs behind the pairs taken, plus what a block holds.
      ASSERT_LE(std::abs(4.0 + outputs * std::fabs(ratio) - double(consumed)), 8.0 + 2 * std::fabs(ratio) + 16.0)
          << "ratio " << ratio << " call " << call;
    }
    EXPECT_TRUE(skipped) << ratio;
    EXPECT_GT(outputs, 50) << ratio;
  }
}

// The port writes of a resampled playback, driven pass by pass as its child does over a
// whole sound: a mono track's frame (an odd chunk) is filled to its last whole pair, every
// write but the last is a full one, and the run reaches the end of the sound within the
// passes its length allows, reading nothing outside it at a fast shuttle's ratio.
TEST(AudioResampler, PortWritesAreWholePairsAndARunReachesTheEndOfTheSound) {
  struct Case {
    int32_t chunk;
    double ratio;
  } cases[] = {
      {459, 1.5}, {459, -1.5}, {1471, 0.75}, {1601, -0.75},  // mono at 44100 and 48000 Hz
      {1000, 1.5},                                           // stereo
      {1, 0.5},                                              // no whole pair to fill
      {1000, 40.0}, {1000, -40.0}, {1000, 64.0}, {1000, -64.0},  // whole blocks skipped
  };
  std::vector<int16_t> source(40000);
  for (size_t i = 0; i < source.size(); ++i) source[i] = int16_t((i / 2) % 1000);
  const int32_t end = int32_t(source.size());
  std::vector<int16_t> scratch(AudioTmpSamples);
  for (const Case& c : cases) {
    const int32_t want = c.chunk / 2 * 2;
    int32_t taken = 0;
    int32_t position = c.ratio > 0 ? 0 : end;
    reSample(nullptr, nullptr, c.ratio, &taken, 0);
    // A full write covers |ratio| x want source samples: the sound lasts this many passes.
    const int32_t passes = want > 0 ? int32_t(end / (std::fabs(c.ratio) * want)) + 3 : 1;
    int64_t produced = 0;
    int32_t n = 0;
    for (int32_t pass = 0; pass == 0 || (n == want && n > 0); ++pass) {
      ASSERT_LT(pass, passes) << "chunk " << c.chunk << " ratio " << c.ratio << ": the sound never runs out";
      n = AudioResampleFill(source.data(), scratch.data(), c.ratio, &taken, &position, end, c.chunk);
      ASSERT_EQ(n % 2, 0) << "chunk " << c.chunk << " ratio " << c.ratio << " pass " << pass;
      ASSERT_LE(n, want) << "chunk " << c.chunk << " ratio " << c.ratio << " pass " << pass;
      produced += n;
    }
    if (want == 0) {
      EXPECT_EQ(produced, 0);
      continue;
    }
    if (c.ratio > 0) {
      EXPECT_GE(position, end - 16) << "chunk " << c.chunk << " ratio " << c.ratio;
      EXPECT_LE(position, end) << "chunk " << c.chunk << " ratio " << c.ratio;
    } else {
      EXPECT_LT(position, 16) << "chunk " << c.chunk << " ratio " << c.ratio;
      EXPECT_GE(position, 0) << "chunk " << c.chunk << " ratio " << c.ratio;
    }
    EXPECT_NEAR(double(produced), end / std::fabs(c.ratio), want + 64.0) << "chunk " << c.chunk << " ratio " << c.ratio;
  }
}

TEST(AudioResampler, GlitchesArePatchedAndOneSampleDroppedEach) {
  struct Case {
    std::vector<int16_t> in;
    std::vector<int16_t> out;
  } cases[] = {
      {{1, 2, 100, 200, 300, 400, 500, 600, 700, 800}, {1, 2, 100, 200, 300, 400, 500, 600, 700, 800}},
      // pair 1 is a glitch: its left becomes (100 + 500) / 2; the next pair's right, 400, is
      // nearer its right, 200, than 900 is, so it replaces 900; the sample after the pair goes.
      {{100, 1, -20000, 200, 20000, 400, 500, 900, 7, 8}, {100, 1, 300, 200, 400, 500, 400, 7, 8}},
  };
  for (const Case& c : cases) {
    std::vector<int16_t> v = c.in;
    const int32_t n = skipGlitch(v.data(), int32_t(v.size()));
    v.resize(size_t(n));
    EXPECT_EQ(v, c.out);
  }
  int16_t edge[8] = {0, 0, -10000, 5, 10001, 6, 0, 0};
  EXPECT_EQ(isGlitch(edge + 2), 0) << "-10000 is not below -10000";
}

}  // namespace
