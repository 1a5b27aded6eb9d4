// Paste records and the paste and save lists: generated names, lookups, the clean, the save
// list copies, the texture-name pool, the dump and allocation failures at every step.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include "paint/stroke.h"
#include "tests/paint/paste_fixture.h"

namespace {

using paste_test::PasteState;

// The tests share one set of global lists, counters and current pointer, so a test that runs
// several cases calls releaseAll() at the start of each round to keep records of one case out of
// the next.
class PasteList : public PasteState {};

TEST_F(PasteList, GeneratedNamesSkipTakenOnes) {
  struct Case {
    const char* what;
    std::vector<const char*> taken;
    int32_t counter;
    const char* name;  // null: generated
    const char* want;
    // One past the number used. From 1 with paste1 and paste2 taken, the search settles on 3 and
    // leaves 4; a given name leaves the counter at 7.
    int32_t counterAfter;
  } cases[] = {
      {"paste1 and paste2 taken", {"paste1", "paste2"}, 1, nullptr, "paste3", 4},
      {"empty list", {}, 1, nullptr, "paste1", 2},
      {"a gap below the counter stays", {"paste2"}, 3, nullptr, "paste3", 4},
      {"case counts", {"Paste1"}, 1, nullptr, "paste1", 2},
      {"given name taken as it comes", {"a"}, 7, "a", "a", 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    releaseAll();
    for (const char* t : c.taken) ASSERT_NE(p_addPaste(0, 0, 1, 1, 4, 0, t), nullptr);
    // Set after the taken names are added, so that each case starts from exactly its own number.
    paintPasteNumber = c.counter;
    PaintPaste* p = p_addPaste(1, 2, 3, 4, 4, PaintPasteSingle, c.name);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->name, c.want);
    EXPECT_EQ(paintPasteNumber, c.counterAfter);
    EXPECT_EQ(paintCurrentPaste, p);
    EXPECT_STREQ(p_getLastPasteName(), c.want);
    EXPECT_STREQ(p->correct_name, "Paste");
    EXPECT_EQ(p->origin_x, 1.0f);
    EXPECT_EQ(p->origin_y, 2.0f);
    ASSERT_NE(p->data, nullptr);
    // 3 wide, 4 high and 4 bytes a pixel: all 48 bytes of a new paste are zero.
    for (int i = 0; i < 3 * 4 * 4; ++i) ASSERT_EQ(p->data[i], 0);
  }
}

TEST_F(PasteList, SequenceLookupGivesTheMemberAtTheIndex) {
  // A sequence has no pixels of its own; they belong to its members.
  PaintPaste* seq = p_addPaste(0, 0, 0, 0, 4, PaintPasteSequence, "seq");
  ASSERT_NE(seq, nullptr);
  EXPECT_EQ(seq->data, nullptr);
  EXPECT_EQ(p_getPasteBySequenceName("seq", 0), nullptr);  // no members yet
  for (int n : {1, 2, 3}) ASSERT_NE(p_addPasteSequence(seq, 0, 0, 2, 2, 4, n), nullptr);
  // Adding members leaves the sequence current, unlike p_addPaste, which makes its new record
  // current.
  EXPECT_EQ(paintCurrentPaste, seq);
  // The range is stored as given, even though 9 lies beyond the three members, and the lookups
  // below do not depend on it: index 0 still gives seq.1.
  p_setPasteSequenceStartEnd(seq, 2, 9);
  EXPECT_EQ(seq->start_frame, 2);
  EXPECT_EQ(seq->end_frame, 9);
  ASSERT_NE(p_addPaste(0, 0, 2, 2, 4, PaintPasteSingle, "one"), nullptr);
  EXPECT_EQ(p_addPasteSequence(nullptr, 0, 0, 1, 1, 4, 1), nullptr);

  struct Case {
    const char* name;
    // Counted from 0 while member names count from 1, so 2 gives seq.3. An index outside the
    // members is clamped: 7 gives the last and -1 the first. A single paste ignores it.
    int32_t index;
    const char* want;  // null: none
  } cases[] = {
      {"seq", 2, "seq.3"}, {"seq", 7, "seq.3"}, {"seq", -1, "seq.1"}, {"seq", 0, "seq.1"},
      {"seq", 1, "seq.2"}, {"one", 5, "one"},   {"one", -3, "one"},   {"none", 0, nullptr},
      {"seq.1", 0, nullptr},  // members are not in the top level
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.index));
    PaintPaste* p = p_getPasteBySequenceName(c.name, c.index);
    if (!c.want) {
      EXPECT_EQ(p, nullptr);
    } else {
      ASSERT_NE(p, nullptr);
      EXPECT_STREQ(p->name, c.want);
    }
  }
  EXPECT_EQ(p_getPasteByName(nullptr), nullptr);
  // names() puts the members in brackets behind their sequence. The lookups have changed neither
  // the order nor the nesting.
  EXPECT_EQ(names(paintPasteList), "seq[seq.1 seq.2 seq.3] one");
}

