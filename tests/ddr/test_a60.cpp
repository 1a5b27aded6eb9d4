// The A60 driver against the simulated recorder on a pseudo-terminal: the bytes of every
// operation, the queued commands, the reply walk and the faults of a reply.
#include "ddr/a60.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include "platform/serial/serial.h"
#include "base/error.h"
#include "tests/ddr/a60_sim.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Turns messages into text so that a mismatch can be read in the test output. The bar closes each
// message and keeps the boundaries in the comparison: one message of 05 10 prints as "05 10 | ",
// two messages of one byte as "05 | 10 | ".
std::string hex(const std::vector<Bytes>& messages) {
  std::string s;
  // Two digits, a space and the closing null fill it exactly.
  char b[4];
  for (const Bytes& m : messages) {
    for (uint8_t x : m) {
      std::snprintf(b, sizeof b, "%02X ", x);
      s += b;
    }
    s += "| ";
  }
  return s;
}

// Opens the driver on the simulator's terminal for each test. The driver keeps its position,
// buffer and handle in globals, so SetUp clears the position left by the test before and restores
// the reply bound that one test shortens.
class A60Test : public ::testing::Test {
 protected:
  void SetUp() override {
    A60ReplyTimeout = 2000;
    state[0] = state[1] = 0;
    ASSERT_FALSE(sim_.path().empty());
    ASSERT_EQ(A60Init(sim_.path().c_str(), 1.0f, 0, &d_), 0);
    ASSERT_NE(d_, nullptr);
  }
  void TearDown() override {
    // d_ stays null if Init failed. UnInit still needs the record, so it runs before the frees.
    // The record and its name belong to the caller and are released with free.
    if (d_) {
      A60UnInit(d_);
      std::free(const_cast<char*>(d_->name));
      std::free(d_);
    }
  }
  SimA60 sim_;
  DdrFunctionStruct* d_ = nullptr;
};

TEST_F(A60Test, InitMakesTheRecordAndSetsTheLine) {
  EXPECT_STREQ(d_->name, "Abekas A60");
  EXPECT_EQ(d_->standard, 0);
  EXPECT_EQ(d_->descriptor, A60Handle);
  EXPECT_GT(d_->descriptor, 0);
  EXPECT_EQ(d_->Stop, A60Stop);
  EXPECT_EQ(d_->SetTcTrigger, A60SetTcTrigger);
  // These operations have no function in this driver, so a caller has to test the pointer first.
  EXPECT_EQ(d_->ResetInOut, nullptr);
  EXPECT_EQ(d_->SetNormMode, nullptr);
  // The settings handed to the layer hold the parity the pseudo-terminal drops.
  termios t{};
  ASSERT_TRUE(SerialHandedSettings(d_->descriptor, &t));
  EXPECT_EQ(t.c_cflag, tcflag_t(0x9fd));
  EXPECT_EQ(t.c_iflag, tcflag_t(IGNBRK));
  EXPECT_EQ(t.c_oflag, tcflag_t(0));
  EXPECT_EQ(t.c_lflag, tcflag_t(0));
  // A read waits for one byte with no timer of its own, so the bound on a missing reply cannot
  // come from the line settings.
  EXPECT_EQ(t.c_cc[VMIN], 1);
  EXPECT_EQ(t.c_cc[VTIME], 0);
  // What the line itself took, as stty reports it.
  std::string out;
  // If stty cannot be started, out stays empty and the searches below fail.
  if (FILE* p = popen(("stty -a -F " + sim_.path()).c_str(), "r")) {
    char line[512];
    while (std::fgets(line, sizeof line, p)) out += line;
    pclose(p);
  }
  EXPECT_NE(out.find("speed 9600 baud"), std::string::npos) << out;
  EXPECT_NE(out.find("min = 1;"), std::string::npos) << out;
  EXPECT_NE(out.find("time = 0;"), std::string::npos) << out;
  // Whole words are compared, because a search for "echo" in the text would also match "-echo".
  std::set<std::string> words;
  std::istringstream in(out);
  for (std::string w; in >> w;) words.insert(w);
  for (const char* word : {"cs8", "cstopb", "clocal", "cread", "ignbrk", "-echo", "-icanon", "-opost", "-ixon"})
    EXPECT_TRUE(words.count(word)) << word << " in\n" << out;
}

TEST_F(A60Test, InitOfAMissingLineRaisesTheSystemError) {
  DdrFunctionStruct* d = nullptr;
  bool raised = false;
  // The failed open comes out as an exception and the caller's pointer is not written, so there is
  // no record to free.
  try {
    A60Init("/nonexistent/tty", 1.0f, 0, &d);
  } catch (const ErrorUnwind&) {
    raised = true;
  }
  EXPECT_TRUE(raised);
  EXPECT_EQ(d, nullptr);
}

