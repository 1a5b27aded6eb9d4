// The Mix module over the effect tests' file-backed store: a result clip processed from two
// patterned clips by a keyed share, against a blend written here from the three dissolve
// types' rules; the copies at 0 and 100 %; the quick share; the check hook's skips; Mix same
// and Mix edit after a failed find or a deleted clip; a setup's frame count at the int limits.
#include <climits>

#include "channels/chEdit.h"
#include "effects/dissolve.h"
#include "effects/effects.h"
#include "effects/mix.h"
#include "frames/frames.h"
#include "shell/graphics.h"
#include "shell/neighbours.h"
#include "tests/effects/module_fixture.h"

namespace {

using Picture = std::vector<uint8_t>;

class MixTest : public ModuleFixture {
 protected:
  void SetUp() override {
    ModuleFixture::SetUp();
    alpha = GraphicsAlpha;
    GraphicsAlpha = 0;
    MixInit();
    MixResetAll();
    MixInfo.quick = 0;
    MixInfo.fieldMode = 0;
    MixInfo.frontFrame = MixInfo.backFrame = 0;
    for (int32_t& s : MixInfo.slip) s = 0;
    MixQuickParam.numeric.FloatValue = 50.0f;
  }
  void TearDown() override {
    GraphicsAlpha = alpha;
    MixInfo.clip[0] = MixInfo.clip[1] = nullptr;
    MixInfo.role[0] = MixInfo.role[1] = nullptr;
    MixInfo.quick = 0;
    MixClipSet = ClipSet{};
    ModuleFixture::TearDown();
  }

  // A clip of n frames whose bytes vary with the frame, the byte and the clip's seed.
  ClipRecord* patterned(int16_t reel, int32_t n, uint32_t seed) {
    ClipRecord* rec = ReelDoAllocateClip(reel, n, -1);
    for (int32_t i = 0; i < n; ++i) {
      Picture p(size_t(FramePageSize), 0);
      uint32_t x = seed * 2654435761u + uint32_t(i) * 40503u;
      for (int32_t b = 0; b < FrameByteSize; ++b) {
        x = x * 1103515245u + 12345u;
        p[size_t(b)] = uint8_t(x >> 24);
      }
      const int32_t no = ::allocFreeFrame();
      ::WriteFrame(no, p.data());
      rec->Frame[i].No = no;
      sources[no] = Picture(p.begin(), p.begin() + FrameByteSize);
    }
    return rec;
  }
  Picture stored(int32_t no) {
    Picture p(size_t(FramePageSize), 0);
    ::ReadFrame(no, p.data());
    p.resize(size_t(FrameByteSize));
    return p;
  }
  // The mix of front share m (0 to 1) as the dissolve types define it, pixel by pixel.
  static Picture expected(const Picture& front, const Picture& back, float m, int type) {
    if (m == 0.0f) return back;
    if (m == 1.0f) return front;
    const float w = 1.0f - m;
    Picture d(front.size());
    if (type == 0) {
      for (size_t i = 0; i < d.size(); ++i) {
        const int share = int(float(back[i]) * w), own = front[i] - int(float(front[i]) * w);
        d[i] = uint8_t(own + share);
      }
      return d;
    }
    const float sb = w < 0.5f ? 2.0f * w : 1.0f, sa = w < 0.5f ? 1.0f : 2.0f * (1.0f - w);
    for (size_t i = 0; i < d.size(); i += 3) {
      int a[3], b[3];
      for (int c = 0; c < 3; ++c) {
        const int av = type == 2 ? 255 - front[i + c] : front[i + c];
        const int bv = type == 2 ? 255 - back[i + c] : back[i + c];
        a[c] = int(float(av) * sa);
        b[c] = int(float(bv) * sb);
      }
      const int la = 21 * a[0] + 156 * a[1] + 79 * a[2], lb = 21 * b[0] + 156 * b[1] + 79 * b[2];
      const int* won = la < lb ? b : a;
      for (int c = 0; c < 3; ++c) d[i + c] = uint8_t(type == 2 ? 255 - won[c] : won[c]);
    }
    return d;
  }
  void keys(std::initializer_list<std::pair<float, float>> frameValue) {
    ChClear(MixChannel);
    ChSetInterpType(MixChannel, ChInterpLinear);
    for (auto [f, v] : frameValue) {
      ChSetValue(MixChannel, v);
      ChKey(MixChannel, f, 1);
    }
  }
  void enterMix(int32_t n) {
    MixInfo.clip[0] = front = patterned(1, n, 7);
    MixInfo.clip[1] = back = patterned(2, n, 11);
    DestinationReel = 5;
    DestinationClip = -1;
    MixSetup();
  }

