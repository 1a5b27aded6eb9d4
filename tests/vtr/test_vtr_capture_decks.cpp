// Capture through the real deck drivers: the 9-pin driver against the simulated deck and the
// V-LAN driver against the simulated controller, each tape stamping its position into the
// picture it gives the simulated board and moving by the board's retrace counter. One table
// of cases runs on both, with a pre-roll of 25 frames; the EDL menu's capture runs on them too.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>

#include "desktop/edl.h"
#include "model/edl_functions.h"

#include "platform/arena/arena.h"
#include "tests/vtr/capture_fixture.h"
#include "tests/vtr/sony_deck.h"
#include "tests/vtr/vlan_controller.h"
#include "vtr/sony.h"
#include "vtr/vlan.h"
#include "vtr/vtrvlan.h"

namespace {

constexpr int64_t OneHour = 90000;  // 01:00:00:00 at 25 frames a second
constexpr int32_t Node = 3;         // the V-LAN controller's node of the deck

// The test parameter is the protocol number, and it decides which of sony_ and vlan_ is built; the
// other stays null, which is what the helpers below branch on. The driver talks to its simulator
// through the path the simulator gives, while the picture reaches the simulated board directly, so
// a capture succeeds only if both sides agree on the tape's position.
class DeckCaptureTest : public CaptureFixture, public testing::WithParamInterface<int32_t> {
 protected:
  void SetUp() override {
    CaptureFixture::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so the failure has to
    // be checked here before building on a half-made fixture.
    if (HasFatalFailure()) return;
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char arena[] = "/tmp/zvcpXXXXXX";
    ASSERT_NE(mkdtemp(arena), nullptr);
    arena_ = arena;
    ArenaSetDirectory(arena_);
    VlanResetWaitMsec = 0;
    if (GetParam() == VtrProtocolSony) {
      SonyNap = SonyNapAtOnce;
      sony_ = std::make_unique<SimSonyDeck>(0);
      // The deck reads the board's retrace counter as its clock, so tape and picture advance
      // together whatever the real time taken.
      sony_->setClock(irisgl::retraceTime);
      d_ = SonyInit(sony_->path().c_str(), 0);
    } else {
      vlan_ = std::make_unique<SimVlanController>(306, 'P');
      vlan_->setClock(irisgl::retraceTime);
      d_ = VtrVlanInit(vlan_->path().c_str(), 0);
      // Checked here as well as after the branch, because the next two lines already write through
      // the pointer.
      ASSERT_NE(d_, nullptr);
      d_->vlanNode = Node;
      d_->vlan = VtrVlanHandleAllocate();
    }
    ASSERT_NE(d_, nullptr);
    ASSERT_EQ(d_->Open(d_), 0);
    // Set only once Open has returned 0; TearDown stops the poller and closes the deck only in
    // that case, but calls UnInit on any driver it finds.
    opened_ = true;
    Vtr[0].protocol = GetParam();
    Vtr[0].driver = d_;
    Vtr[0].preRoll = 25;
    VtrPreRollNumeric.Value = 25;
    // The position callback captures this and reads the simulator, so the input has to be removed
    // before the simulator is destroyed.
    vl::sim::setInput(Tape::faults([this](int64_t retrace) { return positionAt(retrace); }, picture()));
  }
  void TearDown() override {
    if (d_) {
      if (opened_) {
        d_->LocationProcess(d_, 2);
        d_->Close(d_);
      }
      // The handle and its file name are taken before UnInit, while d_ can still be read. The name
      // is copied because the handle holding it is freed before the unlink.
      auto* v = static_cast<VlanStruct*>(d_->vlan);
      std::string file = v ? v->usinit_fname : "";
      d_->UnInit(d_);
      if (v) VtrVlanHandleFree(v);
      if (!file.empty()) unlink(file.c_str());
    }
    Vtr[0].driver = nullptr;
    // The board lets go of the tape picture first, since its callback would otherwise reach a
    // simulator that the next lines destroy.
    vl::sim::setInput(nullptr);
    sony_.reset();
    SonyNap = SonyNapReal;
    vlan_.reset();
    CaptureFixture::TearDown();
    if (!arena_.empty()) {
      const std::string rm = "rm -rf '" + arena_ + "'";
      (void)!system(rm.c_str());
    }
  }

  int64_t positionAt(int64_t retrace) { return sony_ ? sony_->positionAt(retrace) : vlan_->positionAt(Node, retrace); }
  vl::sim::InputFrame picture() { return sony_ ? sony_->boardInput() : vlan_->boardInput(Node); }
  std::vector<int64_t> cueIns() { return sony_ ? sony_->cueIns() : vlan_->cueIns(); }
  void lateCues(int n) { sony_ ? sony_->lateCues(n) : vlan_->lateCues(n); }
  void shortCues(int n) { sony_ ? sony_->shortCues(n) : vlan_->shortCues(n); }
  // The location poller runs again after every capture; stopped, no child is left.
  void expectPollerBackThenStop() {
    // Action 2 stops the poller. TearDown sends it again, so a second stop has to be harmless.
    EXPECT_EQ(d_->locationRunning, 1);
    d_->LocationProcess(d_, 2);
    EXPECT_EQ(ProcessChildren(), 0);
  }