TEST_F(A60Test, OperationsSendTheirMessages) {
  struct Case {
    const char* name;
    std::function<void(DdrFunctionStruct*)> op;
    std::vector<Bytes> sent;
  };
  // A message starts with its own length, followed by items of an opcode and three value bytes,
  // lowest first. Positions count fields, two to a frame, so frame 100 is 200 or C8 00 00. Speeds
  // are in thousandths: -1.0 is -1000 or 18 FC FF. Time codes carry their decimal digits as hex
  // digits, so 23 59 24 goes out as 24 59 23. Loop, LoopOn and LoopOff only queue items, which
  // leave with the next operation that sends.
  const Case cases[] = {
      {"Stop", [](auto d) { A60Stop(d); }, {{0x05, 0x10, 0x00, 0x00, 0x00}}},
      {"GoTo 100", [](auto d) { A60GoTo(d, 100); }, {{0x05, 0x12, 0xC8, 0x00, 0x00}}},
      {"Play -1.0", [](auto d) { A60Play(d, -1.0f); }, {{0x05, 0x17, 0x18, 0xFC, 0xFF}}},
      {"Play 0.5", [](auto d) { A60Play(d, 0.5f); }, {{0x05, 0x17, 0xF4, 0x01, 0x00}}},
      {"Record 3", [](auto d) { A60Record(d, 3); }, {{0x09, 0x13, 0, 0, 0, 0x14, 0x06, 0, 0}}},
      {"Jog -1", [](auto d) { A60Jog(d, -1); }, {{0x09, 0x10, 0, 0, 0, 0x92, 0xFE, 0xFF, 0xFF}}},
      {"VideoIn 0", [](auto d) { A60VideoIn(d, 0); }, {{0x05, 0x30, 0, 0, 0}}},
      {"VideoIn 2", [](auto d) { A60VideoIn(d, 2); }, {{0x05, 0x30, 1, 0, 0}}},
      {"VideoIn 3 sends nothing", [](auto d) { A60VideoIn(d, 3); }, {}},
      {"VideoRef and segments send nothing",
       [](auto d) {
         A60VideoRef(d, 1);
         A60DefineSegment(d, 1, 2, 1.0f);
         A60ClearSegment(d, 1);
         A60GoSegment(d, 1);
       },
       {}},
      {"PrePlay then PostPlay", [](auto d) { A60PrePlay(d), A60PostPlay(d); }, {{0x05, 0x17, 0xE8, 0x03, 0}}},
      {"PreRecordFrames 2 then PostRecordFrames",
       [](auto d) { A60PreRecordFrames(d, 2), A60PostRecordFrames(d); },
       {{0x09, 0x13, 0, 0, 0, 0x14, 0x04, 0, 0}}},
      {"SetRecordLength 5", [](auto d) { A60SetRecordLength(d, 5); }, {{0x09, 0x52, 0x0A, 0, 0, 0x13, 0, 0, 0}}},
      {"SetTcTrigger 1 23 59 24", [](auto d) { A60SetTcTrigger(d, 1, 23, 59, 24); },
       {{0x05, 0x50, 0x24, 0x59, 0x23}}},
      {"Loop, LoopOn, Stop in one message",
       [](auto d) {
         A60Loop(d, 10, 20, 0.0f);
         A60LoopOn(d);
         A60Stop(d);
       },
       {{0x11, 0x57, 0x14, 0, 0, 0x5B, 0x28, 0, 0, 0x58, 0x00, 0x80, 0, 0x10, 0, 0, 0}}},
      {"LoopOff rides with GoTo", [](auto d) { A60LoopOff(d), A60GoTo(d, 1); },
       {{0x09, 0x58, 0, 0, 0, 0x12, 0x02, 0, 0}}},
  };
  for (const Case& c : cases) {
    sim_.clearLog();
    c.op(d_);
    if (!c.sent.empty()) {
      ASSERT_TRUE(sim_.waitMessages(c.sent.size())) << c.name;
    }
    // Waits until the simulator has caught up, which also makes an empty log meaningful for the
    // operations that send nothing.
    ASSERT_TRUE(sim_.sync()) << c.name;
    EXPECT_EQ(hex(sim_.messages()), hex(c.sent)) << c.name;
    // 1 means that nothing is queued; index 0 is kept for the length byte.
    EXPECT_EQ(A60Pointer, 1) << c.name;
  }
  // No byte went to the line beyond the messages: the closing 0x0D stays in the buffer.
  sim_.clearLog();
  A60Stop(d_);
  ASSERT_TRUE(sim_.sync());
  EXPECT_EQ(sim_.bytes(), (Bytes{0x05, 0x10, 0, 0, 0}));
}

