// The player on an off-screen screen: a dissolve frame blended through the destination alpha
// plane, each field by its own weight, for both standards and dominances (pixels computed
// here); the openers and the close with what they leave behind; the shuttle's rate, status and
// direction; late frames on a clock of the test's own; the player put back after a play or a
// shuttle that a refused read-ahead cut short.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "desktop/audio.h"
#include "desktop/play.h"
#include "desktop_fixture.h"
#include "imgproc/ip_buffer.h"
#include "platform/irisgl/calllog.h"
#include "platform/irisgl/gl.h"
#include "platform/irisgl/internal.h"
#include "platform/irisgl/retrace.h"
#include "base/clock.h"
#include "base/eval.h"
#include "base/home.h"
#include "base/neighbours.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/menu.h"
#include "shell/neighbours.h"
#include "shell/pointer.h"
#include "shell/vu.h"
#include "zevezazave/frameGeometry.h"
#include "frames/memory.h"
#include "platform/audio/audio.h"
#include "platform/process/process.h"

namespace {

constexpr int W = 64, H = 48;
constexpr uint8_t GreyA = 200, GreyB = 40;

int32_t Standard = 0, Dominance = 0;
std::vector<uint8_t> ip, sourceA, sourceB, pool;

void blankReader(PlayFrameList* list, int32_t) {
  ReadFrameReOrderList(list);
  for (int32_t k = 0; k < list->Count; ++k) std::memset(list->Frame[k].Buffer, 0, size_t(list->BufferSize));
  ReadFrameOrderList(list);
}

class PlayScreen : public DesktopFixture {
 protected:
  static void SetUpTestSuite() {
    unsetenv("DISPLAY");
    unsetenv("ZELKO_EVENTS");
    irisgl::setScreenSize(1280, 1024);
    prefposition(0, 1279, 0, 1023);
    noborder();
    window = winopen("player");
    RGBmode();
    doublebuffer();
    gconfig();
    defpattern(2, 16, OddFieldPattern);
    defpattern(3, 16, EvenFieldPattern);
    GraphicsMaxX = 1279, GraphicsMaxY = 1023;
    GraphicsRGB = 1, GraphicsAlpha = 1, GraphicsPixelAspectRatio = 1;
    MenuFrameCenterX = 640, MenuFrameCenterY = 600;
    FrameWidth = W, FrameHeight = H, FrameByteSize = W * H * 3;
    ProxyWidth = W, ProxyHeight = H;
    Tiles = 0;
    FrameBufferX = 640 - W / 2, FrameBufferY = 600 - H / 2;
    FrameBufferXX = int16_t(FrameBufferX + W - 1), FrameBufferYY = int16_t(FrameBufferY + H - 1);
    PIX_FS = 24, PIX_PS = 24;
    ip.assign(size_t(FrameByteSize), 0);
    IP_Buffer = ip.data();
    sourceA.assign(size_t(FrameByteSize), GreyA);
    sourceB.assign(size_t(FrameByteSize), GreyB);
    BaseNeighbours.VideoStandard = &Standard;
    BaseNeighbours.VideoFieldDominance = &Dominance;
    ShellNeighbours.VideoFieldDominance = &Dominance;
    PlayOpenViewers();
  }
  static void TearDownTestSuite() {
    BaseNeighbours.VideoStandard = nullptr;
    BaseNeighbours.VideoFieldDominance = nullptr;
    ShellNeighbours.VideoFieldDominance = nullptr;
    winclose(window);  // a window left open keeps the screen at its size for a later suite's own
    window = 0;
  }
  static inline int32_t window = 0;
  void SetUp() override {
    DesktopFixture::SetUp();
    ViewingSetViewer(PlayViewers[0]);
    VuSetZoom(1);
    VuSetPan(0, 0);
  }
  void TearDown() override {
    KillPlayReadAhead();
    FramesFreeFrameLists(&PlayFrameLists);
    ViewClipPtr = nullptr, ViewFramePtr = nullptr, ViewFrames = nullptr;
    DesktopFixture::TearDown();
  }

