// The distort module's state and entry over the effect modules' file-backed frame store: the
// rotation tables and depth constants of start-up, the frame count from the front clip and the
// keys, re-entering with a kept warp, the refused entries, a new warp without memory for it,
// and the front-frame loader that reads a frame-store frame only when its number changes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "base/error.h"
#include "frames/memory.h"
#include "platform/irisgl/calllog.h"
#include "shell/tile.h"
#include "tests/effects/module_fixture.h"
#include "warp/distort.h"
#include "warp/warp.h"
#include "warp/warp_anim.h"

namespace {

class DistortModule : public ModuleFixture {
 protected:
  // Each scripted pick puts a front clip of that many frames (0: an empty clip) at the given
  // current frame; an empty queue abandons the pick.
  struct Pick {
    int32_t frames, frontFrame;
  };
  static inline std::deque<Pick> picks;
  static inline DistortModule* self = nullptr;

  void SetUp() override {
    ModuleFixture::SetUp();
    if (HasFatalFailure()) return;
    self = this;
    uint8_t** roles[] = {&FrameA, &FrameB, &FrameC, &FrameD, &FrameE, &FrameF, &FrameG, &FrameH, &FrameI};
    for (size_t i = 0; i < std::size(roles); ++i) {
      work[i].assign(FrameTransferSize(), 0);
      *roles[i] = work[i].data();
    }
    static bool started = false;
    if (!started) {
      DistortInit();
      started = true;
    }
    picks.clear();
    DistortPickClips = [](int16_t mask, int16_t) -> ClipSet* {
      EXPECT_EQ(mask, 0x21);
      if (picks.empty()) return nullptr;
      const Pick p = picks.front();
      picks.pop_front();
      self->setFront(p.frames > 0 ? self->input(1, p.frames) : ReelDoAllocateClip(1, 0, -1), p.frontFrame);
      return &ClipSelectSet;
    };
  }

  void TearDown() override {
    WarpDelete(DistortWarp);
    DistortWarp = nullptr;
    ChClear(DistortTimeChannel);
    DistortInterpCurve = 0;
    DistortFramesNumeric.Value = 1;
    DistortPickClips = ClipSelect;
    setFront(nullptr, 0);
    for (uint8_t** r : {&FrameA, &FrameB, &FrameC, &FrameD, &FrameE, &FrameF, &FrameG, &FrameH, &FrameI}) *r = nullptr;
    self = nullptr;
    ModuleFixture::TearDown();
  }

  static void setFront(ClipRecord* front, int32_t frame) {
    CurrentFrontFrame = -1;
    FrontClipPtr = front;
    FrontFrames = front ? &front->Frames : nullptr;
    FrontFramePtr = front ? front->Frame : nullptr;
    FrontFrame = frame;
  }

  void select(int32_t frames, int32_t frontFrame = 0) {
    picks.push_back({frames, frontFrame});
    DistortSelect();
  }

  // The map with every entry at identity plus (dx, dy) map units, stored as the key at frame.
  static void key(int32_t frame, int16_t dx, int16_t dy) {
    WarpMapZero(DistortWarp);
    const size_t n = size_t(DistortWarp->width) * size_t(DistortWarp->height);
    for (size_t i = 0; i < n; ++i) DistortMap[i].x = int16_t(DistortMap[i].x + dx), DistortMap[i].y = int16_t(DistortMap[i].y + dy);
    ASSERT_EQ(WarpAnimSetKey(DistortWarp, frame), 1);
  }

  // The key frames and values of the timing channel.
  static std::vector<std::pair<float, float>> timeKeys() {
    std::vector<std::pair<float, float>> out;
    for (int32_t i = 0; i < ChGetSize(DistortTimeChannel); ++i) {
      const ChKeyStruct* k = ChGetKeyFromIndex(DistortTimeChannel, i);
      out.push_back({k->frame, k->value});
    }
    return out;
  }

