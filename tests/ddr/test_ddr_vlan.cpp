// The V-LAN disk-recorder driver against the simulated controller, the recorder one of its
// nodes: the lines every slot sends, the speed and position conversions, the recording edit
// with its status poll and its ends, and the failures that come back as error numbers.
#include "ddr/ddr_vlan.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/arena/arena.h"
#include "platform/process/process.h"
#include "shell/pointer.h"
#include "tests/vtr/vlan_controller.h"
#include "vtr/vlan.h"
#include "vtr/vlanerror.h"
#include "vtr/vtr.h"
#include "vtr/vtrvlan.h"

namespace {

using Lines = std::vector<std::string>;
constexpr int32_t Node = 3;

// The recorder's pauses in ticks, taken at once.
std::vector<long> Naps;
long takeNap(long ticks) {
  Naps.push_back(ticks);
  return 0;
}

// A pen whose pressure follows a script, one value a read (up once the script is done).
std::deque<int16_t> Pressures;
class ScriptedTablet : public PointerTablet {
 public:
  const char* name() const override { return "Scripted pen"; }
  int16_t maxPressure() override { return 1023; }
  bool data(int16_t* x, int16_t* y, int16_t* pressure) override {
    *x = 0;
    *y = 100;
    *pressure = 0;
    if (!Pressures.empty()) {
      *pressure = Pressures.front();
      Pressures.pop_front();
    }
    return true;
  }
};

class DdrVlanTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    PointerTabletOpen = [](const char*) -> std::unique_ptr<PointerTablet> {
      return std::make_unique<ScriptedTablet>();
    };
    PointerDevice = -1;
    // The device's messages need no time to be read here.
    PointerNap = [](long) { return sginap(0); };
    DdrVlanNap = takeNap;
    PointerInit();
  }
  static void TearDownTestSuite() {
    PointerUnInit();
    PointerNap = sginap;
    DdrVlanNap = sginap;
  }

  DdrVlanTest(int versionHundredths = 306, char standard = 'P') : sim_(versionHundredths, standard) {}

  void SetUp() override {
    char dir[] = "/tmp/zddvXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    ArenaSetDirectory(dir_ + "/run");
    VlanResetWaitMsec = 0;
    VtrFCM = FCM_25;
    Pressures.clear();
    Naps.clear();
    PointerRead();
    SimVlanController::Node n;
    sim_.setNode(Node, n);
    ASSERT_EQ(DdrVlanInit(sim_.path().c_str(), 1.0f, standard(), &d_), 0);
    ASSERT_NE(d_, nullptr);
    d_->vlanNode = Node;  // as the front end's opening sets it
    sim_.clearLines();
  }
  void TearDown() override {
    if (!d_) return;
    auto* v = static_cast<VlanStruct*>(d_->vlan);
    std::string arena = v ? v->usinit_fname : "";
    DdrVlanUnInit(d_);
    VtrVlanHandleFree(d_->vlan);
    std::free(const_cast<char*>(d_->name));
    std::free(d_);
    if (!arena.empty()) unlink(arena.c_str());
    rmdir((dir_ + "/run").c_str());
    rmdir(dir_.c_str());
    VtrFCM = FCM_30;
  }
  virtual int32_t standard() const { return 0; }
  Lines linesOf(const std::function<int32_t()>& call, int32_t* result = nullptr) {
    sim_.clearLines();
    const int32_t r = call();
    if (result) *result = r;
    return sim_.lines();
  }
  void placeNode(int h, int m, int s, int f) {
    SimVlanController::Node n = sim_.node(Node);
    n.h = h, n.m = m, n.s = s, n.f = f;
    sim_.setNode(Node, n);
  }

  SimVlanController sim_;
  std::string dir_;
  DdrFunctionStruct* d_ = nullptr;
};

