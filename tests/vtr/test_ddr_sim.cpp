// The simulated disk recorder on its own: what the board's input shows on locate and step,
// where an armed recording lands (record delay and lead-in), capacity, loops, and the
// device record it fills.
#include "tests/vtr/ddr_sim.h"

#include <gtest/gtest.h>

#include "platform/irisgl/retrace.h"

namespace {

// Recorder time in these tests, counted in retraces. SetUp puts it back to 1000 and installs
// retrace() as the global source; a test lets time pass by adding to it, so nothing here waits on
// a real clock.
double Retrace = 0;
double retrace() { return Retrace; }

// The deck's picture at a retrace: the retrace itself.
bool stamp(int64_t r, int w, int h, uint32_t* out) {
  // Only the low 24 bits of the retrace survive under the opaque alpha byte, so whatever compares
  // a picture with a retrace has to mask both to 24 bits.
  std::fill(out, out + size_t(w) * size_t(h), 0xFF000000u | uint32_t(r & 0xFFFFFF));
  return true;
}

// Samples the second pixel of the second row of a 4 x 3 picture. When show() refuses, the answer
// is 0xDEAD, a value none of the expectations uses, so a missing picture cannot pass for a frame.
uint32_t shown(DdrSim& d, int64_t r) {
  uint32_t px[4 * 3] = {};
  return d.show(r, 4, 3, px) ? px[5] & 0xFFFFFF : 0xDEAD;
}

class DdrSimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Retrace = 1000;
    irisgl::setRetraceSource(retrace);
    sim.deck = stamp;
  }
  // The source is global and outlives the fixture, so it must not keep pointing at this file's
  // counter.
  void TearDown() override { irisgl::setRetraceSource(nullptr); }
  DdrSim sim{100};
};

TEST_F(DdrSimTest, TheBoardSeesTheDeckOrThePlaybackAtTheLocatedAndSteppedFrame) {
  EXPECT_EQ(shown(sim, 1234), 1234u) << "wired to the deck at first";
  EXPECT_EQ(sim.position(), 0);
  sim.store(7, DdrSim::Picture(1, 0xFF000007u));
  sim.store(8, DdrSim::Picture(1, 0xFF000008u));
  // Input 0 moves the board from the deck to the playback: from here the retrace passed to shown()
  // no longer decides the picture, the located frame does.
  sim.videoIn(0);
  sim.goTo(7);
  EXPECT_EQ(shown(sim, 1000), 7u);
  sim.jog(1);
  EXPECT_EQ(shown(sim, 1000), 8u);
  EXPECT_EQ(shown(sim, 5000), 8u) << "a standing recorder keeps its frame";
  sim.goTo(500);
  EXPECT_EQ(sim.position(), 99) << "a locate stops at the last frame";
  // The log keeps the request, not its result: "goto 500" although the position became 99.
  // Storing, showing and asking the position leave no entry.
  EXPECT_EQ(sim.log(), (std::vector<std::string>{"input 0", "goto 7", "jog 1", "goto 500"}));
}

TEST_F(DdrSimTest, AnArmedRecordingLaysTheLeadInThenTheFramesFromTheRecordDelay) {
  struct Case {
    float delay;
    int64_t firstAtTrigger;  // the picture at position + LeadIn, relative to the trigger
  };
  // A negative delay makes the recording start later in the deck's picture: with -3, frame 10 +
  // LeadIn holds the picture of trigger + 3. The half retrace of -2.5 is dropped, giving 2.
  for (const Case c : {Case{-3.0f, 3}, Case{0.0f, 0}, Case{-2.5f, 2}}) {
    SCOPED_TRACE(c.delay);
    DdrSim d(100);
    d.deck = stamp;
    d.recordDelay = c.delay;
    d.goTo(10);
    d.preRecordFrames(5);
    ASSERT_EQ(d.postRecordFrames(), 0);
    d.videoIn(0);
    ASSERT_EQ(d.triggers().size(), 1u);
    const int64_t trigger = d.triggers()[0];
    // The lead-in comes on top of the armed count, so 5 armed frames occupy 5 + LeadIn places from
    // frame 10 on.
    for (int32_t k = 0; k < 5 + DdrSim::LeadIn; ++k)
      EXPECT_EQ(d.frame(10 + k).at(0) & 0xFFFFFF, uint32_t(trigger + c.firstAtTrigger - DdrSim::LeadIn + k) & 0xFFFFFF) << k;
    EXPECT_TRUE(d.frame(10 + 5 + DdrSim::LeadIn).empty()) << "nothing past the armed frames";
  }
}

