// The Format menu as tables of output sources: which source frames (or which pair of fields)
// each result entry shows, with the field parity of the video standard and field dominance.
#include <string>
#include <vector>

#include "desktop/format.h"
#include "tests/desktop/render_fixture.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/frames_named.h"

namespace {

class Format : public RenderFixture {
 protected:
  // Frame i of a painted clip: grey 20 + 10 i.
  static ClipStruct* painted(int16_t reel, int32_t n) {
    return clipOf(reel, n, [](int32_t i) { return grey(uint8_t(20 + 10 * i)); });
  }
  static std::string index(uint8_t v) { return std::to_string((int(v) - 20) / 10); }

  // The result's entries: "i" for a re-used source frame, "i*" for a new picture of frame i,
  // "a+b" for a new picture whose even rows come from a and odd rows from b.
  static std::string sources(const ClipStruct* source, const ClipStruct* result) {
    std::string s;
    for (int32_t k = 0; k < result->Frames; ++k) {
      if (k) s += " ";
      const int32_t no = result->Frame[k].No;
      int32_t reused = -1;
      for (int32_t i = 0; i < source->Frames; ++i)
        if (source->Frame[i].No == no) reused = i;
      if (reused >= 0) {
        s += std::to_string(reused);
        continue;
      }
      const Picture p = read(no);
      const size_t row = size_t(Width) * 3;
      s += p[0] == p[row] ? index(p[0]) + "*" : index(p[0]) + "+" + index(p[row]);
    }
    return s;
  }
  ClipStruct* run(void (*render)(), int16_t reel = 1) {
    destination(reel);
    render();
    return lastClip(reel);
  }
};

TEST_F(Format, FilmCompressAndExpandFollowTheCadence) {
  struct Case {
    const char* what;
    void (*render)();
    int32_t frames, picked;
    const char* want;
  } cases[] = {
      {"compress picked at 0", FormatDoFilmCompress, 10, 0, "0 1 2 3+4 5 6 7 8+9"},
      {"compress picked at 1 skips frame 0", FormatDoFilmCompress, 10, 1, "1 2 3 4+5 6 7 8"},
      {"compress, a trailing position 3 gives nothing", FormatDoFilmCompress, 4, 0, "0 1 2"},
      {"expand 4 to 5", FormatDoFilmExpand, 4, 0, "0 1+0 2+1 2 3"},
      {"expand 6 to 7", FormatDoFilmExpand, 6, 0, "0 1+0 2+1 2 3 4 5+4"},
  };
  for (const Case& c : cases) {
    ClipStruct* f = painted(0, c.frames);
    front(0, f);
    FrontFrame = c.picked;
    dominance = 0;
    EXPECT_EQ(sources(f, run(c.render)), c.want) << c.what;
    EXPECT_EQ(dominance, 0) << "the dominance is restored: " << c.what;
  }
  expectReferencesMatchHolders();
}

TEST_F(Format, InterleaveDealAndReverseDominance) {
  ClipStruct* abc = painted(0, 3);
  ClipStruct* five = clipOf(0, 5, [](int32_t i) { return grey(uint8_t(200 + i)); });
  ClipStruct* two = clipOf(0, 2, [](int32_t i) { return grey(uint8_t(220 + i)); });
  auto names = [&](const ClipStruct* r) {
    std::string s;
    for (int32_t k = 0; k < r->Frames; ++k)
      for (auto [clip, letters] : {std::pair{abc, "abc"}, std::pair{five, "12345"}, std::pair{two, "12"}})
        for (int32_t i = 0; i < clip->Frames; ++i)
          if (clip->Frame[i].No == r->Frame[k].No) s += letters[i];
    return s;
  };
  InterleaveNumeric.Value = 2;
  front(0, abc);
  back(0, five);
  EXPECT_EQ(names(run(FormatDoInterleave)), "a12b34c5");
  back(0, two);
  EXPECT_EQ(names(run(FormatDoInterleave)), "a12");
  InterleaveNumeric.Value = 1;

  // Deal into more clips than frames: one clip a frame.
  front(0, five);
  DealNumeric.Value = 2;
  const int16_t before = Reel[2].ClipCount;
  run(FormatDoDeal, 2);
  ASSERT_EQ(Reel[2].ClipCount, before + 2);
  EXPECT_EQ(names(Clip[2][before]), "135");
  EXPECT_EQ(names(Clip[2][before + 1]), "24");
  DealNumeric.Value = 9;
  run(FormatDoDeal, 3);
  ASSERT_EQ(Reel[3].ClipCount, 5);
  for (int16_t c = 0; c < 5; ++c) EXPECT_EQ(names(Clip[3][c]), std::string(1, char('1' + c)));
  DealNumeric.Value = 2;

  // One frame: nothing to join. Two frames: field 2 of the first over field 1 of the second,
  // the order of the fields reversed (PAL, dominance 1: field 1 is the even rows).
  ClipStruct* one = painted(4, 1);
  front(4, one);
  EXPECT_EQ(run(FormatDoReverseDominance, 5)->Frames, 0);
  ClipStruct* pair = painted(4, 2);
  front(4, pair);
  EXPECT_EQ(sources(pair, run(FormatDoReverseDominance, 5)), "1+0");
  EXPECT_EQ(dominance, 1);
  expectReferencesMatchHolders();
}

TEST_F(Format, FieldOneFollowsTheStandardAndDominance) {
  // Field 1 holds the even rows for PAL with dominance 1 and NTSC with dominance 0.
  struct Case {
    int32_t standard, dominance;
    const char* interlaced;
    bool fieldOneEven;
  } cases[] = {{0, 1, "0+1 2+3", true}, {1, 0, "0+1 2+3", true}, {0, 0, "1+0 3+2", false}, {1, 1, "1+0 3+2", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "standard " << c.standard << " dominance " << c.dominance);
    standard = c.standard;
    dominance = c.dominance;
    ClipStruct* f = painted(0, 5);
    front(0, f);
    ClipStruct* r = run(FormatDoInterlace);
    EXPECT_EQ(sources(f, r), c.interlaced) << "five frames give two, the last dropped";

    // De-interlace of a frame whose rows differ: field 1 keeps its own rows first.
    ClipStruct* rows = clipOf(2, 1, [](int32_t) {
      Picture p(bytes());
      for (size_t k = 0; k < p.size(); ++k) p[k] = uint8_t(10 * (k / (size_t(Width) * 3)));
      return p;
    });
    rows->Frame[0].State = 0x1;
    front(2, rows);
    DeInterlaceInterp = 0;
    ClipStruct* d = run(FormatDoDeInterlace, 3);
    ASSERT_EQ(d->Frames, 2);
    for (int32_t field = 0; field < 2; ++field) {
      const Picture p = read(d->Frame[field].No);
      const int32_t own = (field == 0) == c.fieldOneEven ? 0 : 1;
      for (int32_t y = own; y < Height; y += 2) EXPECT_EQ(p[size_t(y) * Width * 3], 10 * y) << field << " " << y;
      EXPECT_EQ(d->Frame[field].State, 0) << "the marks are cleared";
    }
    DeInterlaceInterp = 1;
  }
  ClipStruct* single = painted(0, 1);
  front(0, single);
  destination(1);
  EXPECT_EQ(RaisedError(FormatDoInterlace), 512);
  standard = 0;
  dominance = 1;
}

TEST_F(Format, FieldMergeSharesHeldFramesSeparationAndCombination) {
  ClipStruct* f = painted(0, 2);
  ClipStruct* held = heldClip(0, f, {0, 0, 0, 1});
  front(0, held);
  ClipStruct* r = run(FormatDoFieldMerge);
  ASSERT_EQ(r->Frames, 4);
  EXPECT_EQ(r->Frame[0].No, r->Frame[1].No);
  EXPECT_EQ(r->Frame[1].No, r->Frame[2].No);
  EXPECT_NE(r->Frame[2].No, r->Frame[3].No);
  EXPECT_EQ(getFrameRef(r->Frame[0].No), 3);
  EXPECT_EQ(read(r->Frame[0].No), grey(20)) << "a flat picture stays flat";

  ClipStruct* colour = clipOf(2, 2, [](int32_t i) { return flat(uint8_t(10 + i), uint8_t(50 + i), uint8_t(90 + i)); });
  front(2, colour);
  SeparationType = 1;
  ClipStruct* s = run(FormatDoSeparation, 3);
  EXPECT_STREQ(s->Name, "green separation");
  ASSERT_EQ(s->Frames, 2);
  EXPECT_EQ(read(s->Frame[1].No), grey(51));
  SeparationType = 0;

  ClipStruct* a = clipOf(4, 3, [](int32_t i) { return flat(1, 2, uint8_t(100 + i)); });
  ClipStruct* b = clipOf(4, 2, [](int32_t i) { return flat(3, uint8_t(150 + i), 4); });
  ClipStruct* c = clipOf(4, 4, [](int32_t i) { return flat(uint8_t(200 + i), 5, 6); });
  front(4, a);
  back(4, b);
  matte(4, c);
  ClipStruct* k = run(FormatDoCombination, 5);
  ASSERT_EQ(k->Frames, 2);
  EXPECT_EQ(read(k->Frame[1].No), flat(201, 151, 101));
  expectReferencesMatchHolders();
}

// A store write that fails ends the action with the store's error 116; every new frame taken
// is named by its entry in the result.
TEST_F(Format, AFailedWriteLeavesEveryNewFrameInTheResult) {
  struct Case {
    const char* what;
    void (*render)();
    std::vector<int32_t> entries;  // the front's entries, as frames of a painted clip
  };
  const Case cases[] = {
      {"de-interlace", FormatDoDeInterlace, {0, 1}},
      {"interlace", FormatDoInterlace, {0, 1, 2, 3}},
      {"field merge", FormatDoFieldMerge, {1, 0}},
  };
  ClipStruct* f = painted(0, 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    front(0, heldClip(0, f, c.entries));
    destination(1);
    const int16_t results = Reel[1].ClipCount;
    int32_t error = 0;
    {
      const FileSizeLimit limit(32);
      error = RaisedError(c.render);
    }
    ERROR_FatalFlag = 0;
    EXPECT_EQ(error, 116);
    EXPECT_EQ(Reel[1].ClipCount, results + 1) << "the result stays on the reel";
    EXPECT_EQ(FramesNoEntryNames(), 0) << "a frame taken that no entry names";
    expectReferencesMatchHolders();
  }
}

}  // namespace