  // The image rectangle of the current viewer as drawn in the back buffer, one grey a row.
  static std::vector<uint32_t> picture() {
    std::vector<uint32_t> px(size_t(W) * H);
    readsource(SRC_BACK);
    lrectread(ViewingImageBufferX, ViewingImageBufferY, ViewingImageBufferXX, ViewingImageBufferYY, px.data());
    readsource(SRC_AUTO);
    return px;
  }
};

bool patternRow(int16_t pattern, int32_t y) {
  const uint16_t* rows = pattern == 2 ? OddFieldPattern : EvenFieldPattern;
  return rows[y % 16] != 0;
}

// A ring of one list holding the pair A, B of frame 0, as the play loops find it.
struct PairRing {
  PlayFrameList list{};
  PlayFrameList* lists[1] = {&list};
  int32_t frameNo[2] = {0, 0};
  PlayFrameEntry entries[2] = {};
  PairRing() {
    list.Rings = 1, list.Count = 2, list.BufferSize = FrameByteSize;
    list.FrameNo = frameNo;
    entries[0].Buffer = sourceA.data(), entries[1].Buffer = sourceB.data();
    list.Frame = entries;
    list.Loaded.store(1);
    PlayFrameLists = lists;
  }
  ~PairRing() { PlayFrameLists = nullptr; }
};

TEST_F(PlayScreen, ADissolveBlendsEachFieldByItsOwnWeight) {
  struct Case {
    int32_t standard, dominance;
    int16_t pattern;  // the pattern that carries weight b
  };
  for (const Case& c : {Case{1, 0, 3}, Case{1, 1, 2}, Case{0, 0, 2}, Case{0, 1, 3}}) {
    SCOPED_TRACE(testing::Message() << "standard " << c.standard << " dominance " << c.dominance);
    Standard = c.standard, Dominance = c.dominance;
    EXPECT_EQ(PlayDissolvePattern(c.standard, c.dominance), c.pattern);
    for (float a : {0.25f, 0.6f}) {
      const float b = a == 0.25f ? 0.75f : 0.6f;
      PairRing ring;
      backbuffer(1);
      frontbuffer(0);
      PlayDrawDissolve(sourceA.data(), a, b, 1);
      EXPECT_EQ(PlayRingWord(PlayReadSlot), 1) << "the B half was consumed";
      const std::vector<uint32_t> px = picture();
      for (int32_t row = 0; row < H; ++row) {
        const int32_t y = ViewingImageBufferY + row;
        const float weight = patternRow(c.pattern, y) ? b : a;
        const float alpha = std::round(weight * 255.0f) / 255.0f;
        const double want = GreyB * alpha + GreyA * (1 - alpha);
        for (int32_t col : {0, W / 2, W - 1}) {
          const uint32_t p = px[size_t(row) * W + size_t(col)];
          // Read back as bytes A, B, G, R of the frame memory: colour in the high three.
          for (int shift : {8, 16, 24})
            ASSERT_NEAR(double((p >> shift) & 0xff), want, 2.0)
                << "row " << row << " (screen " << y << ") col " << col << " a " << a << " b " << b;
        }
      }
    }
  }
}

// A dissolve frame of a panned or reduced view covers the pixels a plain frame covers, and its
// alpha fill stays inside the viewer's window even when the picture straddles the window's edge.
TEST_F(PlayScreen, ADissolveCoversThePictureWhereAPlainFrameShowsIt) {
  Standard = 0, Dominance = 0;
  struct Case {
    float zoom, panX, panY;
  };
  const Case cases[] = {{1, 0, 0},     {0, 0, 0},    {-1, 0, 0},   {-3, 0, 0},   {1, 20, 0},
                        {1, -20, 7},   {0, 60, -9},  {0, 61, 13},  {-1, 100, 0}, {-1, -35, 4},
                        {-2, 17, -23}, {1, 0, -520}, {0, 0, -1040}, {2, 30, 0}};
  constexpr int SW = 1280, SH = 1024;
  // The whole back buffer, cleared to black with alpha 0, then drawn by draw().
  auto screenAfter = [](auto draw) {
    std::vector<uint32_t> px(size_t(SW) * SH);
    backbuffer(1);
    frontbuffer(0);
    scrmask(0, SW - 1, 0, SH - 1);
    wmpack(0xffffffffu);
    cpack(0);
    clear();
    draw();
    readsource(SRC_BACK);
    lrectread(0, 0, SW - 1, SH - 1, px.data());
    readsource(SRC_AUTO);
    return px;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " pan " << c.panX << ", " << c.panY);
    VuSetZoom(c.zoom);
    VuSetPan(c.panX, c.panY);
    const std::vector<uint32_t> plain = screenAfter([] { PlayDrawPlain(sourceA.data()); });
    const std::vector<uint32_t> dissolve = screenAfter([] {
      PairRing ring;
      PlayDrawDissolve(sourceA.data(), 1.0f, 1.0f, 1);
    });
    int uncovered = 0, extra = 0, alphaOutside = 0, shown = 0;
    for (int y = 0; y < SH; ++y)
      for (int x = 0; x < SW; ++x) {
        const uint32_t p = plain[size_t(y) * SW + size_t(x)], d = dissolve[size_t(y) * SW + size_t(x)];
        const bool inPlain = (p >> 8) != 0, inDissolve = (d >> 8) != 0;
        shown += inPlain;
        uncovered += inPlain && !inDissolve;
        extra += inDissolve && !inPlain;
        const bool inWindow = x >= ViewingFrameBufferX && x <= ViewingFrameBufferXX &&
                              y >= ViewingFrameBufferY && y <= ViewingFrameBufferYY;
        alphaOutside += !inWindow && (d & 0xff) != 0;
      }
    EXPECT_GT(shown, 0);
    EXPECT_EQ(uncovered, 0) << "picture pixels the dissolve left unpainted";
    EXPECT_EQ(extra, 0);
    EXPECT_EQ(alphaOutside, 0) << "alpha written outside the viewer's window";
  }
}

// The openers and the close, on a screen but without menus: a frame store of a few buffers
// read by a reader that leaves every buffer black.
class PlayOpenClose : public PlayScreen {
 protected:
  int16_t savedBuffers = 0;
  int32_t savedPage = 0, savedProxy = 0, savedFrameSize = 0;
  uint8_t* savedFrameA = nullptr;
  NumericRecord project = {{25}, {1}, {60}, 1.0f};

  void SetUp() override {
    PlayScreen::SetUp();
    savedBuffers = MemoryTotalBuffers, savedPage = FramePageSize, savedProxy = ProxyByteSizeIO;
    savedFrameSize = FrameByteSizeIO, savedFrameA = FrameA;
    MemoryTotalBuffers = 8, FramePageSize = 4096, ProxyByteSizeIO = 256, FrameByteSizeIO = 256;
    pool.assign(size_t(MemoryTotalBuffers) * size_t(FramePageSize), 0);
    FrameA = pool.data();
    PlayReadListFunction = blankReader;
    PlayHires = 0;
    PlayEffectiveRate = PlayRefreshRate = 50;
    SwapInterval = SwapInterval_50.data();
    ShellNeighbours.FramesPerSecondNumeric = &project;
  }
  void TearDown() override {
    PlayScreen::TearDown();
    PlayMenuMode = 0;  // the kind of the last opening outlives its close
    PlayReadListFunction = nullptr;
    ShellNeighbours.FramesPerSecondNumeric = nullptr;
    MemoryTotalBuffers = savedBuffers, FramePageSize = savedPage, ProxyByteSizeIO = savedProxy;
    FrameByteSizeIO = savedFrameSize, FrameA = savedFrameA;
    SwapInterval = SwapInterval_60.data();
  }
};

int Callbacks = 0;