TEST_F(DdrVlanTest, InitMakesTheRecordAndOpensTheController) {
  EXPECT_STREQ(d_->name, "VLAN-DDR");
  EXPECT_EQ(d_->descriptor, 0);  // the front end's end never closes it
  ASSERT_NE(d_->vlan, nullptr);
  EXPECT_FLOAT_EQ(static_cast<VlanStruct*>(d_->vlan)->version, 3.06f);
  EXPECT_EQ(d_->standard, 0);
  EXPECT_EQ(d_->DefineSegment, nullptr);
  EXPECT_EQ(d_->ClearSegment, nullptr);
  EXPECT_EQ(d_->GoSegment, nullptr);
  EXPECT_EQ(d_->SetRecordLength, nullptr);
  EXPECT_EQ(d_->SetTcTrigger, nullptr);
  EXPECT_EQ(d_->SetNormMode, nullptr);
  EXPECT_EQ(d_->ResetInOut, DdrVlanResetInOut);
  int32_t frames = 0;
  EXPECT_EQ(d_->Frames(d_, &frames), 0);
  EXPECT_EQ(frames, 960);
}

TEST_F(DdrVlanTest, EachSlotSendsItsLines) {
  DdrFunctionStruct* d = d_;
  SimVlanController::Node n;
  n.h = 0, n.m = 0, n.s = 10, n.f = 0;
  n.inS = 1;
  n.outS = 3;
  sim_.setNode(Node, n);
  struct Case {
    const char* what;
    std::function<int32_t()> call;
    Lines lines;
  } cases[] = {
      {"Stop: locate to where it is", [d] { return d->Stop(d); }, {"ND 3", "LR 3", "GT  00:00:10:00"}},
      {"Play 1.0 on 625 lines", [d] { return d->Play(d, 1.0f); }, {"ND 3", "VP 25"}},
      {"Play -0.5 on 625 lines", [d] { return d->Play(d, -0.5f); }, {"ND 3", "VP -12"}},
      {"PrePlay", [d] { return d->PrePlay(d); }, {}},
      {"PostPlay", [d] { return d->PostPlay(d); }, {"ND 3", "VP 25"}},
      {"Jog -3", [d] { return d->Jog(d, -3); }, {"ND 3", "JR", "JR", "JR"}},
      {"Jog 0", [d] { return d->Jog(d, 0); }, {"ND 3"}},
      {"Jog 2", [d] { return d->Jog(d, 2); }, {"ND 3", "JF", "JF"}},
      {"GoTo 50", [d] { return d->GoTo(d, 50); }, {"ND 3", "GT  00:00:02:00"}},
      {"SetIn 25 before the out point", [d] { return d->SetIn(d, 25); },
       {"ND 3", "SI  00:00:01:00", "RO", "SD  00:00:02:00"}},
      {"SetOut 100", [d] { return d->SetOut(d, 100); }, {"ND 3", "RI", "SO  00:00:04:00", "SD  00:00:03:00"}},
      {"SetIn 150 after the out point", [d] { return d->SetIn(d, 150); },
       {"ND 3", "SI  00:00:06:00", "RO"}},
      {"ResetInOut", [d] { return d->ResetInOut(d); }, {"ND 3", "CL"}},
      {"VideoIn", [d] { return d->VideoIn(d, 1); }, {}},
      {"VideoRef", [d] { return d->VideoRef(d, 1); }, {}},
      {"Loop", [d] { return d->Loop(d, 1, 20, 0.0f); }, {}},
      {"LoopOn", [d] { return d->LoopOn(d); }, {}},
      {"LoopOff", [d] { return d->LoopOff(d); }, {}},
      {"PreRecordFrames", [d] { return d->PreRecordFrames(d, 10); }, {}},
  };
  for (const Case& c : cases) {
    int32_t r = -1;
    EXPECT_EQ(linesOf(c.call, &r), c.lines) << c.what;
    EXPECT_EQ(r, 0) << c.what;
  }
  EXPECT_EQ(d->pendingRecord, 10);
}

TEST_F(DdrVlanTest, LocationRequestReportsFieldsWithoutAddressingTheNode) {
  placeNode(0, 0, 1, 0);
  int32_t frame = -1;
  EXPECT_EQ(linesOf([&] { return d_->LocationRequest(d_, &frame); }), (Lines{"LR 3"}));
  EXPECT_EQ(frame, 50);
  sim_.queue({"ERROR"});
  frame = -1;
  EXPECT_NE(d_->LocationRequest(d_, &frame), 0);
  EXPECT_EQ(frame, 0);
}

