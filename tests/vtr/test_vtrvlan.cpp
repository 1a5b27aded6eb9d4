// The V-LAN deck driver against the simulated controller: the commands each slot sends,
// the status translation, and the location poller, which is stopped or killed only between
// exchanges.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/arena/arena.h"
#include "platform/process/process.h"
#include "tests/vtr/vlan_controller.h"
#include "vtr/vlan.h"
#include "vtr/vlancmd.h"
#include "vtr/smpte.h"
#include "vtr/vlanerror.h"
#include "vtr/vtr.h"
#include "vtr/vtrvlan.h"

namespace {

using Lines = std::vector<std::string>;
// The expected lines "ND 3", "LS 3" and "LR 3" carry this number. The handle's records start at
// zero, so this node's record is node_info[Node - 1], that is node_info[2].
constexpr int32_t Node = 3;

// The test's clock for the driver's naps: a nap of the poller lasts until the test moves the
// clock on, yielding meanwhile (each yield a point where a stop or an end takes effect); a
// nap of the test's own process passes at once.
std::atomic<int64_t> Clock{0};
// Naps taken outside the test's own process. The poller test waits for this to leave zero, as the
// sign that a first reading is finished.
std::atomic<int32_t> PollerNaps{0};
// The requested length is ignored. The caller is told apart by comparing ProcessSelf with getpid:
// when they are equal, it is the test's own process, which must not wait for a clock that it alone
// moves.
long TestNap(long) {
  if (ProcessSelf() == getpid()) return sginap(0);
  ++PollerNaps;
  // The end is one past the clock's present value, so a single increment ends the nap, and
  // increments made before it do not shorten it.
  const int64_t until = Clock.load() + 1;
  while (Clock.load() < until) sginap(0);
  return 0;
}

// Each test gets its own controller, scratch folder and opened deck. The controller is a member,
// so it exists before SetUp and outlives TearDown, which still closes the deck over its line.
class VtrVlanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/zvdkXXXXXX";
    // mkdtemp writes the chosen name over the six X characters, so the template has to be a
    // writable array and not a pointer to a literal.
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    ArenaSetDirectory(dir_ + "/run");
    VlanResetWaitMsec = 0;
    VtrFCM = FCM_25;
    VtrVlanNap = TestNap;
    PollerNaps = 0;
    d_ = VtrVlanInit(sim_.path().c_str(), 0);
    ASSERT_NE(d_, nullptr);
    d_->vlanNode = Node;
    d_->vlan = VtrVlanHandleAllocate();
    v_ = static_cast<VlanStruct*>(d_->vlan);
    // At 25 frames a second these give 150 / 25 = 6 seconds, sent as "PR  00:00:06:00", and 30 =
    // one second and 5 frames, sent as "PT  00:00:01:05".
    v_->preroll = 150;
    v_->postroll = 30;
    ASSERT_EQ(d_->Open(d_), 0);
    // Drops what Open sent, so the lists the tests expect begin with their own first command.
    sim_.clearLines();
  }
  void TearDown() override {
    // The poller goes first, while the deck and its line are still open for it.
    d_->LocationProcess(d_, 2);
    d_->Close(d_);
    // The name is copied because the handle that holds it is freed before the file is unlinked.
    // The file has to go before the folders, since rmdir removes only an empty one.
    std::string arena = v_->usinit_fname;
    d_->UnInit(d_);
    VtrVlanHandleFree(v_);
    unlink(arena.c_str());
    rmdir((dir_ + "/run").c_str());
    rmdir(dir_.c_str());
    // These are globals of the whole process, so they are put back for the tests that follow.
    VtrFCM = FCM_30;
    VtrVlanNap = sginap;
  }
  // Gives a copy: changes to it reach the controller only through setNode.
  SimVlanController::Node node() { return sim_.node(Node); }
  void setNode(const SimVlanController::Node& n) { sim_.setNode(Node, n); }

  // Version 306 is read back by the driver as 3.06, and any standard but 'N' makes the controller
  // count 25 frames a second.
  SimVlanController sim_{306, 'P'};
  std::string dir_;
  VtrFunctionStruct* d_ = nullptr;
  VlanStruct* v_ = nullptr;
};

TEST_F(VtrVlanTest, OpenIdentifiesAndPausesTheNode) {
  EXPECT_FLOAT_EQ(v_->version, 3.06f);
  EXPECT_EQ(v_->echo_on, 1);
  EXPECT_EQ(d_->locationPid, -1);
  EXPECT_EQ(d_->timeCodeType, 2);
}