TEST_F(PlayOpenClose, EndPlayLeavesThePlayerClosed) {
  fill(0, 1, 40);
  DestinationReel = 0, DestinationClip = 0, DestinationFrame = 12;
  DestinationClipPtr = Clip[0][0], DestinationFramePtr = Clip[0][0]->Frame, DestinationFrames = &Clip[0][0]->Frames;
  Clip[0][0]->FramesPerSecond = 25;
  Callbacks = 0;
  Dominance = 0;
  PlayDestination([] { ++Callbacks; }, 0);
  EXPECT_EQ(ViewClipPtr, Clip[0][0]);
  EXPECT_STREQ(ClipViewName, "untitled");
  EXPECT_EQ(PlayFrameNumeric.Value, 12);
  EXPECT_EQ(PlayFrameNumeric.Max, 39);
  EXPECT_EQ(PlayFramesPerSecondNumeric.Value, 25) << "the clip's rate is requested";
  EXPECT_NE(PlayReadAheadPid.load(), -1);
  EXPECT_EQ(PlayMenuMode, 0);
  EXPECT_EQ(MenuSwipeXFunction, PlaySwipe);

  // Hires play at a rate the display cannot show, with the soft edit on and the dominance
  // changed meanwhile.
  PlayHires = 1;
  PlayFramesPerSecondNumeric.Value = 7;
  SoftEditButtonOn = 1, SoftEditMenuEnabled = 1;
  Dominance = 1;
  EndPlay();
  EXPECT_EQ(PlayReadAheadPid.load(), -1);
  EXPECT_EQ(Callbacks, 1);
  EXPECT_EQ(Clip[0][0]->FramesPerSecond, 6) << "the shown rate of the last request";
  EXPECT_EQ(PlayHires, 0);
  EXPECT_EQ(PlayFramesPerSecondNumeric.Value, 6) << "the request becomes the clip's rate";
  EXPECT_EQ(SoftEditButtonOn, 0);
  EXPECT_EQ(SoftEditMenuEnabled, 0);
  EXPECT_EQ(MenuSwipeXFunction, nullptr);
  EXPECT_EQ(Dominance, 0) << "the dominance of the opening is restored";
  EXPECT_EQ(PlayCurrentViewer, PlayViewers[0]);
}

// A clip's rate outside the player's rates (a project rate above 60, a file's, a stored clip's)
// is requested within them, and what goes back into the clip is a rate of the table.
TEST_F(PlayOpenClose, AClipRateOutsideThePlayersRatesIsRequestedWithinThem) {
  fill(0, 1, 5);
  DestinationReel = 0, DestinationClip = 0, DestinationFrame = 0;
  DestinationClipPtr = Clip[0][0], DestinationFramePtr = Clip[0][0]->Frame, DestinationFrames = &Clip[0][0]->Frames;
  for (auto [rate, requested] : {std::pair{100, 60}, std::pair{-5, 1}}) {
    SCOPED_TRACE(rate);
    Clip[0][0]->FramesPerSecond = int16_t(rate);
    PlayDestination([] {}, 0);
    EXPECT_EQ(PlayFramesPerSecondNumeric.Value, requested);
    EndPlay();
    EXPECT_EQ(Clip[0][0]->FramesPerSecond, SwapInterval[requested].Rate);
  }
}

// A failed pick leaves the role without its clip but with the count of the clip picked before;
// the player opened on it has no frames to read.
TEST_F(PlayOpenClose, ARoleWithoutItsClipOpensOnNoFrames) {
  fill(0, 1, 3);
  FrontReel = 0, FrontClip = 0, FrontFrame = 1;
  FrontClipPtr = nullptr, FrontFramePtr = nullptr, FrontFrames = &Clip[0][0]->Frames;
  PlayFront([] {}, 0);
  EXPECT_EQ(ViewFramePtr, nullptr);
  EXPECT_EQ(ViewFrames, nullptr);
  EXPECT_EQ(PlayFrameNumeric.Value, 0);
  EXPECT_EQ(PlayFrameNumeric.Max, 0);
  PlayFrameList* list = PlayWaitCurrentList();
  EXPECT_EQ(list->FrameNo[PlayRingWord(PlayReadSlot)], 0);
  EndPlay();
  EXPECT_EQ(PlayReadAheadPid.load(), -1);
}

TEST_F(PlayOpenClose, AFailedOpeningUndoesItsPreparation) {
  for (int16_t r = 0; r < ReelCount; ++r) Reel[r].Visible = r == 2;
  DestinationClip = -1;
  EXPECT_EQ(ErrorOf([] { Play(2); }), 591);
  EXPECT_EQ(PlayReadAheadPid.load(), -1) << "no read-ahead was started";
  for (int16_t r = 0; r < ReelCount; ++r) EXPECT_EQ(Reel[r].Visible, r == 2) << "reel " << r;

  // The same reel with a clip opens, and the Play menu's close centres the clip.
  fill(2, 1, 20);
  DestinationClip = 0, DestinationFrame = 5;
  Play(2);
  EXPECT_EQ(PlayMenuMode, 1);
  EXPECT_EQ(ViewClipPtr, Clip[2][0]);
  EXPECT_EQ(PlayFrameNumeric.Value, 5);
  PlayFrameNumeric.Value = 9;
  EndPlay();
  EXPECT_EQ(PlayReadAheadPid.load(), -1);
  for (int16_t r = 0; r < ReelDesktopCount; ++r) EXPECT_EQ(Reel[r].Visible, r == 2) << "reel " << r;
}

// A player whose record is deleted under it, its tables left as they were or made again for no
// clip: a drag along the time line has no frame to go to, and reads none.
TEST_F(PlayOpenClose, ATimeLineWhoseClipHasGoneMovesNothing) {
  for (bool remade : {false, true}) {
    SCOPED_TRACE(remade ? "tables made again" : "tables of the deleted record");
    fill(0, 1, 18);
    PlayFrameNumeric.Value = 4;
    PlaySetViewerClip(Clip[0][0]);
    ASSERT_EQ(PlayFrameNumeric.Max, 17);
    ClipDoDelete(0, 0);
    ASSERT_EQ(ViewFramePtr, nullptr);
    if (remade) InitPlayReadAhead(1);
    DragTimeLine(90);
    EXPECT_EQ(PlayFrameNumeric.Value, 4);
  }
}

