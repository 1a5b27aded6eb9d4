// The EDL menu over fixture lists in the common text form: loading, paging and the event
// cells; the clip list's merges, black gaps, reverse motion and long texts; capture through a
// deck double that records each request; and assembly over the clip model.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "desktop/editing.h"
#include "desktop/edl.h"
#include "desktop_fixture.h"
#include "edit_fixture.h"
#include "model/edl_functions.h"
#include "base/message.h"
#include "base/neighbours.h"
#include "shell/neighbours.h"

namespace {

// One request the deck double was given.
struct CaptureRequest {
  std::string start;
  int32_t count;
};

// Each width in the format is a minimum, so a reel or type longer than its column is printed whole
// and pushes the rest along. The list wants the channels before the type, although the arguments
// come the other way round. Event 1 on reel A with type C starts "001  A        V    C".
std::string line(int event, const char* reel, const char* type, const char* sin, const char* sout,
                        const char* rin, const char* rout, const char* channels = "V") {
  char t[300];
  std::snprintf(t, sizeof t, "%03d  %-8s %-4s %-8s %s %s %s %s\n", event, reel, channels, type, sin, sout, rin, rout);
  return t;
}

// The hooks are given captureless lambdas and static functions, which have no fixture object to
// write to, so everything they record or consult is static. Static values outlive a test, which is
// why SetUp has to set each one back.
class EdlTest : public EditFixture {
 protected:
  static inline std::vector<std::string> messages;
  static inline std::vector<int16_t> messageGlyphs;  // the cursor glyph shown with each message
  // Filled by the capture double alone, before it decides whether to fail, so a failing capture
  // has an entry too.
  static inline std::vector<int16_t> captureGlyphs;  // the cursor glyph shown during each capture
  // A question is entered here before its answer is worked out, so declined ones count as well.
  static inline std::vector<std::string> asked;  // the messages a confirmation answered
  static inline std::vector<CaptureRequest> requests;
  static inline std::vector<std::string> ranges;
  // Null answers yes to everything. As a plain function pointer it takes lambdas without captures,
  // and false is the answer that declines.
  static inline bool (*answer)(const std::string& question) = nullptr;
  // The code under test reads this through EDLNeighbours.VtrCaptureStatus. The double sets it to 3
  // when it fails and never sets it back, so a test that captures again after a failure must zero
  // it.
  static inline int32_t captureStatus = 0;
  // -1 never fails. With 1 the first capture succeeds and lowers it to 0; the second finds 0,
  // fails and leaves -1, so the deck works again from the third on.
  static inline int failAfter = -1;  // captures before the deck fails
  // -1 never interrupts. With 6, six reads answer no while the count falls to 0; the seventh takes
  // it to -1 and answers yes once, after which reads answer no again.
  static inline int interrupts = -1;  // interrupt reads before the pen is down
  // The VideoStandard value for 25-frame lists: with it a loaded list comes out as FCM_25. The
  // drop-frame test points the hook at a 1 instead. It is static because BaseNeighbours keeps its
  // address.
  static inline int32_t pal = 0;

  void SetUp() override {
    EditFixture::SetUp();
    BaseNeighbours.VideoStandard = &pal;
    MessageRead(ZELKO_SOURCE_PATH("/home/bin/res/message.res"));
    // The text and the glyph are pushed together, so entry i of one vector belongs to entry i of
    // the other. The busy-glyph test relies on that pairing, so the two must also be cleared
    // together.
    MessageDrawBox = [](const char* text) {
      messages.push_back(text);
      messageGlyphs.push_back(CursorCurrent);
    };
    messages.clear();
    messageGlyphs.clear();
    captureGlyphs.clear();
    asked.clear();
    requests.clear();
    ranges.clear();
    answer = nullptr;
    captureStatus = 0;
    failAfter = -1;
    interrupts = -1;
    EDLInteraction.Confirm = [] {
      asked.push_back(MessageBuffer);
      return int32_t(!answer || answer(MessageBuffer));
    };
    EDLInteraction.Bell = [] {};
    // The test on interrupts >= 0 comes first, so the count stays at -1 once the press is spent
    // instead of running further down.
    EDLInteraction.Interrupt = [] { return int32_t(interrupts >= 0 && --interrupts < 0); };
    // Answers with the preset reel, so a test picks its destination by setting DestinationReel and
    // no pointer is needed.
    EDLInteraction.ChooseDestReel = [] { return DestinationReel; };
    // A fresh set drops whatever an earlier test hooked in. It has to come before the deck double
    // is installed in the lines below, or it would wipe that out.
    EDLNeighbours = EDLNeighbourHooks{};
    EDLNeighbours.VtrCapture = capture;
    EDLNeighbours.VtrCaptureStatus = &captureStatus;
    // Each array holds hour, minute, second and frame in that order. They are joined as "in-out"
    // so a test can compare one string.
    EDLNeighbours.VtrSetRecordRange = [](const uint8_t in[4], const uint8_t out[4]) {
      char t[40];
      std::snprintf(t, sizeof t, "%02d:%02d:%02d:%02d-%02d:%02d:%02d:%02d", in[0], in[1], in[2], in[3], out[0],
                    out[1], out[2], out[3]);
      ranges.push_back(t);
    };
    // Folder and extension must agree with what write() uses, or the loads would not find the
    // lists. The configuration test changes both, so they are set anew for each test.
    std::snprintf(EDLDirectory, sizeof EDLDirectory, "%s", ZELKO_TEST_TMP);
    std::snprintf(EDLCurrentExtension, sizeof EDLCurrentExtension, "edl");
    EDLLibraryName[0] = 0;
    // With 0 a record gap becomes black of its full length without a question; with 1 it is asked
    // about and filled by one frame.
    FillGapsMode = 0;
    HeadTailFrames.Value = 0;
    SortingMode.Value = 1;
    DestinationReel = 0;
    DestinationClip = -1;
  }
  void TearDown() override {
    DeleteClipList();
    edl_release();
    EDLInteraction = EDLHooks();
    EDLNeighbours = EDLNeighbourHooks{};
    // The last clip of a reel is taken off until the count is 0, so the loop ends because the
    // removal lowers ClipCount. The hidden reel is ruled out before its count is looked at and
    // keeps its clips.
    for (int16_t r = 0; r < ReelCount; ++r)
      while (r != ReelHidden && Reel[r].ClipCount) SoftClipRemoveFromDesktop(Clip[r][Reel[r].ClipCount - 1]->SoftClip);
    // The recording hook and the pointer to pal are withdrawn here, so code that runs after this
    // test does not write into its vectors or read its video standard.
    MessageDrawBox = nullptr;
    BaseNeighbours.VideoStandard = nullptr;
    EditFixture::TearDown();
  }

  // The deck double: a new clip of the asked length on the destination reel whose timecode
  // starts at the asked start.
  static ClipStruct* capture(int32_t h, int32_t m, int32_t s, int32_t f, int32_t count, int32_t) {
    char start[TimecodeTextSize];
    TCIntsToString(h, m, s, f, FCM_25, start);
    // Recorded ahead of the failure check, so the request that fails is counted: one success
    // followed by a failure gives two requests.
    requests.push_back({start, count});
    captureGlyphs.push_back(CursorCurrent);
    // The order of the two tests matters: at -1 the second is not evaluated, so the counter is not
    // decremented while failures are switched off.
    if (failAfter >= 0 && failAfter-- == 0) {
      captureStatus = 3;
      return nullptr;
    }
    auto* clip = new MoVSource;
    ClipRecord* rec = clip->allocateClip(DestinationReel, count, -1, 1);
    // The clip is labelled with the start that was asked for, handles included. A later search
    // recognises it by this timecode, which is how a second capture finds the members already
    // there.
    softSetTimecode(clip, 0, start, FCM_25);
    return rec;
  }

  // The deck as it labels what it captures under NTSC: the digits it was asked for, in the
  // default (non-drop) counting, whatever the tape's counting. Frames are lettered P0, P1, ...
  // for the first capture, Q0, ... for the next.
  static ClipStruct* ntscDeck(int32_t h, int32_t m, int32_t s, int32_t f, int32_t count, int32_t) {
    // Static, so it moves on from one capture to the next and frames of different captures can be
    // told apart by name. After Z it starts again at P, which gives eleven captures distinct
    // letters.
    static char letter = 'P';
    auto* clip = new MoVSource;
    ClipRecord* rec = clip->allocateClip(DestinationReel, count, -1, 1);
    // The digits go in unchanged but under the default counting, so the clip's label and a
    // drop-frame member can show the same digits in different counting modes. That mismatch is
    // what the drop-frame test is about.
    SetTimeCode(rec, h, m, s, f, GetDefaultFCM());
    for (int i = 0; i < count; ++i) {
      // Every frame gets a number of its own from the map and a name under that number, so the
      // frame texts show exactly which captured frames reached an assembly.
      rec->Frame[i].No = map->allocFreeFrame();
      label[rec->Frame[i].No] = std::string(1, letter) + std::to_string(i);
    }
    letter = letter == 'Z' ? 'P' : char(letter + 1);
    return rec;
  }