// The rows run from top to bottom on one open deck, so state that a row leaves behind carries over
// to the next. A row that changes the handle for its own sake has to restore it.
TEST_F(VtrVlanTest, EachSlotSendsItsCommands) {
  struct Case {
    const char* what;
    std::function<int32_t(VtrFunctionStruct*)> call;
    Lines lines;
    int32_t result;
  } cases[] = {
      {"Stop", [](auto d) { return d->Stop(d); }, {"ND 3", "SH 0"}, 0},
      {"Play 1", [](auto d) { return d->Play(d, 1.0f); }, {"ND 3", "PY"}, 0},
      {"Play 0.5 PAL", [](auto d) { return d->Play(d, 0.5f); }, {"ND 3", "VP 12"}, 0},
      {"Roll -1 NTSC",
       [](auto d) {
         // Full speed is 30 under this standard, hence "VP -30", while half speed at 25 is 12.5
         // and goes out as 12. The field is set back to 0 before returning, or the later rows
         // would run under the wrong standard.
         auto* v = static_cast<VlanStruct*>(d->vlan);
         v->video_standard = 1;
         int32_t r = d->Roll(d, -1.0f);
         v->video_standard = 0;
         return r;
       },
       {"ND 3", "VP -30"}, 0},
      {"Pause", [](auto d) { return d->Pause(d); }, {"ND 3", "SH 0"}, 0},
      {"Shuttle 1", [](auto d) { return d->Shuttle(d, 1.0f); }, {"ND 3", "SH 9"}, 0},
      {"Shuttle -0.5", [](auto d) { return d->Shuttle(d, -0.5f); }, {"ND 3", "SH -4"}, 0},
      {"FastForward", [](auto d) { return d->FastForward(d); }, {"ND 3", "FF"}, 0},
      {"Rewind", [](auto d) { return d->Rewind(d); }, {"ND 3", "RW"}, 0},
      {"Jog 0", [](auto d) { return d->Jog(d, 0); }, {"ND 3"}, 0},
      {"Jog -3", [](auto d) { return d->Jog(d, -3); }, {"ND 3", "VS -1", "VS -1", "VS -1"}, 0},
      {"Jog 2", [](auto d) { return d->Jog(d, 2); }, {"ND 3", "VS 1", "VS 1"}, 0},
      {"TapeEE on", [](auto d) { return d->TapeEE(d, 1); }, {"ND 3", "YE"}, 0},
      {"TapeEE off", [](auto d) { return d->TapeEE(d, 0); }, {"ND 3", "NE"}, 0},
      {"Standby on", [](auto d) { return d->Standby(d, 1); }, {"ND 3", "SH 0"}, 0},
      {"Standby off", [](auto d) { return d->Standby(d, 0); }, {"ND 3", "ST"}, 0},
      {"CueTo", [](auto d) { return d->CueTo(d, 1, 0, 0, 0, 1); }, {"ND 3", "GT  01:00:00:00"}, 0},
      {"ResetInOut", [](auto d) { return d->ResetInOut(d); }, {"ND 3", "CL"}, 0},
      {"Auto", [](auto d) { return d->Auto(d, 1); }, {}, 0},
      {"EditVideo", [](auto d) { return d->EditVideo(d, 0); }, {"ND 3", "TS V"}, 0},
      {"EditOn", [](auto d) { return d->EditOn(d); }, {}, 8},
      {"EditOff", [](auto d) { return d->EditOff(d); }, {}, 8},
      {"EditAbort", [](auto d) { return d->EditAbort(d); }, {"AB"}, 0},
      {"OutOnFly", [](auto d) { return d->OutOnFly(d); }, {"OF"}, 0},
      {"Preview", [](auto d) { return d->Preview(d); }, {"RH "}, 0},
      {"Preroll 50", [](auto d) { return d->Preroll(d, 50); }, {"ND 3", "PR  00:00:02:00", "GP"}, 0},
      {"SrcNodeSelect none", [](auto d) { return d->SrcNodeSelect(d, 5, nullptr, 0); }, {"NS "}, 0},
      {"QuickLocationRequest",
       [](auto d) {
         int32_t s = -1, f = -1;
         return d->QuickLocationRequest(d, &s, &f);
       },
       {"LR 3"}, 0},
  };
  for (const Case& c : cases) {
    sim_.clearLines();
    EXPECT_EQ(c.call(d_), c.result) << c.what;
    EXPECT_EQ(sim_.lines(), c.lines) << c.what;
    // The line has to be released on every path, also by EditOn and EditOff, which send nothing
    // and return 8.
    EXPECT_EQ(v_->lock_held, 0) << c.what;
  }
  EXPECT_EQ(v_->node_info[Node - 1].statusBits, 0);
}