// A record deleted while the read-ahead may be filling the ring from it: deleting the viewed
// one stops the read-ahead before its entries go, so the play loop is never handed a list
// filled from them and a new read-ahead streams no frames; deleting another leaves the ring.
TEST_F(PlayOpenClose, DeletingThePlayedClipStopsTheReadAheadOnItsEntries) {
  for (bool viewed : {true, false}) {
    SCOPED_TRACE(viewed ? "the viewed clip" : "another clip");
    fill(0, 2, 18);
    PlayFrameNumeric.Value = 4;
    PlaySetViewerClip(Clip[0][0]);
    const int32_t lists = PlayFrameLists[0]->Rings, slots = lists * PlayFrameLists[0]->Count;
    const auto ringFull = [lists] {
      for (int32_t i = 0; i < lists; ++i)
        if (!PlayFrameLists[i]->Loaded.load()) return false;
      return true;
    };
    for (int i = 0; i < 1000000 && !ringFull(); ++i) sginap(0);
    ASSERT_TRUE(ringFull());
    const pid_t readAhead = PlayReadAheadPid.load();
    ClipDoDelete(0, viewed ? 0 : 1);
    EXPECT_EQ(PlayReadAheadPid.load(), viewed ? -1 : readAhead) << "stopped before the entries were freed";
    std::vector<int32_t> seen, expected;
    for (int32_t i = 0; i < 2 * slots; ++i) {
      const PlayFrameList* list = PlayWaitCurrentList();
      seen.push_back(list->FrameNo[PlayRingWord(PlayReadSlot)]);
      expected.push_back(viewed ? 0 : (4 + i) % 18);
      PlayForwardsIncrement();
    }
    EXPECT_EQ(seen, expected);
    KillPlayReadAhead();
    while (Reel[0].ClipCount > 0) ClipDoDelete(0, 0);
  }
}

// The simulated sound device, 48 kHz stereo at 96 frames a second (1000 samples a frame), and
// a destination clip of 10 frames; the player is not open.
class PlaySoundDevice : public PlayOpenClose {
 protected:
  void SetUp() override {
    PlayOpenClose::SetUp();
    PlayVideo.VideoFrameRate = &videoRate;
    AudioNeighbours = AudioNeighbourHooks{};
    AudioSimReset({});
    ASSERT_EQ(AudioConfig("AudioDevice Sgi, 1, 48000HZ"), 1);
    AudioInit();
    ASSERT_EQ(SamplesPerFrame, 1000);
    AudioSync = 0, PlayRepeat = 0;
    AudioSlipNumeric = {{0}, {-300}, {300}, 1.0f};
    fill(0, 1, 10);
    DestinationReel = 0, DestinationClip = 0, DestinationFrame = 0;
    DestinationClipPtr = Clip[0][0], DestinationFramePtr = Clip[0][0]->Frame, DestinationFrames = &Clip[0][0]->Frames;
  }
  // The device left at a rate the player has no entry for.
  static void deviceRate(int32_t rate) {
    const int32_t pv[] = {AL_OUTPUT_RATE, rate};
    ASSERT_EQ(ALsetparams(AL_DEFAULT_DEVICE, pv, 2), 0);
  }
  void TearDown() override {
    AudioPlayStop();
    while (audioPlayPid.load() != -1 && ProcessKill(audioPlayPid.load(), 0) == 0) sginap(0);
    AudioUnInit();
    AudioEnable = 0;
    AudioDevice = AudioDeviceNone;
    AudioBufferSeconds = 0;
    AudioRate = AudioDefaultRate = 5;
    PlayVideo.VideoFrameRate = nullptr;
    PlayOpenClose::TearDown();
  }
  float videoRate = 96.0f;
};