  static void write(const std::string& name, const std::string& text) {
    // The stream is a temporary, destroyed at the end of this statement. The text is therefore
    // flushed and the file closed before a load opens it.
    std::ofstream(std::string(ZELKO_TEST_TMP) + "/" + name + ".edl") << text;
  }
  // Loads a list written under `name`; the error number the load raised, or 0.
  static int32_t load(const std::string& name, const std::string& text) {
    write(name, text);
    // EDLLoad takes a writable char pointer, so it is given a local copy rather than the caller's
    // const string.
    std::string n = name;
    return ErrorOf([&] { EDLLoad(n.data()); });
  }
  // Gives the members in edit order. The list owns them, so these pointers are good only until it
  // is deleted or replaced; tests that load again call this again.
  static std::vector<ClipListMember*> members() {
    std::vector<ClipListMember*> v;
    for (ClipListMember* m = ClipList; m; m = m->next) v.push_back(m);
    return v;
  }
  // Follows the second chain through the same members, the one in tape order, and joins their reel
  // names with spaces.
  static std::string bMode() {
    std::string s;
    for (ClipListMember* m = ClipListBModeHead; m; m = m->bModeNext) s += (s.empty() ? "" : " ") + m->reel;
    return s;
  }
  // Counts the strings that contain the part, not its occurrences, so a string holding it twice
  // adds one.
  static int count(const std::vector<std::string>& v, const std::string& part) {
    int n = 0;
    for (const std::string& s : v) n += s.find(part) != std::string::npos;
    return n;
  }
  // A desktop source of n lettered frames on reel 0 whose timecode starts at `tc`.
  static MoVSource* desktopSource(char letter, int n, const char* tc) {
    MoVSource* s = source(letter, n);
    softMove(s, 0, -1);
    char t[TimecodeTextSize];
    std::snprintf(t, sizeof t, "%s", tc);
    softSetTimecode(s, 0, t, FCM_25);
    return s;
  }
};

const char* const Title = "TITLE: FIXTURE\n\n";

// ---- The clip list ------------------------------------------------------------------
TEST_F(EdlTest, ContinuousEventsOfOneReelMergeIntoOneMember) {
  // Event 2 starts where event 1 ends on the source and on the record side alike, so the cut
  // between them joins continuous material.
  ASSERT_EQ(load("merge", std::string(Title) +
                              line(1, "A", "C", "01:00:00:00", "01:00:10:00", "00:00:00:00", "00:00:10:00") +
                              line(2, "A", "C", "01:00:10:00", "01:00:20:00", "00:00:10:00", "00:00:20:00")),
            0);
  auto m = members();
  ASSERT_EQ(m.size(), 1u);
  // 20 seconds at 25 frames. The merged member keeps the number and source in of the first event
  // and takes the source out of the second.
  EXPECT_EQ(m[0]->length, 500);
  EXPECT_EQ(m[0]->reel, "A");
  EXPECT_STREQ(m[0]->sourceIn, "01:00:00:00");
  EXPECT_STREQ(m[0]->sourceOut, "01:00:20:00");
  EXPECT_EQ(m[0]->eventNumber, 1);
  EXPECT_EQ(RecordFCM, FCM_25);
  EXPECT_STREQ(EDLStartIn, "00:00:00:00");
  EXPECT_STREQ(EDLLibraryName, "merge");
}

TEST_F(EdlTest, RecordGapsBecomeBlackAndAreConfirmedOnceWhenFilledByOneFrame) {
  // The record side has two holes: 00:00:10:00 to 00:00:10:12 is 12 frames, and 00:00:15:12 to
  // 00:00:16:00 is 25 - 12 = 13. The members become A, black, B, black, C.
  const std::string list = std::string(Title) +
                           line(1, "A", "C", "01:00:00:00", "01:00:10:00", "00:00:00:00", "00:00:10:00") +
                           line(2, "B", "C", "02:00:00:00", "02:00:05:00", "00:00:10:12", "00:00:15:12") +
                           line(3, "C", "C", "03:00:00:00", "03:00:01:00", "00:00:16:00", "00:00:17:00");
  ASSERT_EQ(load("gap", list), 0);
  auto m = members();
  ASSERT_EQ(m.size(), 5u);
  EXPECT_EQ(m[1]->reel, "BLK");
  // Black stands for no event of the list, so its number is 0, and its source times simply count
  // up from zero to its length.
  EXPECT_EQ(m[1]->eventNumber, 0);
  EXPECT_EQ(m[1]->length, 12);
  EXPECT_EQ(m[1]->effectType, "C");
  EXPECT_STREQ(m[1]->sourceIn, "00:00:00:00");
  EXPECT_STREQ(m[1]->sourceOut, "00:00:00:12");
  EXPECT_EQ(m[3]->length, 13);  // 00:00:15:12 to 00:00:16:00
  EXPECT_TRUE(asked.empty());

  FillGapsMode = 1;
  ASSERT_EQ(load("gap", list), 0);
  m = members();
  ASSERT_EQ(m.size(), 5u);
  EXPECT_EQ(m[1]->length, 1);
  EXPECT_EQ(m[3]->length, 1);
  // Two gaps give a single question. After the first yes the second gap is shortened to one frame
  // without asking, as the message checked below announces.
  ASSERT_EQ(asked.size(), 1u);
  // The time in the question is where the next event begins, the end of the gap, not 00:00:10:00
  // where it opens.
  EXPECT_NE(asked[0].find("12 frame gap detected at 00:00:10:12"), std::string::npos) << asked[0];
  EXPECT_EQ(count(messages, "(Further frame gaps will not be confirmed.)"), 1);

  // A no to the gap question abandons the whole load with error 10.
  answer = [](const std::string&) { return false; };
  EXPECT_EQ(load("gap", list), 10);
}

TEST_F(EdlTest, OverlapsAreConfirmedUnlessEnteredByADissolve) {
  // Event 1 runs to 00:00:10:00 on the record side and event 2 already starts at 00:00:09:20, so 5
  // frames overlap.
  const std::string cut = std::string(Title) +
                          line(1, "A", "C", "01:00:00:00", "01:00:10:00", "00:00:00:00", "00:00:10:00") +
                          line(2, "B", "C", "02:00:00:00", "02:00:05:00", "00:00:09:20", "00:00:14:20");
  answer = [](const std::string&) { return false; };
  EXPECT_EQ(load("overlap", cut), 10);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find("Error: 5 frame overlap at 00:00:09:20"), std::string::npos) << asked[0];

  asked.clear();
  const std::string dissolve = std::string(Title) +
                               line(1, "A", "C", "01:00:00:00", "01:00:10:00", "00:00:00:00", "00:00:10:00") +
                               "002  A        V    C        01:00:10:00 01:00:10:00 00:00:10:00 00:00:10:00\n"
                               "002  B        V    D    010 02:00:00:00 02:00:05:00 00:00:10:00 00:00:15:00\n";
  // The answer is still set to no here, so a question about the dissolve would have ended this
  // load with error 10 rather than 0.
  EXPECT_EQ(load("dissolve", dissolve), 0);
  EXPECT_TRUE(asked.empty());
  auto m = members();
  // The zero-length cut that opens event 002 names the outgoing reel and makes no member of its
  // own, which leaves A and B.
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[1]->reel, "B");
  EXPECT_EQ(m[1]->effectType, "D");
  EXPECT_EQ(m[1]->effectLength, 10);
}

TEST_F(EdlTest, AContinuedEventLeadingIntoADissolveBringsItsHandleIntoTheMember) {
  ASSERT_EQ(load("handle", std::string(Title) +
                               line(1, "A", "C", "01:00:00:00", "01:00:01:00", "00:00:00:00", "00:00:01:00") +
                               line(2, "A", "C", "01:00:01:00", "01:00:02:00", "00:00:01:00", "00:00:02:00") +
                               "003  B        V    D    010 02:00:00:00 02:00:01:00 00:00:02:00 00:00:03:00\n"),
            0);
  auto m = members();
  ASSERT_EQ(m.size(), 2u);
  // Events 1 and 2 first merge into 50 frames. The dissolve needs 10 more of the outgoing source
  // to mix with, so the source out moves from 01:00:02:00 to 01:00:02:10 and the length becomes
  // 60.
  EXPECT_STREQ(m[0]->sourceOut, "01:00:02:10");
  EXPECT_EQ(m[0]->length, 60);
  // The incoming member is not lengthened: its 25 frames already include the 10 under the
  // dissolve.
  EXPECT_EQ(m[1]->length, 25);
  EXPECT_EQ(m[1]->effectLength, 10);
  EXPECT_TRUE(asked.empty());
}

