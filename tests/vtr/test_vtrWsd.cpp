// The network deck driver against the simulated recorder on a loopback address.
#include "vtr/vtrWsd.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/arena/arena.h"
#include "base/error.h"
#include "base/neighbours.h"
#include "tests/vtr/wsd_recorder.h"
#include "vtr/vtr.h"

namespace {

// Tells whether f raised an error, whatever its number; any other exception passes through.
template <typename F>
bool Raises(F f) {
  try {
    f();
  } catch (const ErrorUnwind&) {
    return true;
  }
  return false;
}

// The recorder takes lines in its own time, so this polls up to 100 times, 10 ms apart, about a
// second in all. It stops once n lines are there and otherwise returns what has come, leaving the
// caller's comparison to fail. With n of 0 it returns at once.
std::vector<std::string> waitLines(SimWsdRecorder& r, size_t n) {
  for (int i = 0; i < 100 && r.lines().size() < n; ++i) usleep(10000);
  return r.lines();
}

class WsdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping leaves SetUp here with d_ still null; TearDown runs all the same and tests for
    // that.
    if (!recorder_.listening()) GTEST_SKIP() << "the recorder needs a service table of the test's own (root)";
    ArenaSetDirectory(std::string(ZELKO_TEST_TMP) + "/run");
    signal(SIGPIPE, SIG_DFL);
    static const int32_t pal = 0;
    BaseNeighbours.VideoStandard = &pal;
    VtrNeighbours = VtrNeighbourHooks{};
    std::snprintf(vtrWsdUser, sizeof vtrWsdUser, "zelko");
    // This makes the driver record without connecting. The session is opened by Open or by the
    // first command that has a line to send.
    d_ = vtrWsdInit(recorder_.host().c_str(), 0);
  }
  void TearDown() override {
    if (!d_) return;
    d_->Close(d_);
    d_->UnInit(d_);
  }
  SimWsdRecorder recorder_;
  VtrFunctionStruct* d_ = nullptr;
};

TEST_F(WsdTest, TheGreetingNamesTheUserTwiceAndTheTerminal) {
  ASSERT_EQ(d_->Open(d_), 0);
  ASSERT_GE(d_->fd, 0);
  for (int i = 0; i < 100 && recorder_.greetings().empty(); ++i) usleep(10000);
  ASSERT_EQ(recorder_.greetings().size(), 1u);
  // The length is given because the text starts with a zero byte and holds more of them: three
  // zeros and three words of five letters make 18.
  EXPECT_EQ(recorder_.greetings()[0], std::string("\0zelko\0zelko\0vt100", 18));
}