  std::unique_ptr<SimSonyDeck> sony_;
  std::unique_ptr<SimVlanController> vlan_;
  VtrFunctionStruct* d_ = nullptr;
  bool opened_ = false;
  std::string arena_;
};

TEST_P(DeckCaptureTest, AStretchReadsBackFrameByFrameWithOneReferenceEach) {
  const int32_t free = getNbFreeFrames();
  ClipRecord* clip = VtrCapture(1, 0, 0, 0, 50, 1);
  ASSERT_NE(clip, nullptr) << VtrCaptureStatus << "\n" << logText();
  EXPECT_EQ(VtrCaptureStatus, 0);
  // A single cue means the stretch was taken in one attempt.
  EXPECT_EQ(cueIns(), std::vector<int64_t>{OneHour});
  EXPECT_EQ(positions(clip), run(OneHour, 50));  // 01:00:00:00 to 01:00:01:24
  for (int32_t k = 0; k < clip->Frames; ++k) EXPECT_EQ(getFrameRef(clip->Frame[k].No), 1) << k;
  EXPECT_EQ(getNbFreeFrames(), free - 50);
  EXPECT_EQ(VtrEditInProgress, 0);
  EXPECT_EQ(IsVolumeLock(), 0);
  expectPollerBackThenStop();
  expectReferencesMatchHolders();
}

TEST_P(DeckCaptureTest, ABoardDropRestartsTheCaptureAtTheMissingFrame) {
  // The slow frame trips the first attempt only. Entries 0 to 19 are kept, and the second attempt
  // is cued to 01:00:00:20 to fill entries 20 to 49.
  Tape::slowAt = OneHour + 20;
  ClipRecord* clip = VtrCapture(1, 0, 0, 0, 50, 1);
  ASSERT_NE(clip, nullptr) << logText();
  EXPECT_EQ(VtrCaptureStatus, 0);
  EXPECT_EQ(cueIns(), (std::vector<int64_t>{OneHour, OneHour + 20}));
  EXPECT_EQ(positions(clip), run(OneHour, 50));
  const std::string log = logText();
  EXPECT_NE(log.find("0 : Dropped 20,  Count = "), std::string::npos) << log;
  // The time logged is the in point of the attempt that dropped, not the missing frame's own
  // 01:00:00:20.
  EXPECT_NE(log.find(", at 01:00:00:00\n"), std::string::npos) << log;
  expectPollerBackThenStop();
}

TEST_P(DeckCaptureTest, WithOneTryADropEndsTheCapture) {
  VtrOutputRetryNumeric.Value = 1;
  const int32_t free = getNbFreeFrames();
  const int16_t clips = Reel[DestinationReel].ClipCount;
  Tape::slowAt = OneHour + 20;
  EXPECT_EQ(VtrCapture(1, 0, 0, 0, 50, 1), nullptr);
  EXPECT_EQ(VtrCaptureStatus, 3);
  EXPECT_EQ(getNbFreeFrames(), free);
  EXPECT_EQ(Reel[DestinationReel].ClipCount, clips);
  // A menu capture keeps the frames before the drop and reports 206.
  Tape::slowAt = OneHour + 20;
  // Two seconds make 50 frames, of which 20 come before the drop. The external capture above gave
  // back all its frames, so the count in free still serves as the base.
  recordRange(2);
  EXPECT_EQ(RaisedError([] { VtrInputEdit(); }), 206);
  ClipRecord* kept = lastClip(DestinationReel);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(positions(kept), run(OneHour, 20));
  EXPECT_EQ(getNbFreeFrames(), free - 20);
  EXPECT_EQ(IsVolumeLock(), 0);
  expectPollerBackThenStop();
}

TEST_P(DeckCaptureTest, APenPressKeepsTheFramesWrittenAndFreesTheRest) {
  const int32_t free = getNbFreeFrames();
  Tape::pressAtFrame = 30;
  // Four seconds reserve 100 frames; the press after 30 sends the other 70 back to the store.
  recordRange(4);
  EXPECT_EQ(RaisedError([] { VtrInputEdit(); }), 205);
  ClipRecord* kept = lastClip(DestinationReel);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(positions(kept), run(OneHour, 30));
  EXPECT_EQ(getNbFreeFrames(), free - 30);
  expectPollerBackThenStop();
  expectReferencesMatchHolders();
}

TEST_P(DeckCaptureTest, ALateCueCostsAnAttemptSilently) {
  lateCues(1);
  ClipRecord* clip = VtrCapture(1, 0, 0, 0, 20, 1);
  ASSERT_NE(clip, nullptr) << logText();
  // A late cue hands over no frame, so the second attempt has the same in point, unlike a restart
  // after a drop.
  EXPECT_EQ(cueIns(), (std::vector<int64_t>{OneHour, OneHour}));
  EXPECT_EQ(positions(clip), run(OneHour, 20));
  EXPECT_EQ(logText().find("Dropped"), std::string::npos);
  EXPECT_EQ(Messages, std::vector<std::string>{});
  expectPollerBackThenStop();
}

TEST_P(DeckCaptureTest, ACueStoppedOneFrameShortEndsOnAPenPress) {
  shortCues(1);
  const int32_t free = getNbFreeFrames();
  // The deck waits one frame before the preroll point, and the pen is pressed meanwhile.
  Tape::pressAt = OneHour - 26;
  // With a pre-roll of 25 the cue point is OneHour - 25, and the deck halts at OneHour - 26, where
  // the press is set. The status is then 1, not the 3 of a capture that ran out of attempts.
  EXPECT_EQ(VtrCapture(1, 0, 0, 0, 20, 1), nullptr);
  EXPECT_EQ(VtrCaptureStatus, 1);
  EXPECT_EQ(getNbFreeFrames(), free);
  expectPollerBackThenStop();
}

TEST_P(DeckCaptureTest, EntriesOnTheBlackFrameStayBlack) {
  ClipRecord* clip = ReelAllocateClip(DestinationReel, 6, -1);
  // Odd entries share the black frame and even ones own a frame. A black entry still uses up its
  // tape frame, so entry 4 holds OneHour + 4 and not the third frame taken.
  for (int32_t k = 0; k < 6; ++k) clip->Frame[k].No = k % 2 ? FrameBlack : allocFreeFrame();
  const Picture black = read(FrameBlack);
  // With a last argument of 0 the capture fills the destination clip already there and returns
  // that same record.
  ASSERT_EQ(VtrCapture(1, 0, 0, 0, 6, 0), clip);
  EXPECT_EQ(read(FrameBlack), black);
  for (int32_t k = 0; k < 6; k += 2) EXPECT_EQ(TapeStampDecode(read(clip->Frame[k].No).data()), OneHour + k) << k;
  expectPollerBackThenStop();
}

// An EDL event of 100 frames with handles of 10 is captured as 120 frames from 10 before it.
TEST_P(DeckCaptureTest, AnEdlEventIsCapturedWithItsHandles) {
  // The stream is a temporary, closed at the end of this statement, so the whole file is on disk
  // before EDLLoad opens it.
  std::ofstream(arena_ + "/handles.edl")
      << "TITLE: HANDLES\n\n001  A        V    C        01:00:00:00 01:00:04:00 00:00:00:00 00:00:04:00\n";
  std::snprintf(EDLDirectory, sizeof EDLDirectory, "%s", arena_.c_str());
  std::snprintf(EDLCurrentExtension, sizeof EDLCurrentExtension, "edl");
  // These hooks answer in place of the user: confirm everything, never interrupt, keep the current
  // destination reel.
  EDLInteraction.Confirm = [] { return int32_t(1); };
  EDLInteraction.Bell = [] {};
  EDLInteraction.Interrupt = [] { return int32_t(0); };
  EDLInteraction.ChooseDestReel = [] { return DestinationReel; };
  EDLNeighbours.VtrCapture = VtrCapture;
  EDLNeighbours.VtrCaptureStatus = &VtrCaptureStatus;
  HeadTailFrames.Value = 10;
  char name[] = "handles";
  EXPECT_EQ(RaisedError([&] { EDLLoad(name); }), 0);
  if (ClipList) EDLCapture();
  // Results are copied out before the list is deleted and the hooks are reset, because the member
  // cannot be read after that.
  ClipListMember* member = ClipList;
  ClipRecord* clip = lastClip(DestinationReel);
  const std::vector<int64_t> cues = cueIns();
  const std::vector<int64_t> captured = clip ? positions(clip) : std::vector<int64_t>{};
  const bool found = member && member->clip;
  DeleteClipList();
  edl_release();
  EDLInteraction = EDLHooks();
  EDLNeighbours = EDLNeighbourHooks{};
  HeadTailFrames.Value = 0;
  EXPECT_TRUE(found) << logText();
  EXPECT_EQ(VtrCaptureStatus, 0);
  // One cue, ten frames early: the handles are part of a single stretch of 10 + 100 + 10 frames,
  // not captures of their own.
  EXPECT_EQ(cues, std::vector<int64_t>{OneHour - 10});
  EXPECT_EQ(captured, run(OneHour - 10, 120));  // 00:59:59:15 to 01:00:04:09
  expectPollerBackThenStop();
}

INSTANTIATE_TEST_SUITE_P(Decks, DeckCaptureTest, testing::Values(VtrProtocolSony, VtrProtocolVlan),
                         [](const testing::TestParamInfo<int32_t>& p) {
                           // The returned text becomes part of the test's name, so it has to be
                           // unique for each value and made of letters, digits or underscores.
                           return std::string(p.param == VtrProtocolSony ? "Sony" : "Vlan");
                         });

}  // namespace