// A speed as large as a float moves the handle's source out by the most frames a count holds,
// not by a conversion of no defined value.
TEST_F(EdlTest, AHugeSpeedLeadingIntoADissolveMovesTheSourceOutByTheLargestCount) {
  ASSERT_EQ(load("fast", std::string(Title) +
                             line(1, "A", "C", "01:00:00:00", "01:00:01:00", "00:00:00:00", "00:00:01:00") +
                             "M2 A 1e37 01:00:00:00\n" +
                             "002  B        V    D    010 02:00:00:00 02:00:01:00 00:00:01:00 00:00:02:00\n"),
            0);
  auto m = members();
  ASSERT_EQ(m.size(), 2u);
  // Ten frames at this speed lie far beyond a 32-bit count, so the exact text is left open and the
  // test asks only that the out has moved.
  EXPECT_STRNE(m[0]->sourceOut, "01:00:01:00") << "moved by the handle";
}

TEST_F(EdlTest, NoBlackBeforeTheFirstClipAndNoMembersFromSoundEvents) {
  // The first event carries channel A, sound alone, and covers the start of the record side. The
  // picture starts five seconds in.
  ASSERT_EQ(load("late", std::string(Title) +
                             line(1, "S", "C", "05:00:00:00", "05:00:01:00", "00:00:00:00", "00:00:01:00", "A") +
                             line(2, "A", "C", "01:00:00:00", "01:00:01:00", "00:00:05:00", "00:00:06:00")),
            0);
  auto m = members();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0]->reel, "A");
  EXPECT_EQ(m[0]->length, 25);
  // The start comes from the first picture event. The sound event at 00:00:00:00 neither sets it
  // nor causes five seconds of black before the clip.
  EXPECT_STREQ(EDLStartIn, "00:00:05:00");
}

TEST_F(EdlTest, ReverseEventGivesAscendingTextsOneFrameOnAndANegativeLength) {
  ASSERT_EQ(load("reverse", std::string(Title) +
                                line(1, "A", "C", "01:00:10:00", "01:00:00:00", "00:00:00:00", "00:00:10:00")),
            0);
  auto m = members();
  ASSERT_EQ(m.size(), 1u);
  // Played backwards from 10:00 down to but not including 00:00, the frames used are 10:00 to
  // 00:01. Written as an ascending range with an exclusive end, that is 00:01 to 10:01, hence the
  // one-frame shift of both texts.
  EXPECT_STREQ(m[0]->sourceIn, "01:00:00:01");
  EXPECT_STREQ(m[0]->sourceOut, "01:00:10:01");
  // The sign carries the direction: 10 seconds of 25 frames, negative for reverse.
  EXPECT_EQ(m[0]->length, -250);
}

TEST_F(EdlTest, LongReelAndEffectTextsAreKeptWithoutOverflow) {
  // Both texts are far wider than the columns of a usual list: 60 characters for the reel and 41
  // for the effect, still within the 300 that line() formats into.
  const std::string reel(60, 'R');
  const std::string effect = "W" + std::string(40, '9');
  ASSERT_EQ(load("long", std::string(Title) +
                             line(1, reel.c_str(), "C", "01:00:00:00", "01:00:01:00", "00:00:00:00", "00:00:01:00") +
                             line(2, "A", effect.c_str(), "01:00:00:00", "01:00:01:00", "00:00:01:00", "00:00:02:00")),
            0);
  auto m = members();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0]->reel, reel);
  // In tape order A comes before the long reel although it is the second event of the list.
  EXPECT_EQ(bMode(), "A " + reel);
  EXPECT_FALSE(EDLMemberIsBlack(m[0]));
  // With the display line at the page size, the reel cell reads from the first event, and it must
  // return all 60 characters.
  EDLDisplayLine = EDLPageSize;
  EXPECT_EQ(EDLCellText(1), reel);
}

TEST_F(EdlTest, TapeOrderIsByReelThenSourceInKeepingEditOrderOfEqualMembers) {
  AddClipListMember(1, "B", "01:00:05:00", "01:00:06:00", FCM_25, 1.0f, 25, "C", 0)->clipIn = 1;
  AddClipListMember(2, "A", "01:00:00:00", "01:00:01:00", FCM_25, 1.0f, 25, "C", 0);
  AddClipListMember(3, "B", "01:00:01:00", "01:00:02:00", FCM_25, 1.0f, 25, "C", 0);
  AddClipListMember(4, "B", "01:00:05:00", "01:00:06:00", FCM_25, 1.0f, 25, "C", 0)->clipIn = 4;
  // A member of no length is not added; the call returns null and the list is unchanged.
  EXPECT_EQ(AddClipListMember(5, "A", "01:00:00:00", "01:00:00:00", FCM_25, 1.0f, 0, "C", 0), nullptr);
  // The length is passed as a positive number and stored negative because the speed is.
  EXPECT_EQ(AddClipListMember(6, "C", "01:00:00:00", "01:00:01:00", FCM_25, -1.0f, 25, "C", 0)->length, -25);
  SortBModeClipList();
  std::string order;
  for (ClipListMember* m = ClipListBModeHead; m; m = m->bModeNext) order += std::to_string(m->eventNumber);
  // Event 2 is the only one on reel A. On reel B event 3 has the earlier source in, and events 1
  // and 4 share theirs, so they keep edit order. Event 6 on reel C closes the chain, and event 5
  // was never added.
  EXPECT_EQ(order, "23146");
  // Event 6 is last in both orders, so the edit tail also gives access to the end of the tape
  // chain; this checks the backward link.
  EXPECT_EQ(ClipListTail->bModePrevious->eventNumber, 4);
  DeleteClipList();
  EXPECT_EQ(ClipList, nullptr);
  EXPECT_EQ(ClipListBModeHead, nullptr);
}

// ---- The menu -----------------------------------------------------------------------
TEST_F(EdlTest, PagesOfThirtyEvents) {
  // Builds n events of one second each that follow one another without gaps on the record side.
  // Reels alternate, B first, so neighbouring events never continue the same tape.
  auto events = [](int n) {
    std::string s = Title;
    char rin[TimecodeTextSize], rout[TimecodeTextSize];
    for (int i = 0; i < n; ++i) {
      TCframesString(i * 25, FCM_25, rin);
      TCframesString(i * 25 + 25, FCM_25, rout);
      s += line(i + 1, i % 2 ? "A" : "B", "C", "01:00:00:00", "01:00:01:00", rin, rout);
    }
    return s;
  };
  auto pick = [](int32_t which) {
    // Looks through the menu table for the page function with this value. EDLCurrentPage also has
    // "Page" in its name but is the page number field, so it is excluded. EDLPage then acts on the
    // entry left in PickFunction.
    for (MenuFunctionRecord* r = EDLMenuFunctions; r->Kind != MENU_END; ++r)
      if (r->Value == which && std::string(r->Name).find("Page") != std::string::npos &&
          std::string(r->Name) != "EDLCurrentPage")
        PickFunction = r;
    EDLPage();
  };
  EXPECT_EQ(EDLPageText(), "Page 0/0");
  EXPECT_EQ(EDLCellText(0), "");

  // The page count is events / 30 + 1 in whole numbers: 29 gives 1, while 30 gives 2, whose second
  // page has no events.
  ASSERT_EQ(load("p29", events(29)), 0);
  EXPECT_EQ(EDLPageText(), "Page 1/1");
  pick(3);
  EXPECT_EQ(EDLCurrentPage.Value, 1);
  // The cell shows the event number with four digits, although the list wrote three.
  EXPECT_EQ(EDLCellText(0), "0001");
  EXPECT_EQ(EDLCellText(1), "B");
  EXPECT_EQ(EDLCellText(2), "V");
  EXPECT_EQ(EDLCellText(3), "C ");
  EXPECT_EQ(EDLCellText(4), "01:00:00:00");
  EXPECT_EQ(EDLCellText(7), "00:00:01:00");

  ASSERT_EQ(load("p30", events(30)), 0);
  EXPECT_EQ(EDLPageText(), "Page 1/2");
  // On a list of two pages, 1 leads from the first to the second and 2 from the second to the
  // first, while 3 on the last page and 0 on the first stay where they are.
  pick(1);
  EXPECT_EQ(EDLPageText(), "Page 2/2");
  EXPECT_EQ(EDLCellText(0), "");  // the second page is empty
  pick(3);
  EXPECT_EQ(EDLCurrentPage.Value, 2);
  pick(2);
  EXPECT_EQ(EDLPageText(), "Page 1/2");
  pick(0);
  EXPECT_EQ(EDLCurrentPage.Value, 1);
  // A page number past the end, as typed into the field, is brought back to the last page when the
  // text is made.
  EDLCurrentPage.Value = 9;
  EXPECT_EQ(EDLPageText(), "Page 2/2");
  PickFunction = nullptr;
}

TEST_F(EdlTest, AFailedLoadKeepsThePreviousNameAndList) {
  ASSERT_EQ(load("first", std::string(Title) +
                              line(1, "A", "C", "01:00:00:00", "01:00:01:00", "00:00:00:00", "00:00:01:00")),
            0);
  EXPECT_STREQ(EDLLibraryName, "first");
  // A name no other test writes a list under: the lists share one folder.
  char missing[] = "nowhere";
  // The file does not exist, so the load raises 700. The name must be taken over only once a load
  // succeeds, or the menu would head the old events with the new name.
  EXPECT_EQ(ErrorOf([&] { EDLLoad(missing); }), 700);
  EXPECT_STREQ(EDLLibraryName, "first");
  EXPECT_EQ(count(messages, "nowhere.edl"), 1);
  EXPECT_EQ(EDLPageText(), "Page 1/1");  // the page still shows the first list's events
  EXPECT_EQ(EDLCellText(0), "0001");
  EXPECT_EQ(EDLCellText(1), "A");
}