// A sound the player refuses fails an opening with everything the opening prepared undone
// (the reels shown again, no read-ahead, the caller's viewer not taken), and leaves the
// settings in force as they were: the next clip opens.
TEST_F(PlaySoundDevice, AnOpeningWhoseSoundIsRefusedUndoesItsPreparation) {
  struct Case {
    const char* opener;
    void (*open)();
  } cases[] = {
      {"destination", [] { PlayDestination([] {}, 0); }},
      {"front", [] { PlayFront([] {}, 0); }},
      {"Play menu", [] { Play(0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opener);
    FrontReel = 0, FrontClip = 0, FrontFrame = 0;
    FrontClipPtr = Clip[0][0], FrontFramePtr = Clip[0][0]->Frame, FrontFrames = &Clip[0][0]->Frames;
    for (int16_t r = 0; r < ReelCount; ++r) Reel[r].Visible = r == 0;
    deviceRate(12345);
    EXPECT_EQ(ErrorOf(c.open), 229);
    EXPECT_EQ(PlayReadAheadPid.load(), -1);
    EXPECT_EQ(PlaySavedViewer, nullptr);
    EXPECT_EQ(AudioEnable, 0);
    for (int16_t r = 0; r < ReelDesktopCount; ++r) EXPECT_EQ(Reel[r].Visible, r == 0) << "reel " << r;
    // The device is back at the rate in force, and the opening goes through.
    EXPECT_EQ(ErrorOf(c.open), 0);
    EXPECT_NE(PlayReadAheadPid.load(), -1);
    EndPlay();
  }
}

// A track's stored rate the player has no entry for is refused without being taken: a clip
// without a track plays next, at the rate in force.
TEST_F(PlaySoundDevice, ARefusedTrackRateIsNotTakenIntoTheSettingsInForce) {
  AudioParams track{};
  getAudioParams(&track);
  ASSERT_EQ(track.outputRate, 48000);
  track.outputRate = 12345;
  EXPECT_EQ(ErrorOf([&] { setAudioParams(&track, 0); }), 229);
  AudioParams now{};
  getAudioParams(&now);
  EXPECT_EQ(now.outputRate, 48000);
  EXPECT_EQ(ErrorOf([] { PlayDestination([] {}, 0); }), 0);
  EXPECT_EQ(AudioRateParam[AudioRate], 48000);
  EndPlay();
}

// The open player handed a longer clip whose sound it refuses stays on that clip, silent, with
// its time line and the read-ahead's tables made for it: playing on reads only the new clip's.
TEST_F(PlaySoundDevice, ANewViewedClipWhoseSoundIsRefusedGetsTablesThatFitIt) {
  PlayDestination([] {}, 0);
  ASSERT_EQ(*ViewFrames, 10);
  fill(0, 1, 40);
  deviceRate(12345);
  PlayFrameNumeric.Value = 8;
  EXPECT_EQ(ErrorOf([] { PlaySetViewerClip(Clip[0][1]); }), 229);
  EXPECT_EQ(ViewClipPtr, Clip[0][1]);
  EXPECT_EQ(PlayFrameNumeric.Max, 39);
  EXPECT_EQ(AudioEnable, 0);
  for (int i = 0; i < 64; ++i) {
    PlayWaitCurrentList();
    PlayForwardsIncrement();
  }
  EndPlay();
}

// The play loops with the sound of the simulated device on the destination clip.
class PlayWithSound : public PlaySoundDevice {
 protected:
  void SetUp() override {
    PlaySoundDevice::SetUp();
    PlayDestination([] {}, 0);
    // The clip's sound, as a loaded track leaves it: frame k holds the value k + 1.
    for (int32_t i = 0; i < 10 * SamplesPerFrame; ++i) AudioBuffer[i] = int16_t(i / SamplesPerFrame + 1);
    AudioNumSamples = 10 * SamplesPerFrame;
    AudioEnable = 1;
  }
  void TearDown() override {
    EndPlay();
    PlaySoundDevice::TearDown();
  }
};

// A play loop hands the sound child the first picture's own sound: forwards the child starts
// at the beginning of that frame, backwards at its end, reading down from there (how a child
// plays from its control record is the audio tests' part). Backwards from frame 0 the pass
// wraps to the last frame: a frame of silence past the sound's end goes with picture 0.
TEST_F(PlayWithSound, ThePlayLoopsStartTheSoundWithTheFirstPicture) {
  struct Case {
    int32_t dir, from, position;
  } cases[] = {
      {-1, 5, 6000}, {-1, 9, 10000}, {-1, 1, 2000}, {-1, 0, 11000}, {1, 5, 5000}, {1, 0, 0},
  };
  for (const Case& c : cases) {
    PlayFrameNumeric.Value = c.from;
    StartPlayReadAhead(c.dir);
    if (c.dir < 0) PlayBackwards();
    else PlayForwards();
    EXPECT_EQ(AudioPlayControl.position, c.position) << c.dir << " from " << c.from;
    EXPECT_EQ(AudioPlayControl.end, 10000) << c.dir << " from " << c.from;
    EXPECT_EQ(AudioPlayControl.ratio.load(), double(c.dir)) << c.dir << " from " << c.from;
    EXPECT_EQ(PlayFrameNumeric.Value, c.dir < 0 ? 0 : 9) << "the pictures ran to the end of the clip";
  }
}

// Retraces that come as soon as a swap waits for them, so that a play loop runs at once.
std::atomic<int64_t> Retraces{0};
struct InstantRetraces {
  InstantRetraces() {
    irisgl::setRetraceSource([] { return double(Retraces.load()); }, [](int64_t period) { Retraces.store(period); });
  }
  ~InstantRetraces() { irisgl::setRetraceSource(nullptr); }
};

// A clock that finds one frame late: the check just after frame LateAfter was drawn. Each
// check records the frame drawn before it.
std::vector<int32_t> Checked;
int32_t LateAfter = -1;
int32_t LateOnceClock(int) {
  Checked.push_back(PlayFrameNumeric.Value);
  if (PlayFrameNumeric.Value != LateAfter) return 0;
  LateAfter = -1;
  return 1000000;
}
int32_t NeverLateClock(int) { return 0; }

// A late frame at the project's rate skips the frame due next, to catch up with the sound,
// unless that frame is the end frame: without repeat the play still stops there, once round.
// A dissolve frame due is skipped with both slots of its pair; a plain frame due just before
// one is skipped alone, and the dissolve is then drawn from its own pair.
TEST_F(PlayWithSound, ALateFrameSkipsTheNextOneButNeverTheEndFrame) {
  InstantRetraces retraces;
  const int32_t savedDemo = Demo;
  Demo = 0;
  PlayUsecRead = LateOnceClock;
  PlayFramesPerSecondNumeric.Value = 25;
  struct Case {
    int32_t dir, from, lateAfter;
    std::vector<int32_t> checked;
    bool dissolve7 = false;  // frame 7 a dissolve of its own frame, held in the ring as a pair
  } cases[] = {
      {1, 3, 5, {3, 4, 5, 7, 8}},                 // 6 is skipped
      {1, 0, 8, {0, 1, 2, 3, 4, 5, 6, 7, 8}},     // 9 is the end
      {-1, 6, 4, {6, 5, 4, 2, 1}},                // 3 is skipped
      {-1, 9, 1, {9, 8, 7, 6, 5, 4, 3, 2, 1}},    // 0 is the end
      {1, 3, 5, {3, 4, 5, 7, 8}, true},           // 6 is skipped, then 7 from its pair and 8
      {1, 3, 6, {3, 4, 5, 6, 8}, true},           // the pair of 7 is skipped
      {-1, 9, 9, {9, 7, 6, 5, 4, 3, 2, 1}, true}, // 8 is skipped, then 7 from its pair and 6
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "dir " << c.dir << " from " << c.from << " late after " << c.lateAfter
                                    << (c.dissolve7 ? " with 7 a dissolve" : ""));
    Checked.clear();
    LateAfter = c.lateAfter;
    if ((PlayMixA[7] != 1.0f) != c.dissolve7) {
      KillPlayReadAhead();  // the ring is filled from the mix tables: change them with it stopped
      PlayMixA[7] = c.dissolve7 ? 0.25f : 1.0f;
      PlayMixB[7] = c.dissolve7 ? 0.75f : 1.0f;
    }
    PlayFrameNumeric.Value = c.from;
    StartPlayReadAhead(c.dir);
    if (c.dir < 0) PlayBackwards();
    else PlayForwards();
    EXPECT_EQ(Checked, c.checked) << "the frames drawn before each check";
    EXPECT_EQ(PlayFrameNumeric.Value, c.dir < 0 ? 0 : 9);
  }
  PlayUsecRead = UsecRead;
  Demo = savedDemo;
}

// With AudioSync the sound's speed is the effective play rate over the video rate: on NTSC
// the effective rate is 0.1 % below the shown one, so that its own rate plays at 1.0.
TEST_F(PlayWithSound, AudioSyncSpeedIsTheEffectiveRateOverTheVideoRate) {
  InstantRetraces retraces;
  PlayUsecRead = NeverLateClock;
  AudioSync = 1;
  struct Case {
    int32_t standard;
    float video;
    int16_t refresh;
    int32_t project, requested, dir;
    double ratio;
  } cases[] = {
      {1, 29.97f, 60, 30, 30, 1, 1.0},   {1, 29.97f, 60, 30, 30, -1, -1.0},
      {1, 29.97f, 60, 30, 15, 1, 0.5},   // n 15: 15 x 0.999 / 29.97
      {0, 25.0f, 50, 25, 25, 1, 1.0},    {0, 25.0f, 50, 25, 12, 1, 0.48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "standard " << c.standard << " requested " << c.requested << " dir " << c.dir);
    Standard = c.standard;
    videoRate = c.video;
    PlayRefreshRate = PlayEffectiveRate = c.refresh;
    SwapInterval = c.refresh == 60 ? SwapInterval_60.data() : SwapInterval_50.data();
    project.Value = c.project;
    PlayFramesPerSecondNumeric.Value = c.requested;
    PlayFrameNumeric.Value = 5;
    StartPlayReadAhead(c.dir);
    if (c.dir < 0) PlayBackwards();
    else PlayForwards();
    EXPECT_NEAR(AudioPlayControl.ratio.load(), c.ratio, 1e-6);
  }
  Standard = 0;
  PlayUsecRead = UsecRead;
}

TEST(PlayShuttle, RateStatusAndDirectionFromThePointer) {
  const SwapIntervalEntry* t = SwapInterval_60.data();
  struct Case {
    int32_t dx, alt;
    PlayShuttleMove want;
  };
  // NTSC video: 29.97 frames a second; shown 30 is faster, 24 slower.
  for (const Case& c : {Case{300, 0, {30, 6, 1}}, Case{600, 0, {60, 6, 1}}, Case{900, 0, {60, 6, 1}},
                        Case{240, 0, {24, 4, 1}}, Case{5, 0, {0, 4, 1}}, Case{9, 0, {0, 4, 1}},
                        Case{-300, 0, {30, 0, -1}}, Case{-240, 0, {24, 2, -1}}, Case{-1, 0, {0, 2, -1}},
                        Case{0, 0, {-1, 3, 0}}, Case{0, 1, {-1, 3, 0}}, Case{300, 1, {17, 5, 1}},
                        Case{-300, 1, {17, 1, -1}}}) {
    const PlayShuttleMove m = PlayShuttleAt(640 + c.dx, 640, c.alt, 17, 60, 29.97f, t);
    EXPECT_EQ(m.Rate, c.want.Rate) << c.dx << " alt " << c.alt;
    EXPECT_EQ(m.Status, c.want.Status) << c.dx << " alt " << c.alt;
    EXPECT_EQ(m.Direction, c.want.Direction) << c.dx << " alt " << c.alt;
  }
  // PAL: a shown 25 equals the video rate.
  EXPECT_EQ(PlayShuttleAt(890, 640, 0, 1, 60, 25.0f, SwapInterval_50.data()).Status, 5);
  EXPECT_EQ(PlayShuttleAt(390, 640, 0, 1, 60, 25.0f, SwapInterval_50.data()).Status, 1);
}

// A shuttle drag scripted from the cursor function, which each pass's PointerRead calls once:
// out to a running rate at read 1, then Alt and a move at read altAt, released at releaseAt.
// Each read records the rate the pass ran at and the swap count it left in force.
struct ShuttleDrag {
  int32_t centre = 0, runningDx = 0, altAt = 0, releaseAt = 0, reads = 0;
  std::vector<irisgl::GLCall>* log = nullptr;
  std::vector<std::pair<int32_t, int32_t>> passes;
};
ShuttleDrag Drag;
void shuttleDragScript() {
  ++Drag.reads;
  int32_t inForce = -1;
  for (auto c = Drag.log->rbegin(); c != Drag.log->rend() && inForce < 0; ++c)
    if (c->name == "swapinterval") inForce = int32_t(c->args.at(0));
  Drag.passes.emplace_back(PlayFramesPerSecondNumeric.Value, inForce);
  if (Drag.reads == 1) irisgl::detail::pushEvent(MOUSEX, short(Drag.centre + Drag.runningDx));
  if (Drag.reads == Drag.altAt) {
    irisgl::detail::pushEvent(LEFTALTKEY, 1);
    irisgl::detail::pushEvent(MOUSEX, short(Drag.centre + Drag.runningDx + 50));
  }
  if (Drag.reads == Drag.releaseAt) {
    irisgl::detail::pushEvent(LEFTALTKEY, 0);
    irisgl::detail::pushEvent(LEFTMOUSE, 0);
  }
}

std::vector<int32_t> cycleOf(int32_t rate) {
  std::vector<int32_t> counts;
  for (const int16_t* c = SwapInterval[rate].Cycle; *c; ++c) counts.push_back(*c);
  return counts;
}

// Alt turns a running shuttle to the rate it began with, whose cycle is shorter: the swaps
// follow that cycle round, from wherever the running one had got to.
TEST_F(PlayOpenClose, AShuttleTurnedToItsRememberedRateFollowsOnlyThatCycle) {
  InstantRetraces retraces;
  const int16_t savedCentre = FrameBufferCX;
  void (*savedCursor)() = CursorFunction;
  struct Case {
    int16_t refresh;
    const SwapIntervalEntry* table;
    int32_t running, remembered, altAt;
  } cases[] = {
      {50, SwapInterval_50.data(), 12, 25, 5},  // [4,4,4,4,4,5] turned to [2]
      {60, SwapInterval_60.data(), 44, 25, 8},  // 11 counts turned to [2,2,3,2,3]
  };
  fill(0, 1, 40);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.refresh << " Hz, " << c.running << " turned to " << c.remembered);
    PlayRefreshRate = PlayEffectiveRate = c.refresh;
    SwapInterval = c.table;
    DestinationReel = 0, DestinationClip = 0, DestinationFrame = 3;
    DestinationClipPtr = Clip[0][0], DestinationFrames = &Clip[0][0]->Frames;
    Clip[0][0]->FramesPerSecond = int16_t(c.remembered);
    PlayDestination([] {}, 0);
    ASSERT_EQ(PlayFramesPerSecondNumeric.Value, c.remembered);
    const std::vector<int32_t> running = cycleOf(c.running), remembered = cycleOf(c.remembered);

    FrameBufferCX = 640;
    irisgl::detail::pushEvent(MOUSEX, 640);
    irisgl::detail::pushEvent(MOUSEY, 600);
    PointerX = 640, PointerY = 600;
    irisgl::detail::pushEvent(LEFTMOUSE, 1);
    std::vector<irisgl::GLCall> log;
    Drag = ShuttleDrag{640, c.running * 10 + 5, c.altAt, c.altAt + 3 * int32_t(remembered.size()) + 4, 0, &log, {}};
    CursorFunction = shuttleDragScript;
    irisgl::setCallLog(&log);
    PlayShuttle();
    irisgl::setCallLog(nullptr);
    CursorFunction = savedCursor;
    irisgl::detail::pushEvent(LEFTMOUSE, 0);
    irisgl::detail::pushEvent(LEFTALTKEY, 0);
    EXPECT_EQ(PlayFramesPerSecondNumeric.Value, c.remembered) << "the rate begun with is restored";
    EndPlay();

    for (const irisgl::GLCall& call : log) {
      if (call.name != "swapinterval") continue;
      const int32_t n = int32_t(call.args.at(0));
      EXPECT_TRUE(n == 1 || std::count(running.begin(), running.end(), n) ||
                  std::count(remembered.begin(), remembered.end(), n))
          << "swap interval " << n << " is a count of neither cycle";
    }
    // The passes at the running rate, then those turned back to the remembered one.
    size_t first = 0;
    while (first < Drag.passes.size() && Drag.passes[first].first != c.running) ++first;
    size_t turned = first;
    while (turned < Drag.passes.size() && Drag.passes[turned].first == c.running) ++turned;
    ASSERT_LT(first, turned) << "the shuttle ran at the running rate";
    ASSERT_GE((turned - first) % running.size(), remembered.size())
        << "the running cycle is turned past the remembered cycle's length";
    std::vector<int32_t> after;
    for (size_t k = turned; k < Drag.passes.size(); ++k) {
      EXPECT_EQ(Drag.passes[k].first, c.remembered) << "pass " << k;
      after.push_back(Drag.passes[k].second);
    }
    ASSERT_GE(after.size(), 2 * remembered.size());
    std::vector<int32_t> round(after.begin(), after.begin() + std::ptrdiff_t(remembered.size()));
    std::vector<int32_t> sortedRound = round, sortedCycle = remembered;
    std::sort(sortedRound.begin(), sortedRound.end());
    std::sort(sortedCycle.begin(), sortedCycle.end());
    EXPECT_EQ(sortedRound, sortedCycle) << "the first round after the turn holds the remembered cycle's counts";
    for (size_t k = remembered.size(); k < after.size(); ++k)
      EXPECT_EQ(after[k], after[k - remembered.size()]) << "pass " << k << " after the turn repeats the cycle";
  }
  FrameBufferCX = savedCentre;
}

