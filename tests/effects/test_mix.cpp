// The Mix module over the effect tests' file-backed store: a result clip processed from two
// patterned clips by a keyed share, against a blend written here from the three dissolve
// types' rules; the copies at 0 and 100 %; the quick share; the check hook's skips.
#include "channels/chEdit.h"
#include "effects/dissolve.h"
#include "effects/effects.h"
#include "effects/mix.h"
#include "shell/graphics.h"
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

}  // namespace