TEST_F(DdrSimTest, CapacityLoopsAndPlay) {
  sim.goTo(97);
  sim.preRecordFrames(5);
  // Five frames from 97 would need 101 at least, but 99 is the last. The status reports it, yet
  // the part that fits is recorded.
  EXPECT_EQ(sim.postRecordFrames(), 1) << "no room for the whole recording";
  EXPECT_FALSE(sim.frame(99).empty());
  int32_t n = 0;
  sim.frames(&n);
  EXPECT_EQ(n, 100);

  sim.loop(10, 12, 1.0f);
  EXPECT_TRUE(sim.looping());
  std::vector<int32_t> seen;
  // The position is read before the retrace steps, so the first entry is the loop's start. The end
  // frame belongs to the loop: 12 is shown before 10 returns. After the fifth step the recorder
  // stands at 12, where the checks below pick it up.
  for (int i = 0; i < 5; ++i, Retrace += 1) seen.push_back(sim.position());
  EXPECT_EQ(seen, (std::vector<int32_t>{10, 11, 12, 10, 11}));
  sim.loopOff();
  Retrace += 3;
  EXPECT_EQ(sim.position(), 12) << "the loop's end stops the recorder";
  sim.play(1.0f);
  Retrace += 3;
  EXPECT_EQ(sim.position(), 15);
}

TEST_F(DdrSimTest, TheDeviceRecordReachesTheCurrentRecorder) {
  // The slot names and types of the recorder table's device record.
  struct Filled {
    const char* name;
    int32_t descriptor, version, standard, vlanNode;
    void* vlan;
    int32_t pendingRecord;
    int32_t (*UnInit)(Filled*);
    int32_t (*Stop)(Filled*);
    int32_t (*Play)(Filled*, float);
    int32_t (*Record)(Filled*, int32_t);
    int32_t (*Jog)(Filled*, int32_t);
    int32_t (*GoTo)(Filled*, int32_t);
    int32_t (*VideoIn)(Filled*, int32_t);
    int32_t (*VideoRef)(Filled*, int32_t);
    int32_t (*Loop)(Filled*, int32_t, int32_t, float);
    int32_t (*LoopOn)(Filled*);
    int32_t (*LoopOff)(Filled*);
    int32_t (*LocationRequest)(Filled*, int32_t*);
    int32_t (*Frames)(Filled*, int32_t*);
    int32_t (*PreRecordFrames)(Filled*, int32_t);
    int32_t (*PostRecordFrames)(Filled*);
  } f;
  DdrSim::fill(&f);
  EXPECT_EQ(f.GoTo(&f, 42), 0);
  EXPECT_EQ(f.Jog(&f, 2), 0);
  // Starting at -1 shows that both slots really write their answer: 42 + 2 = 44 for the location,
  // and the capacity of 100 for the count.
  int32_t at = -1, count = -1;
  f.LocationRequest(&f, &at);
  f.Frames(&f, &count);
  EXPECT_EQ(at, 44);
  EXPECT_EQ(count, 100);
  f.VideoIn(&f, 0);
  f.VideoRef(&f, 1);
  EXPECT_EQ(sim.input(), 0);
  EXPECT_EQ(sim.reference(), 1);
}

}  // namespace
