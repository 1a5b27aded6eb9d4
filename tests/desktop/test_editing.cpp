// The Editing menu's rules as tables, and its actions on picked roles over the clip model.
#include <cmath>
#include <string>

#include "desktop/editing.h"
#include "desktop_fixture.h"
#include "edit_fixture.h"

namespace {

TEST(EditingCurve, SCurveAgainstItsFormula) {
  EXPECT_FLOAT_EQ(SCurve(0.2f, 0.2f, 0.5f), 0.5f);
  EXPECT_EQ(SCurve(0.3f, 0.1f, 1.0f), 1.0f);
  EXPECT_EQ(SCurve(0.3f, 0.1f, 0.0f), 0.0f);
  EXPECT_EQ(ErrorOf([] { SCurve(0.6f, 0.5f, 0.5f); }), 25);
  EXPECT_EQ(ErrorOf([] { SCurve(0.6f, 0.5f, 1.0f); }), 0);  // the ends come first
  const double pi = 3.14159265358979323846;
  struct Case {
    double a, b, t;
  } cases[] = {{0.2, 0.2, 0.1}, {0.2, 0.2, 0.2}, {0.25, 0.4, 0.5}, {0.1, 0.3, 0.85}, {0.5, 0.5, 0.75}, {0.0, 0.4, 0.3}};
  for (const Case& k : cases) {
    const double K = 1.0 / (1.0 - (k.a + k.b) * (1.0 - 2.0 / pi));
    double want;
    if (k.t < k.a) want = K * (2 * k.a / pi) * (1 - std::cos(pi * k.t / (2 * k.a)));
    else if (k.t <= 1 - k.b) want = K * (2 * k.a / pi + k.t - k.a);
    else want = K * (2 * k.a / pi + (1 - k.a - k.b) + (2 * k.b / pi) * std::sin(pi * (k.t - (1 - k.b)) / (2 * k.b)));
    EXPECT_NEAR(SCurve(float(k.a), float(k.b), float(k.t)), want, 1e-6) << k.a << " " << k.b << " " << k.t;
  }
}

TEST(EditingRules, InsertPointCompletionForEverySyntax) {
  // Picked: source in 2, source out 6, destination in 10, destination out 20; the source clip
  // has 8 frames.
  struct Case {
    int32_t syntax, insert;
    EditingPoints want;
  } cases[] = {
      {0, 1, {0, 7, 11, 10}}, {0, 0, {0, 7, 11, 17}}, {1, 1, {2, 6, 11, 10}}, {1, 0, {2, 6, 11, 14}},
      {2, 1, {2, 6, 17, 16}}, {2, 0, {2, 6, 17, 20}}, {3, 1, {2, 12, 11, 10}}, {3, 0, {2, 12, 11, 20}},
      {4, 1, {-4, 6, 11, 10}}, {4, 0, {-4, 6, 11, 20}}, {5, 1, {0, 7, 11, 10}}, {5, 0, {0, 7, 11, 17}},
  };
  for (const Case& k : cases) {
    const EditingPoints p = EditingCompletePoints(k.syntax, {2, 6, 10, 20}, 8, k.insert);
    EXPECT_EQ(p.SourceIn, k.want.SourceIn) << k.syntax << " " << k.insert;
    EXPECT_EQ(p.SourceOut, k.want.SourceOut) << k.syntax << " " << k.insert;
    EXPECT_EQ(p.DestinationIn, k.want.DestinationIn) << k.syntax << " " << k.insert;
    EXPECT_EQ(p.DestinationOut, k.want.DestinationOut) << k.syntax << " " << k.insert;
  }
  EXPECT_EQ(InsertSyntaxRoles[0], 5);
  EXPECT_EQ(InsertSyntaxRoles[5], 15);
}

TEST(EditingRules, DissolveByCrossFadeTypeAndSyntax) {
  // Front 100 frames at F 20, back 100 frames at B 30, length 10, black of trail 2 + 10.
  struct Case {
    int32_t type, syntax;
    int32_t outFrame, inFrame, inLast, length, outBlack, inBlack;
  } cases[] = {
      {0, 1, 99, 0, 99, 31, 0, 0},   {1, 0, 29, 30, 99, 10, 0, 0}, {1, 1, 25, 26, 99, 10, 0, 0},
      {1, 2, 20, 21, 99, 10, 0, 0},  {1, 3, 29, 30, 99, 10, 0, 0}, {2, 0, 11, 20, 99, 10, 1, 0},
      {2, 1, 11, 16, 99, 10, 1, 0},  {2, 2, 11, 11, 99, 10, 1, 0}, {3, 1, 25, 0, 11, 10, 0, 1},
  };
  for (const Case& k : cases) {
    const EditingDissolvePlan p = EditingDissolvePlanFor(k.type, k.syntax, 100, 20, 100, 30, 10, 12);
    EXPECT_EQ(p.OutFrame, k.outFrame) << k.type << " " << k.syntax;
    EXPECT_EQ(p.InFrame, k.inFrame) << k.type << " " << k.syntax;
    EXPECT_EQ(p.InLast, k.inLast) << k.type << " " << k.syntax;
    EXPECT_EQ(p.Length, k.length) << k.type << " " << k.syntax;
    EXPECT_EQ(p.OutgoingIsBlack, k.outBlack) << k.type << " " << k.syntax;
    EXPECT_EQ(p.IncomingIsBlack, k.inBlack) << k.type << " " << k.syntax;
  }
  ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res"));
  auto text = [](auto f) {
    try {
      f();
    } catch (const ErrorUnwind& e) {
      return std::to_string(e.number) + " " + e.what();
    }
    return std::string("none");
  };
  const std::string outgoing = "27 EDITING : OUTGOING CLIP TOO SHORT.", incoming = "27 EDITING : INCOMING CLIP TOO SHORT.";
  // The out frame past the outgoing clip, even by one frame; one below the length.
  EXPECT_EQ(text([] { EditingDissolvePlanFor(1, 0, 25, 16, 100, 30, 10, 12); }), outgoing);
  EXPECT_EQ(text([] { EditingDissolvePlanFor(1, 2, 100, 8, 100, 30, 10, 12); }), outgoing);
  EXPECT_EQ(text([] { EditingDissolvePlanFor(1, 0, 26, 16, 100, 30, 10, 12); }), "none");
  // The in frame before the incoming clip; too few incoming frames after it.
  EXPECT_EQ(text([] { EditingDissolvePlanFor(1, 2, 100, 20, 100, 3, 10, 12); }), incoming);
  EXPECT_EQ(text([] { EditingDissolvePlanFor(1, 0, 100, 20, 35, 30, 10, 12); }), incoming);
}

TEST(EditingRules, RepeatOrders) {
  auto order = [](int32_t mode) {
    std::string s;
    for (int32_t k = 0; k < EditingRepeatLength(mode, 2, 3); ++k) s += char('a' + EditingRepeatSource(mode, k, 2, 3, 1));
    return s;
  };
  EXPECT_EQ(order(0), "bbb");
  EXPECT_EQ(order(1), "ababab");
  EXPECT_EQ(order(2), "aaabbb");
}

class EditingTest : public EditFixture {
 protected:
  static inline int erased = 0;
  void SetUp() override {
    EditFixture::SetUp();
    erased = 0;
    EditingInteraction.EraseAllReels = [] { ++erased; };
    DesktopFixture::resetRoles();
  }
  void TearDown() override {
    EditingInteraction = EditingHooks();
    for (int16_t r = 0; r < ReelCount; ++r)
      while (r != ReelHidden && Reel[r].ClipCount) SoftClipRemoveFromDesktop(Clip[r][Reel[r].ClipCount - 1]->SoftClip);
    EditFixture::TearDown();
  }
  static void front(int16_t reel, int16_t clip, int32_t frame) {
    FrontReel = reel, FrontClip = clip, FrontFrame = frame, FrontClipPtr = Clip[reel][clip];
  }
  static std::string reelFrames(int16_t reel, int16_t clip) {
    ClipRecord* rec = Clip[reel][clip];
    std::string s;
    for (int32_t i = 0; i < rec->Frames; ++i) s += (i ? " " : "") + name(rec->Frame[i].No);
    return s;
  }
  struct DesktopFixture : ::DesktopFixture {
    using ::DesktopFixture::resetRoles;
  };
};

TEST_F(EditingTest, CutOnTheLastAndSecondLastFrame) {
  MoVSource* a = source('A', 5);
  a->ref();
  softMove(a, 0, -1);
  front(0, 0, 4);
  ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res"));
  EXPECT_EQ(ErrorOf(EditingDoCut), 27);
  EXPECT_STREQ(ERROR_Buffer, "EDITING : CAN'T CUT");
  Clip[0][0]->Lock = 1;
  front(0, 0, 3);
  EXPECT_EQ(ErrorOf(EditingDoCut), 30);
  Clip[0][0]->Lock = 0;
  EXPECT_EQ(ErrorOf(EditingDoCut), 0);
  ASSERT_EQ(Reel[0].ClipCount, 2);
  EXPECT_EQ(reelFrames(0, 0), "A0 A1 A2 A3");
  EXPECT_EQ(reelFrames(0, 1), "A4");
  expectCountsMatchHolders();
  a->unref();
}

TEST_F(EditingTest, InsertAndReplaceThroughTheModel) {
  MoVSource* a = source('A', 10);
  MoVSource* b = source('B', 10);
  a->ref(), b->ref();
  for (int32_t replace : {0, 1}) {
    softMove(b, 0, -1);
    InsertReplace = replace;
    EditingDoInsertReplace(1, a->getClipStructPtr(nullptr, nullptr), Clip[0][0], 0, 0, {2, 4, 5, 0});
    ASSERT_EQ(Reel[0].ClipCount, 1) << replace;
    EXPECT_EQ(reelFrames(0, 0), replace ? "B0 B1 B2 B3 B4 B5 A2 A3 A4 B8 B9" : "B0 B1 B2 B3 B4 B5 A2 A3 A4 B6 B7 B8 B9");
    SoftClipRemoveFromDesktop(Clip[0][0]->SoftClip);
  }
  expectCountsMatchHolders();
  a->unref(), b->unref();
}

TEST_F(EditingTest, RepeatEntriesEachHoldAReference) {
  MoVSource* s = source('X', 2);
  s->ref();
  softMove(s, 0, -1);
  RepeatNumeric.Value = 3;
  const char* const want[] = {"X1 X1 X1", "X0 X1 X0 X1 X0 X1", "X0 X0 X0 X1 X1 X1"};
  for (int32_t mode : {0, 1, 2}) {
    front(0, 0, 1);
    DestinationReel = 1, DestinationClip = -1;
    RepeatMode = mode;
    EditingDoRepeat();
    EXPECT_EQ(reelFrames(1, int16_t(Reel[1].ClipCount - 1)), want[mode]) << mode;
  }
  expectCountsMatchHolders();
  RepeatMode = 0, RepeatNumeric.Value = 25;
  s->unref();
}

TEST_F(EditingTest, DeleteModeTitleFourErasesAllReelsAndComesBack) {
  DeleteMode = 1;
  EditingDeleteModeChanged();
  EXPECT_EQ(DeleteModePrevious, 1);
  DeleteMode = 4;
  EditingDeleteModeChanged();
  EXPECT_EQ(erased, 1);
  EXPECT_EQ(DeleteMode, 1);
  EXPECT_EQ(DeleteModePrevious, 1);
  // Deleting a frame of a clip of one frame deletes the clip.
  MoVSource* s = source('Y', 1);
  s->ref();
  softMove(s, 0, -1);
  front(0, 0, 0);
  EditingDoDelete();
  EXPECT_EQ(Reel[0].ClipCount, 0);
  // A middle frame of a longer clip leaves the others in its place.
  MoVSource* t = source('Z', 4);
  t->ref();
  softMove(t, 0, -1);
  front(0, 0, 2);
  EditingDoDelete();
  ASSERT_EQ(Reel[0].ClipCount, 1);
  EXPECT_EQ(reelFrames(0, 0), "Z0 Z1 Z3");
  expectCountsMatchHolders();
  DeleteMode = DeleteModePrevious = 2;
  s->unref(), t->unref();
}

TEST_F(EditingTest, DissolveCreatePlacesTheMontage) {
  MoVSource* a = source('A', 10);
  MoVSource* b = source('B', 10);
  a->ref(), b->ref();
  DissolveDestinationClip = -1;
  DissolveParamsStruct r{a, 0, 7, b, 2, 9, 3, DISSOLVE_BLEND, RENDER_FRAMES, 0, 1, nullptr, 0};
  MoClip* m = EditingDissolveCreate(&r);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(Reel[1].ClipCount, 1);
  EXPECT_EQ(Clip[1][0]->SoftClip, m);
  EXPECT_EQ(reelFrames(1, 0), "A0 A1 A2 A3 A4 T T T B5 B6 B7 B8 B9");
  a->unref(), b->unref();
}

}  // namespace