TEST_F(VtrVlanTest, InAndOutPointsSetTheDurationWhenItIsPositive) {
  SimVlanController::Node n = node();
  // The out point is put straight into the controller's model at 01:00:10:00. SetIn reads it back
  // with "RO" and sends the difference of ten seconds as the duration.
  n.outH = 1, n.outS = 10;
  setNode(n);
  EXPECT_EQ(d_->SetIn(d_, 1, 0, 0, 0, 1), 0);
  EXPECT_EQ(sim_.lines(), (Lines{"ND 3", "SI  01:00:00:00", "RO", "SD  00:00:10:00"}));
  // A reference, so the checks further down see what the later calls store.
  const VlanNodeInfo& own = v_->node_info[Node - 1];
  // Three fields in one number: hour 1 gives 100, second 0 adds nothing and field 1 gives 1000,
  // together 1100.
  EXPECT_EQ(own.inHours * 100 + own.inSeconds + own.inField * 1000, 1100);
  // An in-point at or after the out-point sets no duration but is still stored.
  sim_.clearLines();
  EXPECT_EQ(d_->SetIn(d_, 1, 0, 10, 0, 0), 0);
  // In and out are both 01:00:10:00 here, so the duration is zero and no "SD" follows.
  EXPECT_EQ(sim_.lines(), (Lines{"ND 3", "SI  01:00:10:00", "RO"}));
  EXPECT_EQ(own.inSeconds, 10);
  sim_.clearLines();
  n = node();
  n.inH = 1, n.inS = 0;
  setNode(n);
  EXPECT_EQ(d_->SetOut(d_, 1, 0, 4, 5, 0), 0);
  EXPECT_EQ(sim_.lines(), (Lines{"ND 3", "SO  01:00:04:05", "RI", "SD  00:00:04:05"}));
  EXPECT_EQ(own.outSeconds * 100 + own.outFrames, 405);
  // A refused in-point stores nothing.
  sim_.clearLines();
  // Frames run from 0 to 24 at this rate, so 25 is refused. The node has been selected by then,
  // but no "SI" goes out.
  EXPECT_EQ(d_->SetIn(d_, 1, 0, 0, 25, 0), 721);
  EXPECT_EQ(own.inSeconds, 10);
  EXPECT_EQ(sim_.lines(), (Lines{"ND 3"}));
}

TEST_F(VtrVlanTest, AutoEditPerformsOnTheRecordNodeWithItsRolls) {
  const int32_t sources[] = {1, 2};
  EXPECT_EQ(d_->SrcNodeSelect(d_, 5, sources, 2), 0);
  EXPECT_EQ(v_->rec_nd, 5);
  EXPECT_EQ(v_->n_src_nd, 2);
  sim_.clearLines();
  EXPECT_EQ(d_->AutoEdit(d_), 0);
  EXPECT_EQ(sim_.lines(), (Lines{"ND 5", "TS V", "PR  00:00:06:00", "PT  00:00:01:05", "PF 12"}));
  // With both rolls at zero the "PR" and "PT" lines are left out altogether.
  v_->preroll = v_->postroll = 0;
  sim_.clearLines();
  EXPECT_EQ(d_->AutoEdit(d_), 0);
  EXPECT_EQ(sim_.lines(), (Lines{"ND 5", "TS V", "PF 12"}));
  // The handle holds 31 source nodes: more are refused and nothing is stored or sent.
  std::vector<int32_t> many(32, 1);
  sim_.clearLines();
  EXPECT_EQ(d_->SrcNodeSelect(d_, 7, many.data(), 32), 721);
  EXPECT_EQ(v_->rec_nd, 5);
  EXPECT_EQ(v_->n_src_nd, 2);
  // A failed step ends the sequence with its error number.
  sim_.clearLines();
  // Canned answers are used up one for each line: the empty one lets "ND 5" succeed, and the error
  // then meets "TS V".
  sim_.queue({});
  sim_.queue({"COM ERROR"});
  EXPECT_EQ(d_->AutoEdit(d_), 721);
  EXPECT_EQ(sim_.lines(), (Lines{"ND 5", "TS V"}));
  // Waits until the controller has taken in every byte, so a line sent after the failure would be
  // recorded and would raise the count above two.
  sim_.settle();
  EXPECT_TRUE(sim_.lines().size() == 2);
}