// The read-ahead gone and its restart refused for want of room: the next wait on the ring
// raises the refusal.
void loseReadAhead() {
  KillPlayReadAhead();
  FramesFreeFrameLists(&PlayFrameLists);
  MemoryTotalBuffers = 0;
}

// A play's clock that finds every frame late, and loses the read-ahead at its third check,
// just before that pass waits on the ring for its frame.
int32_t LateChecks = 0;
int32_t LateLosingClock(int) {
  if (++LateChecks == 3) loseReadAhead();
  return 1000000;
}

// A shuttle dragged out to its top rate at the first read and turned back at the fourth: the
// read-ahead is lost while it turns.
int32_t DragReads = 0;
void turnedDragScript() {
  ++DragReads;
  if (DragReads == 1) irisgl::detail::pushEvent(MOUSEX, 640 + 605);
  if (DragReads == 4) {
    irisgl::detail::pushEvent(MOUSEX, 640 - 405);
    ProcessWaitHook = [] {
      ProcessWaitHook = nullptr;
      loseReadAhead();
    };
  }
}

// A play or a shuttle left by the refusal leaves the player as its own end does: the
// transport stopped, no sound, one retrace a swap, the soft edit shown, no late frames
// counted, the read-ahead stepping one frame a frame and the rate asked for before, which the
// close writes back into the clip.
TEST_F(PlayOpenClose, AnOperationLeftByARefusedReadAheadPutsThePlayerBack) {
  InstantRetraces retraces;
  const int32_t savedDemo = Demo;
  const int16_t savedCentre = FrameBufferCX;
  void (*savedCursor)() = CursorFunction;
  struct Case {
    const char* operation;
    void (*run)();
    int32_t statusBefore;  // what the transport row or the viewer leaves before the call
    void (*drag)();        // the pen's script while held; none for a play, started released
  } cases[] = {
      {"play forwards", PlayForwards, 5, nullptr},
      {"shuttle", PlayShuttle, 3, turnedDragScript},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    fill(0, 1, 40);
    DestinationReel = 0, DestinationClip = 0, DestinationFrame = 3;
    DestinationClipPtr = Clip[0][0], DestinationFramePtr = Clip[0][0]->Frame, DestinationFrames = &Clip[0][0]->Frames;
    Clip[0][0]->FramesPerSecond = 25;
    PlayDestination([] {}, 0);
    ASSERT_EQ(PlayFramesPerSecondNumeric.Value, 25);

    Demo = 0;
    PlayUsecRead = LateLosingClock;
    LateChecks = 0, DragReads = 0;
    FrameBufferCX = 640;
    irisgl::detail::pushEvent(MOUSEX, 640);
    irisgl::detail::pushEvent(MOUSEY, 600);
    PointerX = 640, PointerY = 600;
    irisgl::detail::pushEvent(LEFTMOUSE, c.drag ? 1 : 0);
    if (c.drag) CursorFunction = c.drag;
    SoftEditMenuEnabled = 1;
    PlayStatus = c.statusBefore;
    PlayDroppedFrames = 0;
    AudioPlayStop();
    std::vector<irisgl::GLCall> log;
    irisgl::setCallLog(&log);
    const int32_t e = ErrorOf(c.run);
    irisgl::setCallLog(nullptr);
    ProcessWaitHook = nullptr;
    CursorFunction = savedCursor;
    PlayUsecRead = UsecRead;
    Demo = savedDemo;
    irisgl::detail::pushEvent(LEFTMOUSE, 0);
    MemoryTotalBuffers = 8;

    EXPECT_NE(e, 0) << "the restart was refused";
    EXPECT_EQ(PlayStatus, 3);
    EXPECT_EQ(AudioPlayControl.state.load(), 0) << "the sound is stopped";
    double swap = -1;
    for (const irisgl::GLCall& call : log)
      if (call.name == "swapinterval") swap = call.args.at(0);
    EXPECT_EQ(swap, 1) << "the swap interval last set";
    EXPECT_EQ(SoftEditMenuEnabled, 1);
    EXPECT_EQ(PointerSuppressedMode, 0) << "the pointer reads the tablet again";
    EXPECT_EQ(PlayDroppedFrames, 0);
    EXPECT_EQ(PlayEffectiveRate, PlayRefreshRate) << "the rate the read-ahead steps at";
    EXPECT_EQ(PlayFramesPerSecondNumeric.Value, 25);
    SoftEditMenuEnabled = 0;
    EndPlay();
    EXPECT_EQ(Clip[0][0]->FramesPerSecond, 25) << "the clip's stored rate";
  }
  FrameBufferCX = savedCentre;
}

