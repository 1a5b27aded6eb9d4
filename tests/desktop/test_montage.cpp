/*
 * Builds small montages from numbered source clips, edits them and compares the resulting frames,
 * state bits, lengths and reference counts with what is expected. A table drives the single edits;
 * further tests query the time line, append, flatten, cut, copy and restore saved transition
 * frames, and a seeded random run mixes the edits. In the expected strings a letter with a number
 * is a source clip and its frame, T is a transition frame and K a black one. Objects are held
 * through paired ref and unref calls, and each test ends with expectNothingReferenced, so whatever
 * it took must be dropped before that call.
 */
#include <functional>
#include <random>

#include "edit_fixture.h"

namespace {

using MontageTest = EditFixture;

// Bits: 400 every frame, 80 transition, 20 first of a segment, 8 first of a transition,
// 10 last of a transition, 40 first after a cut.
struct EditCase {
  const char* what;
  std::function<MoMontage*(MoClip* a, MoClip* b)> build;
  std::function<void(MoMontage*)> edit;  // may be empty
  const char* frames;
  // One hexadecimal word a frame, the sum of the bits above: 4a8 is 400 + 80 + 20 + 8, the first
  // frame of a longer dissolve. 4b8 has 10 as well, because the frame of a one-frame dissolve is
  // both its first and its last.
  const char* bits;
};

TEST_F(MontageTest, EditsGiveTheExpectedFramesAndStateBits) {
  std::vector<EditCase> cases = {
      {"view", [](MoClip* a, MoClip*) { return MoMontage::view(a, 2, 5); }, nullptr, "A2 A3 A4 A5",
       "400 400 400 400"},
      {"splice", [](MoClip* a, MoClip* b) { return MoMontage::splice(a, 0, 2, b, 1, 3); }, nullptr,
       "A0 A1 A2 B1 B2 B3", "400 400 400 460 400 400"},
      {"dissolve of 2",
       [](MoClip* a, MoClip* b) { return MoMontage::dissolve(a, 0, 4, b, 0, 4, 2, DISSOLVE_BLEND, RENDER_FRAMES, nullptr); },
       nullptr, "A0 A1 A2 T T B2 B3 B4", "400 400 400 4a8 490 420 400 400"},
      {"insert without replacing",
       [](MoClip* a, MoClip* b) { return MoMontage::insert(a, 3, 2, b, 0, 1); }, nullptr,
       "A0 A1 A2 B0 B1 A3 A4 A5 A6 A7 A8 A9", "400 400 400 460 400 460 400 400 400 400 400 400"},
      {"insert replacing 3..5",
       [](MoClip* a, MoClip* b) { return MoMontage::insert(a, 3, 5, b, 0, 1); }, nullptr,
       "A0 A1 A2 B0 B1 A6 A7 A8 A9", "400 400 400 460 400 460 400 400 400"},
      {"insert at 0 has no head", [](MoClip* a, MoClip* b) { return MoMontage::insert(a, 0, 7, b, 4, 5); },
       nullptr, "B4 B5 A8 A9", "400 400 460 400"},
      {"insert to the last frame has no tail",
       [](MoClip* a, MoClip* b) { return MoMontage::insert(a, 8, 9, b, 4, 5); }, nullptr,
       "A0 A1 A2 A3 A4 A5 A6 A7 B4 B5", "400 400 400 400 400 400 400 400 460 400"},
      {"longer transition takes the outgoing shot later first",
       [](MoClip* a, MoClip* b) { return MoMontage::dissolve(a, 0, 4, b, 0, 4, 2, DISSOLVE_BLEND, RENDER_FRAMES, nullptr); },
       [](MoMontage* m) { EXPECT_EQ(m->changeTrxLength(1, 4), 0); }, "A0 A1 A2 T T T T B4",
       "400 400 400 4a8 480 480 490 420"},
      {"slide of a transition",
       [](MoClip* a, MoClip* b) { return MoMontage::dissolve(a, 0, 4, b, 2, 6, 2, DISSOLVE_BLEND, RENDER_FRAMES, nullptr); },
       [](MoMontage* m) { m->slideTrx(1, -1); }, "A0 A1 T T B3 B4 B5 B6", "400 400 4a8 490 420 400 400 400"},
      {"slide of both ends of a shot",
       [](MoClip* a, MoClip* b) { return MoMontage::splice(a, 0, 1, b, 3, 4); },
       [](MoMontage* m) { m->slideShot(1, 2, SLIDE_BOTH); }, "A0 A1 B1 B2", "400 400 460 400"},
      {"a shot replaced",
       [](MoClip* a, MoClip* b) { return MoMontage::splice(a, 0, 1, b, 3, 4); },
       [](MoMontage* m) { m->setShotAt(0, MoClipPointer(m->getShot(1).clip), 7, 9); }, "B7 B8 B9 B3 B4",
       "400 400 400 460 400"},
      {"a cut turned into a dissolve",
       [](MoClip* a, MoClip* b) { return MoMontage::splice(a, 0, 3, b, 0, 3); },
       [](MoMontage* m) {
         // The dissolve overlaps the shots instead of adding a frame: A3 and B0 merge into one T,
         // so the 4 + 4 frames of the splice become 7.
         MoDissolve d(1, DISSOLVE_BLEND, RENDER_FRAMES, nullptr);
         m->setTrx(1, &d);
       },
       "A0 A1 A2 T B1 B2 B3", "400 400 400 4b8 420 400 400"},
      {"the head moved into a transition",
       [](MoClip* a, MoClip* b) { return MoMontage::dissolve(a, 0, 4, b, 0, 4, 2, DISSOLVE_BLEND, RENDER_FRAMES, nullptr); },
       [](MoMontage* m) {
         // Rendered first, so that the dissolve has been computed when the new head lands on frame
         // 4, its second frame. That frame then counts as an ordinary one: its expected word is
         // 400, without the transition bit 80.
         m->render(COMPUTE_MISSING);
         m->moveHead(4);
       },
       "T B2 B3 B4", "400 400 400 400"},
      {"the tail moved into a transition",
       [](MoClip* a, MoClip* b) { return MoMontage::dissolve(a, 0, 4, b, 0, 4, 2, DISSOLVE_BLEND, RENDER_FRAMES, nullptr); },
       [](MoMontage* m) {
         // The mirror of the case above: frame 3 is the dissolve's first frame and stays as the
         // last frame of the montage, again without transition bits.
         m->render(COMPUTE_MISSING);
         m->moveTail(3);
       },
       "A0 A1 A2 T", "400 400 400 400"},
  };
  for (const EditCase& k : cases) {
    SCOPED_TRACE(k.what);
    MoVSource* a = source('A', 10);
    MoVSource* b = source('B', 10);
    // The test's own references keep both sources alive through the edits. Some cases need them:
    // "view" never uses b, and "a shot replaced" takes a out of the montage.
    a->ref();
    b->ref();
    MoMontage* m = k.build(a, b);
    m->ref();
    // A nullptr in the table makes an empty std::function, and calling one would throw
    // std::bad_function_call.
    if (k.edit) k.edit(m);
    // A transition's frames belong to two shots but count once: the dissolve of 2 has 5 + 5 - 2 =
    // 8 frames.
    EXPECT_EQ(m->GetLength(), formulaLength(m));
    EXPECT_EQ(frames(m), k.frames);
    EXPECT_EQ(bits(m), k.bits);
    // Asked after the frames and bits have been read, so this says nothing about the state
    // straight after the edit.
    EXPECT_EQ(m->GetZelkoClipDirtiness(), CLIP_CLEAN);
    expectCountsMatchAllHolders({m});
    m->unref();
    a->unref();
    b->unref();
    expectNothingReferenced();
  }
}

TEST_F(MontageTest, TimeLineQueries) {
  // The test takes no reference of its own on a and b, so it may use them only while a montage
  // built from them lives.
  MoVSource* a = source('A', 10);
  MoVSource* b = source('B', 10);
  MoMontage* m = MoMontage::dissolve(a, 0, 4, b, 0, 4, 2, DISSOLVE_BLEND, RENDER_FRAMES, nullptr);
  m->ref();
  // A0 A1 A2 T T B2 B3 B4
  const MoTransition* found = nullptr;
  long offset = -9;
  EXPECT_EQ(m->getTrxAt(3, TRX_ENDS_BEFORE, found, offset), 1);  // the transition starts here
  EXPECT_EQ(found, m->getTrx(1));
  EXPECT_EQ(m->getTrxAt(5, TRX_ENDS_BEFORE, found, offset), 1);  // it ends just before
  // Frame 2 is the last one before the transition, so this mode looks one frame further on than
  // TRX_ENDS_BEFORE does.
  EXPECT_EQ(m->getTrxAt(2, TRX_ENDS_AT, found, offset), 1);
  EXPECT_EQ(m->getTrxAt(4, TRX_INSIDE, found, offset), 1);
  // Counted from the transition's first frame: 4 - 3 = 1.
  EXPECT_EQ(offset, 1);
  EXPECT_EQ(m->getTrxAt(6, TRX_INSIDE, found, offset), -1);
  // A miss clears the pointer left by the query before, so a caller can't go on with a stale
  // transition.
  EXPECT_EQ(found, nullptr);
  MoClipPointer clip;
  long in = 0, out = 0, src = 0;
  // Both shots run under the transition: frames 3 and 4 pair A3 with B0 and A4 with B1. At frame 4
  // the entered shot is therefore at source frame 1 and the left one at 4.
  EXPECT_EQ(m->getShotAt(4, 0, clip, in, out, src), 1);  // the shot entered
  EXPECT_EQ(static_cast<MoClip*>(clip), b);
  EXPECT_EQ(src, 1);
  EXPECT_EQ(m->getShotAt(4, 1, clip, in, out, src), 0);  // the shot left
  EXPECT_EQ(src, 4);
  long max = 0, min = 0;
  // A slide to the left would need a frame of b before 0, hence the minimum of 0. Two to the right
  // makes b start at 2, and B2 B3 B4 still leaves one frame after the two of the dissolve.
  m->getBoundsSlideTrx(1, max, min);
  EXPECT_EQ(max, 2);
  EXPECT_EQ(min, 0);
  // A positive offset moves towards earlier source frames. Sliding the out point by 2 ends b at 4
  // - 2 = 2, one frame past the dissolve; by -5 it ends at 9, the last frame of the source.
  m->getBoundsSlideShot(1, SLIDE_OUT, max, min);
  EXPECT_EQ(max, 2);
  EXPECT_EQ(min, -5);
  // A length of 4 still leaves B4 to the incoming shot; 5 would use up B0 to B4. The query on
  // frame 6 below relies on both refusals leaving the montage as it was.
  EXPECT_EQ(m->changeTrxLength(1, 5), -1);  // longer than the bounds allow
  EXPECT_EQ(m->changeTrxLength(1, -1), -1);
  long source = 0;
  EXPECT_EQ(static_cast<MoClip*>(m->GetInputClipAt(6, source)), b);
  EXPECT_EQ(source, 3);

  // A straight cut: locator 0 on the first frame after it gives the shot with no transition.
  MoMontage* s = MoMontage::splice(a, 0, 2, b, 0, 2);
  s->ref();
  // The 1 is the index of the shot after the cut, so the return value doesn't tell whether there
  // is a transition; found does.
  EXPECT_EQ(s->getTrxAt(3, TRX_ENDS_BEFORE, found, offset), 1);
  EXPECT_EQ(found, nullptr);
  // A slide of nothing leaves a rendered montage clean.
  s->render(COMPUTE_MISSING);
  s->slideShot(1, 0, SLIDE_BOTH);
  EXPECT_EQ(s->GetZelkoClipDirtiness(), CLIP_CLEAN);
  MoClipPointer head, tail;
  // The frame cut at goes to the tail: the head gets frames 0 and 1, the tail 2 to 5.
  EXPECT_EQ(s->cut(head, tail, 2), 1);
  EXPECT_EQ(head->GetLength(), 2);
  EXPECT_EQ(tail->GetLength(), 4);
  EXPECT_EQ(frames(tail), "A2 B0 B1 B2");
  EXPECT_EQ(frames(head), "A0 A1");
  // These pointers live until the end of the function, after the final check, so they must let go
  // of their clips by hand. The variable clip still holds the one from the last getShotAt.
  head = MoClipPointer();
  tail = MoClipPointer();
  clip = MoClipPointer();
  s->unref();
  m->unref();
  expectNothingReferenced();
}

TEST_F(MontageTest, AppendingAMontageAddsItsShots) {
  MoVSource* a = source('A', 10);
  MoVSource* b = source('B', 10);
  MoVSource* c = source('C', 10);
  MoMontage* inner = MoMontage::splice(a, 0, 3, b, 0, 3);
  inner->ref();
  MoMontage* m = MoMontage::view(c, 0, 2);
  m->ref();
  // Frames 1 to 6 of inner run across its cut, so they arrive as two shots, A1 to A3 and B0 to B2.
  m->append(inner, 1, 6, nullptr);
  EXPECT_EQ(m->getNbShots(), 3);
  EXPECT_EQ(frames(m), "C0 C1 C2 A1 A2 A3 B0 B1 B2");
  // With a dissolve the appended montage's head is flattened to hold it.
  MoDissolve d(2, DISSOLVE_BLEND, RENDER_FRAMES, nullptr);
  // 9 frames plus 8 less the overlap of 2 make 15: the two T frames stand for B1 B2 going out and
  // A0 A1 coming in.
  m->append(inner, 0, 7, &d);
  EXPECT_EQ(m->GetLength(), formulaLength(m));
  EXPECT_EQ(frames(m), "C0 C1 C2 A1 A2 A3 B0 T T A2 A3 B0 B1 B2 B3");
  expectCountsMatchAllHolders({m, inner});
  m->unref();
  inner->unref();
  expectNothingReferenced();
}

// A shot that runs past the end of its clip: flattening keeps the black frames in place.
TEST_F(MontageTest, FlatteningPutsBlackWhereTheSourceHasNoFrame) {
  MoVSource* a = source('A', 4);
  MoVSource* b = source('B', 3);
  a->ref();
  b->ref();
  auto* m = new MoMontage;
  m->ref();
  // Frames 4 and 5 lie past the end of the four-frame source, which gives the two K.
  m->addShot(MoShot(MoClipPointer(a), 0, 5), nullptr);
  m->addShot(MoShot(MoClipPointer(b), 0, 2), nullptr);
  EXPECT_EQ(frames(m), "A0 A1 A2 A3 K K B0 B1 B2");
  // The two shots become one while the frames read the same; dropping the K frames would move B0
  // to B2 forward.
  m->hardTail(1);
  EXPECT_EQ(m->getNbShots(), 1);
  EXPECT_EQ(frames(m), "A0 A1 A2 A3 K K B0 B1 B2");
  expectCountsMatchAllHolders({m});
  auto* h = new MoMontage;
  h->ref();
  h->addShot(MoShot(MoClipPointer(b), 0, 1), nullptr);
  h->addShot(MoShot(MoClipPointer(a), 2, 6), nullptr);
  EXPECT_EQ(frames(h), "B0 B1 A2 A3 K K K");
  // The same from the other side: position 3 falls in the second shot, and the three K frames at
  // the end must survive.
  h->hardHead(3);
  EXPECT_EQ(h->getNbShots(), 1);
  EXPECT_EQ(frames(h), "B0 B1 A2 A3 K K K");
  expectCountsMatchAllHolders({m, h});
  m->unref();
  h->unref();
  a->unref();
  b->unref();
  expectNothingReferenced();
}

TEST_F(MontageTest, RandomEditsKeepTheLengthAndTheReferences) {
  // The fixed seed repeats the same edits on every run with one standard library. How
  // uniform_int_distribution maps the generator's numbers is left to the implementation, so
  // another library may give other edits.
  std::mt19937 rng(22);
  // Both ends are included. The distribution requires lo <= hi, so an empty range gives lo
  // instead.
  auto pick = [&](long lo, long hi) { return hi <= lo ? lo : std::uniform_int_distribution<long>(lo, hi)(rng); };
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    MoVSource* a = source('A', 12);
    MoVSource* b = source('B', 12);
    MoVSource* c = source('C', 12);
    MoClip* clips[] = {a, b, c};
    for (MoClip* k : clips) k->ref();
    MoMontage* m = MoMontage::dissolve(a, 0, 7, b, 1, 9, 3, DISSOLVE_BLEND, RENDER_FRAMES, nullptr);
    m->ref();
    for (int step = 0; step < 10; ++step) {
      // Read again at each step, because the edits change the number of shots.
      long n = m->getNbShots();
      switch (pick(0, 6)) {
        case 0: {
          MoDissolve d(pick(0, 2), DISSOLVE_BLEND, RENDER_FRAMES, nullptr);
          MoClip* clip = clips[pick(0, 2)];
          long in = pick(0, 6);
          // The largest out point is 6 + 5 = 11, the last frame of a 12-frame source. At least 4
          // frames are appended to at least 4, more than the longest dissolve picked, which is 2.
          if (m->GetLength() > 3) m->append(clip, in, in + pick(3, 5), pick(0, 1) ? &d : nullptr);
          break;
        }
        case 1:
          if (n > 1) {
            long t = pick(1, n - 1), max = 0, min = 0;
            m->getBoundsSlideTrx(t, max, min);
            // For an empty range pick would return min, an offset outside the bounds, so the range
            // is tested first.
            if (min <= max) m->slideTrx(t, pick(min, max));
          }
          break;
        case 2: {
          long s = pick(0, n - 1), max = 0, min = 0;
          SlidingModes mode = SlidingModes(pick(0, 2));
          m->getBoundsSlideShot(s, mode, max, min);
          if (min <= max) m->slideShot(s, pick(min, max), mode);
          break;
        }
        case 3:
          if (n > 1) {
            long t = pick(1, n - 1);
            // A straight cut has no transition object and is passed over. The result is ignored,
            // since a length beyond the bounds may be refused.
            if (m->getTrx(t)) m->changeTrxLength(t, pick(0, 4));
          }
          break;
        case 4:
          if (m->GetLength() > 2) m->hardTail(pick(0, m->GetLength() - 1));
          break;
        case 5:
          if (m->GetLength() > 2) m->hardHead(pick(0, m->GetLength() - 1));
          break;
        case 6:
          if (m->GetLength() > 4) {
            // Declared in this block so that both parts are released before the reference counts
            // are compared below.
            MoClipPointer head, tail;
            m->cut(head, tail, pick(1, m->GetLength() - 1));
            EXPECT_EQ(head->GetLength() + tail->GetLength(), m->GetLength());
          }
          break;
      }
      // Checked before and after rendering: the first tests what the edit did to the length, the
      // second that computing the frames leaves it alone.
      ASSERT_EQ(m->GetLength(), formulaLength(m));
      m->render(COMPUTE_MISSING);
      ASSERT_EQ(m->GetLength(), formulaLength(m));
      expectCountsMatchAllHolders({m});
    }
    m->unref();
    for (MoClip* k : clips) k->unref();
    expectNothingReferenced();
  }
}

