// The Audio menu in the real zelko, headless, on the simulated audio device: a black clip of
// the Processing menu (it takes no frame of the store, which the track needs) gets an AIFF
// file as its sound track, and the player then plays the clip; the device receives the
// track from its first sample, with the first picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/program/program_run.h"

namespace {

namespace fs = std::filesystem;

// Places of the desktop (default.desktop), the Audio menu (default.audio) and the Play menu.
const std::string ToProcessing = Click(1160, 40) + Click(940, 40) + Click(535, 197);
const std::string BlackClip = Click(750, 187) + Click(640, 875), ProcessingBack = Click(1160, 37);
const std::string ToAudio = Click(135, 157);
const std::string PickClip = Click(135, 537) + Click(640, 875);
const std::string LoadFirstFile = Click(235, 337) + Click(1075, 535) + Click(1175, 37);
const std::string Store = Click(735, 537) + Click(640, 40);
const std::string Back = Click(1175, 37);
const std::string OpenPlayer = Click(1005, 781), Forwards = Click(610, 287), ClosePlayer = Click(1175, 37);
// The step repeats while the pen is held and polls the pen meanwhile, never passing an idle
// line: moves on the spot keep the press seen by the menu and the step, then the release,
// which the step's poll takes before it steps again.
std::string PlayerStepForward() {
  std::string held = "move 505 287\npress LEFTMOUSE\n";
  for (int i = 0; i < 10; ++i) held += "move 505 287\n";
  return held + "release LEFTMOUSE\nidle\n";
}

// The time line's step buttons (default.audio).
const std::string StepBackward = Click(498, 297), StepForward = Click(602, 297);

class AudioMenu : public ProgramRun {
 protected:
  // Two seconds of 48 kHz stereo, a ramp that never reads as silence, as home/audio/track.aiff.
  std::vector<int16_t> makeTrack() {
    std::vector<int16_t> track(2 * 96000);
    for (size_t i = 0; i < track.size(); ++i) track[i] = int16_t((i / 2) % 30000 + 1);
    const fs::path raw = dir_ / "track.raw", aiff = home_ / "audio/track.aiff";
    WriteFile(raw, std::string(reinterpret_cast<const char*>(track.data()), track.size() * 2));
    fs::create_directories(home_ / "audio");
    const std::string sox = "sox -t raw -r 48000 -e signed -b 16 -L -c 2 " + raw.string() + " " + aiff.string();
    EXPECT_EQ(std::system(sox.c_str()), 0);
    return track;
  }
  std::vector<int16_t> heard(const fs::path& out) {
    const std::string bytes = ReadFile(out);
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
  }
};

TEST_F(AudioMenu, AClipWithASoundTrackPlaysItFromTheFirstPicture) {
  if (std::system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox is not installed";
  const std::vector<int16_t> track = makeTrack();

  const fs::path out = dir_ / "device.raw";
  setenv("ZELKO_AUDIO", ("output=" + out.string()).c_str(), 1);
  const std::string shot = "idle\nscreenshot " + (dir_ / "audio.png").string() + "\n";
  const std::string player = "idle\nscreenshot " + (dir_ / "player.png").string() + "\n";
  const std::string script = "idle\n" + ToProcessing + BlackClip + ProcessingBack + ToAudio + PickClip +
                             LoadFirstFile + shot + Store + Back + OpenPlayer + Forwards + player + ClosePlayer +
                             ExitHotKey;
  const Outcome run = Start({}, script);
  unsetenv("ZELKO_AUDIO");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  EXPECT_NE(log.find("AudioLoad"), std::string::npos) << log;
  EXPECT_NE(log.find("AudioExit"), std::string::npos) << log;

  const std::string bytes = ReadFile(out);
  ASSERT_GE(bytes.size(), 2u * 3200) << "a whole chunk of the clip's one frame reached the device\n" << log;
  std::vector<int16_t> heard(bytes.size() / 2);
  std::memcpy(heard.data(), bytes.data(), heard.size() * 2);
  ASSERT_LE(heard.size(), track.size());
  for (size_t i = 0; i < heard.size(); ++i) ASSERT_EQ(heard[i], track[i]) << "sample " << i;
}

}  // namespace

namespace {

// The time line of the Audio menu: each step is heard as the frame stepped over, forwards
// and backwards alike (the test home plays NTSC at a video rate of 30: 3200 samples a frame
// at 48 kHz stereo).
TEST_F(AudioMenu, TheTimeLineStepsAreHeardAsTheFramesSteppedOver) {
  if (std::system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox is not installed";
  const std::vector<int16_t> track = makeTrack();
  const fs::path out = dir_ / "device.raw";
  setenv("ZELKO_AUDIO", ("output=" + out.string()).c_str(), 1);
  std::string settle;
  for (int i = 0; i < 40; ++i) settle += "idle\n";
  const std::string shot = "idle\nscreenshot " + (dir_ / "steps.png").string() + "\n";
  const std::string script = "idle\n" + ToProcessing + BlackClip + ProcessingBack + ToAudio + PickClip +
                             LoadFirstFile + StepForward + StepForward + StepBackward + shot + settle + Back +
                             ExitHotKey;
  const Outcome run = Start({}, script);
  unsetenv("ZELKO_AUDIO");
  ASSERT_EQ(run.status, 0) << run.err;

  constexpr size_t Frame = 3200;
  std::vector<int16_t> expected;
  for (size_t first : {size_t(0), Frame, Frame})
    expected.insert(expected.end(), track.begin() + long(first), track.begin() + long(first + Frame));
  const std::vector<int16_t> samples = heard(out);
  ASSERT_EQ(samples.size(), expected.size()) << "frames 1, 2 and 2 again\n" << Log();
  for (size_t i = 0; i < samples.size(); ++i) ASSERT_EQ(samples[i], expected[i]) << "sample " << i;
}

}  // namespace

namespace {

// A step of the player is heard as the frame stepped to: on the one-frame clip the step
// comes round to its frame again, whose sound the device receives once.
TEST_F(AudioMenu, APlayerStepIsHeardAsTheFrameSteppedTo) {
  if (std::system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox is not installed";
  const std::vector<int16_t> track = makeTrack();
  const fs::path out = dir_ / "device.raw";
  setenv("ZELKO_AUDIO", ("output=" + out.string()).c_str(), 1);
  std::string settle;
  for (int i = 0; i < 40; ++i) settle += "idle\n";
  const std::string script = "idle\n" + ToProcessing + BlackClip + ProcessingBack + ToAudio + PickClip +
                             LoadFirstFile + Store + Back + OpenPlayer + PlayerStepForward() + settle + ClosePlayer +
                             ExitHotKey;
  const Outcome run = Start({}, script);
  unsetenv("ZELKO_AUDIO");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(Log().find("PlayStepForward"), std::string::npos) << Log();
  const std::vector<int16_t> samples = heard(out);
  const std::vector<int16_t> first(track.begin(), track.begin() + 3200);
  EXPECT_EQ(samples, first) << "the sound of frame 1, once";
}

}  // namespace
