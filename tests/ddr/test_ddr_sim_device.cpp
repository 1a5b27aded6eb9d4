// The simulated disk recorder as the recorder table's selected entry: its device record
// filled by the simulation, the transport of the recorder menu reaching it, and the deck
// front end's hooks wired as the program wires them.
#include <gtest/gtest.h>

#include "ddr/ddr_menu.h"
#include "ddr/ddr_recorder.h"
#include "platform/irisgl/retrace.h"
#include "tests/vtr/ddr_sim.h"

namespace {

double Retrace = 0;
double retrace() { return Retrace; }

bool stamp(int64_t r, int w, int h, uint32_t* out) {
  std::fill(out, out + size_t(w) * size_t(h), 0xFF000000u | uint32_t(r & 0xFFFFFF));
  return true;
}

class DdrSimDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    irisgl::setRetraceSource(retrace);
    DdrSim::fill(&record);
    Ddr[0] = DdrStruct{};
    Ddr[0].valid = 1;
    Ddr[0].protocol = DDR_A60;
    Ddr[0].delay = -3.0f;
    Ddr[0].device = &record;
    Ddr[1] = DdrStruct{};
    Ddr[1].device = &DdrNullFunctions;
    DdrTotal = 2;
    DdrNone = 1;
    DdrCurrent = 0;
    DdrFrameNumeric.Max = 99;
    sim.deck = stamp;
  }
  void TearDown() override {
    irisgl::setRetraceSource(nullptr);
    Ddr[0] = Ddr[1] = DdrStruct{};
    DdrTotal = DdrCurrent = DdrNone = 0;
  }
  DdrSim sim{100};
  DdrFunctionStruct record = {};
};

TEST_F(DdrSimDevice, TheRecorderTransportReachesTheSimulation) {
  EXPECT_EQ(DdrGoTo(500), 0);
  EXPECT_EQ(sim.position(), 99) << "the front end keeps a locate within the recorder";
  EXPECT_EQ(DdrGoTo(40), 0);
  EXPECT_EQ(DdrStepForward(), 0);
  EXPECT_EQ(DdrStepBack(), 0);
  EXPECT_EQ(DdrStepForward(), 0);
  EXPECT_EQ(DdrVideoDisk(), 0);
  EXPECT_EQ(DdrVideoReference1(), 0);
  EXPECT_EQ(DdrLoop(40, 44, 1.0f), 0);
  EXPECT_EQ(DdrLoopOff(), 0);
  EXPECT_EQ(sim.log(), (std::vector<std::string>{"goto 99", "goto 40", "jog 1", "jog -1", "jog 1", "input 0",
                                                 "reference 1", "loop 40 44 1", "loop off"}));
  EXPECT_EQ(DdrUpdateFrameNumber(), 0);
  EXPECT_EQ(DdrFrameNumeric.Value, 40) << "the loop starts at its in point";
  EXPECT_EQ(sim.input(), 0);
  EXPECT_FALSE(sim.looping());
}

TEST_F(DdrSimDevice, AnArmedRecordingThroughTheMenuCallsLandsAtThePosition) {
  DdrGoTo(10);
  EXPECT_EQ(DdrPreRecordFrames(4), 0);
  EXPECT_EQ(DdrPostRecordFrames(), 0);
  ASSERT_EQ(sim.triggers().size(), 1u);
  const int64_t trigger = sim.triggers()[0];
  // The lead-in first, then the frame three periods after the trigger (record delay -3).
  EXPECT_EQ(sim.frame(10 + DdrSim::LeadIn).at(0) & 0xFFFFFF, uint32_t(trigger + 3) & 0xFFFFFF);
  EXPECT_FALSE(sim.frame(10 + DdrSim::LeadIn + 3).empty());
  EXPECT_TRUE(sim.frame(10 + DdrSim::LeadIn + 4).empty());
  // A frame recorded by the board's transfers: one at the position, which moves on.
  sim.boardOutput = [](int w, int h, uint32_t* out) {
    std::fill(out, out + size_t(w) * size_t(h), 0xFF123456u);
    return true;
  };
  DdrGoTo(60);
  EXPECT_EQ(DdrRecordFrames(1), 0);
  EXPECT_EQ(sim.frame(60).at(0), 0xFF123456u);
  EXPECT_EQ(sim.position(), 61);
  // Nothing is kept past the recorder's last frame.
  DdrGoTo(99);
  EXPECT_EQ(DdrRecordFrames(2), 1);
}

}  // namespace