// The edit runs from where the recorder stands, with a 15-frame preroll, video only.
TEST_F(DdrVlanTest, RecordPerformsTheEditPollsItAndLocatesToTheOutPoint) {
  placeNode(1, 0, 0, 0);
  sim_.editStatuses({"CUEING", "EDITING", "DONE"});
  int32_t r = -1;
  const Lines lines = linesOf([&] { return d_->Record(d_, 25); }, &r);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(lines, (Lines{"ND 3", "CL", "LR 3", "PR  00:00:00:15", "SI  01:00:00:00", "SO  01:00:01:00",
                          "SD  00:00:01:00", "TS V", "RD", "PF ", "ES", "ES", "ES", "GT  01:00:01:00"}));
  EXPECT_EQ(Naps, (std::vector<long>{10, 6, 6})) << "after the edit, then between the polls";
  // No frames: the edit is performed, not polled, and the recorder goes to the out point.
  placeNode(0, 0, 4, 0);
  Naps.clear();
  EXPECT_EQ(linesOf([&] { return d_->Record(d_, 0); }, &r),
            (Lines{"ND 3", "CL", "LR 3", "PR  00:00:00:15", "SI  00:00:04:00", "SO  00:00:04:00",
                   "SD  00:00:00:00", "TS V", "RD", "PF ", "GT  00:00:04:00"}));
  EXPECT_EQ(r, 0);
  EXPECT_EQ(Naps, (std::vector<long>{10}));
  // PostRecordFrames records the count PreRecordFrames left.
  d_->PreRecordFrames(d_, 5);
  sim_.editStatuses({"DONE"});
  const Lines post = linesOf([&] { return d_->PostRecordFrames(d_); }, &r);
  EXPECT_EQ(r, 0);
  ASSERT_FALSE(post.empty());
  EXPECT_EQ(post.back(), "GT  00:00:04:05");
}

TEST_F(DdrVlanTest, RecordEndsAsTheEditEndsWithoutLocating) {
  struct Case {
    const char* what;
    std::vector<std::string> statuses;
    std::deque<int16_t> pen;
    int32_t result;
    size_t polls;
    std::vector<long> naps;
  } cases[] = {
      {"aborted", {"EDITING", "ABORTED"}, {}, 176, 2, {10, 6}},
      {"a status the edit cannot be", {"READY"}, {}, 177, 1, {10}},
      {"a press while editing", {"EDITING", "EDITING", "EDITING", "EDITING"}, {0, 800}, 4, 2, {10, 6, 6}},
  };
  for (const Case& c : cases) {
    sim_.editStatuses(c.statuses);
    Pressures = c.pen;
    Naps.clear();
    int32_t r = -1;
    const Lines lines = linesOf([&] { return d_->Record(d_, 10); }, &r);
    EXPECT_EQ(r, c.result) << c.what;
    EXPECT_EQ(size_t(std::count(lines.begin(), lines.end(), "ES")), c.polls) << c.what;
    EXPECT_EQ(Naps, c.naps) << c.what;
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "ES") << c.what;
    Pressures.clear();
    PointerRead();
  }
}

// A refused step is reported and ends the operation with its error number; the steps after
// it are not sent.
TEST_F(DdrVlanTest, AFailedStepEndsTheOperationWithItsErrorNumber) {
  sim_.queue({"ERROR"});
  int32_t r = 0;
  EXPECT_EQ(linesOf([&] { return d_->Jog(d_, 3); }, &r), (Lines{"ND 3"}));
  EXPECT_NE(r, 0);
  // The edit's set-up stops at the refused in point: nothing is performed or polled.
  sim_.queue({""});
  sim_.queue({""});
  sim_.queue({"01:00:00:00"});
  sim_.queue({""});
  sim_.queue({"ERROR"});
  const Lines lines = linesOf([&] { return d_->Record(d_, 10); }, &r);
  EXPECT_NE(r, 0);
  EXPECT_EQ(lines, (Lines{"ND 3", "CL", "LR 3", "PR  00:00:00:15", "SI  01:00:00:00"}));
  // SetIn reports a failure and gives 0 all the same.
  sim_.queue({"ERROR"});
  EXPECT_EQ(linesOf([&] { return d_->SetIn(d_, 25); }, &r), (Lines{"ND 3"}));
  EXPECT_EQ(r, 0);
}