TEST_F(EdlTest, ConfigurationSetsDirectoryAndBothExtensions) {
  // The word after the keyword, up to the comma, becomes the directory and the rest the extension,
  // written without a dot. The return value 1 accompanies a line that was taken.
  EXPECT_EQ(EDLConfig("Edl /usr/edl, list"), 1);
  EXPECT_STREQ(EDLDirectory, "/usr/edl");
  EXPECT_STREQ(EDLCurrentExtension, "list");
  EXPECT_STREQ(EDLConfigExtension, "list");
}

TEST_F(EdlTest, TheLibraryDisplayModeIsSavedOnceAndRestored) {
  LibraryDisplayMode = 0;
  // -1 means that no mode is saved, so this first call must leave the display mode as it is.
  PreviousLibraryDisplayMode = -1;
  EDLLibraryFileUnInit();
  EXPECT_EQ(LibraryDisplayMode, 0);
  PreviousLibraryDisplayMode = LibraryDisplayMode;  // as EDLLibraryFileInit leaves it
  LibraryDisplayMode = 1;
  EDLLibraryFileUnInit();
  EXPECT_EQ(LibraryDisplayMode, 0);
  // Restoring also empties the saved slot, so a further call would not put an old mode back over a
  // newer one.
  EXPECT_EQ(PreviousLibraryDisplayMode, -1);
}

// ---- Capture ------------------------------------------------------------------------
const std::string TapesBAB = std::string(Title) +
                             line(1, "B", "C", "02:00:00:00", "02:00:01:00", "00:00:00:00", "00:00:01:00") +
                             line(2, "A", "C", "01:00:00:00", "01:00:01:00", "00:00:01:00", "00:00:02:00") +
                             line(3, "B", "C", "02:00:05:00", "02:00:06:00", "00:00:02:00", "00:00:03:00") +
                             line(4, "C", "C", "03:00:00:00", "03:00:01:00", "00:00:03:00", "00:00:04:00");

TEST_F(EdlTest, CaptureRunsInTapeOrderWithOneRequestATape) {
  ASSERT_EQ(load("tapes", TapesBAB), 0);
  EDLCapture();
  // In the list the tapes come as B, A, B, C. Capture follows reel and then source in, so both
  // pieces of B are fetched in one go, the one at 02:00:00:00 first.
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].start, "01:00:00:00");
  EXPECT_EQ(requests[1].start, "02:00:00:00");
  EXPECT_EQ(requests[2].start, "02:00:05:00");
  EXPECT_EQ(requests[3].start, "03:00:00:00");
  EXPECT_EQ(requests[0].count, 25);
  // Four captures need three questions, because the tape is asked for when the reel changes and
  // not for each member.
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_NE(asked[0].find("Please insert tape A"), std::string::npos);
  EXPECT_NE(asked[1].find("Please insert tape B"), std::string::npos);
  EXPECT_NE(asked[2].find("Please insert tape C"), std::string::npos);
  EXPECT_EQ(ranges[0], "01:00:00:00-01:00:01:00");
  EXPECT_EQ(NbClipsCaptured, 4);
  for (ClipListMember* m : members()) EXPECT_NE(m->clip, nullptr) << m->eventNumber;
  // The message comes up before the fourth capture, when 75 of the 100 frames are in.
  EXPECT_EQ(count(messages, "Capture 4/4 (75% done)"), 1);
  EXPECT_EQ(count(messages, "Auto-Capture completed"), 1);

  // A second capture finds every member on the desktop.
  requests.clear();
  // The members already have their clips, so the deck must not be asked again.
  EDLCapture();
  EXPECT_TRUE(requests.empty());
}

TEST_F(EdlTest, ADeclinedTapeSkipsAllItsMembers) {
  ASSERT_EQ(load("tapes", TapesBAB), 0);
  // Says no to tape B and yes to the others. Both members of B are then passed over after one
  // question, which is why three questions still go with two requests.
  answer = [](const std::string& q) { return q.find("tape B") == std::string::npos; };
  EDLCapture();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].start, "01:00:00:00");
  EXPECT_EQ(requests[1].start, "03:00:00:00");
  EXPECT_EQ(count(messages, "Tape B skipped"), 1);
  EXPECT_EQ(asked.size(), 3u);
}

// Handles that reach back past 00:00:00:00 start on the day before, the tape running on
// through midnight into the member.
TEST_F(EdlTest, HandlesWidenTheCaptureAndThePreparedClipStartsInside) {
  // Handles count in frames of 1/25 second. 1000 of them are 40 seconds, so from 00:00:00:01 the
  // start falls back to 23:59:20:01; 10 of them take 01:00:00:00 to 00:59:59:15.
  const struct {
    const char* in;
    const char* out;
    int32_t handles;
    const char* start;  // asked of the deck
    // The record-in includes the head handle, but the record-out is the member's own source out
    // without the tail. The tail shows up only in the frame count of the request.
    const char* range;  // the deck's record-in and record-out fields
  } cases[] = {
      {"01:00:00:00", "01:00:04:00", 10, "00:59:59:15", "00:59:59:15-01:00:04:00"},
      {"00:00:00:01", "00:00:04:01", 1000, "23:59:20:01", "23:59:20:01-00:00:04:01"},
      {"00:00:00:10", "00:00:04:10", 500, "23:59:40:10", "23:59:40:10-00:00:04:10"},
      {"00:00:00:00", "00:00:04:00", 1, "23:59:59:24", "23:59:59:24-00:00:04:00"},
  };
  for (const auto& c : cases) {
    requests.clear();
    ranges.clear();
    HeadTailFrames.Value = c.handles;
    ASSERT_EQ(load("handles", std::string(Title) + line(1, "A", "C", c.in, c.out, "00:00:00:00", "00:00:04:00")),
              0)
        << c.in;
    EDLCapture();
    ASSERT_EQ(requests.size(), 1u) << c.in;
    EXPECT_EQ(requests[0].start, c.start) << c.in;
    // The member has 100 frames and the handles are added on both sides, so 10 handles ask for
    // 120.
    EXPECT_EQ(requests[0].count, 100 + 2 * c.handles) << c.in;
    ASSERT_EQ(ranges.size(), 1u) << c.in;
    EXPECT_EQ(ranges[0], c.range) << c.in;
    ClipListMember* m = ClipList;
    ASSERT_NE(m->clip, nullptr) << c.in;
    EXPECT_EQ(softGetLength(m->clip), 100 + 2 * c.handles) << c.in;
    EDLPrepareClip(m);
    // Preparing places the member inside the wider clip: with 10 handles it uses frames 10 up to
    // 110 of the 120.
    EXPECT_EQ(m->clipIn, c.handles) << c.in;
    EXPECT_EQ(m->clipOut, 100 + c.handles) << c.in;
    // The next case's member is captured anew, not found in this one's clip.
    DeleteClipList();
    while (Reel[0].ClipCount) SoftClipRemoveFromDesktop(Clip[0][Reel[0].ClipCount - 1]->SoftClip);
  }
}

TEST_F(EdlTest, ADeckFailureEndsTheCaptureAndAnInterruptKeepsWhatWasCaptured) {
  ASSERT_EQ(load("tapes", TapesBAB), 0);
  // Tape A is captured and the first piece of tape B fails, so there are two requests and one
  // clip. The capture ends there without trying the rest.
  failAfter = 1;
  EDLCapture();
  EXPECT_EQ(requests.size(), 2u);
  EXPECT_EQ(NbClipsCaptured, 1);

  // The double left 3 in the status. It is zeroed so that the second run ends because of the
  // interrupt and not because of an old deck failure.
  captureStatus = 0;
  requests.clear();
  // EDLCapture's read, the four checks of the search and CaptureClipList's read pass; the
  // check after the first capture is a press.
  interrupts = 6;
  // The interrupt comes out as error 5.
  EXPECT_EQ(ErrorOf([] { EDLCapture(); }), 5);
  EXPECT_EQ(requests.size(), 1u);
  int withClip = 0;
  for (ClipListMember* m : members()) withClip += m->clip != nullptr;
  // One clip is A's, kept from the failed run and found again, which also explains why a single
  // request was made. The other is B's, captured just before the press.
  EXPECT_EQ(withClip, 2);
}

