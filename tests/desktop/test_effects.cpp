// The Effects menu: the matte composite against the matte formula, the time slice's length
// rule and where its bands come from.
#include <cmath>

#include "desktop/effects.h"
#include "tests/desktop/render_fixture.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/frames_named.h"

namespace {

class Effects : public RenderFixture {};

// Pixel p of frame i of a clip: a value that differs by clip, frame and pixel.
uint8_t value(int clip, int32_t i, size_t p) { return uint8_t((clip * 71 + i * 13 + p * 7) % 256); }

TEST_F(Effects, CompositeIsAsLongAsTheShortestInputAndFollowsTheMatteFormula) {
  ClipStruct* f = clipOf(0, 100, [](int32_t i) {
    Picture p(bytes());
    for (size_t k = 0; k < p.size(); ++k) p[k] = value(1, i, k);
    return p;
  });
  ClipStruct* b = clipOf(1, 80, [](int32_t i) {
    Picture p(bytes());
    for (size_t k = 0; k < p.size(); ++k) p[k] = value(2, i, k);
    return p;
  });
  ClipStruct* m = clipOf(2, 90, [](int32_t i) {
    Picture p(bytes());
    for (size_t k = 0; k < p.size(); ++k) p[k] = value(3, i, k);
    return p;
  });
  struct Case {
    float opacity, background;
    int32_t invert;
  } cases[] = {{100, 100, 0}, {100, 100, 1}, {50, 100, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opacity + c.invert);
    front(0, f);
    back(1, b);
    matte(2, m);
    FrontFrame = 40;  // the inputs start at their first frame whatever was picked
    destination(3);
    CompositeFrontOpacityNumeric.FloatValue = c.opacity;
    CompositeBackgroundNumeric.FloatValue = c.background;
    CompositeInvertMatte = c.invert;
    EffectsDoComposite();
    ClipStruct* r = lastClip(3);
    ASSERT_EQ(r->Frames, 80);
    for (int32_t i = 0; i < 80; i += 13) {
      Picture got = read(r->Frame[i].No);
      for (size_t k = 0; k < bytes(); ++k) {
        // front x m/255 x opacity + back x (1 - m/255), each rounded; the inverted matte swaps
        // the weights.
        const double x = value(3, i, k) / 255.0, o = c.opacity / 100.0;
        const double wf = c.invert ? 1 - x : x, wb = c.invert ? x : 1 - x;
        const double want = std::floor(wf * o * value(1, i, k) + 0.5) + std::floor(wb * value(2, i, k) + 0.5);
        ASSERT_NEAR(got[k], std::min(want, 255.0), 1.0) << "frame " << i << " byte " << k;
      }
    }
    EXPECT_EQ(r->Frame[5].State, f->Frame[5].State);
  }
  CompositeFrontOpacityNumeric.FloatValue = CompositeBackgroundNumeric.FloatValue = 100;
  CompositeInvertMatte = 0;
  expectReferencesMatchHolders();
}

TEST_F(Effects, TimeSliceLengthNeedsOneFrameABand) {
  const int16_t height = FrameHeight, width = FrameWidth;
  struct Case {
    int16_t height;
    int32_t slices, type, bands;
  } cases[] = {{486, 1, 0, 486}, {486, 30, 0, 17}, {486, 486, 0, 1}, {486, 100, 0, 5}, {6, 4, 0, 2}, {8, 3, 1, 3}};
  for (const Case& c : cases) {
    FrameHeight = c.height;
    TimeSliceNumeric.Value = c.slices;
    TimeSliceType = c.type;
    EXPECT_EQ(EffectsTimeSliceBands(), c.bands) << c.height << " / " << c.slices;
  }
  FrameHeight = height;
  FrameWidth = width;
  // A front clip one frame short of the bands is refused before anything is made.
  FrameHeight = 486;
  TimeSliceNumeric.Value = 30;
  TimeSliceType = 0;
  ClipStruct* f = clipOf(0, 16, [](int32_t) { return grey(0); });
  front(0, f);
  destination(1);
  EXPECT_EQ(RaisedError(EffectsDoTimeSlice), 511);
  EXPECT_EQ(Reel[1].ClipCount, 0);
  FrameHeight = height;
  TimeSliceNumeric.Value = 1;
}

TEST_F(Effects, TimeSliceBandsComeFromSuccessiveFrames) {
  // Frame i is one colour: (i, 10 + i, 20 + i).
  ClipStruct* f = clipOf(0, 5, [](int32_t i) { return flat(uint8_t(i), uint8_t(10 + i), uint8_t(20 + i)); });
  struct Case {
    int32_t slices, type;
    int32_t frames;  // of the result
    // Source frame offset of every row (type 0) or column (type 1) of a result frame.
    std::vector<int32_t> band;
  } cases[] = {
      {1, 0, 0, {}},                    // six bands need six frames
      {2, 0, 3, {0, 0, 1, 1, 2, 2}},    // height 6: three bands of two rows
      {4, 0, 4, {0, 0, 0, 0, 1, 1}},    // the last band cut at the top row
      {3, 1, 3, {0, 0, 0, 1, 1, 1, 2, 2}},  // width 8: bands of columns, the last two wide
      {8, 1, 5, {0, 0, 0, 0, 0, 0, 0, 0}},  // one band: a copy of each frame
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.slices << " type " << c.type);
    TimeSliceNumeric.Value = c.slices;
    TimeSliceType = c.type;
    front(0, f);
    destination(1);
    const int16_t before = Reel[1].ClipCount;
    if (c.frames == 0) {
      EXPECT_EQ(RaisedError(EffectsDoTimeSlice), 511);
      continue;
    }
    EffectsDoTimeSlice();
    ASSERT_EQ(Reel[1].ClipCount, before + 1);
    ClipStruct* r = lastClip(1);
    ASSERT_EQ(r->Frames, c.frames);
    for (int32_t k = 0; k < r->Frames; ++k) {
      Picture got = read(r->Frame[k].No);
      for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x) {
          const int32_t s = c.band[size_t(c.type ? x : y)];
          const uint8_t* p = &got[(size_t(y) * Width + size_t(x)) * 3];
          ASSERT_EQ(p[0], k + s) << k << " at " << x << "," << y;
          ASSERT_EQ(p[1], 10 + k + s);
          ASSERT_EQ(p[2], 20 + k + s);
        }
    }
  }
  TimeSliceNumeric.Value = 1;
  TimeSliceType = 0;
  expectReferencesMatchHolders();
}

