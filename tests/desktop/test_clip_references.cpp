#include <cstdlib>
#include <functional>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "desktop/editing.h"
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

// A delete refused because the hidden reel is full: the clip stays on its reel with the count
// it had, so that deleting it once there is room frees its frames.
TEST_F(ClipReferenceTest, ADeleteRefusedByAFullHiddenReelKeepsTheClipsCount) {
  struct Case {
    const char* what;
    void (*erase)();
  };
  const Case cases[] = {
      {"the clip deleted", [] { ClipDelete(3, 0); }},
      {"its reel erased", [] { ReelErase(3); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MoVSource* s = source('S', 4);
    s->move(3, -1);
    const int refs = s->nrefs();
    fillReel(ReelHidden);
    EXPECT_EQ(ErrorOf(c.erase), 322);
    ASSERT_EQ(Reel[3].ClipCount, 1);
    EXPECT_EQ(Clip[3][0]->SoftClip, s);
    EXPECT_EQ(s->nrefs(), refs);
    emptyReel(ReelHidden);
    c.erase();
    EXPECT_EQ(Reel[3].ClipCount, 0);
    expectNothingReferenced();
  }
}

// An edit that puts the parts of a clip in its place, refused because the reel cannot take
// them: the reel keeps the clip as it was and the parts made for the edit go, so clearing the
// reel afterwards frees every frame. A frame move leaves no copy on its destination (reel 2).
TEST_F(ClipReferenceTest, AnEditRefusedByAFullReelLeavesTheReelAndItsFramesAsTheyWere) {
  struct Case {
    const char* what;
    void (*edit)();
    int32_t frame;
    int room;  // clips the reel can still take
  };
  const Case cases[] = {
      {"cut, room for the head only", [] { EditingDoCut(); }, 1, 1},
      {"cut, no room", [] { EditingDoCut(); }, 1, 0},
      {"delete the first frame", [] { DeleteMode = 1, EditingDoDelete(); }, 0, 0},
      {"delete the last frame", [] { DeleteMode = 1, EditingDoDelete(); }, 3, 0},
      {"delete a middle frame", [] { DeleteMode = 1, EditingDoDelete(); }, 1, 0},
      {"move the first frame", [] { MoveMode = 1, EditingDoMove(); }, 0, 0},
      {"move the last frame", [] { MoveMode = 1, EditingDoMove(); }, 3, 0},
      {"move a middle frame", [] { MoveMode = 1, EditingDoMove(); }, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MoVSource* s = source('S', 4);
    s->move(3, -1);
    const int refs = s->nrefs();
    const int16_t hidden = Reel[ReelHidden].ClipCount;
    while (Reel[3].ClipCount < ReelClipLimit - c.room) ReelDoAllocateClip(3, 0, -1);
    const int16_t count = Reel[3].ClipCount, destination = Reel[2].ClipCount;
    FrontReel = 3, FrontClip = 0, FrontFrame = c.frame;
    FrontClipPtr = s->getClipStructPtr(nullptr, nullptr);
    DestinationReel = 2, DestinationClip = -1;
    EXPECT_EQ(ErrorOf(c.edit), 322);
    DeleteMode = 0, MoveMode = 2;
    EXPECT_EQ(Reel[3].ClipCount, count);
    EXPECT_EQ(Reel[2].ClipCount, destination) << "no part is left on the destination";
    EXPECT_EQ(Clip[3][0]->SoftClip, s);
    EXPECT_EQ(frames(s), "S0 S1 S2 S3");
    int withFrames = 0;
    for (int16_t k = 0; k < Reel[3].ClipCount; ++k) withFrames += Clip[3][k]->Frames > 0;
    EXPECT_EQ(withFrames, 1) << "no part is left on the reel";
    EXPECT_EQ(s->nrefs(), refs);
    EXPECT_EQ(Reel[ReelHidden].ClipCount, hidden) << "no part is left off the reels";
    emptyReel(3);
    ClipDelete(3, 0);
    expectNothingReferenced();
  }
}

// A montage edit, a cut of a plain source, or a render, refused because the hidden reel cannot
// take the record it needs: the frame references, clips and hidden records taken on the way are
// given back, so every frame and clip keeps as many references as it has holders, and no clip
// object made on the way is left behind.
TEST_F(ClipReferenceTest, AMontageEditRefusedByAFullHiddenReelGivesBackWhatItTook) {
  MoVSource* a = source('A', 6);
  MoVSource* b = source('B', 6);
  a->ref();
  b->ref();
  MoMontage* m = MoMontage::dissolve(a, 0, 3, b, 0, 3, 2, DISSOLVE_BLEND, RENDER_FRAMES, nullptr);
  m->ref();
  ASSERT_EQ(frames(m), "A0 A1 T T B2 B3");
  const int32_t a0 = a->getClipStructPtr(nullptr, nullptr)->Frame[0].No;
  struct Case {
    const char* what;
    int room;  // hidden-reel clips left free
    std::function<void()> edit;
  };
  const Case cases[] = {
      {"a virtual source's first render", 0,
       [&] {
         MoClipPointer v(new MoVSrcVirtual(a0, 3));
         v->render(COMPUTE_MISSING);
       }},
      {"a cut inside the dissolve", 1,
       [&] {
         MoClipPointer head, tail;
         m->cut(head, tail, 3);
       }},
      {"a splice onto a copy of the montage", 0, [&] { MoClipPointer s(MoMontage::splice(a, 0, 1, m, 0, 5)); }},
      {"a cut of a plain source with no room for the head", 0,
       [&] {
         MoClipPointer head, tail;
         a->cut(head, tail, 3);
       }},
      {"a cut of a plain source with room for the head only", 1,
       [&] {
         MoClipPointer head, tail;
         a->cut(head, tail, 3);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int16_t hidden = Reel[ReelHidden].ClipCount;
    const int refs[] = {a->nrefs(), b->nrefs(), m->nrefs()};
    while (Reel[ReelHidden].ClipCount < ReelClipLimit - c.room) ReelDoAllocateClip(ReelHidden, 0, -1);
    EXPECT_EQ(ErrorOf(c.edit), 322);
    emptyReel(ReelHidden);
    EXPECT_EQ(Reel[ReelHidden].ClipCount, hidden) << "no clip of the refused edit is left";
    EXPECT_EQ(a->nrefs(), refs[0]);
    EXPECT_EQ(b->nrefs(), refs[1]);
    EXPECT_EQ(m->nrefs(), refs[2]);
    expectCountsMatchAllHolders({m});
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "no clip object of the refused edit is left";
#endif
  }
  m->unref();
  a->unref();
  b->unref();
  expectNothingReferenced();
}

}  // namespace