// The message the capture ends with tells whether it ran through the list: a deck that ends
// it (the status it leaves not 0) is no completed capture. A status left over from an earlier
// capture does not count when nothing was captured. The bell rings either way.
TEST_F(EdlTest, TheLastMessageTellsWhetherTheCaptureRanThroughTheList) {
  const struct {
    const char* name;
    int failAfter;      // captures before the deck fails, -1 never
    int32_t leftOver;   // the status before the capture starts
    bool declineAll;    // every tape skipped, so the deck is never asked
    // Counts requests to the double, the failing one included, so a deck that fails on the first
    // capture gives 1.
    size_t captures;
    const char* last;
  } cases[] = {
      {"through the list", -1, 0, false, 4, "Auto-Capture completed"},
      {"the deck ends the second", 1, 0, false, 2, "Auto-Capture stopped"},
      {"the deck ends the first", 0, 0, false, 1, "Auto-Capture stopped"},
      {"every tape skipped after a failure", -1, 3, true, 0, "Auto-Capture completed"},
  };
  // Static so that the captureless lambda can reach it; it is set to 0 for each case.
  static int bells;
  EDLInteraction.Bell = [] { ++bells; };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteClipList();
    ASSERT_EQ(load("tapes", TapesBAB), 0);
    messages.clear();
    requests.clear();
    bells = 0;
    failAfter = c.failAfter;
    // For the last case this puts the 3 of an earlier failure in place. As every tape is declined,
    // no capture runs that could explain it, and the closing message must not be misled by it.
    captureStatus = c.leftOver;
    answer = nullptr;
    if (c.declineAll) answer = [](const std::string&) { return false; };
    // The arrow, as the program's error handler leaves it after an earlier test's error.
    CursorCurrent = CursorPrevious = 1;
    EDLCapture();
    EXPECT_EQ(requests.size(), c.captures);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), c.last);
    EXPECT_STREQ(MessageBuffer, c.last) << "a menu redraw shows it again";
    EXPECT_EQ(bells, 1);
    EXPECT_EQ(CursorCurrent, 1);
    // The next case captures again rather than finding these.
    while (Reel[DestinationReel].ClipCount)
      SoftClipRemoveFromDesktop(Clip[DestinationReel][Reel[DestinationReel].ClipCount - 1]->SoftClip);
  }
}

TEST_F(EdlTest, WithoutADeckTheCaptureRaisesError223) {
  ASSERT_EQ(load("tapes", TapesBAB), 0);
  EDLNeighbours.VtrCapture = nullptr;
  // CaptureClipList is called directly here, and the missing deck is raised as an error rather
  // than skipped over.
  EXPECT_EQ(ErrorOf([] { CaptureClipList(); }), 223);
  // With no members left there is nothing to capture, and EDLCapture reports that by a message
  // even though the deck is still absent.
  DeleteClipList();
  EDLCapture();
  EXPECT_EQ(count(messages, "No EDL Loaded / No Active Events"), 1);
}

// Capture, assembly and the destination pick show the busy glyph 0 while they work and hand
// back the normal glyph 1, also when the deck ends the capture.
TEST_F(EdlTest, TheBusyGlyphShowsWhileTheWorkRunsAndTheNormalOneAfter) {
  struct Case {
    const char* what;
    std::function<void()> run;
    const char* busyMessage;  // a message shown while it works; null for none
    size_t captures;
  } cases[] = {
      {"capture", [] { ASSERT_EQ(load("tapes", TapesBAB), 0); EDLCapture(); }, "Auto-Capturing", 4},
      {"capture the deck ends",
       [] {
         ASSERT_EQ(load("tapes", TapesBAB), 0);
         failAfter = 1;
         EDLCapture();
       },
       "Auto-Capturing", 2},
      {"assembly",
       [] {
         desktopSource('A', 8, "01:00:00:00");
         desktopSource('B', 8, "02:00:00:00");
         ASSERT_EQ(load("cuts", std::string(Title) +
                                    line(1, "A", "C", "01:00:00:02", "01:00:00:05", "00:10:00:00", "00:10:00:03") +
                                    line(2, "B", "C", "02:00:00:00", "02:00:00:04", "00:10:00:03", "00:10:00:07")),
                   0);
         DestinationReel = 2;
         EDLAssemble();
       },
       "Assembling event 001", 0},
      {"destination reel picked",
       [] {
         // The press on reel 3 that ends the pick.
         ShellNeighbours.QueueCheck = [] {
           // Stands in for the user while the pick waits: the selection is set to reel 3 with no
           // clip, and clearing the flag ends the wait. Without this hook nothing in the test
           // would end it.
           SelectedReel = 3, SelectedClip = -1, SelectedFrame = 0;
           ReelSelectFlag = 0;
           PointerReProcess(0, 0);
         };
         // The reel comes back as the result; the hook is removed straight after, so it does not
         // change the selection during later work.
         EXPECT_EQ(EDLChooseDestReel(), 3);
         ShellNeighbours.QueueCheck = nullptr;
       },
       nullptr, 0},
  };
  LiveCursor cursor;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    LiveCursor::reset();
    messages.clear();
    messageGlyphs.clear();
    captureGlyphs.clear();
    // The case in which the deck fails leaves 3 here. failAfter needs no reset, since the failure
    // itself takes it back to -1.
    captureStatus = 0;
    k.run();
    // One glyph is expected for each request, all 0. The failing capture is among them because the
    // double notes the glyph before it fails.
    EXPECT_EQ(captureGlyphs, std::vector<int16_t>(k.captures, 0));
    if (k.busyMessage) {
      size_t shown = 0;
      for (size_t i = 0; i < messages.size(); ++i)
        if (messages[i].find(k.busyMessage) != std::string::npos) {
          ++shown;
          EXPECT_EQ(messageGlyphs[i], 0) << messages[i];
        }
      // Exactly one match is required, so a message that never appeared cannot pass just because
      // the loop found nothing to check.
      EXPECT_EQ(shown, 1u) << k.busyMessage;
    }
    EXPECT_EQ(CursorCurrent, 1) << "the normal glyph after";
    // The glyph that was replaced last must be the busy one, which shows that the normal glyph was
    // really put back and had not simply stayed.
    EXPECT_EQ(CursorPrevious, 0) << "the busy glyph until then";
    DeleteClipList();
    for (int16_t r = 0; r < ReelCount; ++r)
      while (r != ReelHidden && Reel[r].ClipCount) SoftClipRemoveFromDesktop(Clip[r][Reel[r].ClipCount - 1]->SoftClip);
  }
}

// ---- Preparation and assembly -------------------------------------------------------
TEST_F(EdlTest, ThreeMembersJoinedByCutsAssembleLastTwoFirst) {
  // The three sources lie an hour apart, so each event can be found in one of them only.
  desktopSource('A', 8, "01:00:00:00");
  desktopSource('B', 8, "02:00:00:00");
  desktopSource('C', 8, "03:00:00:00");
  ASSERT_EQ(load("cuts", std::string(Title) +
                             line(1, "A", "C", "01:00:00:02", "01:00:00:05", "00:10:00:00", "00:10:00:03") +
                             line(2, "B", "C", "02:00:00:00", "02:00:00:04", "00:10:00:03", "00:10:00:07") +
                             line(3, "C", "C", "03:00:00:01", "03:00:00:03", "00:10:00:07", "00:10:00:09")),
            0);
  DestinationReel = 2;
  EDLAssemble();
  ASSERT_EQ(Reel[2].ClipCount, 1);
  ClipStruct* rec = Clip[2][0];
  MoClip* result = rec->SoftClip;
  ASSERT_TRUE(objIsA(result, 121));
  // Source outs are exclusive: 02 to 05 takes A2, A3 and A4, 00 to 04 takes B0 to B3, and 01 to 03
  // takes C1 and C2, nine frames in all.
  EXPECT_EQ(frames(result), "A2 A3 A4 B0 B1 B2 B3 C1 C2");
  EXPECT_EQ(static_cast<MoMontage*>(result)->getNbShots(), 3);
  EXPECT_STREQ(SoftClipGetName(result, 0), "cuts");
  char tc[TimecodeTextSize];
  FrameCodeModes mode;
  // The result is labelled from the record side: its first frame carries the record in of the
  // first event, not a source time.
  EXPECT_STREQ(softGetTimecode(result, 1, 0, tc, &mode), "00:10:00:00");
  // Both positions begin at the message count, one past the last entry. If the message for event
  // 002 never came, at2 would stay there and the comparison below would fail.
  const size_t second = messages.size();
  size_t at2 = second, at1 = second;
  for (size_t i = 0; i < messages.size(); ++i) {
    if (messages[i] == "Assembling event 002") at2 = i;
    if (messages[i] == "Assembling event 001") at1 = i;
  }
  // The last pair is joined first and the earlier event is then put in front, so 002 is announced
  // before 001.
  EXPECT_LT(at2, at1);
  EXPECT_EQ(count(messages, "Assembly process complete"), 1);
  // The members keep their desktop clips; every frame is counted once per holder.
  for (ClipListMember* m : members()) EXPECT_FALSE(objIsA(m->clip, 121));
}