  std::vector<uint8_t> work[9];
};

TEST_F(DistortModule, StartUpTablesAndDepthConstants) {
  EXPECT_EQ(DistortSin[360], 0.0f);
  EXPECT_EQ(DistortCos[360], 1.0f);
  const double k = std::sqrt(0.5);
  EXPECT_NEAR(DistortSin[0], -k, 1e-6);
  EXPECT_NEAR(DistortCos[0], -k, 1e-6);
  EXPECT_NEAR(DistortSin[721], k, 1e-6);
  EXPECT_NEAR(DistortCos[721], -k, 1e-6);
  EXPECT_EQ(DistortZNear, 10000);
  EXPECT_EQ(DistortZFar, getgdesc(GD_ZMAX));
  EXPECT_EQ(DistortZMid, int32_t((DistortZFar - 10000) * 0.5 + 10000));
  EXPECT_EQ(DistortZScale, float(1.0 / double(float(DistortZFar - 10000))));
  ASSERT_NE(DistortTimeChannel, nullptr);
  EXPECT_STREQ(DistortTimeChannel->name, "Time");
  // The menu table: 39 rows, then the closing row.
  int32_t rows = 0;
  while (DistortMenuFunctions[rows].Kind != MENU_END) ++rows;
  EXPECT_EQ(rows, 39);
  EXPECT_STREQ(DistortMenuFunctions[0].Name, "Distort");
  EXPECT_EQ(DistortMenuFunctions[0].Attributes, 0x229au);
  EXPECT_STREQ(DistortMenuFunctions[38].Name, "DistortInterp");
}

TEST_F(DistortModule, EntryTakesTheBuffersTheFrameAndTheLength) {
  select(25, 4);
  EXPECT_EQ(DistortFront, FrameA);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(DistortMap), FrameB);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(DistortZFMap), FrameI);
  EXPECT_EQ(DistortFrameNumeric.Value, 5);
  EXPECT_EQ(DistortFramesNumeric.Value, 25);
  EXPECT_EQ(DistortLoadedFrame, 5);
  ASSERT_NE(DistortWarp, nullptr);
  EXPECT_EQ(DistortWarp->width, FrameWidth);
  EXPECT_EQ(DistortDefineState, 3);
  EXPECT_EQ(DistortMode, 3);
  EXPECT_EQ(DistortWeightMode, 7);
  EXPECT_EQ(DistortSetupPending, 1);
  // The timing channel's two default keys, made only while it has none.
  EXPECT_EQ(timeKeys(), (std::vector<std::pair<float, float>>{{1, 1}, {25, 25}}));

  // A last key at 40 beyond a 25-frame front makes the animation 40 frames long.
  key(40, 5, 0);
  select(25);
  EXPECT_EQ(DistortFramesNumeric.Value, 40);
  EXPECT_EQ(timeKeys(), (std::vector<std::pair<float, float>>{{1, 1}, {25, 25}}));
  // Without keys the front clip's length.
  DistortNew();
  select(25);
  EXPECT_EQ(DistortFramesNumeric.Value, 25);
}

TEST_F(DistortModule, ReEnteringKeepsTheWarpAndKeysAndDropsTheShapes) {
  select(10);
  Warp* const warp = DistortWarp;
  key(1, 10, 0);
  key(11, 110, 0);
  const float c[2] = {float(FrameBufferX + 20), float(FrameBufferY + 20)};
  LassoCircle(&DistortShape1, c, 10.0f);
  LassoSquare(&DistortShape2, float(FrameBufferX), float(FrameBufferY), c[0], c[1]);
  DistortShape1Undo = DistortShape1;
  DistortDefineState = 2;
  DistortWeightMode = 3;

  // Another module leaves its own data in the shared map buffer; the module comes back at
  // frame 6, half-way between the keys.
  std::memset(FrameB, 0x5a, size_t(DistortFrameBytes));
  DistortInterpCurve = 1;
  select(10, 5);
  EXPECT_EQ(DistortWarp, warp);
  EXPECT_EQ(WarpAnimGetFirstKey(DistortWarp), 1);
  EXPECT_EQ(WarpAnimGetLastKey(DistortWarp), 11);
  EXPECT_EQ(DistortShape1.Count, 0);
  EXPECT_EQ(DistortShape2.Count, 0);
  EXPECT_EQ(DistortShape1Undo.Count, 0);
  EXPECT_EQ(DistortDefineState, 3);
  EXPECT_EQ(DistortWeightMode, 7);
  // The map is the blend of the keys there, and the drag base and undo copy hold it too.
  const int32_t w = FrameWidth;
  for (int32_t at : {w + 1, 10 * w + 7, 20 * w + 30}) {
    EXPECT_EQ(DistortMap[at].x, int16_t(10 * (at % w) + 60)) << at;
    EXPECT_EQ(DistortMap[at].y, int16_t(10 * (at / w))) << at;
  }
  EXPECT_EQ(std::memcmp(DistortMapCopy, DistortMap, size_t(DistortFrameBytes)), 0);
  EXPECT_EQ(std::memcmp(DistortMapUndo, DistortMap, size_t(DistortFrameBytes)), 0);
  // At a key's own frame the key itself.
  select(10, 10);
  EXPECT_EQ(DistortMap[w + 1].x, int16_t(10 + 110));
}

