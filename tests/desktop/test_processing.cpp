// The Processing menu's averages on the software, plain hardware and tiled paths, against a
// mean computed here from the window's frames and weights.
#include <cmath>
#include <optional>

#include "base/message.h"
#include "desktop/format.h"
#include "desktop/processing.h"
#include "shell/tile.h"
#include "tests/desktop/render_fixture.h"
#include "tests/imgproc/gl_fixture.h"

namespace {

// Fixture for tests that run one render by several paths. A test calls usePath, then front and
// destination, runs the render and reads the result back through lastClip. The path is not an
// argument of the render: it follows from the globals GraphicsAcbuf and Tiles, so they and the
// window must always change together.
class Averages : public RenderFixture {
 protected:
  int16_t partitionHeight() const override { return 8; }  // four tiles need a height of 4 n

  // Goes back to the software state first, so a loop can call it repeatedly and a tiled pass
  // leaves nothing behind for the next one.
  void usePath(ProcessingPath path) {
    window.reset();
    GraphicsAcbuf = 0;
    Tiles = 0;
    if (path == ProcessingPath::Software) return;
    window.emplace(Width, 8, 3);
    ASSERT_TRUE(window->open());
    GraphicsAcbuf = 1;
    if (path == ProcessingPath::Tiled) {
      // The frame area holds a quarter of the frame: the frame passes through it tile by tile.
      Tiles = 2;
      // Both bounds are inclusive, hence the - 1: the area is Width / 2 by 4 pixels of a frame of
      // Width by 8.
      FrameBufferXX = int16_t(FrameBufferX + Width / 2 - 1);
      FrameBufferYY = int16_t(FrameBufferY + 8 / 2 - 1);
      TileInit();
    }
    // Checks that the globals really select the wanted path; otherwise a test could pass on one
    // path under another's name.
    ASSERT_EQ(ProcessingAccumulationPath(), path);
  }
  // The globals outlive the fixture, so they are put back here, or a later test would start on a
  // graphics path with no window.
  void TearDown() override {
    window.reset();
    GraphicsAcbuf = 0;
    Tiles = 0;
    RenderFixture::TearDown();
  }

  // Frames 0 to 6 differ at every byte and so do neighbouring bytes, so a wrong frame or a shifted
  // read shows. For example byte(2, 5) is 74 + 55 = 129, and byte(6, 10) is 332 % 256 = 76.
  static uint8_t byte(int32_t frame, size_t k) { return uint8_t((frame * 37 + k * 11) % 256); }

  // Source frames and whole weights of output i, as the Part defines the windows.
  static std::vector<std::pair<int32_t, int32_t>> window_(int32_t i, int32_t n, int32_t frames, int32_t type,
                                                          int32_t which) {
    std::vector<std::pair<int32_t, int32_t>> w;
    const int32_t h = n / 2;
    // Indexes past either end repeat the end frame, so the number of entries and their total
    // weight stay the same for every output.
    auto at = [frames](int32_t j) { return j < 0 ? 0 : j >= frames ? frames - 1 : j; };
    if (type == 0) {
      // With `which` 0 the window ends at frame i; otherwise it lies around i, with one more frame
      // before than after when n is even. For i = 0, n = 4 and `which` 1, it starts at -2 and
      // gives frames 0, 0, 0, 1.
      const int32_t first = which ? i - h : i - n + 1;
      for (int32_t j = first; j < first + n; ++j) w.push_back({at(j), 1});
    } else {
      // With `which` 0 the weights rise to n at frame i: 1, 2, 3 for n = 3. Otherwise they peak at
      // frame i: 1, 2, 1 for n = 3, and 1, 2, 3, 1 over frames i - 2 to i + 1 for n = 4.
      for (int32_t k = 0; k < n; ++k)
        w.push_back({at(which ? i + k - h : i + k - n + 1), !which || k <= h ? k + 1 : n - k});
    }
    return w;
  }