TEST_F(VtrVlanTest, TheTimecodeTypeMustAgreeWithTheCodeMode) {
  SimVlanController::Node n = node();
  n.codeMode = "1";
  setNode(n);
  EXPECT_EQ(d_->SetTimeCodeType(d_, 2), 0);
  EXPECT_EQ(sim_.lines(), (Lines{"ND 3", "GC"}));
  n.codeMode = "3";
  setNode(n);
  sim_.clearLines();
  EXPECT_EQ(d_->SetTimeCodeType(d_, 2), 193);
  // A disagreeing mode is asked for four times before the call gives up with 193. An agreeing one
  // is accepted at the first answer.
  EXPECT_EQ(sim_.lines(), (Lines{"ND 3", "GC", "GC", "GC", "GC"}));
  sim_.clearLines();
  EXPECT_EQ(d_->SetTimeCodeType(d_, 0), 0);
  EXPECT_EQ(sim_.lines(), (Lines{"ND 3", "GC"}));
}

TEST_F(VtrVlanTest, StatusAndLocationComeFromTheNode) {
  SimVlanController::Node n = node();
  n.h = 1, n.m = 2, n.s = 3, n.f = 4;
  n.transport = "PLAY";
  setNode(n);
  int32_t status = -1;
  EXPECT_EQ(d_->StatusRequest(d_, &status), 0);
  EXPECT_EQ(status, VTR_STANDBY_ON | VTR_PLAY);
  EXPECT_EQ(sim_.lines(), (Lines{"LS 3"}));
  n.transport = "VAR PLAY";
  n.varSpeed = -1;
  setNode(n);
  sim_.clearLines();
  // The field starts at 5 so that the 0 expected later shows the call wrote it.
  int32_t h, m, s, f, field = 5;
  EXPECT_EQ(d_->LocationRequest(d_, &h, &m, &s, &f, &field, &status, 1), 0);
  // The answer to "LS" names the transport but not its speed, so VAR PLAY costs a second exchange,
  // "VR", to tell a jog from a varispeed.
  EXPECT_EQ(sim_.lines(), (Lines{"LS 3", "ND 3", "VR"}));
  EXPECT_EQ(h * 1000000 + m * 10000 + s * 100 + f, 1020304);
  EXPECT_EQ(field, 0);
  EXPECT_EQ(status, VTR_STANDBY_ON | VTR_JOG | VTR_DIRECTION_NEG);
  // A node that cannot be read leaves the status word as it was.
  sim_.queue({"", true});
  // The queued silence makes the reading fail, yet the call still returns 0. Only the untouched 77
  // shows that nothing was read.
  status = 77;
  EXPECT_EQ(d_->StatusRequest(d_, &status), 0);
  EXPECT_EQ(status, 77);
  EXPECT_EQ(v_->lock_held, 0);
}