TEST_F(DistortModule, RefusedEntriesChangeNothing) {
  select(10);
  Warp* const warp = DistortWarp;
  key(3, 20, 0);
  DistortDefineState = 2;
  DistortFrameNumeric.Value = 7;
  DistortFront = nullptr;
  served.clear();
  struct Case {
    const char* name;
    int32_t frames;
    int16_t width;
    int32_t error;
  } cases[] = {
      {"an empty front clip", 0, FrameWidth, 565},
      {"frames wider than a warp map", 10, 3278, 566},
      {"an abandoned pick", -1, FrameWidth, -1},
  };
  const int16_t width = FrameWidth;
  for (const Case& c : cases) {
    if (c.frames >= 0) picks.push_back({c.frames, 0});
    FrameWidth = c.width;
    // The refusals raise their texts; an abandoned pick goes back quietly.
    int32_t raised = -2;
    try {
      DistortSelect();
    } catch (const ErrorUnwind& e) {
      raised = c.error == -1 ? -1 : e.number;
    }
    EXPECT_EQ(raised, c.error) << c.name;
    FrameWidth = width;
    EXPECT_EQ(DistortWarp, warp) << c.name;
    EXPECT_EQ(WarpAnimGetLastKey(DistortWarp), 3) << c.name;
    EXPECT_EQ(DistortFront, nullptr) << c.name;
    EXPECT_EQ(DistortDefineState, 2) << c.name;
    EXPECT_EQ(DistortFrameNumeric.Value, 7) << c.name;
    EXPECT_TRUE(served.empty()) << c.name;
  }
}

// A new warp that cannot be made raises its error and leaves the old warp, its keys and the
// timing channel, which the module draws on with; with memory the new warp has no keys.
TEST_F(DistortModule, ANewWarpWithoutMemoryKeepsTheOldOne) {
  select(10);
  Warp* const warp = DistortWarp;
  key(3, 20, 0);
  WarpFailAllocation(1);
  EXPECT_EQ(errorOf(DistortNew), 567);
  WarpFailAllocation(0);
  ASSERT_EQ(DistortWarp, warp);
  EXPECT_EQ(WarpAnimGetLastKey(DistortWarp), 3);
  EXPECT_EQ(timeKeys(), (std::vector<std::pair<float, float>>{{1, 1}, {10, 10}}));
  DistortSetupPending = 1;
  DistortDisplay();
  DistortNew();
  ASSERT_NE(DistortWarp, nullptr);
  EXPECT_EQ(WarpAnimGetLastKey(DistortWarp), -1);
}

// Drawn at full quality through the identity warp and read back, the result is the front
// frame byte for byte: shown whole, and for a frame larger than the screen drawn and read
// quarter by quarter through the half-size frame area.
TEST_F(DistortModule, FullQualityReadBackOfTheIdentityIsTheFront) {
  select(1);
  const size_t bytes = size_t(FrameWidth) * size_t(FrameHeight) * 3;
  for (int32_t j = 0; j < FrameHeight; ++j)
    for (int32_t i = 0; i < FrameWidth; ++i) {
      uint8_t* p = DistortFront + (size_t(j) * size_t(FrameWidth) + size_t(i)) * 3;
      p[0] = uint8_t(4 * i), p[1] = uint8_t(5 * j), p[2] = uint8_t(i * j);
    }
  const int16_t x = FrameBufferX, y = FrameBufferY, xx = FrameBufferXX, yy = FrameBufferYY;
  for (int32_t tiles : {0, 2}) {
    Tiles = tiles;
    if (tiles) {
      FrameBufferXX = int16_t(x + FrameWidth / 2 - 1);
      FrameBufferYY = int16_t(y + FrameHeight / 2 - 1);
      TileInit();
    }
    std::memset(DistortResult, 0, bytes);
    DistortSetup(1);
    size_t first = 0, count = 0;
    for (size_t b = 0; b < bytes; ++b)
      if (DistortResult[b] != DistortFront[b] && count++ == 0) first = b;
    EXPECT_EQ(count, 0u) << "tiles " << tiles << ", first at pixel " << first / 3 << " byte " << first % 3 << ": "
                         << int(DistortResult[first]) << " for " << int(DistortFront[first]);
    EXPECT_EQ(DistortShownTile(), tiles ? 3 : 0);
  }
  Tiles = 0;
  FrameBufferX = x, FrameBufferY = y, FrameBufferXX = xx, FrameBufferYY = yy;
  TileInit();
}