// An empty range of a montage (a cut at either end, a view that ends just before it starts)
// holds no frame, also when the montage starts or ends inside its source or in a dissolve.
TEST_F(MontageTest, EmptyRangesHoldNoFrames) {
  const struct {
    const char* what;
    std::function<MoMontage*(MoClip* a, MoClip* b)> build;
  } cases[] = {
      {"whole source", [](MoClip* a, MoClip*) { return MoMontage::view(a, 0, 9); }},
      {"source tail", [](MoClip* a, MoClip*) { return MoMontage::view(a, 5, 9); }},
      {"source middle", [](MoClip* a, MoClip*) { return MoMontage::view(a, 3, 6); }},
      {"dissolve", [](MoClip* a, MoClip* b) {
         return MoMontage::dissolve(a, 0, 7, b, 1, 9, 3, DISSOLVE_BLEND, RENDER_FRAMES, nullptr);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MoVSource* a = source('A', 10);
    MoVSource* b = source('B', 10);
    a->ref();
    b->ref();
    MoMontage* m = c.build(a, b);
    m->ref();
    const std::string all = frames(m);
    const long len = m->GetLength();
    {
      // The second cut reuses these pointers, and the block drops them before the counts are
      // checked.
      MoClipPointer head, tail;
      m->cut(head, tail, 0);
      EXPECT_EQ(frames(head.held()), "") << "cut at 0";
      EXPECT_EQ(frames(tail.held()), all) << "cut at 0";
      m->cut(head, tail, len);
      EXPECT_EQ(frames(head.held()), all) << "cut at the end";
      EXPECT_EQ(frames(tail.held()), "") << "cut at the end";
    }
    // Goes up to len itself: k = 0 asks for 0..-1 and k = len starts one past the last frame, both
    // empty.
    for (long k = 0; k <= len; ++k) {
      MoMontage* v = MoMontage::view(m, k, k - 1);
      v->ref();
      EXPECT_EQ(v->GetLength(), 0) << "view " << k << ".." << k - 1;
      EXPECT_EQ(frames(v), "") << "view " << k << ".." << k - 1;
      v->unref();
    }
    expectCountsMatchAllHolders({m});
    m->unref();
    a->unref();
    b->unref();
    expectNothingReferenced();
  }
}

TEST_F(MontageTest, DeepCopyAndSavedTransitionFrames) {
  MoVSource* a = source('A', 10);
  MoVSource* b = source('B', 10);
  MoMontage* m = MoMontage::dissolve(a, 0, 4, b, 0, 4, 3, DISSOLVE_BLEND, RENDER_FRAMES, nullptr);
  m->ref();
  m->render(COMPUTE_MISSING);
  auto* copy = static_cast<MoMontage*>(m->dup(0));
  copy->ref();
  EXPECT_EQ(frames(copy), frames(m));
  // The copy brings its computed transition frames along, so it needs no render of its own.
  EXPECT_FALSE(copy->getTrx(1)->mustRecompute());
  expectCountsMatchAllHolders({m, copy});

  long count = 0;
  long* saved = m->getFramesToSave(count);
  // One saved number for each of the dissolve's 3 frames; an assertion, because saved[2] is read
  // below.
  ASSERT_EQ(count, 3);
  // A matching run restores the frames; its references pass to the transition.
  auto* other = new MoMontage(*m);
  other->ref();
  other->getTrx(1)->recompute(COMPUTE_LAYOUT);
  // One reference is taken per frame because the restore takes them over; without this the counts
  // below would not match the holders.
  for (long j = 0; j < count; ++j) map->incRef(int32_t(saved[j]));
  other->restoreFromSavedFrames(ReelHidden, -1, saved, count);
  long n = 0;
  EXPECT_EQ(other->getTrx(1)->getFrames(n)[2].No, saved[2]);
  expectCountsMatchAllHolders({m, copy, other});
  // A run of another length is let go: the transition shows black and is computed again.
  for (long j = 0; j < 2; ++j) map->incRef(int32_t(saved[j]));
  other->restoreFromSavedFrames(ReelHidden, -1, saved, 2);
  EXPECT_TRUE(other->getTrx(1)->mustRecompute());
  EXPECT_EQ(other->getTrx(1)->getFrames(n)[0].No, FrameBlack);
  expectCountsMatchAllHolders({m, copy, other});
  // The array belongs to the caller, unlike the frame references it was used to pass on.
  delete[] saved;
  other->unref();
  copy->unref();
  m->unref();
  expectNothingReferenced();
}

}  // namespace
