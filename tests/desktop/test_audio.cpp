#include <sys/wait.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "desktop/audio.h"
#include "model/libclip.h"
#include "platform/irisgl/gl.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "tests/desktop/audio_fixture.h"
#include "tests/paint/menu_confirm.h"

namespace fs = std::filesystem;

namespace {

class AudioDevice_ : public AudioFixture {};

TEST_F(AudioDevice_, AudioDeviceLinesSetTheDeviceBufferAndRate) {
  struct Case {
    const char* line;
    int32_t error, device, seconds, rate;
    const char* printed;
  } cases[] = {
      {"AudioDevice Sgi, 10, 44100HZ", 0, 1, 10, 5, "AUDIO      : Sgi, 10 Seconds at 44100HZ, 1.68 MB\n"},
      {"AudioDevice sgi, 2, 48000hz", 0, 1, 2, 6, "AUDIO      : Sgi, 2 Seconds at 48000HZ, 0.37 MB\n"},
      {"AudioDevice Aso, 1, 8000HZ", 0, 2, 1, 0, nullptr},
      {"AudioDevice None, 3, ", 0, 0, 3, 5, nullptr},
      {"AudioDevice Sgi, 10, 44000HZ", 229, -1, 0, 0, nullptr},
      {"AudioDevice Speaker, 10, 44100HZ", 225, -1, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    AudioDefaultRate = 5;
    testing::internal::CaptureStdout();
    const int32_t error = AudioErrorOf([&] { AudioConfig(c.line); });
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(error, c.error) << c.line;
    if (c.error) continue;
    EXPECT_EQ(AudioDevice, c.device) << c.line;
    EXPECT_EQ(AudioBufferSeconds, c.seconds) << c.line;
    EXPECT_EQ(AudioRate, c.rate) << c.line;
    if (c.printed) {
      EXPECT_EQ(out, c.printed);
    }
  }
  ASSERT_EQ(AudioConfig("Audio /tmp/sounds, snd"), 1);
  EXPECT_STREQ(AudioDirectory, "/tmp/sounds");
  EXPECT_STREQ(AudioExtension, "snd");
}

TEST_F(AudioDevice_, TheBufferIsRoundedToWholeFramesAndThePortIsOpen) {
  FrameByteSize = 720 * 486 * 4;
  start("AudioDevice Sgi, 10, 44100HZ", 25.0f);
  EXPECT_EQ(AudioBufferSize, 2 * 720 * 486 * 4) << "1,764,000 bytes rounded up to whole frames";
  EXPECT_STREQ(MessageBuffer, "AUDIO : Sound buffer of 2.67 MB");
  ASSERT_NE(AudioBuffer, nullptr);
  ASSERT_TRUE(outputPort != nullptr);
  EXPECT_EQ(AudioMenu, 1);
  EXPECT_EQ(AudioSimPortsOpen(), 1);
  AudioUnInit();
  EXPECT_EQ(AudioSimPortsOpen(), 0);
  EXPECT_EQ(AudioBuffer, nullptr);
}

TEST_F(AudioDevice_, SamplesPerFrameFollowTheInputRateChannelsAndVideoRate) {
  struct Case {
    float video;
    int32_t rate, channels, perFrame;
  } cases[] = {{29.97f, 48000, 2, 3204}, {25.0f, 48000, 2, 3840}, {25.0f, 22050, 1, 882}, {29.97f, 44100, 2, 2942}};
  AudioDevice = AudioDeviceNone;
  for (const Case& c : cases) {
    videoRate = c.video;
    AudioParams p{};
    resetAudioParams(&p);
    p.inputRate = p.outputRate = c.rate;
    p.channels = c.channels;
    setAudioParams(&p, 0);
    EXPECT_EQ(SamplesPerFrame, c.perFrame) << c.video << " fps, " << c.rate << " Hz, " << c.channels;
  }
  // A count the player cannot play, or an input rate outside the rate table (a damaged
  // track's settings), is refused and taken nowhere: the settings in force, as the next clip
  // without a track applies them, stay good.
  struct Refused {
    int32_t channels, inputRate, error;
  } refused[] = {{3, 44100, 231}, {2, 0, 229}, {2, 7, 229}, {2, -5, 229}, {1, 96000, 229}};
  const int32_t perFrame = SamplesPerFrame;
  for (const Refused& r : refused) {
    AudioParams bad{};
    resetAudioParams(&bad);
    bad.channels = r.channels;
    bad.inputRate = r.inputRate;
    EXPECT_EQ(AudioErrorOf([&] { setAudioParams(&bad, 0); }), r.error) << r.channels << ", " << r.inputRate << " Hz";
    AudioParams now{};
    getAudioParams(&now);
    EXPECT_EQ(now.channels, 2) << r.channels << ", " << r.inputRate << " Hz";
    EXPECT_EQ(now.inputRate, 44100) << r.channels << ", " << r.inputRate << " Hz";
    EXPECT_EQ(SamplesPerFrame, perFrame) << r.channels << ", " << r.inputRate << " Hz";
    EXPECT_EQ(AudioErrorOf([&] { setAudioParams(&now, 0); }), 0);
    EXPECT_EQ(SamplesPerFrame, perFrame);
    EXPECT_EQ(AudioChannels, 1);
  }
}

TEST_F(AudioDevice_, LevelsBecomeAttenuationsAndGainsAndReadBack) {
  start("AudioDevice Sgi, 1, 48000HZ", 25.0f);
  AudioInputLevelNumeric.Value = 80;
  AudioOutputLevelNumeric.Value = 15;
  AudioParams p{};
  resetAudioParams(&p);
  EXPECT_EQ(p.leftInputAtten, 51);
  EXPECT_EQ(p.rightInputAtten, 51);
  EXPECT_EQ(p.leftSpeakerGain, 38);
  EXPECT_EQ(p.rightSpeakerGain, 38);
  EXPECT_EQ(p.inputSource, 0) << "menu source 1 (line) is device source 0";
  p.monitorCtl = 0;
  setAudioParams(&p, 1);
  EXPECT_EQ(AudioInputLevelNumeric.Value, 80) << "51 and 51 read back as 80";
  EXPECT_EQ(AudioOutputLevelNumeric.Value, 14) << "38 and 38 read back as 14";
  EXPECT_EQ(AudioSimParam(AL_LEFT_INPUT_ATTEN), 51);
  EXPECT_EQ(AudioSimParam(AL_LEFT_SPEAKER_GAIN), 35) << "level 14 applied again: trunc(14 x 2.55)";
  EXPECT_EQ(AudioMonitorFlag, 0);
  EXPECT_EQ(AudioSimParam(AL_MONITOR_CTL), 0);
  AudioInputLevelNumeric.Value = 100;
  AudioInputLevelNC(2);  // the end of a drag applies nothing
  EXPECT_EQ(AudioSimParam(AL_RIGHT_INPUT_ATTEN), 51);
  AudioInputLevelNC(1);
  EXPECT_EQ(AudioSimParam(AL_RIGHT_INPUT_ATTEN), 1) << "255 - trunc(100 x 2.55)";
}

TEST_F(AudioDevice_, SpecialRatesReadAs48000AndNoneKeepsItsOwnRecord) {
  AudioSimSetup setup;
  setup.params = {{AL_OUTPUT_RATE, AL_RATE_INPUTRATE}, {AL_INPUT_RATE, AL_RATE_DIGITAL}};
  AudioSimReset(setup);
  start("AudioDevice Sgi, 1, 48000HZ", 25.0f);
  AudioSimReset(setup);
  AudioParams p{};
  getAudioParams(&p);
  EXPECT_EQ(p.inputRate, 48000);
  EXPECT_EQ(p.outputRate, 48000);
  EXPECT_EQ(getOutputRate(AL_DEFAULT_DEVICE), 48000);
  EXPECT_EQ(getInputRate(AL_DEFAULT_DEVICE), 48000);
  AudioUnInit();

  AudioSimReset({});
  start("AudioDevice None, 1, 22050HZ", 25.0f);
  getAudioParams(&p);
  EXPECT_EQ(p.inputSource, 2);
  EXPECT_EQ(p.leftSpeakerGain, 254) << "full gains read back as level 100 and applied again";
  EXPECT_EQ(p.inputRate, 22050);
  EXPECT_EQ(AudioMenu, 0) << "no device, no menu";
  EXPECT_TRUE(outputPort == nullptr);
  EXPECT_EQ(getEffectiveFrameRate(30), 30.0);
  standard = 1;
  EXPECT_DOUBLE_EQ(getEffectiveFrameRate(30), 29.97);
}

// ---- Recording ------------------------------------------------------------------------

// 48 kHz stereo at 96 frames a second: 1000 samples a frame, so the record loop's reads of
// 1000 samples take one frame each.
class AudioRecording : public AudioFixture {
 protected:
  void SetUp() override {
    AudioFixture::SetUp();
    for (int i = 0; i < 400000; ++i) setup.input.push_back(int16_t(i / 2 % 20000));
    setup.input[5 * 1000 + 7] = 32767;  // a full-scale sample in frame 6
    AudioSimReset(setup);
    start("AudioDevice Sgi, 4, 48000HZ", 96.0f);
    // The record loop's reads find their samples at once: the input fills as far as each asks.
    resetStepped(setup);
    AudioSimRunFree();
    ASSERT_EQ(SamplesPerFrame, 1000);
    // The play timecode is recomputed after every read: the hook watches the recording.
    AudioNeighbours.VtrTimeCodeAdd = [](int32_t* h, int32_t* m, int32_t* s, int32_t* f, int32_t, int32_t, int32_t,
                                        int32_t, int32_t, int32_t, int32_t, int32_t) {
      framesSeen.push_back(AudioPlayFrameNumeric.Value);
      peeks.push_back(AudioPeek);
      if (stopAt && AudioPlayFrameNumeric.Value >= stopAt) PointerReProcess(0, 0);
      *h = *m = *s = *f = 0;
      return int32_t(0);
    };
    framesSeen.clear();
    peeks.clear();
  }
  static inline std::vector<int32_t> framesSeen, peeks;
  static inline int32_t stopAt = 0;
  AudioSimSetup setup;  // the input script
};

TEST_F(AudioRecording, ADurationOf300Records299FramesAndThePeakLightsAndClears) {
  stopAt = 0;
  AudioRecDurNumeric.Value = 300;
  const int32_t monitor = AudioMonitorFlag;
  AudioRecord();
  EXPECT_EQ(AudioNumSamples.load(), 299 * 1000);
  EXPECT_EQ(AudioRecDurNumeric.Value, 300) << "299 frames read back as 300";
  EXPECT_EQ(AudioClipType.load(), 2);
  EXPECT_STREQ(AudioLabel, "Line Capture");
  EXPECT_EQ(AudioEnable, 1);
  EXPECT_EQ(AudioMonitorFlag, monitor) << "monitoring restored";
  EXPECT_EQ(AudioPeek, 0) << "always clear after the recording";
  ASSERT_FALSE(peeks.empty());
  const auto lit = std::find(peeks.begin(), peeks.end(), 1);
  ASSERT_NE(lit, peeks.end()) << "the full-scale sample lights the indicator";
  EXPECT_NE(std::find(lit, peeks.end(), 0), peeks.end()) << "a later read without one clears it";
  for (int32_t i = 1; i < 1000; ++i) ASSERT_EQ(AudioBuffer[2 * i], AudioBuffer[2 * i - 2] + 1) << "sample " << i;
}

TEST_F(AudioRecording, APenPressStopsTheRecordingOnAWholeFrame) {
  stopAt = 120;
  AudioRecDurNumeric.Value = 300;
  AudioRecord();
  stopAt = 0;
  const int32_t stopped = framesSeen.back();
  EXPECT_EQ(stopped, 120) << "one frame a read: the press is seen at frame 120";
  EXPECT_EQ(AudioNumSamples.load(), stopped * 1000);
  EXPECT_EQ(AudioRecDurNumeric.Value, stopped + 1);
}

// A duration of 1 records no frames: nothing is kept of the sound the buffer held before,
// wherever the play position stood (before the sound too, to hear a slipped start).
TEST_F(AudioRecording, ADurationOfOneKeepsNoSamplesWhereverThePlayPositionStood) {
  stopAt = 0;
  for (const int32_t position : {1, 0, -5}) {
    SCOPED_TRACE(position);
    frameCoded(50);
    AudioSetLength(AudioNumSamples);
    AudioPlayFrameNumeric.Value = position;
    AudioRecDurNumeric.Value = 1;
    AudioSlipNumeric.Value = 0;
    AudioRecord();
    EXPECT_EQ(AudioNumSamples.load(), 0);
    EXPECT_EQ(AudioPlayFrameNumeric.Value, 0) << "no frames taken";
    EXPECT_EQ(AudioRecDurNumeric.Value, 1);
    EXPECT_EQ(AudioSlipNumeric.Value, 0);
  }
}

// A capture child of 10 frames read 3 at a time, started on hold.
pid_t heldCaptureChild(AudioCaptureControl& control) {
  control.hold = 1;
  control.frameCount = 10;
  control.chunkFrames = 3;
  return sproc(InputAudioSproc, PR_SALL, &control);
}

TEST_F(AudioRecording, ACaptureChildReadsInChunksEndingWithTheRestAndStoresATrack) {
  ClipRecord* clip = newClip(10);
  ASSERT_NE(clip, nullptr);
  resetStepped(setup);
  AudioCaptureControl control;
  const pid_t pid = heldCaptureChild(control);
  ASSERT_NE(pid, -1);
  // 30 ms of input reach the held child's port; released, it reads on a clock that runs free.
  ASSERT_EQ(AudioSimWaitPorts(2, 5.0), 1) << "the output port and the child's input port";
  EXPECT_EQ(AudioSimStep(0.030), 1);
  AudioSimRunFree();
  control.hold = 0;
  int status = 0;
  ASSERT_EQ(ProcessWaitpid(pid, &status, 0), pid);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(AudioSimWriteSizes(), (std::vector<int32_t>{3000, 3000, 3000, 1000})) << "what is recorded is heard";
  EXPECT_EQ(AudioNumSamples.load(), 10 * 1000);
  EXPECT_EQ(AudioPlayFrameNumeric.Value, 10);
  EXPECT_STREQ(AudioLabel, "VTR Capture");
  EXPECT_EQ(AudioClipType.load(), 2);
  for (int32_t i = 1; i < 5000; ++i) ASSERT_EQ(AudioBuffer[2 * i], int16_t((AudioBuffer[0] + i) % 20000)) << i;

  AudioEndVtrCapture(clip, 2);
  EXPECT_EQ(AudioClipType.load(), 0);
  MoClip* track = getSoftAudioClip(clip->SoftClip);
  ASSERT_NE(track, nullptr);
  EXPECT_STREQ(getSoftAudioLabel(clip->SoftClip), "VTR Capture");
  EXPECT_EQ(getSoftAudioSlip(clip->SoftClip), 2);
  EXPECT_EQ(getSoftAudioWindow(clip->SoftClip), 30);
  std::vector<int16_t> back(AudioBufferSize / 2);
  EXPECT_EQ(SoftAudioRead(track, back.data(), AudioBufferSize), 10 * 1000);
  EXPECT_TRUE(std::equal(back.begin(), back.begin() + 10000, AudioBuffer));
  release(clip);
}

// A capture stopped before its first frame ends the child it never released: nothing is read.
TEST_F(AudioRecording, ACaptureEndedBeforeItsFirstFrameEndsTheHeldChild) {
  static std::atomic<int32_t> captureEnded{1};
  AudioNeighbours.InputClipSprocExit = &captureEnded;
  AudioCaptureControl control;
  const pid_t pid = heldCaptureChild(control);
  ASSERT_NE(pid, -1);
  int status = 0;
  ASSERT_EQ(ProcessWaitpid(pid, &status, 0), pid);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(AudioSimWriteSizes().empty()) << "nothing recorded, nothing heard";
  EXPECT_EQ(AudioNumSamples.load(), 0);
  EXPECT_EQ(AudioPlayFrameNumeric.Value, 0);
}

// ---- AIFF files and clip tracks -------------------------------------------------------

class AudioFiles : public AudioFixture {
 protected:
  void SetUp() override {
    AudioFixture::SetUp();
    if (std::system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox is not installed";
    dir = fs::path(ZELKO_TEST_TMP) / "sounds";
    fs::remove_all(dir);
    fs::create_directories(dir);
    start("AudioDevice Sgi, 4, 48000HZ", 25.0f);
    std::snprintf(AudioDirectory, sizeof AudioDirectory, "%s", dir.c_str());
    std::snprintf(AudioExtension, sizeof AudioExtension, "aiff");
  }
  void sox(const std::string& args) { ASSERT_EQ(std::system(("sox " + args + " 2>/dev/null").c_str()), 0) << args; }
  void load(const char* name) {
    char buffer[LibraryPathSize];
    std::snprintf(buffer, sizeof buffer, "%s", name);
    AudioLoad(buffer);
  }
  // A raw file of `bytes` bytes for sox to wrap.
  void raw(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  fs::path dir;
};

TEST_F(AudioFiles, RateAndChannelsComeFromTheFileAndUnknownRatesAreRefused) {
  sox("-n -r 22050 -c 1 -b 16 " + (dir / "mono.aiff").string() + " synth 0.5 sine 440");
  load("mono");
  EXPECT_EQ(AudioRate, 3);
  EXPECT_EQ(AudioChannels, 0) << "mono";
  EXPECT_EQ(AudioNumSamples.load(), 11025);
  EXPECT_EQ(AudioClipType.load(), 1);
  EXPECT_STREQ(AudioLabel, "mono.aiff");
  EXPECT_EQ(AudioEnable, 1);
  EXPECT_EQ(AudioPlayFrameNumeric.Value, 1);

  sox("-n -r 96000 -c 2 -b 16 " + (dir / "fast.aiff").string() + " synth 0.1 sine 440");
  EXPECT_EQ(AudioErrorOf([&] { load("fast"); }), 229);
  EXPECT_NE(AudioErrorOf([&] { load("missing"); }), 0);

  // A rate past 32 bits, or infinite, in the file's 80-bit field is no rate either.
  std::ifstream in(dir / "fast.aiff", std::ios::binary);
  const std::string fast((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t comm = fast.find("COMM");
  ASSERT_NE(comm, std::string::npos);
  for (const auto& [exponent, mantissa] : {std::pair{0x4020u, 10000000000ull << 30}, std::pair{0x7FFFu, 1ull << 63}}) {
    std::string bytes = fast;
    const size_t rate = comm + 16;  // after the header, channels, frames and sample bits
    bytes[rate] = char(exponent >> 8), bytes[rate + 1] = char(exponent);
    for (int i = 0; i < 8; ++i) bytes[rate + 2 + size_t(i)] = char(mantissa >> (56 - 8 * i));
    std::ofstream(dir / "huge.aiff", std::ios::binary) << bytes;
    EXPECT_EQ(AudioErrorOf([&] { load("huge"); }), 229) << exponent;
  }
}

TEST_F(AudioFiles, EightAndTwentyFourBitFilesLoadAsTheirSamplesScaledTo16Bits) {
  const std::vector<int8_t> eight = {0, 1, -1, 127, -128, 64, -64, 3};
  raw("eight.raw", std::vector<uint8_t>(eight.begin(), eight.end()));
  sox("-t raw -r 8000 -e signed -b 8 -c 1 " + (dir / "eight.raw").string() + " " + (dir / "eight.aiff").string());
  load("eight");
  ASSERT_EQ(AudioNumSamples.load(), 8) << "one sample a byte, not two bytes a sample";
  for (size_t i = 0; i < eight.size(); ++i) EXPECT_EQ(AudioBuffer[i], eight[i] * 256) << "sample " << i;

  const std::vector<int32_t> wide = {0, 256, -256, 0x7fff00, -0x800000, 0x123400, 1000 * 256, -5 * 256};
  std::vector<uint8_t> bytes;
  for (int32_t v : wide) {
    const uint32_t u = uint32_t(v) & 0xffffff;
    bytes.insert(bytes.end(), {uint8_t(u >> 16), uint8_t(u >> 8), uint8_t(u)});
  }
  raw("wide.raw", bytes);
  sox("-t raw -r 48000 -e signed -b 24 -B -c 2 " + (dir / "wide.raw").string() + " " + (dir / "wide.aiff").string());
  load("wide");
  ASSERT_EQ(AudioNumSamples.load(), 8);
  EXPECT_EQ(AudioChannels, 1);
  for (size_t i = 0; i < wide.size(); ++i) EXPECT_EQ(AudioBuffer[i], wide[i] / 256) << "sample " << i;
}

TEST_F(AudioFiles, ALongFileFillsTheBufferAndSavingWritesSampleFrames) {
  sox("-n -r 48000 -c 2 -b 16 " + (dir / "long.aiff").string() + " synth 5 sine 440");
  load("long");
  const int32_t frames = AudioBufferSize / 4;
  EXPECT_EQ(AudioNumSamples.load(), frames * 2) << "only the beginning fits";
  char text[1200];
  std::snprintf(text, sizeof text, "AUDIO : %s : %d frames loaded of %d", Library_File, frames * 2 / 3840,
                5 * 48000 * 2 / 3840);
  EXPECT_STREQ(MessageBuffer, text);

  for (int i = 0; i < 3840; ++i) AudioBuffer[i] = int16_t(i);
  AudioNumSamples = 3840;
  char name[] = "saved";
  AudioSave(name);
  const fs::path saved = dir / "saved.aiff";
  ASSERT_TRUE(fs::exists(saved));
  FILE* p = popen(("sox --i -s " + saved.string()).c_str(), "r");
  char line[64] = {};
  ASSERT_NE(std::fgets(line, sizeof line, p), nullptr);
  pclose(p);
  EXPECT_EQ(std::stoi(line), 1920);
  std::fill(AudioBuffer, AudioBuffer + 3840, 0);
  load("saved");
  EXPECT_EQ(AudioNumSamples.load(), 3840);
  for (int i = 0; i < 3840; ++i) ASSERT_EQ(AudioBuffer[i], i) << "sample " << i;
}

// A file whose data stops before its header's frame count: every whole frame it holds loads,
// those past the last whole 64-frame chunk included, and a file holding none is a read error
// that leaves the buffer as it was.
TEST_F(AudioFiles, AFileCutShortLoadsTheFramesItHolds) {
  constexpr int32_t framesInHeader = 48000;
  std::vector<uint8_t> bytes;
  for (int32_t i = 0; i < framesInHeader * 2; ++i) bytes.insert(bytes.end(), {uint8_t(i >> 8), uint8_t(i)});
  raw("ramp.raw", bytes);
  sox("-t raw -r 48000 -e signed -b 16 -B -c 2 " + (dir / "ramp.raw").string() + " " + (dir / "ramp.aiff").string());
  const uintmax_t whole = fs::file_size(dir / "ramp.aiff");
  const struct {
    int32_t framesHeld, strayBytes;  // whole frames left, and bytes of a part frame after them
  } cases[] = {{40000, 0}, {40001, 0}, {40001, 2}, {500, 0}, {63, 0}, {30, 3}, {1, 0}, {0, 0}};
  for (const auto& c : cases) {
    fs::copy_file(dir / "ramp.aiff", dir / "cut.aiff", fs::copy_options::overwrite_existing);
    fs::resize_file(dir / "cut.aiff", whole - uintmax_t(framesInHeader - c.framesHeld) * 4 + c.strayBytes);
    AudioClipType = 0;
    AudioLabel[0] = 0;
    AudioNumSamples = 1;
    testing::internal::CaptureStdout();
    const int32_t error = AudioErrorOf([&] { load("cut"); });
    const std::string out = testing::internal::GetCapturedStdout();
    const int32_t samples = AudioNumSamples.load();
    const std::string held = std::to_string(c.framesHeld) + " frames and " + std::to_string(c.strayBytes) + " bytes held";
    EXPECT_EQ(error != 0, c.framesHeld == 0) << held;
    EXPECT_EQ(samples, c.framesHeld > 0 ? c.framesHeld * 2 : 1) << held;
    for (int32_t i = 0; i < c.framesHeld * 2; ++i) ASSERT_EQ(AudioBuffer[i], int16_t(i)) << "sample " << i;
    EXPECT_EQ(AudioClipType.load(), c.framesHeld > 0 ? 1 : 0) << held;
    EXPECT_STREQ(AudioLabel, c.framesHeld > 0 ? "cut.aiff" : "") << held;
    EXPECT_EQ(out.find("Read Error") != std::string::npos, c.framesHeld == 0) << out;
  }
}

// A file that yields no samples is refused before anything is changed: a recording not yet
// stored keeps its samples, its length and the device's settings, and the error names the file.
TEST_F(AudioFiles, AFileYieldingNoSamplesLeavesTheBufferAndSettingsAsTheyWere) {
  sox("-n -r 22050 -c 1 -b 16 " + (dir / "good.aiff").string() + " synth 0.01 sine 440");
  std::ifstream in(dir / "good.aiff", std::ios::binary);
  const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t comm = good.find("COMM"), ssnd = good.find("SSND");
  ASSERT_NE(comm, std::string::npos);
  ASSERT_NE(ssnd, std::string::npos);
  std::string noFrames = good;
  for (size_t i = comm + 10; i < comm + 14; ++i) noFrames[i] = 0;  // the header's frame count
  std::string noData = good.substr(0, ssnd);
  const uint32_t form = uint32_t(noData.size() - 8);
  for (int i = 0; i < 4; ++i) noData[4 + size_t(i)] = char(form >> (24 - 8 * i));
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"no frames in the header", noFrames},
      {"no sound data chunk", noData},
      {"sound data cut before its first frame", good.substr(0, ssnd + 16 + 1)},
      {"no sound file", "not a sound file\n"},
  };
  const int32_t rate = AudioRate, channels = AudioChannels, perFrame = SamplesPerFrame;
  const AudioParams before = audioParams;
  const std::string path = (dir / "bad.aiff").string();
  for (const auto& c : cases) {
    std::ofstream(path, std::ios::binary) << c.bytes;
    frameCoded(3);
    AudioSetLength(AudioNumSamples);
    const int32_t duration = AudioRecDurNumeric.Value, playMax = AudioPlayFrameNumeric.Max;
    AudioClipType = 2;
    std::snprintf(AudioLabel, sizeof AudioLabel, "take");
    AudioPlayFrameNumeric.Value = 2;
    testing::internal::CaptureStdout();
    const int32_t error = AudioErrorOf([&] { load("bad"); });
    testing::internal::GetCapturedStdout();
    EXPECT_NE(error, 0) << c.what;
    EXPECT_NE(std::string(ERROR_Buffer).find(path), std::string::npos) << c.what << ": " << ERROR_Buffer;
    ASSERT_EQ(AudioNumSamples.load(), 3 * perFrame) << c.what;
    for (int32_t i = 0; i < 3 * perFrame; ++i) ASSERT_EQ(AudioBuffer[i], int16_t(i / perFrame + 1)) << c.what;
    EXPECT_EQ(AudioRecDurNumeric.Value, duration) << c.what;
    EXPECT_EQ(AudioPlayFrameNumeric.Max, playMax) << c.what;
    EXPECT_EQ(AudioPlayFrameNumeric.Value, 2) << c.what;
    EXPECT_EQ(AudioRate, rate) << c.what;
    EXPECT_EQ(AudioChannels, channels) << c.what;
    EXPECT_EQ(SamplesPerFrame, perFrame) << c.what;
    EXPECT_EQ(audioParams.inputRate, before.inputRate) << c.what;
    EXPECT_EQ(audioParams.outputRate, before.outputRate) << c.what;
    EXPECT_EQ(audioParams.channels, before.channels) << c.what;
    EXPECT_EQ(AudioClipType.load(), 2) << c.what;
    EXPECT_STREQ(AudioLabel, "take") << c.what;
  }

  load("good");
  EXPECT_EQ(AudioNumSamples.load(), 220);
  EXPECT_EQ(AudioRate, 3);
  EXPECT_EQ(AudioChannels, 0) << "mono";
  EXPECT_EQ(AudioClipType.load(), 1);
  EXPECT_STREQ(AudioLabel, "good.aiff");
  EXPECT_EQ(AudioPlayFrameNumeric.Value, 1);
}

TEST_F(AudioFiles, AClipWithoutATrackGetsAnEmptyBufferCoveringItsFrames) {
  ClipRecord* clip = newClip(40);
  AudioBuffer[0] = 99;
  AudioLabel[0] = 'x';
  EXPECT_EQ(AudioSetup(clip, 4), 0);
  EXPECT_EQ(AudioSlipNumeric.Value, 0);
  EXPECT_EQ(AudioWindowNumeric.Value, 30);
  EXPECT_STREQ(AudioLabel, "");
  EXPECT_EQ(AudioBuffer[0], 0);
  EXPECT_EQ(AudioPlayFrameNumeric.Value, 5);
  EXPECT_EQ(AudioSlipNumeric.Min, -40);
  EXPECT_EQ(AudioRecDurNumeric.Value, 42) << "the fields cover the clip's 40 frames";

  // A clip with a track: its settings and samples come into the buffer.
  sox("-n -r 48000 -c 2 -b 16 " + (dir / "tone.aiff").string() + " synth 0.2 sine 440");
  load("tone");
  AudioParams p{};
  getAudioParams(&p);
  MoClip* track = SoftAFileCreate(&p, "tone");
  ASSERT_NE(track, nullptr);
  SoftAudioWrite(track, AudioBuffer, AudioNumSamples);
  setSoftAudioClip(clip->SoftClip, track, "tone.aiff", -3, 45);
  std::vector<int16_t> loaded(AudioBuffer, AudioBuffer + AudioNumSamples);
  std::fill(AudioBuffer, AudioBuffer + AudioBufferSize / 2, 0);
  AudioLabel[0] = 0;
  EXPECT_EQ(AudioSetup(clip, 0), 1);
  EXPECT_EQ(AudioNumSamples.load(), 19200);
  EXPECT_TRUE(std::equal(loaded.begin(), loaded.end(), AudioBuffer));
  EXPECT_STREQ(AudioLabel, "tone.aiff");
  EXPECT_EQ(AudioSlipNumeric.Value, -3);
  EXPECT_EQ(AudioWindowNumeric.Value, 45);
  // The player's close writes the edited slip back into the track.
  AudioSlipNumeric.Value = 2;
  AudioUpdateTrack(clip);
  EXPECT_EQ(getSoftAudioSlip(clip->SoftClip), 2);
  // Leaving without a new buffer changes nothing in the clip.
  AudioClipType = 0;
  AudioExit();
  EXPECT_EQ(getSoftAudioClip(clip->SoftClip), track);
  EXPECT_EQ(timelineSet, 0);
  AudioClipPtr = nullptr;
  release(clip);
}

// A clip without a track as long as a programme: at 3840 samples a frame, from 559,240
// frames on its sample count passes 32 bits. The fields still cover it and stay in range.
class AudioLongClips : public AudioFixture {};

TEST_F(AudioLongClips, AClipWithoutATrackPastA32BitSampleCountKeepsEveryFieldInRange) {
  start("AudioDevice Sgi, 1, 48000HZ", 25.0f);
  ASSERT_EQ(SamplesPerFrame, 3840);
  for (const int32_t frames : {40, 559239, 559240, 1200000}) {
    SCOPED_TRACE(frames);
    ClipRecord* clip = newClip(frames);
    AudioSlipNumeric.Value = 0;
    EXPECT_EQ(AudioSetup(clip, 0), 0);
    // The one-second buffer holds 25 frames: duration and play frame stop there.
    EXPECT_EQ(AudioRecDurNumeric.Max, 25);
    EXPECT_EQ(AudioRecDurNumeric.Value, 25);
    EXPECT_EQ(AudioPlayFrameNumeric.Max, 25);
    EXPECT_EQ(AudioPlayFrameNumeric.Value, 1);
    EXPECT_EQ(AudioSlipNumeric.Min, -frames);
    EXPECT_EQ(AudioSlipNumeric.Max, frames + 2);
    EXPECT_EQ(AudioSlipNumeric.Value, 0);
    AudioClipPtr = nullptr;
    release(clip);
  }
}

// A track whose stored settings are refused leaves the menu on the clip it had, with that
// clip's slip and label, and the player's close, whose viewed clip stays the refused one,
// writes nothing into the refused track: its stored settings and sync flag are its own.
TEST_F(AudioLongClips, ATrackRefusedForItsSettingsIsNeitherSelectedNorRewritten) {
  start("AudioDevice Sgi, 1, 48000HZ", 25.0f);
  const auto withTrack = [](const char* label, int32_t slip, int32_t channels, int32_t rate) {
    ClipRecord* clip = newClip(10);
    frameCoded(4);
    AudioParams p{};
    getAudioParams(&p);
    MoClip* track = SoftARecordCreate(&p, label);
    EXPECT_GT(SoftAudioWrite(track, AudioBuffer, AudioNumSamples), 0);
    p.channels = channels;
    p.inputRate = p.outputRate = rate;
    setSoftAudioParams(track, &p);
    setSoftAudioClip(clip->SoftClip, track, label, slip, 30);
    return clip;
  };
  struct Case {
    int32_t channels, rate, error;
  } cases[] = {{3, 48000, 231}, {2, 96000, 229}};
  ClipRecord* a = withTrack("A", 2, 2, 48000);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << " channels at " << c.rate << " Hz");
    AudioSync = 0;
    ASSERT_EQ(AudioSetup(a, 0), 1);
    ClipRecord* b = withTrack("B", 5, c.channels, c.rate);
    setSoftAudioSync(b->SoftClip, 0);
    EXPECT_EQ(AudioErrorOf([&] { AudioSetup(b, 0); }), c.error);
    EXPECT_EQ(AudioClipPtr, a);
    EXPECT_EQ(AudioSlipNumeric.Value, 2);
    EXPECT_STREQ(AudioLabel, "A");
    AudioSync = 1;
    AudioUpdateTrack(b);
    AudioParams stored{};
    getSoftAudioParams(getSoftAudioClip(b->SoftClip), &stored);
    EXPECT_EQ(stored.channels, c.channels);
    EXPECT_EQ(stored.outputRate, c.rate);
    EXPECT_EQ(getSoftAudioSync(b->SoftClip), 0);
    EXPECT_EQ(getSoftAudioSlip(b->SoftClip), 5);
    EXPECT_STREQ(getSoftAudioLabel(b->SoftClip), "B");
    release(b);
  }
  AudioClipPtr = nullptr;
  release(a);
}

// ---- Leaving the menu with a new buffer ------------------------------------------------

// Leaving after a recording, the store confirmed: the buffer becomes the clip's track. A
// store that cannot take every sample (the main program's no-frame handler raises 113 from
// inside the write; a quiet allocation failure; a failed write) leaves the clip its old
// track and frees whatever the new one took, and the menu's own state is cleared all the same.
struct ExitCase {
  const char* name;
  int32_t free;      // frames left free for the write, which needs 20
  bool raises;       // an allocation without a frame raises 113
  bool writeFails;   // the store refuses every data frame
  int32_t error;
  bool replaced;
};
void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

// The store as a case leaves it for the write: `c.free` frames free (the others taken into
// `held`), an allocation past them raising or not, every data-frame write refused or not.
void storeAs(const ExitCase& c, FrameRefMapSA* map, std::vector<int32_t>* held) {
  while (map->getNbFreeFrames() > c.free) held->push_back(map->allocFreeFrame());
  static FrameRefMapSA* store;
  static bool raises;
  store = map;
  raises = c.raises;
  ModelNeighbours.allocFreeFrame = [] {
    const int32_t f = store->allocFreeFrame();
    if (f < 0 && raises) Error(113);
    return f;
  };
  if (c.writeFails) ModelNeighbours.WriteDataFrame = [](const void*, int32_t) { return int32_t(-1); };
}

class AudioLeaving : public AudioFixture, public ::testing::WithParamInterface<ExitCase> {
 protected:
  static inline int16_t pickAnswer = -1;
  static inline int cleared = 0;
  paint_test::MenuConfirmItems confirmItems;

  static void SetUpTestSuite() {
    AudioFixture::SetUpTestSuite();
    paint_test::AnsweringPointer::open();
  }
  static void TearDownTestSuite() {
    paint_test::AnsweringPointer::close();
  }
  void SetUp() override {
    AudioFixture::SetUp();
    confirmItems.install([] { return pickAnswer; });
    start("AudioDevice Sgi, 4, 48000HZ", 96.0f);
    ASSERT_EQ(SamplesPerFrame, 1000);
    cleared = 0;
    AudioNeighbours.TimeLineClearCallback = [] { ++cleared; };
  }
  void TearDown() override {
    paint_test::AnsweringPen::script.clear();
    confirmItems.remove();
    AudioFixture::TearDown();
  }
  static void confirmNext() {
    pickAnswer = paint_test::MenuConfirmItems::ConfirmItem;
    paint_test::AnsweringPen::script = {false, true};
  }
};

TEST_P(AudioLeaving, TheOldTrackGoesOnlyForANewOneHoldingEverySample) {
  const ExitCase& c = GetParam();
  MoClip* old = nullptr;
  ClipRecord* clip = clipWithOldTrack(&old);
  const std::vector<int16_t> oldSamples = samples(old);
  // The new buffer: 40 frames, 20 data frames.
  frameCoded(40);
  const std::vector<int16_t> recorded(AudioBuffer, AudioBuffer + AudioNumSamples);
  std::snprintf(AudioLabel, sizeof AudioLabel, "New");
  AudioSlipNumeric.Value = 1;
  AudioWindowNumeric.Value = 30;
  AudioClipPtr = clip;
  AudioClipType = 2;
  timelineSet = 1;
  std::vector<int32_t> held;
  storeAs(c, map, &held);
  const int32_t clips = clipsOnDesktop();
  const int32_t free = map->getNbFreeFrames();
  confirmNext();
  EXPECT_EQ(AudioErrorOf([] { AudioExit(); }), c.error);
  MoClip* track = getSoftAudioClip(clip->SoftClip);
  ASSERT_NE(track, nullptr) << "the clip lost its sound track";
  if (c.replaced) {
    EXPECT_NE(track, old);
    EXPECT_STREQ(getSoftAudioLabel(clip->SoftClip), "New");
    EXPECT_EQ(getSoftAudioSlip(clip->SoftClip), 1);
    EXPECT_EQ(samples(track), recorded);
    EXPECT_EQ(map->getNbFreeFrames(), free - 20 + 4) << "the new track's frames taken, the old one's given back";
  } else {
    EXPECT_EQ(track, old);
    EXPECT_STREQ(getSoftAudioLabel(clip->SoftClip), "Old");
    EXPECT_EQ(getSoftAudioSlip(clip->SoftClip), 3);
    EXPECT_EQ(getSoftAudioWindow(clip->SoftClip), 20);
    EXPECT_EQ(map->getNbFreeFrames(), free) << "the new source's frames go back";
    EXPECT_EQ(clipsOnDesktop(), clips) << "no record of the new source is left behind";
    EXPECT_EQ(samples(track), oldSamples);
  }
  EXPECT_EQ(AudioClipType.load(), 0);
  EXPECT_EQ(cleared, 1);
  EXPECT_EQ(timelineSet, 0);
  EXPECT_EQ(AudioMonitorFlag, 0);
  for (int32_t f : held) map->decRef(f);
  expectCountsMatchHolders();
  AudioClipPtr = nullptr;
  release(clip);
}

const ExitCase ExitCases[] = {
    {"RoomForTheNewTrack", 30, true, false, 0, true},
    {"FullStoreRaisesFromTheWrite", 6, true, false, 113, false},
    {"FullStoreWithAQuietAllocation", 6, false, false, 0, false},
    {"FailedStoreWrite", 30, true, true, 0, false},
};
INSTANTIATE_TEST_SUITE_P(Audio, AudioLeaving, ::testing::ValuesIn(ExitCases),
                         [](const ::testing::TestParamInfo<ExitCase>& i) { return std::string(i.param.name); });

// The end of a deck capture stores the buffer as the clip's track under the same rule: a store
// that cannot take every sample leaves the old track, reports it, and keeps the capture pending.
class AudioCaptureStore : public AudioFixture, public ::testing::WithParamInterface<ExitCase> {
 protected:
  void SetUp() override {
    AudioFixture::SetUp();
    start("AudioDevice Sgi, 4, 48000HZ", 96.0f);
    ASSERT_EQ(SamplesPerFrame, 1000);
  }
};

TEST_P(AudioCaptureStore, TheOldTrackGoesOnlyForANewOneHoldingEverySample) {
  const ExitCase& c = GetParam();
  MoClip* old = nullptr;
  ClipRecord* clip = clipWithOldTrack(&old);
  const std::vector<int16_t> oldSamples = samples(old);
  // What the capture child leaves behind: 40 frames, 20 data frames.
  frameCoded(40);
  const std::vector<int16_t> recorded(AudioBuffer, AudioBuffer + AudioNumSamples);
  std::snprintf(AudioLabel, sizeof AudioLabel, "VTR Capture");
  AudioClipType = 2;
  std::vector<int32_t> held;
  storeAs(c, map, &held);
  const int32_t clips = clipsOnDesktop();
  const int32_t free = map->getNbFreeFrames();
  testing::internal::CaptureStdout();
  const int32_t error = AudioErrorOf([&] { AudioEndVtrCapture(clip, 2); });
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(error, c.error);
  MoClip* track = getSoftAudioClip(clip->SoftClip);
  ASSERT_NE(track, nullptr) << "the clip lost its sound track";
  const bool reported = printed.find("AUDIO      : Error Writing Soft Audio Clip\n") != std::string::npos;
  if (c.replaced) {
    EXPECT_NE(track, old);
    EXPECT_STREQ(getSoftAudioLabel(clip->SoftClip), "VTR Capture");
    EXPECT_EQ(getSoftAudioSlip(clip->SoftClip), 2);
    EXPECT_EQ(getSoftAudioWindow(clip->SoftClip), 30);
    EXPECT_EQ(samples(track), recorded);
    EXPECT_EQ(map->getNbFreeFrames(), free - 20 + 4) << "the new track's frames taken, the old one's given back";
    EXPECT_EQ(AudioClipType.load(), 0);
    EXPECT_FALSE(reported);
  } else {
    EXPECT_EQ(track, old);
    EXPECT_STREQ(getSoftAudioLabel(clip->SoftClip), "Old");
    EXPECT_EQ(getSoftAudioSlip(clip->SoftClip), 3);
    EXPECT_EQ(getSoftAudioWindow(clip->SoftClip), 20);
    EXPECT_EQ(samples(track), oldSamples);
    EXPECT_EQ(map->getNbFreeFrames(), free) << "the new source's frames go back";
    EXPECT_EQ(clipsOnDesktop(), clips) << "no record of the new source is left behind";
    EXPECT_EQ(AudioClipType.load(), 2) << "the capture is still the buffer's";
    // A raised error reports itself; a quiet failure is reported here.
    EXPECT_EQ(reported, c.error == 0) << printed;
  }
  for (int32_t f : held) map->decRef(f);
  expectCountsMatchHolders();
  release(clip);
}

INSTANTIATE_TEST_SUITE_P(Audio, AudioCaptureStore, ::testing::ValuesIn(ExitCases),
                         [](const ::testing::TestParamInfo<ExitCase>& i) { return std::string(i.param.name); });

// ---- Waveform strips --------------------------------------------------------------------

// One strip drawn on an off-screen screen: 300 pixels wide (150 points), 50 high.
class AudioStrips : public AudioFixture {
 protected:
  static void SetUpTestSuite() {
    AudioFixture::SetUpTestSuite();
    unsetenv("DISPLAY");
    irisgl::setScreenSize(320, 64);
    prefposition(0, 319, 0, 63);
    noborder();
    window = winopen("strips");
    RGBmode();
    doublebuffer();
    gconfig();
  }
  static void TearDownTestSuite() { winclose(window); }
  // The columns of row y that show `colour` after drawing channel 0.
  static std::vector<int> columns(uint32_t colour, int y) {
    frontbuffer(1);
    backbuffer(0);
    scrmask(0, 319, 0, 63);  // the strip clips to its canvas
    cpack(colour);
    rectfi(310, 60, 312, 62);
    uint32_t want = 0;
    readsource(SRC_FRONT);
    lrectread(311, 61, 311, 61, &want);
    ButtonCanvasLeft = 0, ButtonCanvasRight = 299, ButtonCanvasBottom = 0, ButtonCanvasTop = 49;
    AudioChannelDisplay(0);
    std::vector<uint32_t> row(300);
    readsource(SRC_FRONT);
    lrectread(0, int16_t(y), 299, int16_t(y), row.data());
    readsource(SRC_AUTO);
    std::vector<int> at;
    for (int x = 0; x < 300; ++x)
      if (row[size_t(x)] == want) at.push_back(x);
    return at;
  }
  static std::vector<int> span(int from, int to) {
    std::vector<int> v;
    for (int x = from; x <= to; ++x) v.push_back(x);
    return v;
  }
  static inline int32_t window = -1;
};

TEST_F(AudioStrips, TheBandsMarkTheFirstAndLastFramesAroundTheCentre) {
  start("AudioDevice Sgi, 2, 48000HZ", 25.0f);
  ClipRecord* clip = newClip(30);
  AudioClipPtr = clip;
  AudioNumSamples = 0;
  MenuItemRecord item{};
  item.ActiveColor = 2, item.InActiveColor = 1;
  MenuItem = &item;
  const uint32_t saved1 = MenuColors[1].Display, saved2 = MenuColors[2].Display;
  MenuColors[1].Display = 0xFFB2ACAA;
  MenuColors[2].Display = 0xFFC85A32;
  constexpr uint32_t Green = 0xFF00FF00, Red = 0xFF0000FF, Black = 0xFF000000;
  // Window 30 at frame 16: frames 1 to 15 before the centre and 17 to 30 after it, ten
  // pixels a band; the first frame's band green at the left, the last one's red at the right.
  AudioWindowNumeric.Value = 30;
  AudioPlayFrameNumeric.Value = 16;
  EXPECT_EQ(columns(Green, 45), span(0, 10));
  EXPECT_EQ(columns(Red, 45), span(290, 299));
  EXPECT_EQ(columns(Black, 20), (std::vector<int>{149})) << "the centre line, in a gap of the dashes";
  // Window 31: every band starts half a band to the right.
  AudioWindowNumeric.Value = 31;
  EXPECT_EQ(columns(Green, 45), span(4, 14));
  EXPECT_EQ(columns(Red, 45), span(285, 295)) << "frames 1 to 31, the last one beyond the clip";
  MenuColors[1].Display = saved1;
  MenuColors[2].Display = saved2;
  MenuItem = nullptr;
  AudioClipPtr = nullptr;
  release(clip);
}

// A window stored in a track (from a desktop file or a library entry) is taken into the
// field's bounds, and a window field past its maximum draws as the maximum.
TEST_F(AudioStrips, AStoredWindowIsHeldToTheFieldsBoundsAndTheBandsToItsMaximum) {
  start("AudioDevice Sgi, 2, 48000HZ", 25.0f);
  ClipRecord* clip = newClip(30);
  AudioParams p{};
  getAudioParams(&p);
  frameCoded(10);
  MoClip* track = SoftARecordCreate(&p, "rec");
  ASSERT_NE(track, nullptr);
  SoftAudioWrite(track, AudioBuffer, AudioNumSamples);
  setSoftAudioClip(clip->SoftClip, track, "rec", 0, 30);
  struct Case {
    long stored;
    int32_t field;
  } cases[] = {{45, 45}, {300, 300}, {301, 300}, {2000000000, 300}, {0, 1}, {-5, 1}};
  for (const Case& c : cases) {
    setSoftAudioWindow(clip->SoftClip, c.stored);
    AudioWindowNumeric.Value = 30;
    AudioSetup(clip, 15);
    EXPECT_EQ(AudioWindowNumeric.Value, c.field) << "stored window " << c.stored;
  }
  // Window 300 at frame 1: one pixel a band, frame 1 green at the centre.
  constexpr uint32_t Green = 0xFF00FF00;
  AudioPlayFrameNumeric.Value = 1;
  AudioWindowNumeric.Value = 300;
  const std::vector<int> atMaximum = columns(Green, 45);
  EXPECT_EQ(atMaximum, span(150, 151));
  AudioWindowNumeric.Value = 600;
  EXPECT_EQ(columns(Green, 45), atMaximum) << "a window of 600 draws 300 bands";
  AudioClipPtr = nullptr;
  release(clip);
}

// ---- Time line and timecodes ----------------------------------------------------------

class AudioTimeline : public AudioFixture {};

TEST_F(AudioTimeline, DurationAndPlayTimecodesFollowTheFields) {
  start("AudioDevice None, 20, 48000HZ", 25.0f);
  AudioRecFCM = AudioPlayFCM = FCM_25;
  AudioRecDurNumeric.Max = 1800;
  AudioRecDurNumeric.Value = 250;
  AudioAmendRecTC();
  EXPECT_EQ(AudioRecSecondsNumeric.head.Value, 9);
  EXPECT_EQ(AudioRecFramesNumeric.head.Value, 24);
  struct Typed {
    int32_t seconds, frames, duration;
  } typed[] = {{10, 0, 250}, {9, 24, 249}};
  for (const Typed& t : typed) {
    AudioRecSecondsNumeric.head.Value = t.seconds;
    AudioRecFramesNumeric.head.Value = t.frames;
    AudioAmendRecDur();
    EXPECT_EQ(AudioRecDurNumeric.Value, t.duration) << t.seconds << ":" << t.frames;
    EXPECT_EQ(AudioPlayFrameNumeric.Max, t.duration);
  }
  AudioPlayStartHours = 10, AudioPlayStartMinutes = 0, AudioPlayStartSeconds = 0, AudioPlayStartFrames = 12;
  struct Play {
    int32_t position, seconds, frames;
  } plays[] = {{1, 0, 12}, {14, 1, 0}, {-5, 0, 12}};
  for (const Play& p : plays) {
    AudioPlayFrameNumeric.Value = p.position;
    AudioAmendPlayTC();
    EXPECT_EQ(AudioPlayHoursNumeric.head.Value, 10);
    EXPECT_EQ(AudioPlaySecondsNumeric.head.Value, p.seconds) << p.position;
    EXPECT_EQ(AudioPlayFramesNumeric.head.Value, p.frames) << p.position;
  }
}

// A typed duration timecode is held to the duration's bounds at both ends, so the duration
// timecode shown from it afterwards is a timecode again.
TEST_F(AudioTimeline, ATypedDurationIsHeldToItsBoundsAndShowsAsAValidTimecode) {
  start("AudioDevice None, 20, 48000HZ", 25.0f);
  AudioRecDurNumeric.Max = 1800;
  struct Case {
    FrameCodeModes mode;
    int32_t framesMax;
    int32_t typed[4];  // hours, minutes, seconds, frames
    int32_t duration;
  } cases[] = {
      {FCM_25, 24, {0, 0, 0, 0}, 1},       {FCM_25, 24, {0, 0, 0, 1}, 1},
      {FCM_25, 24, {0, 0, 10, 0}, 250},    {FCM_25, 24, {0, 2, 0, 0}, 1800},
      {FCM_30_DROP, 29, {0, 0, 0, 0}, 1},  {FCM_30_DROP, 29, {0, 0, 0, 1}, 1},
      {FCM_30_DROP, 29, {0, 0, 10, 0}, 300}, {FCM_30_DROP, 29, {0, 2, 0, 0}, 1800},
  };
  NumericTcStruct* group[4] = {&AudioRecHoursNumeric, &AudioRecMinutesNumeric, &AudioRecSecondsNumeric,
                               &AudioRecFramesNumeric};
  for (const Case& c : cases) {
    AudioRecFCM = c.mode;
    AudioRecFramesNumeric.head.Max = c.framesMax;
    AudioRecDurNumeric.Value = 300;
    std::string at = std::to_string(c.mode);
    for (int i = 0; i < 4; ++i) {
      group[i]->head.Value = c.typed[i];
      at += (i ? ":" : " ") + std::to_string(c.typed[i]);
    }
    AudioAmendRecDur();
    EXPECT_EQ(AudioRecDurNumeric.Value, c.duration) << at;
    EXPECT_EQ(AudioPlayFrameNumeric.Max, c.duration) << at;
    AudioAmendRecTC();
    for (NumericTcStruct* f : group) {
      EXPECT_GE(f->head.Value, f->head.Min) << at;
      EXPECT_LE(f->head.Value, f->head.Max) << at;
    }
  }
}

TEST_F(AudioTimeline, TheSlotsAreInstalledAndLeavingTheMenuRemovesThem) {
  start("AudioDevice None, 1, 48000HZ", 25.0f);
  static std::vector<void (*)()> slots;
  static NumericRecord *current = nullptr, *length = nullptr;
  static int cleared;
  cleared = 0;
  AudioNeighbours.TimeLineSetCallback = [](void (*a)(), void (*b)(), void (*c)(), void (*d)(), void (*e)(),
                                           void (*f)(), void (*g)(), void (*h)(), NumericRecord* cur,
                                           NumericRecord* len, void (*change)()) {
    slots = {a, b, c, d, e, f, g, h, change};
    current = cur;
    length = len;
  };
  AudioNeighbours.TimeLineClearCallback = [] { ++cleared; };
  AudioSetTimeline();
  EXPECT_EQ(timelineSet, 1);
  const std::vector<void (*)()> want = {nullptr, nullptr, AudioPlayOneFrame, AudioPlayAllBackward, AudioPlayAll,
                                        AudioPlayOneFrame, nullptr, nullptr, AudioPlayOneFrame};
  EXPECT_EQ(slots, want);
  EXPECT_EQ(current, &AudioPlayFrameNumeric);
  EXPECT_EQ(length, &AudioRecDurNumeric);
  AudioMonitorFlag = 1;
  AudioExit();
  EXPECT_EQ(cleared, 1);
  EXPECT_EQ(timelineSet, 0);
  EXPECT_EQ(AudioMonitorFlag, 0);
}

TEST_F(AudioTimeline, StepsBothWaysPlayTheFrameBetweenAndASlipShiftsIt) {
  start("AudioDevice Sgi, 1, 48000HZ", 96.0f);
  frameCoded(40);
  AudioPlayFrameNumeric = {{9}, {1}, {40}, 1.0f};
  struct Case {
    int32_t slip, heard;
  } cases[] = {{0, 9}, {2, 11}};
  for (const Case& c : cases) {
    resetStepped();
    AudioTimelineReset();
    AudioSlipNumeric.Value = c.slip;
    AudioPlayFrameNumeric.Value = 9;
    AudioPlayOneFrame();
    AudioPlayFrameNumeric.Value = 10;
    AudioPlayOneFrame();
    AudioPlayFrameNumeric.Value = 9;
    AudioPlayOneFrame();
    ASSERT_EQ(AudioSimDrain(5.0), 1);
    const std::vector<int16_t> out = AudioSimOutput();
    ASSERT_EQ(out.size(), 3000u);
    for (size_t i = 1000; i < 3000; ++i) ASSERT_EQ(out[i], c.heard) << "slip " << c.slip << " sample " << i;
  }
  // A changed length recomputes the duration timecode and plays nothing.
  resetStepped();
  AudioRecDurNumeric.Value += 5;
  AudioPlayOneFrame();
  ASSERT_EQ(AudioSimDrain(5.0), 1);  // plays at once whatever was written
  EXPECT_TRUE(AudioSimOutput().empty());
}

}  // namespace