// The outlines in the pop-up planes: shape 1 in colour 2, then shape 2 in colour 1, each as
// its two handle squares and one closed line through its points; an undefined shape draws
// nothing; clearing the overlay clears the pop-up planes to index 0.
TEST_F(DistortModule, OutlinesAreDrawnInThePopUpPlanes) {
  select(1);
  const float x = FrameBufferX, y = FrameBufferY;
  LassoSquare(&DistortShape1, x + 12, y + 4, x + 32, y + 24);
  LassoSquare(&DistortShape2, x + 2, y + 2, x + 52, y + 34);
  DistortShape2.Handle1[0] = x + 40, DistortShape2.Handle1[1] = y + 10;
  std::vector<irisgl::GLCall> log;
  const auto drawn = [&](void (*draw)()) {
    log.clear();
    irisgl::setCallLog(&log);
    draw();
    irisgl::setCallLog(nullptr);
    std::vector<std::string> out;
    for (const irisgl::GLCall& c : log) {
      std::string line = c.name;
      for (double a : c.args) line += " " + std::to_string(int(a));
      out.push_back(line);
    }
    return out;
  };
  // The pop-up index at a pixel of the frame area.
  const auto index = [&](int i, int j) {
    uint8_t v[4] = {};
    readsource(SRC_PUP);
    lrectread(Screencoord(x + i), Screencoord(y + j), Screencoord(x + i), Screencoord(y + j), reinterpret_cast<uint32_t*>(v));
    readsource(SRC_BACK);
    return int(v[3]);
  };
  const auto at = [&](float px, float py) { return std::to_string(int(px)) + " " + std::to_string(int(py)); };
  const auto shape = [&](const LassoShape& s) {
    std::vector<std::string> out = {"wmpack 16777215"};
    for (const float* h : {s.Handle1, s.Handle2}) out.push_back("rect " + at(h[0] - 7, h[1] - 7) + " " + at(h[0] + 7, h[1] + 7));
    out.push_back("bgnclosedline");
    for (int32_t k = 0; k < s.Count; ++k) out.push_back("v2f " + at(s.Points[k].x, s.Points[k].y));
    out.push_back("endclosedline");
    return out;
  };
  std::vector<std::string> want = shape(DistortShape1);
  const std::vector<std::string> second = shape(DistortShape2);
  want.insert(want.end(), second.begin(), second.end());
  DistortClearOverlay();
  EXPECT_EQ(drawn(DistortDrawShapes), want);
  EXPECT_EQ(getdrawmode(), NORMALDRAW);
  EXPECT_EQ(index(12, 14), 2) << "shape 1's left edge";
  EXPECT_EQ(index(2, 20), 1) << "shape 2's left edge";
  EXPECT_EQ(index(20, 14), 0) << "inside shape 1";
  EXPECT_EQ(drawn(DistortClearOverlay), (std::vector<std::string>{"wmpack 16777215", "cpack 0", "clear"}));
  EXPECT_EQ(index(12, 14), 0);
  DistortShape1.Count = 0;
  EXPECT_EQ(drawn(DistortDrawShapes), second);
  EXPECT_EQ(index(12, 14), 0);
}

TEST_F(DistortModule, FrontFramesAreReadOnlyWhenTheirNumberChanges) {
  select(4);
  // Entries 1 and 2 of the front clip show the same frame-store frame (given back after the
  // test, so that the clip's frames are freed once each).
  const int32_t second = FrontFramePtr[1].No;
  FrontFramePtr[1].No = FrontFramePtr[0].No;
  served.clear();
  CurrentFrontFrame = -1;
  DistortLoadedFrame = 0;
  struct Step {
    int32_t frame, result, loaded;
    size_t reads;
  } steps[] = {
      {1, 1, 1, 1},   // read
      {2, 1, 2, 1},   // the same frame-store frame: not read again
      {2, 0, 2, 1},   // the same frame
      {9, 1, 4, 2},   // beyond the clip: its last frame
      {40, 0, 4, 2},  // still its last frame
      {0, 1, 1, 3},   // below 1: the first
  };
  for (const Step& s : steps) {
    EXPECT_EQ(DistortLoadFrames(s.frame), s.result) << s.frame;
    EXPECT_EQ(DistortLoadedFrame, s.loaded) << s.frame;
    EXPECT_EQ(served.size(), s.reads) << s.frame;
  }
  EXPECT_EQ(CurrentFrontFrame, FrontFramePtr[0].No);
  EXPECT_EQ(served.back(), FrontFramePtr[0].No);
  FrontFramePtr[1].No = second;
}

}  // namespace