// Calls the translation directly on a handle built here, without a deck or line. Codes 2 and 20
// are absent from the first table because their result depends on more than the code; they have
// tables of their own below.
TEST(VtrVlanStatus, TheTransportCodesTranslate) {
  VtrFCM = FCM_25;
  VlanStruct v{};
  struct Row {
    int32_t transport;
    int32_t bits;
  } rows[] = {
      {0, int32_t(1u << 31)}, {1, VTR_NO_CASSETTE | VTR_EJECT}, {3, VTR_FASTFORWARD},
      {4, VTR_LOCAL}, {5, int32_t(1u << 31)}, {6, VTR_STANDBY_ON | VTR_CUEUP_COMPLETE | VTR_STILL},
      {7, VTR_STANDBY_ON | VTR_PLAY}, {8, int32_t(1u << 31)}, {9, VTR_STANDBY_ON | VTR_CUEUP_COMPLETE},
      {10, VTR_STANDBY_ON | VTR_REC}, {11, VTR_STANDBY_ON | VTR_PREVIEW},
      {12, VTR_STANDBY_ON | VTR_REVIEW}, {13, VTR_REWIND}, {14, 1 << 30},
      {15, VTR_STANDBY_ON | VTR_SHUTTLE}, {16, VTR_JOG}, {17, VTR_STOP},
      {18, int32_t(1u << 31)}, {19, int32_t(1u << 31)}, {21, int32_t(1u << 31)},
      {22, int32_t(1u << 31)}, {23, int32_t(1u << 31)},
  };
  for (const Row& r : rows) {
    VlanNodeInfo rec{};
    rec.transport = r.transport;
    EXPECT_EQ(VtrVlanStatusWord(&v, Node, rec), r.bits) << r.transport;
  }
  // EE from the handle's own record of the node, only when its bits are exactly 1.
  VlanNodeInfo rec{};
  rec.transport = 17;
  v.node_info[Node - 1].statusBits = 1;
  EXPECT_EQ(VtrVlanStatusWord(&v, Node, rec), VTR_STOP | VTR_EE);
  v.node_info[Node - 1].statusBits = 3;
  EXPECT_EQ(VtrVlanStatusWord(&v, Node, rec), VTR_STOP);
  v.node_info[Node - 1].statusBits = 0;

  // EDITING: before the in-point, inside the edit, after the out-point.
  VlanNodeInfo& own = v.node_info[Node - 1];
  // The edit runs from 01:00:10:00 to 01:00:20:00. Both ends count as inside it: seconds 10 and 20
  // give VTR_EDIT, 5 gives the preroll and 21 the state after the edit.
  own.inHours = 1, own.inSeconds = 10;
  own.outHours = 1, own.outSeconds = 20;
  struct Edit {
    int32_t seconds, recordNode, bits;
  } edits[] = {
      {5, 0, VTR_STANDBY_ON | VTR_PREROLL},
      {10, 0, VTR_STANDBY_ON | VTR_EDIT},
      {15, Node, VTR_STANDBY_ON | VTR_EDIT | VTR_REC},
      {20, 0, VTR_STANDBY_ON | VTR_EDIT},
      {21, Node, VTR_STANDBY_ON | (1 << 29)},
  };
  for (const Edit& e : edits) {
    VlanNodeInfo now{};
    now.transport = 2;
    now.hours = 1;
    now.seconds = e.seconds;
    v.rec_nd = e.recordNode;
    EXPECT_EQ(VtrVlanStatusWord(&v, Node, now), e.bits) << e.seconds;
  }
  // VAR PLAY: a speed of 1 or -1 is a jog, any other a varispeed in the measured direction.
  struct Var {
    // The first two rows measure a speed of the opposite sign, which shows that a jog takes its
    // direction from varSpeed. With both values at zero no direction bit is set.
    float varSpeed, measured;
    int32_t bits;
  } vars[] = {
      {1, -5, VTR_STANDBY_ON | VTR_JOG | VTR_DIRECTION_POS},
      {-1, 5, VTR_STANDBY_ON | VTR_JOG | VTR_DIRECTION_NEG},
      {12, 12.5f, VTR_STANDBY_ON | VTR_VARISPEED | VTR_DIRECTION_POS},
      {-12, -3, VTR_STANDBY_ON | VTR_VARISPEED | VTR_DIRECTION_NEG},
      {0, 0, VTR_STANDBY_ON | VTR_VARISPEED},
  };
  for (const Var& x : vars) {
    VlanNodeInfo now{};
    now.transport = 20;
    now.varSpeed = x.varSpeed;
    v.speed = x.measured;
    EXPECT_EQ(VtrVlanStatusWord(&v, Node, now), x.bits) << x.varSpeed;
  }
  VtrFCM = FCM_30;
}