  std::optional<GraphicsWindow> window;
};

// PathNames must keep the same order, as the tests use one index for both.
const ProcessingPath Paths[] = {ProcessingPath::Software, ProcessingPath::Hardware, ProcessingPath::Tiled};
const char* const PathNames[] = {"software", "hardware", "tiled"};

TEST_F(Averages, EveryPathGivesTheMeanOfTheWindow) {
  constexpr int32_t F = 7;
  ClipStruct* f = clipOf(0, F, [](int32_t i) {
    Picture p(bytes());
    for (size_t k = 0; k < p.size(); ++k) p[k] = byte(i, k);
    return p;
  });
  // A different State in each frame, 0x100 to 0x700, tells which source entry an output was copied
  // from.
  for (int32_t i = 0; i < F; ++i) f->Frame[i].State = 0x100 * (i + 1);
  struct Case {
    // N = 1 is a plain copy, and N = 10 is longer than the clip: output 0 then averages frame 0
    // ten times.
    int32_t type, which, n;
  } cases[] = {{0, 0, 1}, {0, 0, 3}, {0, 1, 4}, {0, 1, 3}, {0, 0, 10}, {1, 0, 1}, {1, 1, 3}, {1, 0, 3}, {1, 1, 4}};
  for (int p = 0; p < 3; ++p) {
    usePath(Paths[p]);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << PathNames[p] << " type " << c.type << " which " << c.which << " N " << c.n);
      AverageType = c.type;
      AverageWhichFrames = c.which;
      AverageOverNumeric.Value = c.n;
      front(0, f);
      destination(1);
      ProcessingDoAverage();
      ClipStruct* r = lastClip(1);
      ASSERT_EQ(r->Frames, F);
      for (int32_t i = 0; i < F; ++i) {
        const auto w = window_(i, c.n, F, c.type, c.which);
        const Picture got = read(r->Frame[i].No);
        for (size_t k = 0; k < bytes(); ++k) {
          // A sum of 5 over a total of 3 gives 1 by the floor and (10 + 3) / 6 = 2 by the
          // rounding.
          int64_t sum = 0, total = 0;
          for (auto [frame, weight] : w) sum += int64_t(weight) * byte(frame, k), total += weight;
          // The software buffer's exact floor; the graphics rounds its floating-point sum.
          const int64_t want = Paths[p] == ProcessingPath::Software ? sum / total : (2 * sum + total) / (2 * total);
          ASSERT_EQ(got[k], want) << "output " << i << " byte " << k;
        }
        // The uniform average keeps the entry of the frame added last, the others frame i's.
        const int32_t source = c.type == 0 && Paths[p] != ProcessingPath::Tiled ? w.back().first : i;
        // For the uniform centred window of 3, output 0 adds frames 0, 0, 1 and so carries State
        // 0x200, except on the tiled path, where it carries 0x100.
        EXPECT_EQ(r->Frame[i].State, f->Frame[source].State) << "output " << i;
      }
    }
  }
  AverageType = AverageWhichFrames = 0;
  AverageOverNumeric.Value = 2;
  expectReferencesMatchHolders();
}

// Every source byte is 255, so any weights must give 255 and rounding cannot matter. With N = 1000
// and rising weights the total is 500500 and the sum 127627500, far beyond sixteen bits.
TEST_F(Averages, WhiteStaysWhiteWhereSixteenBitSumsWrapped) {
  ClipStruct* f = clipOf(0, 5, [](int32_t) { return grey(255); });
  for (int p = 0; p < 3; ++p) {
    usePath(Paths[p]);
    for (int32_t which : {0, 1})
      for (int32_t n : {20, 41, 1000}) {
        SCOPED_TRACE(testing::Message() << PathNames[p] << " which " << which << " N " << n);
        // N = 41 takes the uniform average, 20 and 1000 the weighted one.
        AverageType = n == 41 ? 0 : 1;
        AverageWhichFrames = which;
        AverageOverNumeric.Value = n;
        front(0, f);
        destination(1);
        ProcessingDoAverage();
        ClipStruct* r = lastClip(1);
        ASSERT_EQ(r->Frames, 5);
        for (int32_t i = 0; i < 5; ++i) ASSERT_EQ(read(r->Frame[i].No), grey(255)) << i;
      }
  }
  AverageType = AverageWhichFrames = 0;
  AverageOverNumeric.Value = 2;
}