TEST_F(PasteList, CleanKeepsTheLastAndTheCurrentPaste) {
  // usesNone keeps the paste name it is constructed with, so it matches none of the four pastes.
  PaintStroke usesB, usesNone;
  char b[] = "b";
  usesB.paste_name = b;
  struct Case {
    const char* what;
    PaintStroke* strokes;
    const char* current;  // null: the last stays current
    const char* want;
  } cases[] = {
      {"strokes that use no paste", &usesNone, nullptr, "d"},
      {"the current paste is not the last", &usesNone, "a", "a d"},
      {"a paste a stroke uses", &usesB, nullptr, "b d"},
      {"no stroke list", nullptr, "b", "b d"},
      {"no stroke list, last current", nullptr, nullptr, "d"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    releaseAll();
    for (const char* n : {"a", "b", "c", "d"}) ASSERT_NE(p_addPaste(0, 0, 1, 1, 4, 0, n), nullptr);
    if (c.current) paintCurrentPaste = p_getPasteByName(c.current);
    // The address is kept, so the check after the clean shows that the record itself stayed
    // current and was not replaced by one of the same name.
    PaintPaste* current = paintCurrentPaste;
    p_cleanPasteList(c.strokes);
    EXPECT_EQ(names(paintPasteList), c.want);
    EXPECT_EQ(paintCurrentPaste, current);
  }
  // The last case has already left d alone, so this also covers a list of one, which must stay as
  // it is.
  p_deleteAllButLastPaste();
  EXPECT_EQ(names(paintPasteList), "d");
  p_deleteAllPaste();
  EXPECT_EQ(paintPasteList, nullptr);
  EXPECT_EQ(paintCurrentPaste, nullptr);
  EXPECT_EQ(p_getCurrentPasteName(), nullptr);
  EXPECT_EQ(p_getLastPasteName(), nullptr);
}

TEST_F(PasteList, ReleasingTheCurrentPasteLeavesNone) {
  PaintPaste* p = filled("x", 2, 2);
  EXPECT_STREQ(p_getCurrentPasteName(), "x");
  PaintPaste* other = filled("y", 2, 2);
  // filled("y") has made y current, so x is put back to have the release hit the current paste.
  // The pointer must then become null; it does not move on to y.
  paintCurrentPaste = p;
  p_deleteAllButLastPaste();  // releases x, the current one
  EXPECT_EQ(paintCurrentPaste, nullptr);
  EXPECT_EQ(p_getCurrentPasteName(), nullptr);
  EXPECT_EQ(paintPasteList, other);
  EXPECT_EQ(other->previous, nullptr);
  EXPECT_EQ(other->next, nullptr);
}

TEST_F(PasteList, TextureNamesRunFromFiveTo4095AndComeBack) {
  paintTextureNameCounter = 4;
  paintTextureNameFreeCount = 0;
  EXPECT_EQ(p_getPasteTextureName(), 5);
  // The second call gives 6 and the 4091st gives 4095, which is the last name.
  for (int i = 2; i <= 4091; ++i) ASSERT_EQ(p_getPasteTextureName(), 4 + i);
  EXPECT_EQ(p_getPasteTextureName(), 0);  // the 4092nd
  EXPECT_EQ(p_getPasteTextureName(), 0);
  // A released name is handed out again, the latest first; a paste gives its name back.
  p_releasePasteTextureName(17);
  p_releasePasteTextureName(99);
  EXPECT_EQ(p_getPasteTextureName(), 99);
  PaintPaste* p = filled("t", 1, 1);
  p->texture_name = p_getPasteTextureName();
  EXPECT_EQ(p->texture_name, 17);
  // The counter is used up by now, so the 17 handed out next can only be the one this paste gave
  // back.
  p_deleteAllPaste();
  EXPECT_EQ(p_getPasteTextureName(), 17);
}

TEST_F(PasteList, SaveListIsADeepCopy) {
  PaintPaste* a = filled("a", 3, 2, 10);
  a->outline = static_cast<int16_t*>(p_calloc(2, 4));
  a->outline[0] = 1, a->outline[1] = 2, a->outline[2] = 3, a->outline[3] = 4;
  a->outline_count = 2;
  ASSERT_EQ(p_setPasteCorrectName(a, "Warm"), 1);
  ASSERT_EQ(p_allocatePasteCorrectData(a), 1);
  // The correction name, the corrected pixels, this name and the flag are set to values a copy
  // must not take over.
  a->texture_name = 4000;
  a->corrected = 1;
  PaintPaste* seq = p_addPaste(5, 6, 0, 0, 4, PaintPasteSequence, "s");
  p_addPasteSequence(seq, 0, 0, 2, 1, 4, 1)->data[0] = 77;
  p_addPasteSequence(seq, 0, 0, 2, 1, 4, 2);

  p_copyAllPasteToSave();
  ASSERT_EQ(names(paintSavePasteList), "a s[s.1 s.2]");
  const PaintPaste* ca = paintSavePasteList;
  EXPECT_NE(ca, a);
  EXPECT_NE(ca->data, a->data);
  EXPECT_EQ(std::memcmp(ca->data, a->data, 3 * 2 * 4), 0);
  ASSERT_EQ(ca->outline_count, 2);
  EXPECT_EQ(std::memcmp(ca->outline, a->outline, 8), 0);
  EXPECT_STREQ(ca->correct_name, "Paste");
  EXPECT_EQ(ca->cdata, nullptr);
  // A paste returns its texture name when it is released, so a copy sharing the name would return
  // it a second time.
  EXPECT_EQ(ca->texture_name, 0);
  EXPECT_EQ(ca->corrected, 0);
  EXPECT_EQ(ca->next->origin_x, 5.0f);
  EXPECT_EQ(ca->next->members->data[0], 77);
  // The back link must lead to the copied member, not into the original list.
  EXPECT_EQ(ca->next->members->next->previous, ca->next->members);

  // Every saved name still in the list: nothing changes.
  PaintPaste* first = paintPasteList;
  p_appendAllPasteFromSaveToHead();
  EXPECT_EQ(names(paintPasteList), "a s[s.1 s.2]");
  EXPECT_EQ(paintPasteList, first);
  // Saved pastes no longer in the list come back in front, in save-list order.
  p_deleteAllPaste();
  // z is in the paste list only, which shows that the returning pastes are put before what is
  // there.
  filled("z", 1, 1);
  p_appendAllPasteFromSaveToHead();
  EXPECT_EQ(names(paintPasteList), "a s[s.1 s.2] z");
  EXPECT_EQ(paintPasteList->next->next->previous, paintPasteList->next);
  // The append copies: the save list keeps its records and can be used again.
  EXPECT_EQ(names(paintSavePasteList), "a s[s.1 s.2]");
  // And back from the save list whole.
  p_copyAllPasteFromSave();
  // This call replaces the list where the append added to it, so z is gone.
  EXPECT_EQ(names(paintPasteList), "a s[s.1 s.2]");
}

// An allocation that fails at any step of a creation leaves the lists as they were; one that
// fails during a list copy leaves the copies made so far. LeakSanitizer checks the releases.
TEST_F(PasteList, FailedAllocationsLeaveTheListsWhole) {
  // Each round fails one call later than the last; the loop ends only when both the paste and its
  // member are made.
  for (int n = 1;; ++n) {
    SCOPED_TRACE("creation failing at call " + std::to_string(n));
    releaseAll();
    filled("keep", 1, 1);
    PaintPaste* keep = paintPasteList;
    failAllocation(n);
    PaintPaste* made = p_addPaste(0, 0, 4, 4, 4, PaintPasteSingle, nullptr);
    PaintPaste* member = made ? p_addPasteSequence(made, 0, 0, 2, 2, 4, 1) : nullptr;
    // Restored before anything else, since the next round's setup must be able to allocate.
    allocateNormally();
    if (!made) {
      EXPECT_EQ(names(paintPasteList), "keep");
      EXPECT_EQ(paintCurrentPaste, keep);
      continue;
    }
    if (!member) {
      EXPECT_EQ(made->members, nullptr);
      continue;
    }
    EXPECT_GT(n, 5);  // record, two names, pixels, then the member
    break;
  }
  for (int n = 1;; ++n) {
    SCOPED_TRACE("copy failing at call " + std::to_string(n));
    releaseAll();
    filled("a", 2, 2)->outline_count = 0;
    PaintPaste* s = p_addPaste(0, 0, 0, 0, 4, PaintPasteSequence, "s");
    p_addPasteSequence(s, 0, 0, 2, 2, 4, 1);
    p_addPasteSequence(s, 0, 0, 2, 2, 4, 2);
    filled("b", 2, 2);
    const std::string whole = names(paintPasteList);
    failAllocation(n);
    p_copyAllPasteToSave();
    // Fewer calls than n means that the failure never came. If a copy needs 20 calls, round 20
    // still fails and round 21 is the complete one.
    const bool complete = paste_test::allocCalls < n;
    allocateNormally();
    EXPECT_EQ(names(paintPasteList), whole);
    // The save list holds copies of some pastes, in order, each with a prefix of its members.
    const PaintPaste* from = paintPasteList;
    // The source pointer only moves forward, so a copy out of order or with an unknown name runs
    // it to the end and fails the assertion.
    for (const PaintPaste* c = paintSavePasteList; c; c = c->next) {
      while (from && std::strcmp(from->name, c->name) != 0) from = from->next;
      ASSERT_NE(from, nullptr) << c->name;
      const PaintPaste* fm = from->members;
      // Both walks start at the first member and step together: members may be missing at the end,
      // but not in between.
      for (const PaintPaste* cm = c->members; cm; cm = cm->next, fm = fm->next) {
        ASSERT_NE(fm, nullptr);
        EXPECT_STREQ(cm->name, fm->name);
        EXPECT_EQ(std::memcmp(cm->data, fm->data, 16), 0);
      }
      // A sequence's record has no pixels to compare; a single paste here has 2 x 2 x 4 = 16
      // bytes.
      if (c->data) {
        EXPECT_EQ(std::memcmp(c->data, from->data, 16), 0);
      }
    }
    if (complete) {
      EXPECT_EQ(names(paintSavePasteList), whole);
      break;
    }
  }
}

TEST_F(PasteList, DumpPrintsBothListsWithAddresses) {
  PaintPaste* s = p_addPaste(0, 0, 0, 0, 4, PaintPasteSequence, "s");
  p_setPasteSequenceStartEnd(s, 1, 3);
  p_addPasteSequence(s, 0, 0, 2, 1, 4, 1);
  filled("a", 3, 2);
  p_copyAllPasteToSave();
  // Takes s out of the paste list after the copy, so the two lists differ and the dump cannot pass
  // by printing one of them twice.
  p_deleteAllButLastPaste();
  // Flushed before the capture so that earlier output stays out of it, and again after the dump so
  // that buffered text gets into it.
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  p_printPaste("title");
  std::fflush(stdout);
  const std::string out = testing::internal::GetCapturedStdout();
  // Addresses change from run to run, so any hexadecimal one is accepted, as is (nil), glibc's
  // form of a null pointer.
  const std::string p = "(0x[0-9a-f]+|\\(nil\\))";
  const std::regex want("----title\npaste list\n"
                        "    a size 3 2 depth 4 data " + p + " cdata " + p + " seq 0 start 0 end 0\n"
                        "save paste list\n"
                        "    s size 0 0 depth 4 data " + p + " cdata " + p + " seq 1 start 1 end 3\n"
                        "        s.1 size 2 1 depth 4 data " + p + " cdata " + p + " seq 0 start 0 end 0\n"
                        "    a size 3 2 depth 4 data " + p + " cdata " + p + " seq 0 start 0 end 0\n");
  EXPECT_TRUE(std::regex_match(out, want)) << out;
}

TEST_F(PasteList, SettersRefuseWhatTheyCannotDo) {
  EXPECT_EQ(p_allocatePasteCorrectData(nullptr), 0);
  EXPECT_EQ(p_setPasteCorrectName(nullptr, "x"), 0);
  PaintPaste* p = filled("p", 2, 2);
  EXPECT_EQ(p_setPasteCorrectName(p, nullptr), 0);
  EXPECT_STREQ(p->correct_name, "Paste");
  failAllocation(1);
  EXPECT_EQ(p_allocatePasteCorrectData(p), 0);
  EXPECT_EQ(p->cdata, nullptr);
  failAllocation(1);
  EXPECT_EQ(p_setPasteCorrectName(p, "Cold"), 0);
  // The old name survives a failed allocation, so the record is never left without one.
  EXPECT_STREQ(p->correct_name, "Paste");
  allocateNormally();
  ASSERT_EQ(p_allocatePasteCorrectData(p), 1);
  uint8_t* kept = p->cdata;
  // A second request succeeds and keeps the existing buffer, so pointers to it stay valid.
  EXPECT_EQ(p_allocatePasteCorrectData(p), 1);
  EXPECT_EQ(p->cdata, kept);
  // There is no result to check; the call only has to return when given no paste.
  p_setPasteSequenceStartEnd(nullptr, 1, 2);
}

}  // namespace