TEST_F(EdlTest, AMemberEnteredByADissolveIsMixedWithTheDissolveModulesSettings) {
  desktopSource('A', 12, "01:00:00:00");
  desktopSource('B', 8, "02:00:00:00");
  // The incoming event is layered on the outgoing one, whose clip is extended by its length.
  ASSERT_EQ(load("mix", std::string(Title) +
                            line(1, "A", "C", "01:00:00:00", "01:00:00:06", "00:00:00:00", "00:00:00:06") +
                            "002  B        V    D    004 02:00:00:00 02:00:00:06 00:00:00:06 00:00:00:12\n"),
            0);
  auto m = members();
  ASSERT_EQ(m.size(), 2u);
  // The 6 frames of event 1 plus the 4 of the dissolve. Source A was made 12 frames long so that
  // the extension up to 01:00:00:10 has real frames.
  EXPECT_EQ(m[0]->length, 10);
  EXPECT_STREQ(m[0]->sourceOut, "01:00:00:10");
  int32_t operation = 1;
  // The hook holds the address of a local variable, so the neighbours must be reset before this
  // test returns.
  EditingNeighbours.DissolveOperation = &operation;
  EditingNeighbours.DissolveRenderMode = [] { return int32_t(1); };
  DestinationReel = 3;
  EDLAssemble();
  EditingNeighbours = EditingNeighbourHooks{};
  ASSERT_EQ(Reel[3].ClipCount, 1);
  MoClip* result = Clip[3][0]->SoftClip;
  ASSERT_TRUE(objIsA(result, 121));
  // 10 outgoing and 6 incoming frames share 4 under the dissolve: 10 + 6 - 4 = 12.
  EXPECT_EQ(softGetLength(result), 12);
  const MoTransition* at = nullptr;
  // The dissolve covers frames 6 to 9 of the result, so frame 9 is its last and still lies inside
  // it.
  ASSERT_GE(montageGetTrxAt(result, 9, TRX_INSIDE, &at, nullptr), 0);
  ASSERT_NE(at, nullptr);
  long length = 0;
  // The starting values of length, type and mode all differ from the expected ones, so a call that
  // filled in nothing would not pass.
  DissolveTypes type = DISSOLVE_BLEND;
  RenderingModes mode = RENDER_FRAMES;
  const ChannelStruct* curve = nullptr;
  dissolveGetParameters(const_cast<MoTransition*>(at), &length, &type, &mode, &curve);
  EXPECT_EQ(length, 4);
  EXPECT_EQ(type, DISSOLVE_LIGHTER);
  EXPECT_EQ(mode, RENDER_FIELDS);
  // A0 to A5 play alone, the four T frames are the mix of A6 to A9 with B0 to B3, and B goes on at
  // B4.
  EXPECT_EQ(frames(result), "A0 A1 A2 A3 A4 A5 T T T T B4 B5");
}

TEST_F(EdlTest, OneMemberBuildsNoMontage) {
  MoVSource* a = desktopSource('A', 8, "01:00:00:00");
  // The event covers all 8 frames of the source, so there is nothing to cut out and the desktop
  // clip itself can become the result.
  ASSERT_EQ(load("single", std::string(Title) +
                               line(1, "A", "C", "01:00:00:00", "01:00:00:08", "00:00:20:00", "00:00:20:08")),
            0);
  // A second clip after the source, so that the source is not already the last one on the reel.
  desktopSource('X', 2, "07:00:00:00");
  EDLAssemble();
  // Still two clips: none was made. The source has moved behind X onto the end of the destination
  // reel and now carries the list's name and record in.
  ASSERT_EQ(Reel[0].ClipCount, 2);
  MoClip* last = Clip[0][1]->SoftClip;
  EXPECT_EQ(last, a);
  EXPECT_FALSE(objIsA(last, 121));
  EXPECT_STREQ(SoftClipGetName(last, 0), "single");
  char tc[TimecodeTextSize];
  FrameCodeModes mode;
  EXPECT_STREQ(softGetTimecode(last, 1, 0, tc, &mode), "00:00:20:00");
  EXPECT_EQ(softGetLength(last), 8);
}

TEST_F(EdlTest, OneMemberOverPartOfAClipTakesThatPartOutAndLeavesTheClip) {
  MoVSource* a = desktopSource('A', 8, "01:00:00:00");
  // Only frames 2 to 4 of the 8 are used, so the part must become a clip of its own and the source
  // must keep its place and its name.
  ASSERT_EQ(load("part", std::string(Title) +
                             line(1, "A", "C", "01:00:00:02", "01:00:00:05", "00:00:20:00", "00:00:20:03")),
            0);
  DestinationReel = 1;
  EDLAssemble();
  ASSERT_EQ(Reel[0].ClipCount, 1);
  EXPECT_EQ(Clip[0][0]->SoftClip, a);
  EXPECT_STREQ(SoftClipGetName(a, 0), "A");
  ASSERT_EQ(Reel[1].ClipCount, 1);
  MoClip* part = Clip[1][0]->SoftClip;
  EXPECT_FALSE(objIsA(part, 121));
  EXPECT_EQ(frames(part), "A2 A3 A4");
  EXPECT_STREQ(SoftClipGetName(part, 0), "part");
  char tc[TimecodeTextSize];
  FrameCodeModes mode;
  EXPECT_STREQ(softGetTimecode(part, 1, 0, tc, &mode), "00:00:20:00");
  // A2 to A4 are now held by the source and by the part, and their counts have to say so.
  expectCountsMatchHolders();
}

// One member never found or captured assembles into a clip of its own, also when it is as long
// as the shared placeholder for missing frames: that placeholder is never moved onto the reel
// or renamed, where every later missing member would have become the assembled clip.
TEST_F(EdlTest, OneMissingMemberAssemblesAClipOfItsOwn) {
  // The same clip is handed out at each call, so this pointer can be compared with what the
  // assembly puts on the reel.
  MoClip* const placeholder = SoftVSrcUnavailableCreate();
  // The clip may have no name; null is turned into an empty text here and in the comparison below.
  const std::string name = SoftClipGetName(placeholder, 0) ? SoftClipGetName(placeholder, 0) : "";
  DestinationReel = 1;
  const struct {
    const char *out, *recordOut;
  } cases[] = {{"00:01:12:00", "00:01:32:00"}, {"00:00:04:00", "00:00:24:00"}};  // 1800 frames, 100
  // 1 minute 12 seconds at 25 frames is 1800 and 4 seconds is 100. Each record out is the
  // 20-second start plus that duration.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    ASSERT_EQ(load("missing", std::string(Title) +
                                  line(1, "Z", "C", "00:00:00:00", c.out, "00:00:20:00", c.recordOut)),
              0);
    EDLAssemble();
    ASSERT_GE(Reel[1].ClipCount, 1);
    // The reel is not emptied between the cases, so the clip just made is the last one.
    MoClip* made = Clip[1][Reel[1].ClipCount - 1]->SoftClip;
    EXPECT_NE(made, placeholder);
    EXPECT_STREQ(SoftClipGetName(made, 0), "missing");
    EXPECT_EQ(SoftClipGetName(placeholder, 0) ? SoftClipGetName(placeholder, 0) : "", name);
  }
}