TEST_F(DdrVlanTest, TracesUnderDdrVlanDebug) {
  DdrVlanDebugEnable();
  testing::internal::CaptureStdout();
  d_->Play(d_, 1.0f);
  d_->Loop(d_, 0, 1, 0.0f);
  int32_t frames = 0;
  d_->Frames(d_, &frames);
  const std::string out = testing::internal::GetCapturedStdout();
  DdrVlanDebugDisable();
  EXPECT_NE(out.find("DdrVlanPlay: nd(3) speed(1.000000) converted to (25)\n"), std::string::npos) << out;
  EXPECT_NE(out.find("DdrVlanLoop: do nothing.\n"), std::string::npos) << out;
  EXPECT_NE(out.find("DdrVlanFrames: return 960.\n"), std::string::npos) << out;
  testing::internal::CaptureStdout();
  d_->Stop(d_);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// On 525-line video the recorder plays at 30 frames a second.
class DdrVlanNtscTest : public DdrVlanTest {
 protected:
  DdrVlanNtscTest() : DdrVlanTest(306, 'N') {}
  int32_t standard() const override { return 1; }
};

TEST_F(DdrVlanNtscTest, PlaySpeedsAreCountedAtThirtyFrames) {
  DdrFunctionStruct* d = d_;
  EXPECT_EQ(linesOf([d] { return d->Play(d, 1.0f); }), (Lines{"ND 3", "VP 30"}));
  EXPECT_EQ(linesOf([d] { return d->Play(d, -0.5f); }), (Lines{"ND 3", "VP -15"}));
}

// The node answers negative hours unchecked, and then any minutes: the frame, twice the count,
// is held at the ends of the 32-bit range.
TEST_F(DdrVlanNtscTest, ALocationBeyond32BitsIsHeldAtTheEnds) {
  VtrFCM = FCM_30;
  const struct { int h, m; int32_t frame; } cases[] = {
      {-5000, 0, -1080000000}, {-10000, 0, INT32_MIN}, {-1, 1000000, INT32_MAX}};
  for (const auto& c : cases) {
    placeNode(c.h, c.m, 0, 0);
    int32_t frame = 0;
    EXPECT_EQ(d_->LocationRequest(d_, &frame), 0) << c.h << ":" << c.m;
    EXPECT_EQ(frame, c.frame) << c.h << ":" << c.m;
  }
}

TEST(DdrVlanInit, AControllerThatCannotBeOpenedGivesVlanErrorsNumber) {
  ArenaSetDirectory(std::string(ZELKO_TEST_TMP) + "/run");
  DdrFunctionStruct* d = nullptr;
  const int32_t r = DdrVlanInit("/nonexistent/ttyd4", 1.0f, 0, &d);
  EXPECT_NE(r, 0);
  EXPECT_NE(r, 175);
  ASSERT_NE(d, nullptr);  // the record is made first
  EXPECT_STREQ(d->name, "VLAN-DDR");
  VtrVlanHandleFree(d->vlan);
  std::free(const_cast<char*>(d->name));
  std::free(d);
}

}  // namespace

#include <dirent.h>

#include <climits>

#include "ddr/ddr.h"
#include "tests/ddr/a60_sim.h"
#include "tests/ddr/ddr_fixture.h"