// The readings are timed on a clock of the test's, which moves only when it says.
TEST(VtrVlanStatus, TheSpeedIsMeasuredBetweenReadings) {
  // Static, because a lambda that is to become a plain function pointer cannot capture a local
  // variable.
  static int64_t usec = 5000000;
  int (*const saved)(timeval*) = TimeNowClock;
  TimeNowClock = [](timeval* now) {
    now->tv_sec = usec / 1000000;
    now->tv_usec = usec % 1000000;
    return 0;
  };
  VtrFCM = FCM_25;
  VlanStruct v{};
  // The first reading only gives the next one something to be measured against.
  VtrVlanLastUpdate(&v, 1, 0, 0, 0);
  usec += 200000;
  VtrVlanLastUpdate(&v, 1, 0, 0, 5);
  EXPECT_FLOAT_EQ(v.speed, 25.0f);  // five frames in a fifth of a second
  EXPECT_EQ(v.last_frames, 5);
  usec += 100000;
  VtrVlanLastUpdate(&v, 1, 0, 0, 0);
  // Five frames back in a tenth of a second: -5 / 0.1 = -50.
  EXPECT_FLOAT_EQ(v.speed, -50.0f);
  // A reading in the same millisecond measures nothing: the speed stays.
  VtrVlanLastUpdate(&v, 1, 0, 0, 7);
  // The clock has not moved since the last reading, so there is no time to divide by. The position
  // is kept all the same, as the base for the next measurement.
  EXPECT_FLOAT_EQ(v.speed, -50.0f);
  EXPECT_EQ(v.last_frames, 7);
  VtrFCM = FCM_30;
  TimeNowClock = saved;
}

TEST_F(VtrVlanTest, ThePollerKeepsTheNodeRecordAndStopsOnlyBetweenExchanges) {
  SimVlanController::Node n = node();
  n.h = 2, n.f = 7;
  n.transport = "PAUSE";
  setNode(n);
  ASSERT_EQ(d_->LocationProcess(d_, 0), 0);
  EXPECT_NE(d_->locationPid, -1);
  // The poller naps once it has read the node and kept the record.
  while (PollerNaps.load() == 0) sginap(0);
  int32_t h = 0, m, s, f = 0, field, status = 0;
  sim_.clearLines();
  // The clock has stood still since the poller's first nap began, so the poller cannot send a line
  // of its own during this request.
  EXPECT_EQ(d_->LocationRequest(d_, &h, &m, &s, &f, &field, &status, 1), 0);
  EXPECT_EQ(h * 100 + f, 207);
  EXPECT_EQ(status, VTR_STANDBY_ON | VTR_CUEUP_COMPLETE | VTR_STILL);

  // Deck operations, stops, continues and kills of the poller, the poller reading the node
  // once between two of them while it runs.
  std::mt19937 random(44);
  int failures = 0, operations = 0, kills = 0;
  while (operations < 200) {
    int32_t r = 0;
    switch (random() % 8) {
      case 0: r = d_->LocationProcess(d_, 1); break;
      case 1: r = d_->LocationProcess(d_, 0); break;
      case 2: r = d_->LocationProcess(d_, 2), ++kills; break;
      case 3: r = d_->Stop(d_); break;
      case 4: r = d_->CueTo(d_, 1, 0, int32_t(random() % 60), 0, 0); break;
      case 5: r = d_->Shuttle(d_, 0.5f); break;
      case 6: r = d_->StatusRequest(d_, &status); break;
      case 7: r = d_->QuickLocationRequest(d_, &s, &f); break;
    }
    failures += r != 0;
    ++operations;
    // One tick for each operation ends at most one nap, which keeps the poller to about one
    // reading between two operations.
    ++Clock;
    // Yielding zero to three times varies how far the poller has got when the next operation,
    // perhaps a stop or a kill, arrives.
    for (int yields = int(random() % 4); yields > 0; --yields) sginap(0);
  }
  // The last random operation may have left a poller running or stopped, and the checks on
  // locationPid and on the child processes need it gone.
  d_->LocationProcess(d_, 2);
  EXPECT_EQ(failures, 0);
  EXPECT_GT(operations, 40);
  EXPECT_GT(kills, 2);
  // The controller counts a write as an overlap when it arrives before the previous answer was
  // given and read to its end, as would happen if two parties used the line at once.
  EXPECT_EQ(sim_.overlaps(), 0);
  EXPECT_EQ(d_->locationPid, -1);
  EXPECT_EQ(ProcessChildren(), 0);
  // The poller ran between the operations, and the line is free after its end.
  int polls = 0;
  for (const std::string& line : sim_.lines()) polls += line == "LS 3";
  EXPECT_GT(polls, 5);
  EXPECT_EQ(v_->lock_held, 0);
  auto lock = static_cast<ulock_t>(usaddr(v_->arena, *v_->lock_cell, sizeof(ArenaLock)));
  // The handle's flag alone does not prove the lock is free, so the lock itself is tried:
  // uscsetlock gives 1 only when it obtained it, and a lock left behind by a killed poller would
  // give 0.
  ASSERT_EQ(uscsetlock(lock, 1), 1);
  usunsetlock(lock);
}

}  // namespace