TEST_F(Effects, AnInterruptKeepsTheFramesMadeAndRaisesError5) {
  ClipStruct* f = clipOf(0, 4, [](int32_t i) { return grey(uint8_t(i)); });
  front(0, f);
  back(0, f);
  matte(0, f);
  destination(1);
  ReProcess = 1;  // the pen is down at the first check
  EXPECT_EQ(RaisedError(EffectsDoComposite), 5);
  ASSERT_EQ(Reel[1].ClipCount, 1);
  EXPECT_EQ(lastClip(1)->Frames, 1);
  EXPECT_EQ(AlphaF, nullptr) << "the blending tables are freed";
  expectReferencesMatchHolders();
}

TEST_F(Effects, AFullStoreStopsWithError113AndNoFrameMinusOne) {
  ClipStruct* f = clipOf(0, 3, [](int32_t i) { return grey(uint8_t(i)); });
  std::vector<int32_t> taken;
  while (getNbFreeFrames() > 1) taken.push_back(allocFreeFrame());
  front(0, f);
  back(0, f);
  matte(0, f);
  destination(1);
  EXPECT_EQ(RaisedError(EffectsDoComposite), 113);
  ClipStruct* r = lastClip(1);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Frames, 1);
  for (int32_t i = 0; i < r->Frames; ++i) EXPECT_GE(r->Frame[i].No, FramesDataFrames);
  for (int32_t t : taken) decFrameRef(t);
  expectReferencesMatchHolders();
}

// A store write that fails, or a source entry naming no frame of the partition (a damaged clip
// file), ends the render with the store's error 116; every frame taken for it is still named
// by an entry of the result, so deleting the result frees it.
TEST_F(Effects, AFailedReadOrWriteLeavesEveryFrameTakenInTheResult) {
  struct Case {
    const char* what;
    void (*render)();
    bool damagedMatte;  // the matte's first entry outside the partition; otherwise writes fail
  };
  const Case cases[] = {
      {"composite, a write", EffectsDoComposite, false},
      {"composite, a damaged matte entry", EffectsDoComposite, true},
      {"time slice, a write", EffectsDoTimeSlice, false},
  };
  ClipStruct* f = clipOf(0, 3, [](int32_t i) { return grey(uint8_t(30 * i)); });
  TimeSliceNumeric.Value = Height;
  TimeSliceType = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClipStruct* m = clipOf(0, 3, [](int32_t i) { return grey(uint8_t(200 + i)); });
    const int32_t kept = m->Frame[0].No;
    if (c.damagedMatte) m->Frame[0].No = FramesTotal;
    front(0, f);
    back(0, f);
    matte(0, m);
    destination(1);
    const int16_t results = Reel[1].ClipCount;
    int32_t error = 0;
    if (c.damagedMatte) {
      error = RaisedError(c.render);
    } else {
      const FileSizeLimit limit(32);
      error = RaisedError(c.render);
    }
    ERROR_FatalFlag = 0;
    m->Frame[0].No = kept;
    EXPECT_EQ(error, 116);
    EXPECT_EQ(Reel[1].ClipCount, results + 1) << "the result stays on the reel";
    EXPECT_EQ(FramesNoEntryNames(), 0) << "a frame taken that no entry names";
    expectReferencesMatchHolders();
  }
}

}  // namespace