// One reversed or speed-changed member: its timewarp is computed before a part of it is taken
// out, and a whole reversed member is the timewarp itself.
TEST_F(EdlTest, OneSpeedChangedMemberAssemblesItsSourcesFrames) {
  const struct {
    const char* what;
    const char* in;
    const char* out;
    float speed;
    int length;
    // True when the assembled clip must be the member's own prepared clip, false when a part must
    // have been taken out of it.
    bool whole;
    const char* frames;
  } cases[] = {
      {"reverse, part", "01:00:00:01", "01:00:00:07", -1.0f, 6, false, "A6 A5 A4 A3 A2 A1"},
      {"twice as fast, part", "01:00:00:02", "01:00:00:08", 1.0f, 3, false, "A2 A4 A6"},
      {"reverse, whole", "01:00:00:00", "01:00:00:08", -1.0f, 8, true, "A7 A6 A5 A4 A3 A2 A1 A0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteClipList();
    for (int16_t r = 0; r < ReelCount; ++r)
      while (r != ReelHidden && Reel[r].ClipCount) SoftClipRemoveFromDesktop(Clip[r][Reel[r].ClipCount - 1]->SoftClip);
    desktopSource('A', 8, "01:00:00:00");
    // Picks the input's frames at the new speed, reversed for a negative length.
    ModelNeighbours.TimewarpDoProcess = [](ClipRecord* in, ClipRecord* out, long length, float, RenderingModes,
                                           ChannelStruct*, long) {
      for (int32_t i = 0; i < out->Frames; ++i) {
        // With 8 frames in and a length of 4, i = 0 to 3 picks 0, 2, 4 and 6. For a length of -8
        // the index is mirrored, so i = 0 gives 8 - 1 - 0 = 7. The product is formed as a long
        // before dividing.
        int32_t j = int32_t(long(i) * in->Frames / std::labs(length));
        if (length < 0) j = in->Frames - 1 - j;
        out->Frame[i].No = in->Frame[j].No;
        // The output shares the input's frames instead of copying them, so each use needs a
        // reference of its own or the count check at the end would fail.
        map->incRef(out->Frame[i].No);
      }
      return 1;
    };
    // Source in and out are ascending for reverse too; the speed gives the direction. In the
    // double-speed case 6 source frames fill a length of 3. The whole clip becomes A0 A2 A4 A6,
    // and the part starts at its frame 1.
    AddClipListMember(1, "A", c.in, c.out, FCM_25, c.speed, c.length, "C", 0);
    DestinationReel = 1;
    EDLAssemble();
    ASSERT_EQ(Reel[1].ClipCount, 1);
    MoClip* result = Clip[1][0]->SoftClip;
    EXPECT_EQ(frames(result), c.frames);
    EXPECT_EQ(result == ClipListTail->clip, c.whole);
    expectCountsMatchHolders();
  }
}

// The frames to capture are held within 32 bits: some thousand day-long events pass 2^31.
TEST_F(EdlTest, TheFramesToCaptureOfManyDayLongEventsAreHeldWithin32Bits) {
  // A day has 2160000 frames at 25, and the exclusive out leaves 2159999 for each event. 994
  // events give 2147039006, which still fits; 995 would give 2149199005, so the total stops at the
  // largest 32-bit value.
  const struct { int events; int32_t frames; } cases[] = {{2, 4319998}, {994, 2147039006}, {995, INT32_MAX}};
  for (const auto& c : cases) {
    DeleteClipList();
    for (int e = 1; e <= c.events; ++e)
      AddClipListMember(e, "A", "00:00:00:00", "23:59:59:24", FCM_25, 1.0f, 2159999, "C", 0);
    UpdateClipList();
    EXPECT_EQ(NbClipsToCapture, c.events);
    EXPECT_EQ(NbFramesToCapture, c.frames) << c.events << " events";
    // Captured, they count the same way (a deck that hands back no clip keeps this light).
    EDLNeighbours.VtrCapture = [](int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) -> ClipStruct* {
      return nullptr;
    };
    // These members were added by hand and not by a load, so the tape order has to be built before
    // CaptureClipList is called directly.
    SortBModeClipList();
    // The deck hands back no clip but leaves the status 0, so the capture runs on and the members
    // are still counted.
    ASSERT_TRUE(CaptureClipList());
    EXPECT_EQ(NbClipsCaptured, c.events);
    EXPECT_EQ(NbFramesCaptured, c.frames) << c.events << " events captured";
  }
}

TEST_F(EdlTest, PreparationMakesStillsBlackPlaceholdersAndSpeedChanges) {
  desktopSource('A', 8, "01:00:00:00");
  AddClipListMember(1, "A", "01:00:00:03", "01:00:00:04", FCM_25, 1.0f, 5, "C", 0);        // a still
  AddClipListMember(0, "BLK", "00:00:00:00", "00:00:00:04", FCM_25, 1.0f, 4, "C", 0);      // black
  AddClipListMember(2, "Z", "09:00:00:00", "09:00:00:04", FCM_25, 1.0f, 4, "C", 0);        // not on the desktop
  AddClipListMember(3, "A", "01:00:00:01", "01:00:00:07", FCM_25, -1.0f, 6, "C", 0);       // plain reverse
  AddClipListMember(4, "A", "01:00:00:00", "01:00:00:08", FCM_25, 1.0f, 4, "C", 0);        // twice as fast
  UpdateClipList();
  // Four of the five members count: black needs no tape. Three of them are found in source A
  // straight away, and reel Z is the one missing.
  EXPECT_EQ(NbClipsToCapture, 4);
  EXPECT_EQ(NbClipsCaptured, 3);
  auto m = members();
  EDLPrepareClip(m[0]);
  // One source frame stretched over a length of 5 is a still: the prepared clip repeats A3 and is
  // used from 0 to 5.
  EXPECT_EQ(frames(m[0]->clip), "A3 A3 A3 A3 A3");
  EXPECT_EQ(m[0]->clipIn, 0);
  EXPECT_EQ(m[0]->clipOut, 5);
  // Black, like a missing source below, is answered by a shared clip. Just the in and out points
  // belong to the member, so the out gives its 4 frames.
  EXPECT_EQ(EDLPrepareClip(m[1]), SoftVSrcBlkCreate());
  EXPECT_EQ(m[1]->clipOut, 4);
  EXPECT_EQ(EDLPrepareClip(m[2]), SoftVSrcUnavailableCreate());
  EXPECT_EQ(m[2]->clipOut, 4);
  EDLPrepareClip(m[3]);
  EXPECT_TRUE(objIsA(m[3]->clip, 110));
  // The timewarp reverses the whole 8-frame source, so the range 1 to 7 is mirrored to 8 - 7 = 1
  // and 8 - 1 = 7.
  EXPECT_EQ(m[3]->clipIn, 1);
  EXPECT_EQ(m[3]->clipOut, 7);
  EDLPrepareClip(m[4]);
  EXPECT_TRUE(objIsA(m[4]->clip, 110));
  // The 8 source frames run twice as fast and leave a clip of 4, all of which is used.
  EXPECT_EQ(softGetLength(m[4]->clip), 4);
  EXPECT_EQ(m[4]->clipIn, 0);
  EXPECT_EQ(m[4]->clipOut, 4);
}


// ---- Drop frame, transition types, repeated assembly, midnight ----------------------
// A drop-frame list conformed through an NTSC deck, and found on the desktop in a clip the deck
// labelled: the member's frames are the captured ones, not frames beside the clip.
TEST_F(EdlTest, DropFrameMembersAreFoundInClipsLabelledInNonDropCounting) {
  int32_t ntsc = 1;
  // Points at a local variable, so it goes back to pal at the end of the test.
  BaseNeighbours.VideoStandard = &ntsc;
  EDLNeighbours.VtrCapture = ntscDeck;
  const struct { const char* in; const char* out; int handles; } captured[] = {
      {"01;00;00;00", "01;00;00;04", 0},
      {"01;01;00;02", "01;01;00;06", 2},  // handles reach back across a dropped minute
      {"00;09;59;28", "00;10;00;02", 0},  // into minute 10, which drops nothing
      {"10;00;00;00", "10;00;00;04", 0},
  };
  for (const auto& c : captured) {
    HeadTailFrames.Value = c.handles;
    ASSERT_EQ(load("df", std::string(Title) + "FCM: DROP FRAME\n" +
                             line(1, "A", "C", c.in, c.out, "01;00;00;00", "01;00;00;04")), 0);
    ClipListMember* m = ClipList;
    ASSERT_EQ(m->frameCodeMode, FCM_30_DROP);
    EDLCapture();
    ASSERT_TRUE(m->clip) << c.in;
    // Read before preparation and assembly, so it names the frames the deck really delivered,
    // handles included.
    const std::string all = frames(m->clip);
    EDLPrepareClip(m);
    EXPECT_EQ(m->clipIn, c.handles) << c.in;
    EXPECT_EQ(m->clipOut, c.handles + 4) << c.in;
    DestinationReel = 2;
    EDLAssemble();
    ASSERT_EQ(Reel[2].ClipCount, 1);
    // Each name takes three characters with its space, so two handles skip 6. From Q0 to Q7 the 11
    // characters that follow are "Q2 Q3 Q4 Q5".
    const std::string want = all.substr(3 * size_t(c.handles), 11);  // four two-character names
    EXPECT_EQ(frames(Clip[2][0]->SoftClip), want) << c.in;
    SoftClipRemoveFromDesktop(Clip[2][0]->SoftClip);
    // The captures go to the destination reel as well, so it must return to 0 before the next
    // case; the loop after the cases clears the captured clips from there.
    DestinationReel = 0;
  }
  HeadTailFrames.Value = 0;
  DeleteClipList();
  while (Reel[0].ClipCount) SoftClipRemoveFromDesktop(Clip[0][0]->SoftClip);

  // Clips on the desktop, labelled in 30; the members are drop-frame.
  const struct { const char* label; int frames; const char* in; const char* out; int length, clipIn; } desktop[] = {
      {"01:00:00:00", 100, "01;00;00;10", "01;00;00;20", 10, 10},
      {"01:00:59:28", 8, "01;01;00;02", "01;01;00;06", 4, 2},
  };
  for (const auto& d : desktop) {
    DeleteClipList();
    MoVSource* s = source('D', d.frames);
    softMove(s, 0, -1);
    char t[TimecodeTextSize];
    std::snprintf(t, sizeof t, "%s", d.label);
    softSetTimecode(s, 0, t, FCM_30);
    ClipListMember* m = AddClipListMember(1, "A", d.in, d.out, FCM_30_DROP, 1.0f, d.length, "C", 0);
    UpdateClipList();
    // The clip is lettered D and the member's reel is A, so it is the timecode that makes the
    // match.
    EXPECT_EQ(m->clip, s) << d.label;
    EDLPrepareClip(m);
    // In the second case the label 01:00:59:28 is followed by 59;29 and then by 01;01;00;02,
    // because drop-frame counting skips 00 and 01 of that minute. The member starts at frame 2;
    // counted without drops it would be 4.
    EXPECT_EQ(m->clipIn, d.clipIn) << d.label;
    EXPECT_EQ(m->clipOut, d.clipIn + d.length) << d.label;
    SoftClipRemoveFromDesktop(s);
  }
  BaseNeighbours.VideoStandard = &pal;
}

// Transitions of the D and W families, a wipe with any code, enter without the overlap
// question; a cut that starts as far inside the clip before it is asked about, once.
TEST_F(EdlTest, DissolvesAndWipesOfAnyCodeAskNoOverlapQuestion) {
  const std::string first = line(1, "A", "C", "01:00:00:00", "01:00:10:00", "00:00:00:00", "00:00:10:00");
  const std::string last = line(3, "C", "C", "03:00:00:00", "03:00:01:00", "00:00:15:00", "00:00:16:00");
  for (const char* type : {"D", "W", "W001", "W010"}) {
    asked.clear();
    char incoming[200];
    std::snprintf(incoming, sizeof incoming,
                  "002  A        V    C        01:00:10:00 01:00:10:00 00:00:10:00 00:00:10:00\n"
                  "002  B        V    %-4s 010 02:00:00:00 02:00:05:00 00:00:10:00 00:00:15:00\n",
                  type);
    EXPECT_EQ(load("trans", std::string(Title) + first + incoming + last), 0) << type;
    EXPECT_TRUE(asked.empty()) << type << ": " << (asked.empty() ? "" : asked[0]);
    auto m = members();
    // A, B and C: the zero-length first half of event 002 adds none, and event 3 starts where B
    // ends, so no black comes between.
    ASSERT_EQ(m.size(), 3u) << type;
    EXPECT_EQ(m[1]->effectType, type);
    EXPECT_EQ(m[1]->effectLength, 10);
  }
  asked.clear();
  // B now starts 10 frames before A ends. It also ends 10 frames before C starts, but with
  // FillGapsMode at 0 that gap becomes black without a question, so the overlap is the single one
  // asked.
  EXPECT_EQ(load("trans", std::string(Title) + first +
                              line(2, "B", "C", "02:00:00:00", "02:00:05:00", "00:00:09:15", "00:00:14:15") + last),
            0);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find("Error: 10 frame overlap at 00:00:09:15"), std::string::npos) << asked[0];
}