TEST_F(WsdTest, TransportLines) {
  struct Case {
    const char* name;
    std::function<int32_t(VtrFunctionStruct*)> op;
    std::vector<std::string> lines;
  };
  // The rows run in order on one driver and depend on each other. "edit bypass" is a toggle, so
  // the driver remembers the mode and sends it only on a change: 0 at the start sends nothing, 1
  // sends it, 1 again nothing, 0 sends it once more. Jog sends one line per frame, with the sign
  // as direction.
  const Case cases[] = {
      {"TapeEE 0 at the start", [](auto d) { return d->TapeEE(d, 0); }, {}},
      {"TapeEE 1", [](auto d) { return d->TapeEE(d, 1); }, {"edit bypass"}},
      {"TapeEE 1 again", [](auto d) { return d->TapeEE(d, 1); }, {}},
      {"TapeEE back to 0", [](auto d) { return d->TapeEE(d, 0); }, {"edit bypass"}},
      {"Jog 3", [](auto d) { return d->Jog(d, 3); }, {"edit jog +", "edit jog +", "edit jog +"}},
      {"Jog 0", [](auto d) { return d->Jog(d, 0); }, {}},
      {"Jog -2", [](auto d) { return d->Jog(d, -2); }, {"edit jog -", "edit jog -"}},
      {"Play at any speed", [](auto d) { return d->Play(d, -3.0f); }, {"edit play"}},
      {"Roll", [](auto d) { return d->Roll(d, 1.0f); }, {"edit play"}},
      {"Stop", [](auto d) { return d->Stop(d); }, {"edit stop"}},
      {"Pause", [](auto d) { return d->Pause(d); }, {"edit stop"}},
      {"OutOnFly", [](auto d) { return d->OutOnFly(d); }, {"edit stop"}},
      {"FastForward", [](auto d) { return d->FastForward(d); }, {"edit fstfwd"}},
      {"Rewind", [](auto d) { return d->Rewind(d); }, {"edit rewind"}},
      {"Shuttle does nothing", [](auto d) { return d->Shuttle(d, 0.5f); }, {}},
      {"SetIn does nothing", [](auto d) { return d->SetIn(d, 1, 0, 0, 0, 0); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recorder_.clear();
    EXPECT_EQ(c.op(d_), 0);
    EXPECT_EQ(waitLines(recorder_, c.lines.size()), c.lines);
  }
  // The call succeeds without writing to any of its outputs: six values of 7 must still add up to
  // 42.
  int32_t h = 7, m = 7, s = 7, f = 7, field = 7, status = 7;
  EXPECT_EQ(d_->LocationRequest(d_, &h, &m, &s, &f, &field, &status, 1), 0);
  EXPECT_EQ(h + m + s + f + field + status, 42) << "the recorder gives no position";
}

TEST_F(WsdTest, EditLinesAdvanceTheTimecodeAndEndTheSession) {
  // The lead of 4 is taken off the start frame as far as it goes. A start of 0 has no room, so the
  // length drops from 10 to 6; a start of 100 becomes 96 and the length stays 10. A timecode of
  // one hour moves on by 4 frames, while a zero timecode is sent unchanged.
  int32_t out[3] = {0, 10, 4};
  EXPECT_EQ(vtrWsdOutputClip(d_, 1, 0, 0, 0, out), 0);
  EXPECT_EQ(out[1], 6);
  EXPECT_EQ(d_->fd, -1) << "the next command connects again";
  EXPECT_EQ(waitLines(recorder_, 2), (std::vector<std::string>{"edit 0 01:00:00:04 6 780", "logout"}));

  // Both lines of the first edit have been waited for, so its logout cannot turn up among the
  // lines of the next ones.
  recorder_.clear();
  int32_t later[3] = {100, 10, 4};
  EXPECT_EQ(vtrWsdOutputClip(d_, 0, 0, 0, 0, later), 0);
  EXPECT_EQ(later[0], 96);
  int32_t in[3] = {5, 6, 4};
  // For input the start and length go out as given, 5 and 6; the lead shows only in the timecode,
  // 01:00:00:04, and not at all when that is zero.
  EXPECT_EQ(vtrWsdInputClip(d_, 1, 0, 0, 0, in), 0);
  int32_t zero[3] = {5, 6, 4};
  EXPECT_EQ(vtrWsdInputClip(d_, 0, 0, 0, 0, zero), 0);
  EXPECT_EQ(waitLines(recorder_, 6), (std::vector<std::string>{"edit 96 00:00:00:00 10 780", "logout",
                                                                "edit 01:00:00:04 5 6 780", "logout",
                                                                "edit 00:00:00:00 5 6 780", "logout"}));
}

// SIGPIPE keeps its default action here: a write that raised it would end the test.
TEST_F(WsdTest, ARecorderThatClosesTheSessionIsAnError) {
  ASSERT_EQ(d_->Stop(d_), 0);
  recorder_.dropAfter(1);
  EXPECT_TRUE(Raises([&] { d_->Stop(d_); }));
  EXPECT_EQ(d_->fd, -1);
  EXPECT_EQ(d_->Rewind(d_), 0) << "the next command connects again";

  // A recorder that hangs up on a new session: the first line already fails.
  d_->Close(d_);
  recorder_.dropAfterGreeting();
  ASSERT_EQ(d_->Open(d_), 0);
  // Waits until the recorder has really hung up. Without it the first jog line could be sent while
  // the session was still up, and the outcome would depend on timing.
  recorder_.waitGreetingDropped();
  EXPECT_TRUE(Raises([&] { d_->Jog(d_, 2); }));
  EXPECT_EQ(d_->fd, -1);
}

// A login the recorder refuses, or hangs up on unanswered, fails the opening: no command is
// sent on a session the recorder never took.
TEST_F(WsdTest, ALoginTheRecorderDoesNotTakeFailsTheOpening) {
  for (bool silently : {false, true}) {
    SCOPED_TRACE(silently ? "hung up" : "refused");
    // Ends the session of the round before, so that Open has to log in anew. In the first round
    // nothing is open yet, and Close must cope with that.
    d_->Close(d_);
    recorder_.refuseGreeting(silently);
    EXPECT_TRUE(Raises([&] { d_->Open(d_); }));
    EXPECT_EQ(d_->fd, -1);
  }
  EXPECT_EQ(d_->Open(d_), 0) << "the next opening is taken";
  EXPECT_EQ(d_->Stop(d_), 0);
}

// A recorder that takes the lines and never answers is an error once the wait is over, not
// a program held for ever.
TEST_F(WsdTest, ARecorderThatNeverAnswersIsAnError) {
  const int32_t wait = vtrWsdReplyWait;
  // The wait is in milliseconds and is set before Open, since it becomes a time limit on the
  // socket when the session is opened.
  vtrWsdReplyWait = 100;
  ASSERT_EQ(d_->Open(d_), 0);
  recorder_.silence(true);
  EXPECT_TRUE(Raises([&] { d_->Stop(d_); }));
  EXPECT_EQ(d_->fd, -1);
  recorder_.silence(false);
  EXPECT_EQ(d_->Stop(d_), 0) << "the next command connects again";
  vtrWsdReplyWait = wait;
}

// The bypass line toggles the recorder: one that never reached it is sent again at the next
// asking, or the recorder would stay in the other mode.
TEST_F(WsdTest, ABypassTheRecorderNeverTookIsSentAgain) {
  // Asks for the mode the driver already starts in, so no line is sent and the next asking for 1
  // is a real change.
  d_->TapeEE(d_, 0);
  recorder_.dropAfterGreeting();
  ASSERT_EQ(d_->Open(d_), 0);
  recorder_.waitGreetingDropped();
  EXPECT_TRUE(Raises([&] { d_->TapeEE(d_, 1); }));
  recorder_.clear();
  // The failed try must not have been remembered as mode 1, or this call would send nothing. The
  // call after it then needs a second line to toggle back.
  EXPECT_EQ(d_->TapeEE(d_, 1), 0);
  EXPECT_EQ(waitLines(recorder_, 1), (std::vector<std::string>{"edit bypass"}));
  EXPECT_EQ(d_->TapeEE(d_, 0), 0);
  EXPECT_EQ(waitLines(recorder_, 2), (std::vector<std::string>{"edit bypass", "edit bypass"}));
}

// The reply wait is never left endless, nor zero, by a value below 1 ms.
TEST_F(WsdTest, AReplyWaitBelowOneMillisecondStillEnds) {
  const int32_t saved = vtrWsdReplyWait;
  // A socket time limit of zero means no limit at all. -999 is the awkward value: divided by 1000
  // it gives 0 whole seconds, so a check on the seconds alone would miss it.
  for (int32_t wait : {0, -1, -999, -5000}) {
    SCOPED_TRACE(wait);
    vtrWsdReplyWait = wait;
    ASSERT_EQ(d_->Open(d_), 0);
    for (int option : {SO_RCVTIMEO, SO_SNDTIMEO}) {
      // Read back from the socket, so the test sees the limit actually in force, once for
      // receiving and once for sending.
      timeval tv{};
      socklen_t n = sizeof tv;
      ASSERT_EQ(getsockopt(d_->fd, SOL_SOCKET, option, &tv, &n), 0);
      EXPECT_TRUE(tv.tv_sec > 0 || tv.tv_usec > 0) << "option " << option << ": " << tv.tv_sec << " s " << tv.tv_usec << " us";
    }
    d_->Close(d_);
  }
  vtrWsdReplyWait = saved;
}

TEST_F(WsdTest, TheLocationProcessEndsAtOnceAndItsArenaIsPrivate) {
  // Action 0 starts the location work and also leaves the session open; action 2 ends it, after
  // which no process id is kept.
  ASSERT_EQ(d_->LocationProcess(d_, 0), 0);
  EXPECT_EQ(d_->locationRunning, 1);
  EXPECT_GE(d_->fd, 0);
  struct stat st;
  ASSERT_EQ(stat(ArenaPath(vtrWsdArenaName).c_str(), &st), 0);
  // The mask drops the file type bits; 0600 lets the owner alone read and write the arena.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(d_->LocationProcess(d_, 1), 0);
  EXPECT_EQ(d_->LocationProcess(d_, 2), 0);
  EXPECT_EQ(d_->locationPid, -1);
}

TEST(WsdPath, TheFirstPathThatKnowsTheRecorderWins) {
  VtrNeighbours = VtrNeighbourHooks{};
  static int selected = 0;
  auto reads = [](ClipRecord*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) -> int32_t { return 1; };
  auto writes = [](ClipRecord*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) -> int32_t { return 2; };
  VtrNeighbours.ScsiGetId = [](const char*) -> int32_t { return 3; };
  VtrNeighbours.EthernetGetId = [](const char*) -> int32_t { return 5; };
  // The offsets tell the two paths apart: SCSI with id 3 gives 103, Ethernet with id 5 would give
  // 205. Both know the recorder, so 103 shows that SCSI is asked first.
  VtrNeighbours.ScsiSelectDevice = [](int32_t id) { selected = 100 + id; };
  VtrNeighbours.EthernetSelectDevice = [](int32_t id) { selected = 200 + id; };
  VtrNeighbours.ScsiReadFrames = reads;
  VtrNeighbours.ScsiWriteFrames = writes;
  VtrFunctionStruct* d = vtrWsdInit("recorder", 0);
  VtrNeighbourHooks::Frames r = nullptr, w = nullptr;
  EXPECT_EQ(vtrWsdSelectPath(d, &r, &w), 0);
  EXPECT_EQ(selected, 103);
  EXPECT_EQ(r, reads);
  EXPECT_EQ(w, writes);
  VtrNeighbours = VtrNeighbourHooks{};
  // With the hooks cleared neither path knows the recorder, and the result is 1 instead of 0.
  EXPECT_EQ(vtrWsdSelectPath(d, &r, &w), 1);
  d->UnInit(d);
}

TEST(WsdUser, TheUserNameSettingIsPrintableText) {
  EXPECT_EQ(VtrConfig("VtrWsdUser operator"), 1);
  EXPECT_STREQ(vtrWsdUser, "operator");
  // The three bad values are a name with a tab in it, one of 33 characters and an empty one. A
  // refused value must leave the earlier user name untouched.
  for (const char* bad : {"VtrWsdUser ab\tc", "VtrWsdUser 123456789012345678901234567890123", "VtrWsdUser "}) {
    SCOPED_TRACE(bad);
    // Stays 0 if nothing is raised, so a value that is wrongly accepted fails the comparison with
    // 215.
    int32_t number = 0;
    try {
      VtrConfig(bad);
    } catch (const ErrorUnwind& e) {
      number = e.number ? e.number : ERROR_Number;
    }
    EXPECT_EQ(number, 215);
    EXPECT_STREQ(vtrWsdUser, "operator");
  }
}

}  // namespace