uint32_t ClockValue = 0;
int32_t TestClock(int) { return int32_t(ClockValue); }

TEST(PlayTransport, LateFramesOnAnInjectedClock) {
  PlayUsecRead = TestClock;
  const int32_t saved = PlayFramesPerSecondNumeric.Value;
  struct Case {
    int32_t fps;
    uint32_t usec;
    int32_t late;
  };
  for (const Case& c : {Case{25, 40000, 0}, Case{25, 50000, 0}, Case{25, 50001, 1}, Case{30, 41666, 0},
                        Case{30, 41667, 1}, Case{60, 20832, 0}, Case{60, 20833, 1}}) {
    PlayFramesPerSecondNumeric.Value = c.fps;
    ClockValue = c.usec;
    EXPECT_EQ(PlayDroppedFrame(), c.late) << c.fps << " fps after " << c.usec << " us";
  }
  PlayFramesPerSecondNumeric.Value = saved;
  PlayUsecRead = UsecRead;
}

TEST(PlayFields, TimeLineColumnsAndTheRateField) {
  struct Case {
    int32_t x, frame;
  };
  // A time line from column 100, 200 wide, over frames 0..49.
  for (const Case& c : {Case{99, 0}, Case{-5, 0}, Case{100, 0}, Case{104, 0}, Case{105, 1}, Case{200, 24},
                        Case{299, 48}, Case{300, 49}, Case{5000, 49}})
    EXPECT_EQ(PlayTimeLineFrame(c.x, 100, 200, 49), c.frame) << c.x;
  EXPECT_EQ(PlayTimeLineFrame(150, 100, 200, 0), 0) << "a clip of one frame";

  // On a 50 Hz display a request of 7 becomes the 6 it shows, for codes 2 and 3 only.
  const SwapIntervalEntry* saved = SwapInterval;
  SwapInterval = SwapInterval_50.data();
  for (int32_t code : {0, 1, 4}) {
    PlayFramesPerSecondNumeric.Value = 7;
    PlayFpsNC(code);
    EXPECT_EQ(PlayFramesPerSecondNumeric.Value, 7) << code;
  }
  for (int32_t code : {2, 3}) {
    PlayFramesPerSecondNumeric.Value = 7;
    PlayFpsNC(code);
    EXPECT_EQ(PlayFramesPerSecondNumeric.Value, 6) << code;
  }
  SwapInterval = saved;
}

}  // namespace