  int32_t alpha = 0;
  ClipRecord* front = nullptr;
  ClipRecord* back = nullptr;
  std::map<int32_t, Picture> sources;
};

TEST_F(MixTest, ProcessBlendsTheTwoClipsByTheKeyedShareForEachType) {
  for (int type : {0, 1, 2}) {
    SCOPED_TRACE(type);
    enterMix(10);
    keys({{1.0f, 0.0f}, {10.0f, 100.0f}});
    MixOperation = type;
    ModuleFrameNumeric.Value = 1;
    ModuleProcess();
    ASSERT_NE(DestinationClipPtr, nullptr);
    ASSERT_EQ(DestinationClipPtr->Frames, 10);
    for (int32_t i = 0; i < 10; ++i) {
      const float m = ChGetInterpolatedValue(MixChannel, float(i + 1)) / 100.0f;
      const Picture want = expected(sources[no(front, i)], sources[no(back, i)], m, type);
      EXPECT_TRUE(stored(DestinationClipPtr->Frame[i].No) == want) << "frame " << i + 1 << " at " << m;
    }
    // 0 % is the back frame and 100 % the front one, byte for byte.
    EXPECT_EQ(stored(DestinationClipPtr->Frame[0].No), sources[no(back, 0)]);
    EXPECT_EQ(stored(DestinationClipPtr->Frame[9].No), sources[no(front, 9)]);
    for (int16_t r : {1, 2, 5}) ClipDelete(r, 0);
  }
}

TEST_F(MixTest, QuickModeTakesItsOwnShareForBothFields) {
  enterMix(3);
  keys({{1.0f, 0.0f}});
  MixInfo.quick = 1;
  MixInfo.fieldMode = 1;
  MixQuickParam.numeric.FloatValue = 100.0f;
  MixParam.numeric.FloatValue = 12.0f;
  ModuleProcess();
  ASSERT_EQ(DestinationClipPtr->Frames, 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(stored(DestinationClipPtr->Frame[i].No), sources[no(front, i)]) << i;
  // The parameter item keeps what it showed.
  EXPECT_EQ(MixParam.numeric.FloatValue, 12.0f);
}

TEST_F(MixTest, FieldsTakeTheShareHalfAFrameLater) {
  enterMix(2);
  keys({{1.0f, 0.0f}, {2.0f, 100.0f}});
  MixInfo.fieldMode = 1;
  ModuleFrameNumeric.Value = 1;
  ModuleFrameChanged();
  MixRender(1, 1);
  // The first field at 0 % (the back frame), the second at 50 %.
  const Picture f = sources[no(front, 0)], b = sources[no(back, 0)];
  const Picture half = expected(f, b, 0.5f, 0);
  const Picture got(MixInfo.result, MixInfo.result + FrameByteSize);
  const size_t line = size_t(FrameWidth) * 3;
  size_t backLines = 0, halfLines = 0;
  for (size_t y = 0; y < size_t(FrameHeight); ++y) {
    const auto at = [&](const Picture& p) { return std::equal(got.begin() + y * line, got.begin() + (y + 1) * line, p.begin() + y * line); };
    if (at(b)) ++backLines;
    else if (at(half)) ++halfLines;
  }
  EXPECT_EQ(backLines, size_t(FrameHeight) / 2);
  EXPECT_EQ(halfLines, size_t(FrameHeight) / 2);
  EXPECT_FLOAT_EQ(MixParam.numeric.FloatValue, 0.0f);
}

TEST_F(MixTest, TheCheckSkipsAFrameAlreadyRenderedWithTheSameShare) {
  enterMix(4);
  keys({{1.0f, 20.0f}, {4.0f, 80.0f}});
  ModuleFrameNumeric.Value = 2;
  ModuleCurrentFrame();
  EXPECT_EQ(MixCheck(2), 0);
  EXPECT_EQ(MixCheck(3), 1);
  // A new key at the frame changes its share.
  ChSetValue(MixChannel, 90.0f);
  ChKey(MixChannel, 2.0f, 1);
  EXPECT_EQ(MixCheck(2), 1);
  ModuleCurrentFrame();
  EXPECT_EQ(MixCheck(2), 0);
  // Field mode compares the second field's share too; the mode change renders again.
  MixInfo.fieldMode = 1;
  EXPECT_EQ(MixCheck(2), 1);
  ModuleSetProcessingMode();
  EXPECT_EQ(MixCheck(2), 0);
  // Rendering without drawing does not count.
  ChSetValue(MixChannel, 10.0f);
  ChKey(MixChannel, 2.0f, 1);
  MixRender(2, 0);
  EXPECT_EQ(MixCheck(2), 1);
}

TEST_F(MixTest, DefaultsAndAMissingSelection) {
  MixOperation = 2;
  keys({{3.0f, 10.0f}, {5.0f, 20.0f}});
  MixResetAll();
  EXPECT_EQ(MixOperation, 0);
  ASSERT_EQ(ChGetSize(MixChannel), 1);
  EXPECT_EQ(ChKeyGetFrame(ChGetKeyFromIndex(MixChannel, 0)), 1.0f);
  EXPECT_EQ(ChKeyGetValue(ChGetKeyFromIndex(MixChannel, 0)), 50.0f);
  float lo = 0, hi = 0;
  EXPECT_EQ(ChGetValueClipping(MixChannel, &lo, &hi), 1);
  EXPECT_EQ(lo, 0.0f);
  EXPECT_EQ(hi, 100.0f);
  EXPECT_EQ(ChGetInterpType(MixChannel), ChInterpLinear);
  EXPECT_EQ(CeGetTopLevelChannel(MixInfo.channelEditor), MixChannel);
  MixClipSet = ClipSet{};
  EXPECT_EQ(errorOf(MixSame), 331);
}

// A setup file may hold any frame count: loaded into the open page, the time line's ends and
// steps stay within the int range (the current frame is kept in a float on the way).
TEST_F(MixTest, ASetupsFrameCountAtTheIntLimitsLoadsAndSteps) {
  std::snprintf(MixDirectory, sizeof MixDirectory, "%s", ZELKO_TEST_TMP);
  for (int32_t n : {INT32_MIN, -5, 0, 2147483520, INT32_MAX}) {
    SCOPED_TRACE(n);
    enterMix(3);
    std::FILE* f = std::fopen((std::string(ZELKO_TEST_TMP) + "/frames.mix").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "MixFileVersion 1.0\nx\n\nTotalFrames %d\nEnd\n", n);
    std::fclose(f);
    std::string name = "frames";
    MixLoadFromLibrary(name.data());
    EXPECT_EQ(ModuleFramesNumeric.Value, n);
    EXPECT_EQ(ModuleFrameNumeric.Max, n);
    EXPECT_LE(ModuleFrameNumeric.Value, n);
    ModuleLast();
    EXPECT_EQ(ModuleFrameNumeric.Value, n);
    ModuleFirst();
    EXPECT_EQ(ModuleFrameNumeric.Value, 1);
    ModuleStepForward();
    EXPECT_EQ(ModuleFrameNumeric.Value, n > 1 ? 2 : 1);
    ModuleEnd(&MixInfo);
    for (int16_t r : {1, 2}) ClipDelete(r, 0);
  }
  MixDirectory[0] = 0;
}

// Mix same and Mix edit, the destination picked on reel 5 (a new clip) as a press on the reel
// ends the pick. The clips here have no clip objects: a saved selection keeps no identity for
// them, so finding it again leaves the roles as they are.
class MixSelection : public MixTest {
 protected:
  void SetUp() override {
    MixTest::SetUp();
    MixSameFlag = 0;
    MixClipSet = ClipSet{};
    MixInfo.clip[0] = MixInfo.clip[1] = nullptr;
    ShellNeighbours.QueueCheck = pickDestination;
  }
  void TearDown() override {
    ShellNeighbours.QueueCheck = nullptr;
    MixSameFlag = 0;
    MixTest::TearDown();
  }
  static void pickDestination() {
    if (!ReelSelectFlag) return;
    ReelSelectFlag = 0;
    SelectedReel = 5;
    SelectedClip = -1;
    SelectedFrame = 0;
    ScriptedPen::script.push_back({600, 5, 1018});
  }
  // A saved selection whose front clip is nowhere to be found.
  static ClipSet unfindable() {
    ClipSet s{};
    s.Valid = 1;
    s.Entry[0].Id.host = 1;
    std::snprintf(s.Entry[0].Name, sizeof s.Entry[0].Name, "%s", "gone");
    return s;
  }
  // Front and back clips of 6 frames selected on the desktop.
  void select() {
    FrontClipPtr = front = patterned(1, 6, 7);
    BackClipPtr = back = patterned(2, 6, 11);
    FrontFrame = BackFrame = 0;
  }
  void clear() {
    ModuleEnd(&MixInfo);
    for (int16_t r : {1, 2, 5})
      while (Reel[r].ClipCount) ClipDelete(r, 0);
    MixSameFlag = 0;
    MixClipSet = ClipSet{};
  }
  static bool onTheDesktop(const ClipRecord* rec) {
    for (int16_t r = 0; r < ReelCount; ++r)
      for (int16_t c = 0; c < Reel[r].ClipCount; ++c)
        if (Clip[r][c] == rec) return true;
    return false;
  }
};

// A clip of the Mix same may go before the Mix edit that follows: the edit finds the clips
// again and never opens on a record the desktop freed.
TEST_F(MixSelection, MixEditAfterMixSameFindsItsClipsAgain) {
  struct Case {
    const char* what;
    int16_t deleted;
    bool sameAgain;  // a second Mix same that cannot find the saved front clip
    int32_t error;
  };
  for (const Case& k : {Case{"front clip deleted", 1, false, 0}, Case{"back clip deleted", 2, false, 0},
                        Case{"front clip deleted and not found again", 1, true, 332}}) {
    SCOPED_TRACE(k.what);
    select();
    ClipSetSave(&MixClipSet);  // as the Mix select before
    ASSERT_EQ(errorOf(MixSame), 0);
    ASSERT_NE(DestinationClipPtr, nullptr);
    EXPECT_EQ(DestinationClipPtr->Frames, 6);
    ModuleEnd(&MixInfo);
    const ClipRecord* kept = k.deleted == 1 ? back : front;
    ClipDelete(k.deleted, 0);
    if (k.sameAgain) {
      MixClipSet = unfindable();
      EXPECT_EQ(errorOf(MixSame), 332);
    }
    EXPECT_EQ(errorOf(MixEdit), k.error);
    if (k.error == 0) {
      for (const ClipRecord* c : MixInfo.clip) EXPECT_TRUE(!c || onTheDesktop(c)) << c;
      EXPECT_EQ(MixInfo.clip[k.deleted == 1 ? 0 : 1], nullptr);
      EXPECT_EQ(MixInfo.clip[k.deleted == 1 ? 1 : 0], kept);
      EXPECT_EQ(ModuleFramesNumeric.Value, 6);
    }
    clear();
  }
}

// The page's front or back clip deleted (a background load ending with nothing) or cut short
// while the page is open: the frame changes, the frame field's title and a process read only
// what the desktop still holds; a deleted input reads as none and the other plays on.
TEST_F(MixSelection, AClipDeletedOrCutUnderTheOpenPageIsReadOnlyAsFarAsItGoes) {
  struct Case {
    const char* what;
    int16_t reel;  // 1 the front clip, 2 the back clip
    int32_t keep;  // the frames it keeps; -1 deleted
  };
  for (const Case& k : {Case{"front clip deleted", 1, -1}, Case{"back clip deleted", 2, -1},
                        Case{"front clip cut to 2", 1, 2}}) {
    SCOPED_TRACE(k.what);
    select();
    ASSERT_EQ(errorOf(MixEdit), 0);
    const int input = k.reel - 1;
    ClipRecord* changed = input == 0 ? front : back;
    ClipRecord* other = input == 0 ? back : front;
    if (k.keep < 0) {
      ClipDelete(k.reel, 0);
    } else {
      for (int32_t i = k.keep; i < changed->Frames; ++i) decFrameRef(changed->Frame[i].No);
      changed->Frames = k.keep;
    }
    ModuleFrameNumeric.Value = 5;
    ModuleFrameChanged();
    ModuleCurrentFrame();
    char title[ClipTimeStampSize];
    for (int32_t shown : {1, 2}) {
      MixInfo.display = shown;
      ModuleViewFrameTitle(title);
    }
    MixInfo.display = 15;
    ASSERT_EQ(errorOf(ModuleProcess), 0);
    ASSERT_NE(DestinationClipPtr, nullptr);
    EXPECT_EQ(DestinationClipPtr->Frames, 2);
    // Frames 5 and 6 processed: the other input read its sixth frame last, a cut one its last.
    const auto held = [](int i) { return Picture(MixInfo.buffer[i], MixInfo.buffer[i] + FrameByteSize); };
    EXPECT_EQ(held(1 - input), sources[no(other, 5)]);
    if (k.keep > 0) {
      EXPECT_EQ(held(input), sources[no(changed, k.keep - 1)]);
    } else {
      EXPECT_EQ(MixInfo.clip[input], nullptr);
    }
    clear();
  }
}

// A Mix same that fails leaves no selection to edit "the same": the Mix edit that follows
// takes the front and back clips selected on the desktop, and saves them.
TEST_F(MixSelection, AFailedMixSameLeavesMixEditOnTheSelection) {
  struct Case {
    const char* what;
    ClipSet saved;
    int32_t error;
  };
  for (const Case& k : {Case{"no saved selection", ClipSet{}, 331}, Case{"a saved clip not found", unfindable(), 332}}) {
    SCOPED_TRACE(k.what);
    select();
    MixClipSet = k.saved;
    EXPECT_EQ(errorOf(MixSame), k.error);
    EXPECT_EQ(errorOf(MixEdit), 0);
    EXPECT_EQ(MixInfo.clip[0], front);
    EXPECT_EQ(MixInfo.clip[1], back);
    EXPECT_EQ(ModuleFramesNumeric.Value, 6);
    EXPECT_EQ(MixClipSet.Valid, 1);
    EXPECT_EQ(MixClipSet.Entry[0].Id.host, 0);
    clear();
  }
}

}  // namespace