TEST_F(Averages, CompoundAveragesGroupsAndDropsTheRest) {
  ClipStruct* f = clipOf(0, 7, [](int32_t i) {
    Picture p(bytes());
    for (size_t k = 0; k < p.size(); ++k) p[k] = byte(i, k);
    return p;
  });
  for (int p = 0; p < 3; ++p) {
    usePath(Paths[p]);
    for (int32_t m : {2, 3, 7}) {
      SCOPED_TRACE(testing::Message() << PathNames[p] << " M " << m);
      CompoundOverNumeric.Value = m;
      front(0, f);
      destination(1);
      ProcessingDoCompound();
      ClipStruct* r = lastClip(1);
      // Only whole groups make a frame: M = 2 gives three and M = 3 gives two, both leaving out
      // frame 6.
      ASSERT_EQ(r->Frames, 7 / m);
      for (int32_t j = 0; j < r->Frames; ++j) {
        const Picture got = read(r->Frame[j].No);
        for (size_t k = 0; k < bytes(); ++k) {
          int64_t sum = 0;
          for (int32_t i = j * m; i < j * m + m; ++i) sum += byte(i, k);
          // A half rounds up on the graphics paths: a sum of 5 with M = 2 is 2 in software and (10
          // + 2) / 4 = 3 there.
          const int64_t want = Paths[p] == ProcessingPath::Software ? sum / m : (2 * sum + m) / (2 * m);
          ASSERT_EQ(got[k], want) << "output " << j << " byte " << k;
        }
        EXPECT_EQ(r->Frame[j].State, 0);
      }
    }
  }
  // One more than the clip's seven frames, so not even one group is whole. This runs on the tiled
  // path, the last the loop selected.
  CompoundOverNumeric.Value = 8;
  front(0, f);
  destination(2);
  const int16_t before = Reel[2].ClipCount;
  EXPECT_EQ(RaisedError(ProcessingDoCompound), 510);
  EXPECT_EQ(Reel[2].ClipCount, before) << "no clip for a compound that cannot make a frame";
  CompoundOverNumeric.Value = 2;
  expectReferencesMatchHolders();
}

TEST_F(Averages, AnInterruptedTiledAverageDeletesItsClip) {
  ClipStruct* f = clipOf(0, 3, [](int32_t i) { return grey(uint8_t(i)); });
  usePath(ProcessingPath::Tiled);
  front(0, f);
  destination(1);
  ReProcess = 1;
  EXPECT_EQ(RaisedError(ProcessingDoAverage), 6);
  EXPECT_EQ(Reel[1].ClipCount, 0);
  usePath(ProcessingPath::Software);
  front(0, f);
  destination(1);
  ReProcess = 1;
  EXPECT_EQ(RaisedError(ProcessingDoAverage), 5);
  ASSERT_EQ(Reel[1].ClipCount, 1);
  EXPECT_EQ(lastClip(1)->Frames, 1) << "the frames made are kept";
  expectReferencesMatchHolders();
}