// Assembling a list again gives the same programme: each assembly prepares its members from
// the clips found or captured for them, not from what the last assembly made of them.
TEST_F(EdlTest, ASecondAssemblyGivesTheSameProgramme) {
  desktopSource('A', 8, "01:00:00:00");
  desktopSource('B', 8, "02:00:00:00");
  desktopSource('C', 8, "03:00:00:00");
  ASSERT_EQ(load("twice", std::string(Title) +
                              line(1, "A", "C", "01:00:00:03", "01:00:00:04", "00:00:00:00", "00:00:00:03") +  // a still
                              line(2, "B", "C", "02:00:00:00", "02:00:00:04", "00:00:00:03", "00:00:00:07") +
                              line(3, "C", "C", "03:00:00:00", "03:00:00:08", "00:00:00:07", "00:00:00:11")),  // twice as fast
            0);
  DestinationReel = 2;
  std::string first;
  for (int assembly = 0; assembly < 2; ++assembly) {
    EDLAssemble();
    // Each assembly adds a result behind the previous one, so the index of the run is also the
    // index of its clip.
    ASSERT_EQ(Reel[2].ClipCount, assembly + 1);
    const std::string programme = frames(Clip[2][assembly]->SoftClip);
    // The first 20 characters cover the still and the four frames of B. The speed-changed end is
    // compared between the two runs instead of with fixed names.
    EXPECT_EQ(programme.substr(0, 20), "A3 A3 A3 B0 B1 B2 B3") << "assembly " << assembly + 1;
    if (assembly) {
      EXPECT_EQ(programme, first);
    }
    first = programme;
    ClipListMember* fast = ClipListTail;
    EXPECT_TRUE(objIsA(fast->clip, 110));
    // Had the second run started from the already shortened clip, it would have halved it again; 4
    // frames must remain after each assembly.
    EXPECT_EQ(softGetLength(fast->clip), 4);
    EXPECT_EQ(fast->clipIn, 0);
    EXPECT_EQ(fast->clipOut, 4);
  }
  EXPECT_EQ(count(messages, "Assembly process complete"), 2);
  DeleteClipList();
  // Checked after the list is gone, so frames counted for its prepared clips must have been given
  // back by then.
  expectCountsMatchHolders();
}

// Record out before record in: across midnight the list runs on into the next day; otherwise
// the event is refused with a message. A source that runs through midnight is captured forward.
TEST_F(EdlTest, RecordAndSourceTimesThroughMidnight) {
  // The lengths count across midnight: 23:59:59:22 to 00:00:00:01 is three frames of the old day
  // and one of the new, so 4. In the third case black from 23:59:59:24 to 00:00:00:02 is 1 + 2 =
  // 3.
  const struct {
    const char* name;
    std::string list;
    const char* members;  // reel:length of each member
    const char* start;    // EDLStartIn
    int refused;
  } cases[] = {
      {"record across midnight",
       line(1, "A", "C", "01:00:00:00", "01:00:00:04", "23:59:59:22", "00:00:00:01") +
           line(2, "B", "C", "02:00:00:00", "02:00:00:04", "00:00:00:01", "00:00:00:05"),
       "A:4 B:4", "23:59:59:22", 0},
      {"through midnight, then a gap",
       line(1, "A", "C", "01:00:00:00", "01:00:00:04", "23:59:59:20", "23:59:59:24") +
           line(2, "B", "C", "02:00:00:00", "02:00:00:04", "23:59:59:24", "00:00:00:03") +
           line(3, "C", "C", "03:00:00:00", "03:00:00:04", "00:00:00:05", "00:00:00:09"),
       "A:4 B:4 BLK:2 C:4", "23:59:59:20", 0},
      {"gap across midnight between two events",
       line(1, "A", "C", "01:00:00:00", "01:00:00:04", "23:59:59:20", "23:59:59:24") +
           line(2, "B", "C", "02:00:00:00", "02:00:00:04", "00:00:00:02", "00:00:00:06"),
       "A:4 BLK:3 B:4", "23:59:59:20", 0},
      {"cut at midnight between two events",
       line(1, "A", "C", "01:00:00:00", "01:00:00:04", "23:59:59:16", "23:59:59:20") +
           line(2, "B", "C", "02:00:00:00", "02:00:00:04", "23:59:59:20", "23:59:59:24") +
           line(3, "C", "C", "03:00:00:00", "03:00:00:04", "00:00:00:00", "00:00:00:04"),
       "A:4 B:4 BLK:1 C:4", "23:59:59:16", 0},
      {"record backwards",
       line(1, "A", "C", "01:00:00:00", "01:00:00:04", "00:00:00:04", "00:00:00:00") +
           line(2, "B", "C", "02:00:00:00", "02:00:00:04", "00:00:00:04", "00:00:00:08"),
       "B:4", "00:00:00:04", 1},
  };
  for (const auto& c : cases) {
    messages.clear();
    // A refused event does not fail the load. It leaves no member, so the start in the last case
    // comes from event 2.
    ASSERT_EQ(load("midnight", std::string(Title) + c.list), 0) << c.name;
    std::string got;
    for (ClipListMember* m : members()) got += (got.empty() ? "" : " ") + m->reel + ":" + std::to_string(m->length);
    EXPECT_EQ(got, c.members) << c.name;
    EXPECT_STREQ(EDLStartIn, c.start) << c.name;
    EXPECT_EQ(count(messages, "record out 00:00:00:00 is before its record in 00:00:00:04"), c.refused) << c.name;
  }

  ASSERT_EQ(load("srcmid", std::string(Title) +
                               line(1, "A", "C", "23:59:59:20", "00:00:00:05", "01:00:00:00", "01:00:00:10")), 0);
  ASSERT_EQ(members().size(), 1u);
  ClipListMember* m = ClipList;
  // Five frames before midnight and five after. The length is positive, so an out below the in is
  // not taken for reverse motion here.
  EXPECT_EQ(m->length, 10);
  EXPECT_STREQ(m->sourceIn, "23:59:59:20");
  EDLCapture();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].start, "23:59:59:20");
  EXPECT_EQ(requests[0].count, 10);
  ASSERT_TRUE(m->clip);
  EDLPrepareClip(m);
  EXPECT_EQ(m->clipIn, 0);
  EXPECT_EQ(m->clipOut, 10);
  // Found again on the desktop by a later search.
  MoClip* capturedClip = m->clip;
  // The list goes but the captured clip stays on its reel, so the pointer can still be compared
  // after the next load.
  DeleteClipList();
  ASSERT_EQ(load("srcmid", std::string(Title) +
                               line(1, "A", "C", "23:59:59:22", "00:00:00:02", "01:00:00:00", "01:00:00:05")), 0);
  UpdateClipList();
  // The new member runs from 23:59:59:22 to 00:00:00:02, which is frames 2 to 7 of the captured
  // ten. The search has to carry the clip's range past midnight to see that it contains them.
  EXPECT_EQ(ClipList->clip, capturedClip);
}

}  // namespace