TEST_F(A60Test, LocationAndFramesFollowTheRecorder) {
  // Six bytes in all: the length, opcode 08 with 0x000190 = 400 fields, and the closing 0D. 400
  // fields are frame 200.
  sim_.reply({0x06, 0x08, 0x90, 0x01, 0x00, 0x0D});
  int32_t frame = -1;
  A60LocationRequest(d_, &frame);
  EXPECT_EQ(state[0], 400);
  EXPECT_EQ(frame, 200);
  // The simulated recorder keeps its position in fields: a locate then a step back.
  A60GoTo(d_, 50);
  A60Jog(d_, -1);
  A60LocationRequest(d_, &frame);
  EXPECT_EQ(frame, 49);
  // Frame 50 is field 100, and the step back of one frame takes off two fields.
  EXPECT_EQ(sim_.fields(), 98);
  // A reply without a position leaves the last one.
  sim_.reply({0x02, 0x0D});
  A60LocationRequest(d_, &frame);
  EXPECT_EQ(frame, 49);
  // Negative positions round toward zero.
  sim_.setFields(-3);
  A60LocationRequest(d_, &frame);
  // -3 / 2 gives -1; a shift to the right would give -2.
  EXPECT_EQ(frame, -1);

  int32_t count = 7;
  A60Frames(d_, &count);
  EXPECT_EQ(count, 749);
  d_->standard = -1;
  A60Frames(d_, &count);
  EXPECT_EQ(count, 0);
  d_->standard = 2;
  count = 7;
  A60Frames(d_, &count);
  // For this standard the count is not written, so the caller's earlier value remains.
  EXPECT_EQ(count, 7);
}