// A full store stops an average after two of four frames. A path that finishes each frame
// before the next keeps whole copies (N = 1); the tiled path, whose frames are still missing
// tiles, keeps no clip. Both with the store's own handler and without it.
TEST_F(Averages, AFullStoreKeepsOnlyWholeFrames) {
  ClipStruct* f = clipOf(0, 4, [](int32_t i) { return grey(uint8_t(40 + 40 * i)); });
  AverageType = AverageWhichFrames = 0;
  // With N = 1 each output equals its source frame, so the kept frames can be compared directly.
  AverageOverNumeric.Value = 1;
  for (bool handler : {true, false})
    for (int p = 0; p < 3; ++p) {
      SCOPED_TRACE(testing::Message() << PathNames[p] << (handler ? " with" : " without") << " the handler");
      usePath(Paths[p]);
      instFrameRefMapNoFrameHandler(handler ? FramesNoFrameHandler : nullptr);
      // Takes frames until two are free, so the third output finds none.
      std::vector<int32_t> held;
      while (getNbFreeFrames() > 2) held.push_back(allocFreeFrame());
      front(0, f);
      destination(1);
      EXPECT_EQ(RaisedError(ProcessingDoAverage), 113);
      // The handler and the held frames are given back before the checks, or the held frames would
      // still carry references that no clip entry accounts for.
      instFrameRefMapNoFrameHandler(nullptr);
      for (int32_t h : held) decFrameRef(h);
      if (Paths[p] == ProcessingPath::Tiled) {
        EXPECT_EQ(Reel[1].ClipCount, 0);
      } else {
        ASSERT_EQ(Reel[1].ClipCount, 1);
        ClipStruct* r = lastClip(1);
        ASSERT_EQ(r->Frames, 2);
        for (int32_t i = 0; i < 2; ++i) EXPECT_EQ(read(r->Frame[i].No), read(f->Frame[i].No)) << "output " << i;
      }
      expectReferencesMatchHolders();
      while (Reel[1].ClipCount) ClipDelete(1, int16_t(Reel[1].ClipCount - 1));
    }
  AverageOverNumeric.Value = 2;
}

// A render stopped by an error raised past the shared render steps (the store's handler, the
// tiled interrupt) must not leave its progress line for the next render to show as done:
// interleave shows no progress of its own, nor does a deal of an empty clip, which starts none.
TEST_F(Averages, AStoppedRenderLeavesNoProgressLine) {
  MessageRead(ZELKO_SOURCE_PATH("/home/bin/res/message.res"));
  ClipStruct* f = clipOf(0, 4, [](int32_t i) { return grey(uint8_t(40 + 40 * i)); });
  ClipStruct* b = clipOf(0, 4, [](int32_t i) { return grey(uint8_t(50 + 40 * i)); });
  struct Case {
    const char* name;
    ProcessingPath path;
    int32_t error;
    void (*render)();
  } cases[] = {
      {"negative on a full store", ProcessingPath::Software, 113,
       [] {
         instFrameRefMapNoFrameHandler(FramesNoFrameHandler);
         std::vector<int32_t> held;
         while (getNbFreeFrames() > 2) held.push_back(allocFreeFrame());
         // The error is caught here so that the handler and the held frames can be given back,
         // then raised again for the test's own RaisedError.
         const int32_t e = RaisedError(ProcessingDoNegative);
         instFrameRefMapNoFrameHandler(nullptr);
         for (int32_t h : held) decFrameRef(h);
         if (e) Error(e);
       }},
      {"interrupted tiled average", ProcessingPath::Tiled, 6,
       [] {
         ReProcess = 1;
         ProcessingDoAverage();
       }},
  };
  ClipStruct* empty = clipOf(0, 0, [](int32_t) { return grey(0); });
  struct Next {
    const char* name;
    ClipStruct* front;
    void (*render)();
  } nexts[] = {{"interleave", f, FormatDoInterleave}, {"deal of an empty clip", empty, FormatDoDeal}};
  // The stopped render is repeated before each following one, so neither depends on what the other
  // left.
  for (const Case& c : cases)
    for (const Next& next : nexts) {
      SCOPED_TRACE(testing::Message() << c.name << ", then " << next.name);
      usePath(c.path);
      front(0, f);
      destination(1);
      EXPECT_EQ(RaisedError(c.render), c.error);
      // Without this the next render could be interrupted too. The message is cleared as well, so
      // text found afterwards comes from the next render.
      ReProcess = 0;
      MessageClear();
      front(0, next.front);
      back(0, b);
      destination(2);
      next.render();
      EXPECT_STREQ(MessageBuffer, "");
    }
  expectReferencesMatchHolders();
}

}  // namespace