namespace {

// The descriptors of this process open on a device.
int OpenOn(const std::string& device) {
  DIR* folder = opendir("/proc/self/fd");
  if (!folder) return -1;
  int n = 0;
  while (const dirent* entry = readdir(folder)) {
    char target[PATH_MAX];
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    const ssize_t k = readlink(link.c_str(), target, sizeof target - 1);
    if (k > 0 && std::string(target, size_t(k)) == device) ++n;
  }
  closedir(folder);
  return n;
}

// Through the recorder table: the "VLAN" line opens the controller at start-up and gives the
// record its node; the front end's calls reach the node.
class DdrVlanFrontTest : public ddr_test::DdrTest {
 protected:
  void SetUp() override {
    DdrTest::SetUp();
    // A short folder: the lock's file name has to fit the handle.
    char dir[] = "/tmp/zddfXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    ArenaSetDirectory(dir_ + "/run");
    VlanResetWaitMsec = 0;
    VtrFCM = FCM_25;
  }
  void TearDown() override {
    // The V-LAN handle goes with its record: closed here, freed before the fixture frees
    // the record.
    for (int32_t i = 0; i < DdrTotal; ++i)
      if (DdrFunctionStruct* d = Ddr[i].device; d && d->UnInit == DdrVlanUnInit && d->vlan) {
        DdrVlanUnInit(d);
        VtrVlanHandleFree(d->vlan);
        d->vlan = nullptr;
      }
    DdrTest::TearDown();
    std::filesystem::remove_all(dir_);
    VtrFCM = FCM_30;
  }
  std::string dir_;
};

TEST_F(DdrVlanFrontTest, StartUpOpensTheNodeAndTheTransportReachesIt) {
  SimVlanController sim(306, 'P');
  Configure({"Ddr VLAN, " + sim.path() + ", 0, 1, 0, 600, , , , , , , , , 3"});
  EXPECT_EQ(ddr_test::ErrorOf(DdrInit), 0);
  ASSERT_NE(Ddr[0].device, DdrEmptyRecord(0));
  EXPECT_EQ(Ddr[0].device->UnInit, DdrVlanUnInit);
  EXPECT_EQ(DdrMenu, 1) << MessageBuffer;
  EXPECT_EQ(DdrVlanNode(), 3);
  sim.clearLines();
  DdrGoTo(50);
  SimVlanController::Node n = sim.node(3);
  n.h = 0, n.m = 0, n.s = 4, n.f = 0;
  sim.setNode(3, n);
  DdrUpdateFrameNumber();
  EXPECT_EQ(sim.lines(), (Lines{"ND 3", "GT  00:00:02:00", "LR 3"}));
  EXPECT_EQ(DdrFrameNumeric.Value, 200);  // fields
}

// A controller that cannot be opened: its error is reported and start-up goes on.
TEST_F(DdrVlanFrontTest, AControllerThatCannotBeOpenedIsReported) {
  Configure({"Ddr VLAN, /nonexistent/ttyd4, 0, 1, 0, 600, , , , , , , , , 3"});
  EXPECT_EQ(ddr_test::ErrorOf(DdrInit), 0);
  EXPECT_NE(ERROR_Number, 0);
  EXPECT_STRNE(MessageBuffer, "");
  EXPECT_EQ(DdrMenu, 0);
}

// A controller that opens but refuses (its video standard is not the workstation's) keeps
// neither its line nor a record: the entry holds its empty record, as a refused A60's does,
// and the next recorder is the one opened.
TEST_F(DdrVlanFrontTest, AControllerThatRefusesKeepsNoLineAndLetsTheNextOpen) {
  SimVlanController sim(306, 'N');  // 525 lines; the workstation runs 625
  SimA60 a60;
  Configure({"Ddr VLAN, " + sim.path() + ", 0, 1, 0, 600, , , , , , , , , 3", "Ddr A60, " + a60.path() + ", 0, 1, 0, 300"});
  const int before = OpenOn(sim.path());
  EXPECT_EQ(ddr_test::ErrorOf(DdrInit), 0);
  EXPECT_EQ(OpenOn(sim.path()), before) << "the refused controller's line is still open";
  EXPECT_EQ(Ddr[0].device, DdrEmptyRecord(0));
  EXPECT_EQ(Ddr[0].device->Stop, nullptr);
  ASSERT_NE(Ddr[1].device, DdrEmptyRecord(1));
  EXPECT_GT(Ddr[1].device->descriptor, 0);  // the A60's line
  EXPECT_EQ(DdrMenu, 1);
  // The refused recorder's transport calls nothing and says nothing.
  sim.clearLines();
  EXPECT_EQ(DdrGoTo(50), 0);
  sim.settle();
  EXPECT_TRUE(sim.lines().empty());
}

}  // namespace