// The walk over reply items: the position item after items that carry further bytes is
// found; an unknown opcode ends the walk without a framing error.
TEST_F(A60Test, TheReplyWalkSkipsItemsByTheTable) {
  struct Case {
    const char* name;
    Bytes items;
    int32_t fields;   // state[0] after the walk (start 0)
    int32_t second;   // state[1]
  };
  // A plain item has four bytes, and some opcodes bring more. Many of those further bytes are
  // 0x08, the position opcode, so a walk that did not skip them would read a false position: after
  // 0x5C it would find 0x080808 in place of 400.
  const Case cases[] = {
      {"plain items", {0x0F, 1, 2, 3, 0x25, 0, 0, 0, 0x78, 9, 9, 9}, 400, 0},
      {"0x5C carries 3 bytes", {0x5C, 0, 0, 0, 0x08, 0x08, 0x08}, 400, 0},
      {"0x6E carries 10 bytes", {0x6E, 0, 0, 0, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 400, 0},
      {"0x70 with 3 carries 40 bytes",
       [] {
         Bytes b = {0x70, 3, 0, 0};
         b.insert(b.end(), 40, 0x08);
         return b;
       }(),
       400, 0},
      {"0x70 with 2 carries none", {0x70, 2, 0, 0}, 400, 0},
      {"0x72 with 0x18 carries 6", {0x72, 0x18, 0, 0, 0x08, 1, 2, 3, 4, 5}, 400, 0},
      {"0x72 with 0x20 carries none", {0x72, 0x20, 0, 0}, 400, 0},
      {"0x0C value is kept", {0x0C, 0xFF, 0xFF, 0xFF}, 400, -1},
  };
  for (const Case& c : cases) {
    state[0] = state[1] = 0;
    Bytes r = {0};
    r.insert(r.end(), c.items.begin(), c.items.end());
    r.insert(r.end(), {0x08, 0x90, 0x01, 0x00, 0x0D});
    // The length counts itself and the closing byte, so it is filled in last. The 0x5C case has 1
    // + 7 + 5 = 13 bytes.
    r[0] = uint8_t(r.size());
    sim_.reply(r);
    testing::internal::CaptureStdout();
    // The frame pointer may be null; the position then goes only to state[0].
    A60LocationRequest(d_, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.name;
    EXPECT_EQ(state[0], c.fields) << c.name;
    EXPECT_EQ(state[1], c.second) << c.name;
  }
  // An unknown opcode, or 0x72 with another value, stops the walk before the position.
  for (Bytes items : {Bytes{0x07, 0, 0, 0}, Bytes{0x79, 0, 0, 0}, Bytes{0x36, 0, 0, 0}, Bytes{0x72, 0x19, 0, 0}}) {
    state[0] = 0;
    Bytes r = {0};
    r.insert(r.end(), items.begin(), items.end());
    r.insert(r.end(), {0x08, 0x90, 0x01, 0x00, 0x0D});
    r[0] = uint8_t(r.size());
    sim_.reply(r);
    testing::internal::CaptureStdout();
    A60LocationRequest(d_, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << int(items[0]);
    // The size of such an item is not known, so the start of the item after it cannot be found.
    EXPECT_EQ(state[0], 0) << int(items[0]);
  }
}

TEST_F(A60Test, BadRepliesReportAFramingErrorAndNeverOverrun) {
  struct Case {
    const char* name;
    Bytes reply;
    const char* out;
  };
  // 1 + 57 * 4 + 1 = 230, so the last item ends right before the closing byte.
  Bytes longest(230, 0x0F);  // the length byte, 57 plain items and the closing byte
  longest[0] = 230;
  longest[229] = 0x0D;
  Bytes tooLong(240, 0x0F);
  tooLong[0] = 240;
  const Case cases[] = {
      {"no closing byte", {0x06, 0x08, 0x90, 0x01, 0x00, 0x0E}, "** framing error\n"},
      {"a length below 2", {0x01, 0x0D}, "** framing error\n"},
      {"a length of 0", {0x00}, "** framing error\n"},
      {"a length above the buffer", tooLong, "** framing error\n"},
      {"an item cut by the end", {0x04, 0x08, 0x90, 0x0D}, "** framing error\n"},
      {"a skip past the end", {0x07, 0x6E, 0, 0, 0, 0, 0x0D}, "** framing error\n"},
      {"a position before a cut item", {0x08, 0x08, 0x90, 0x01, 0x00, 0x0F, 0x00, 0x0D}, "** framing error\n"},
      {"a second value before a skip past the end", {0x0B, 0x0C, 0x90, 0x01, 0x00, 0x6E, 0, 0, 0, 0, 0x0D},
       "** framing error\n"},
      {"the longest reply", longest, ""},
  };
  for (const Case& c : cases) {
    // A refused reply leaves the position and second value of the last good one.
    state[0] = 16;
    // Neither start value occurs in the replies. Two of the cases carry a valid 400 ahead of the
    // broken item, so the values may be stored only after the whole reply has passed.
    state[1] = 5;
    sim_.reply(c.reply);
    testing::internal::CaptureStdout();
    A60Stop(d_);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out) << c.name;
    EXPECT_EQ(state[0], 16) << c.name;
    EXPECT_EQ(state[1], 5) << c.name;
    EXPECT_EQ(A60Pointer, 1);
    EXPECT_EQ(A60Buffer[0], 0);
    // The next exchange is clean again.
    testing::internal::CaptureStdout();
    // Bytes left over from a refused reply must not be taken for the start of the next one.
    A60Stop(d_);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.name << ", the exchange after";
  }
}

TEST_F(A60Test, ASilentRecorderIsGivenUpAfterTheBound) {
  // Shortened from 2000 ms to keep the test quick. The limits below leave room for timer error and
  // for a slow machine.
  A60ReplyTimeout = 200;
  sim_.silence(1);
  testing::internal::CaptureStdout();
  const auto start = std::chrono::steady_clock::now();
  A60Stop(d_);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "** no reply\n");
  EXPECT_GE(took, std::chrono::milliseconds(150));
  EXPECT_LT(took, std::chrono::seconds(5));
  // The recorder answers again.
  sim_.reply({0x06, 0x08, 0x10, 0x00, 0x00, 0x0D});
  int32_t frame = -1;
  A60LocationRequest(d_, &frame);
  // 0x10 is 16 fields, or frame 8. The late recorder is usable without a new Init.
  EXPECT_EQ(frame, 8);
}

TEST_F(A60Test, AClosedLineSendsNothingAndWaitsForNothing) {
  A60UnInit(d_);
  EXPECT_EQ(d_->descriptor, -1);
  const auto start = std::chrono::steady_clock::now();
  // Returns well before the reply bound of 2000 ms, and the unsent message is dropped, which puts
  // the pointer back to 1.
  A60Stop(d_);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  EXPECT_EQ(A60Pointer, 1);
  // Closing again succeeds, and TearDown relies on that when it closes the same record once more.
  EXPECT_EQ(A60UnInit(d_), 0);
}

}  // namespace