// The desktop's "Play result" plays the destination clip, and the menus are drawn normally
// afterwards: the pop-up drawing mode it left behind drew every later menu in the pop-up
// planes' colours.
TEST_F(PlayOpenClose, PlayResultPlaysTheDestinationAndDrawsNormallyAfter) {
  fill(1, 1, 6);
  DestinationReel = 1, DestinationClip = 0, DestinationFrame = 2;
  DestinationClipPtr = Clip[1][0], DestinationFrames = &Clip[1][0]->Frames;
  void (*ended)() = [] {};
  ClipPlayResultCB(ended, 0);
  EXPECT_EQ(PlayEndCallback, ended);
  EXPECT_EQ(ViewClipPtr, Clip[1][0]);
  EXPECT_EQ(PlayFrameNumeric.Value, 2);
  EXPECT_EQ(getdrawmode(), NORMALDRAW);
  EndPlay();
  EXPECT_EQ(PlayReadAheadPid.load(), -1);

  // The desktop's row saves the frame buffers, into free frames that this store lacks: the
  // player does not open, and what the opening prepared is undone.
  for (int16_t r = 0; r < ReelCount; ++r) Reel[r].Visible = r == 1;
  EXPECT_EQ(ErrorOf([] { ClipPlayResultCB(nullptr, 1); }), 113);
  EXPECT_EQ(PlayReadAheadPid.load(), -1);
  EXPECT_EQ(PlaySavedViewer, nullptr);
  for (int16_t r = 0; r < ReelCount; ++r) EXPECT_EQ(Reel[r].Visible, r == 1) << "reel " << r;
}
