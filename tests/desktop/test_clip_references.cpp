#include <cstdlib>
#include <vector>

#include "desktop_fixture.h"
#include "edit_fixture.h"

// The frame and object references a clip keeps across the edits that resize or move its
// desktop record: every frame's count stays equal to the entries that hold it, and a move the
// desktop refuses leaves the clip's count as it was.
namespace {

class ClipReferenceTest : public EditFixture {
 protected:
  void SetUp() override {
    EditFixture::SetUp();
    // A blended timewarp: one new frame for every result entry.
    ModelNeighbours.TimewarpDoProcess = [](ClipRecord*, ClipRecord* result, long, float, RenderingModes,
                                           ChannelStruct*, long) {
      for (int32_t i = 0; i < result->Frames; ++i) {
        result->Frame[i].No = map->allocFreeFrame();
        label[result->Frame[i].No] = "W";
      }
      return 1;
    };
  }

  // Bare records appended to `reel` until it holds as many clips as a reel can.
  static void fillReel(int16_t reel) {
    while (Reel[reel].ClipCount < ReelClipLimit) ReelDoAllocateClip(reel, 0, -1);
  }
  static void emptyReel(int16_t reel) {
    for (int16_t c = Reel[reel].ClipCount; c-- > 0;)
      if (!Clip[reel][c]->SoftClip) ClipDoDelete(reel, c);
  }
};

// A timewarp rendered at ten frames, then given each length in turn and laid out (as the soft
// edit does when a length row changes), then rendered in full.
TEST_F(ClipReferenceTest, ATimewarpLaidOutAtANewLengthHoldsOnlyTheFramesItShows) {
  struct Case {
    const char* what;
    std::vector<long> lengths;
  };
  const Case cases[] = {
      {"shorter", {6}},
      {"reversed and shorter", {-4}},
      {"emptied", {0}},
      {"shorter, then back to its length", {6, 10}},
      {"longer", {14}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MoVSource* a = source('A', 10);
    a->ref();
    MoClip* w = timewarpCreate(a, 0.5f, RENDER_FRAMES, 10, nullptr, 0);
    w->ref();
    EXPECT_EQ(frames(w), "W W W W W W W W W W");
    for (long n : c.lengths) {
      timewarpSetLength(w, n);
      ASSERT_EQ(w->render(COMPUTE_LAYOUT)->Frames, std::labs(n));
      expectCountsMatchHolders();
    }
    ASSERT_EQ(w->render(COMPUTE_MISSING)->Frames, std::labs(c.lengths.back()));
    expectCountsMatchHolders();
    w->unref();
    a->unref();
    expectNothingReferenced();
  }
}

// A clip moved onto a reel that cannot take another clip: the desktop raises 322 and the clip
// stays where it was with the references it had, so taking it off later frees its frames.
TEST_F(ClipReferenceTest, AMoveOntoAFullReelKeepsTheClipAndItsReferences) {
  struct Case {
    const char* what;
    int16_t from;
    int16_t to;
  };
  const Case cases[] = {
      {"placing a hidden clip", ReelHidden, 2},
      {"taking a shown clip off", 3, ReelHidden},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MoVSource* s = source('S', 4);
    s->ref();
    if (c.from != ReelHidden) s->move(c.from, -1);
    const int refs = s->nrefs();
    fillReel(c.to);
    EXPECT_EQ(ErrorOf([&] { s->move(c.to, -1); }), 322);
    short reel = -1;
    s->getClipStructPtr(&reel, nullptr);
    EXPECT_EQ(reel, c.from);
    ASSERT_EQ(s->nrefs(), refs);
    emptyReel(c.to);
    s->removeFromDesktop();
    EXPECT_EQ(s->nrefs(), 1);
    s->unref();
    expectNothingReferenced();
  }
}

}  // namespace
