// The SMPTE library: frames, decoders and conversions as tables, then commands against the
// simulated deck on a pseudo-terminal with the library's clock under the test's control.
#include "vtr/smpte.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/arena/arena.h"
#include "platform/serial/serial.h"
#include "tests/vtr/smpte_deck.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Wraps a body as 0x02, its length, the body and the checksum: {0x26, 0x01, 0x0C} becomes 02 03 26
// 01 0C CA. The checksum comes from the library itself, so expectations built with this helper
// rely on the Checksums test for its correctness. The length is a single byte, which limits a body
// to 255 bytes.
Bytes framed(Bytes body) {
  Bytes m = {0x02, uint8_t(body.size())};
  m.insert(m.end(), body.begin(), body.end());
  m.push_back(SmpteChecksumOutputMsg(m.data()));
  return m;
}

TEST(SmpteFrames, Checksums) {
  struct Case {
    Bytes message;
    uint8_t sum;
  };
  // The checksum is the two's complement of the length and body bytes, without the leading 0x02.
  // For the third case 03 + 26 + 01 + 0C = 36 in hex, and 100 - 36 = CA. An empty body sums to 0
  // and keeps 0.
  const Case cases[] = {
      {{0x02, 0x01, 0x01}, 0xFE},
      {{0x02, 0x01, 0x02}, 0xFD},
      {{0x02, 0x03, 0x26, 0x01, 0x0C}, 0xCA},
      {{0x02, 0x04, 0x26, 0x02, 0x5E, 0x01}, 0x75},
      {{0x02, 0x00}, 0x00},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SmpteChecksumOutputMsg(c.message.data()), c.sum);
    Bytes reply = c.message;
    reply.push_back(c.sum);
    EXPECT_EQ(SmpteChecksumVerifyIn(reply.data()), 0);
    // One flipped bit must be enough for the check to answer 13.
    reply.back() ^= 1;
    EXPECT_EQ(SmpteChecksumVerifyIn(reply.data()), 13);
  }
}

TEST(SmpteFrames, Decoders) {
  SmpteStruct r{};
  struct Case {
    const char* name;
    int32_t deckType;
    Bytes reply;
    int32_t kind;
    int32_t status;
  };
  Bytes badTime = framed({0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04});
  badTime.back() ^= 0xFF;
  // The last two numbers of a case are the kind of reply expected and the status returned. A reply
  // of the wrong shape gives 10 or 12, a wrong checksum 13. The loaded time is the exception: its
  // wrong checksum still gives 0, and the time is stored, as the check of tm_frame after the loop
  // shows.
  const Case cases[] = {
      {"an acknowledgement for a status", 0, {0x04}, 2, 12},
      {"a status for an acknowledgement", 0, framed({0, 0, 0, 0, 0, 0, 0}), 1, 10},
      {"a status", 0, framed({0x00, 0x01, 0x02, 0x85, 0xC4, 0x99, 0x0E}), 2, 0},
      {"a loaded time with a wrong checksum", 0, badTime, 13, 0},
      {"a loaded time of the wrong length", 0, framed({0, 0, 0, 0, 0}), 13, 12},
      {"kind 0 takes anything", 0, framed({1, 2, 3}), 0, 0},
      {"kind 20 takes anything", 0, {0x04}, 20, 0},
      {"a value with a wrong checksum", 0, {0x02, 0x04, 0, 0, 0, 7, 0x00}, 11, 13},
      {"a value", 0, framed({0, 0, 0, 7}), 11, 0},
  };
  // All cases decode into the same record, so the fields checked after the loop are what the
  // accepted replies left there. A new case that stores a status, time or value can change those
  // results.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    r.deck_type = c.deckType;
    EXPECT_EQ(SmpteRspProcess(&r, nullptr, c.reply.data(), int32_t(c.reply.size()), c.kind), c.status);
  }
  EXPECT_EQ(r.video_input, 7);
  EXPECT_EQ(r.tm_frame, SmpteTimeCdToFrame(&r, 1, 2, 3, 4));
  // The high bits of the seconds and frames bytes are not part of the digits: 0x85 reads as 5
  // seconds and 0xC4 as 4 frames. The last byte, 0x0E, is mode 14.
  EXPECT_EQ((std::vector<int32_t>{r.st_hours, r.st_minutes, r.st_seconds, r.st_frames, r.st_flag, r.st_byte, r.mode}),
            (std::vector<int32_t>{1, 2, 5, 4, 1, 0x99, 14}));

  // The speed: one signed byte for deck type 1, sixteen bits for the others.
  Bytes speed = framed({0x00, 0x00, 0x00, 0x01, 0xFF});
  // Both decodings use the same reply ending in 01 FF. Deck type 1 takes only the last byte, 0xFF,
  // as -1; type 0 takes 0x01FF, which is 511. The length 8 covers the whole frame: two leading
  // bytes, five of body and the checksum.
  r.deck_type = 1;
  EXPECT_EQ(SmpteRspProcess(&r, nullptr, speed.data(), 8, 4), 0);
  EXPECT_EQ(r.speed, -1);
  r.deck_type = 0;
  EXPECT_EQ(SmpteRspProcess(&r, nullptr, speed.data(), 8, 4), 0);
  EXPECT_EQ(r.speed, 511);
  // A refused check leaves the field alone.
  speed.back() ^= 1;
  EXPECT_EQ(SmpteRspProcess(&r, nullptr, speed.data(), 8, 4), 13);
  EXPECT_EQ(r.speed, 511);
}

TEST(SmpteConversions, TimecodesBcdAndTime) {
  // A zeroed record counts 25 frames a second and tc_type 1 counts 30, hence 3600 x 25 = 90000 and
  // 3600 x 30 = 108000 for one hour.
  SmpteStruct pal{}, ntsc{};
  ntsc.tc_type = 1;
  EXPECT_EQ(SmpteTimeCdToFrame(&pal, 1, 0, 0, 0), 90000);
  EXPECT_EQ(SmpteTimeCdToFrame(&ntsc, 1, 0, 0, 0), 108000);
  uint8_t t[4];
  SmpteTimeCdMsgFromFrame(&pal, t, 25);
  EXPECT_EQ((Bytes{t, t + 4}), (Bytes{0x00, 0x00, 0x01, 0x00}));
  SmpteTimeCdMsgFromFrame(&pal, t, 125);
  EXPECT_EQ((Bytes{t, t + 4}), (Bytes{0x00, 0x00, 0x05, 0x00}));

  struct Relative {
    int32_t h, m, s, f, offset;
    std::vector<int32_t> out;
  };
  // The two ends of the day behave differently: going below zero stops at 00:00:00:00, while one
  // frame past 23:59:59:24 wraps round to it. The offset is in frames, so 20 + 10 = 30 carries
  // into 1 second and 5 frames.
  const Relative relatives[] = {
      {0, 0, 0, 5, -10, {0, 0, 0, 0}},
      {0, 0, 0, 20, 10, {0, 0, 1, 5}},
      {23, 59, 59, 24, 1, {0, 0, 0, 0}},
      {1, 0, 0, 0, -1, {0, 59, 59, 24}},
  };
  for (const Relative& c : relatives) {
    int32_t h, m, s, f;
    SmpteTimeCdRelative(&pal, &h, &m, &s, &f, c.h, c.m, c.s, c.f, c.offset);
    EXPECT_EQ((std::vector<int32_t>{h, m, s, f}), c.out);
  }

  EXPECT_EQ(BcdToInt(0x12345678), 12345678);
  EXPECT_EQ(BcdToInt(0x0A), 10) << "a nibble above 9 counts with its value";
  EXPECT_EQ(BcdFromInt(99999999), 0x99999999u);
  EXPECT_EQ(BcdFromInt(59), 0x59u);
  EXPECT_EQ(BcdFromInt(0), 0u);
  uint8_t v[2];
  // The high byte goes first: -700 is 0xFD44 in sixteen bits, and reading it back must restore the
  // sign.
  SmpteIntToMsg(v, -700);
  EXPECT_EQ((Bytes{v, v + 2}), (Bytes{0xFD, 0x44}));
  EXPECT_EQ(SmpteIntFromMsg(v), -700);

  struct Diff {
    timeval later, earlier;
    int32_t msec;
  };
  // The result is cut toward zero, not rounded: 999200 microseconds give 999, and the same
  // distance the other way gives -999 rather than -1000.
  const Diff diffs[] = {
      {{10, 100}, {9, 900}, 999},
      {{9, 900}, {10, 100}, -999},
      {{5, 0}, {5, 0}, 0},
      {{5, 999999}, {5, 0}, 999},
      {{3, 500000}, {5, 0}, -1500},
  };
  for (const Diff& d : diffs) EXPECT_EQ(TimeDiffMsec(&d.later, &d.earlier), d.msec);
}

// The library's clock, stepped by each reading so that limits pass without waiting.
std::atomic<int64_t> clockUsec{0};
// Microseconds added by each reading. At 10000 a limit of 1000 ms is used up after about a hundred
// readings, however little real time they take.
std::atomic<int64_t> clockStep{10000};
int testClock(timeval* now) {
  int64_t t = clockUsec.fetch_add(clockStep);
  now->tv_sec = t / 1000000;
  now->tv_usec = t % 1000000;
  return 0;
}

class SmpteTest : public ::testing::Test {
 protected:
  static constexpr uint16_t Address = 0x0105;
  void SetUp() override {
    ArenaSetDirectory(std::string(ZELKO_TEST_TMP) + "/run");
    clockUsec = 1000000;
    clockStep = 10000;
    TimeNowClock = testClock;
  }
  void TearDown() override {
    // Zero counts as "not opened", which is what a fresh record holds. A test that closes the
    // descriptor itself must also leave a value here that is not positive, or it is closed twice.
    if (r_.fd > 0) SerialClose(r_.fd);
    TimeNowClock = [](timeval* now) { return gettimeofday(now, nullptr); };
  }
  // Set-up of the record on the deck; the deck's log starts empty afterwards.
  int32_t init(SimSmpteDeck& deck, int32_t deckType = 1, int32_t endFrame = 0, const char* arena = "") {
    // The old record is overwritten without closing its descriptor, so a test that sets up again
    // has to close r_.fd first. With the default empty arena path the record works without a lock.
    r_ = SmpteStruct{};
    int32_t st = SmpteCmdInit(&r_, deck.path().c_str(), Address, 0, endFrame, arena, deckType);
    deck.clearLog();
    return st;
  }
  SmpteStruct r_{};
};

TEST_F(SmpteTest, SetUpSelectsTheDeckAndReadsItsState) {
  SimSmpteDeck deck(Address, 25);
  ASSERT_EQ(init(deck, 0), 0);
  EXPECT_EQ(deck.selects(), 1);
  // A deck without the extended reads keeps them unknown, so the first set is sent even
  // without force.
  for (int32_t field : {r_.video_input, r_.video_ref, r_.freeze, r_.interpolator, r_.smooth, r_.loop, r_.out_mode,
                        r_.chroma})
    EXPECT_EQ(field, -1);
  EXPECT_EQ(r_.scanner, 0) << "read at set-up";
  // The last argument is the force flag. Unforced, the set is sent only when the value differs
  // from the one in the record; here 0 differs from -1, and the value read back then makes the
  // second call silent.
  ASSERT_EQ(SmpteCmdVideoRef(&r_, 0, 0), 0);
  EXPECT_EQ(deck.received().front(), framed({0x26, 0x02, 0x5E, 0x00}));
  deck.clearLog();
  EXPECT_EQ(SmpteCmdVideoRef(&r_, 0, 0), 0);
  EXPECT_TRUE(deck.received().empty()) << "the value read back is the same";
  EXPECT_EQ(SmpteCmdVideoRef(&r_, 0, 1), 0);
  EXPECT_EQ(deck.received().size(), 2u) << "forced: the set and its read";
}

TEST_F(SmpteTest, TheLineIsSetAsTheProtocolWants) {
  SimSmpteDeck deck(Address, 25);
  ASSERT_EQ(init(deck), 0);
  // The settings are read through the deck's path by a separate program, which shows what the line
  // really holds rather than what the library believes it has set.
  std::string command = "stty -a -F " + deck.path();
  FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  std::vector<std::string> words;
  std::string word;
  // The added space ends the last word, which would otherwise stay in `word` and be lost.
  for (char ch : out + " ") {
    if (ch == ' ' || ch == '\n' || ch == ';') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += ch;
    }
  }
  // Compares whole words, so "parodd" is not found in "-parodd", the form stty prints for a
  // setting that is off.
  auto has = [&](const std::string& w) { return std::find(words.begin(), words.end(), w) != words.end(); };
  for (const char* w : {"38400", "cs8", "parodd", "-cstopb", "clocal", "-hupcl", "ignbrk", "ignpar"})
    EXPECT_TRUE(has(w)) << w << " in " << out;
  EXPECT_NE(out.find("min = 0;"), std::string::npos) << out;
  // The unit is a tenth of a second: with min 0, a read on a silent line gives up after 23.2
  // seconds.
  EXPECT_NE(out.find("time = 232;"), std::string::npos) << out;
  // The pseudo-terminal keeps no parity: what was handed to the layer shows it.
  termios handed{};
  ASSERT_TRUE(SerialHandedSettings(r_.fd, &handed));
  // Parity on and odd, one stop bit, and no hang-up on close: the mask includes CSTOPB and HUPCL
  // so that their absence is checked too.
  EXPECT_EQ(handed.c_cflag & (PARENB | PARODD | CSTOPB | HUPCL), tcflag_t(PARENB | PARODD));
}

TEST_F(SmpteTest, CommandBytes) {
  SimSmpteDeck deck(Address, 25);
  ASSERT_EQ(init(deck, 1, 1000), 0);
  struct Case {
    const char* name;
    int32_t (*op)(SmpteStruct*);
    int32_t status;
    Bytes first;  // empty: nothing sent
  };
  // Values out of range are either limited or refused. A shuttle of 700 is sent as 0x0200, which
  // is 512, and -700 as 0xFE00, which is -512; a go-to of -10 becomes 0, and 5000 becomes the end
  // frame 1000, 40 seconds at 25 frames, sent as BCD 0x40. A negative preroll (27) and a variable
  // play outside -512 to 1536 (28) send nothing. The record count goes out doubled: 3 as 6.
  const Case cases[] = {
      {"shuttle 700", [](SmpteStruct* r) { return SmpteCmdShuttle(r, 700); }, 0, framed({0x26, 0x03, 0x11, 0x02, 0x00})},
      {"shuttle -700", [](SmpteStruct* r) { return SmpteCmdShuttle(r, -700); }, 0, framed({0x26, 0x03, 0x11, 0xFE, 0x00})},
      {"record 3", [](SmpteStruct* r) { return SmpteCmdRecord(r, 3); }, 0, framed({0x26, 0x03, 0x5C, 0x00, 0x06})},
      {"preroll 125", [](SmpteStruct* r) { return SmpteCmdPrerollSet(r, 125); }, 0,
       framed({0x26, 0x05, 0x12, 0x00, 0x00, 0x05, 0x00})},
      {"preroll -1", [](SmpteStruct* r) { return SmpteCmdPrerollSet(r, -1); }, 27, {}},
      {"variable play 1536", [](SmpteStruct* r) { return SmpteCmdVarPlay(r, 1536); }, 0,
       framed({0x26, 0x03, 0x10, 0x06, 0x00})},
      {"variable play 1537", [](SmpteStruct* r) { return SmpteCmdVarPlay(r, 1537); }, 28, {}},
      {"variable play -513", [](SmpteStruct* r) { return SmpteCmdVarPlay(r, -513); }, 28, {}},
      {"play back", [](SmpteStruct* r) { return SmpteCmdPlayBack(r); }, 0, framed({0x26, 0x03, 0x10, 0xFE, 0x00})},
      {"go-to -10", [](SmpteStruct* r) { return SmpteCmdGoToWait(r, -10); }, 0,
       framed({0x26, 0x05, 0x16, 0x00, 0x00, 0x00, 0x00})},
      {"go-to 5000 beyond the end", [](SmpteStruct* r) { return SmpteCmdGoToWait(r, 5000); }, 0,
       framed({0x26, 0x05, 0x16, 0x00, 0x00, 0x40, 0x00})},
      {"sync", [](SmpteStruct* r) { return SmpteCmdSync(r, 1, 2, 3, 4); }, 0,
       framed({0x26, 0x05, 0x13, 0x01, 0x02, 0x03, 0x04})},
      {"stop", [](SmpteStruct* r) { return SmpteCmdStop(r); }, 0, framed({0x26, 0x01, 0x0C})},
      {"output mode 4", [](SmpteStruct* r) { return SmpteCmdOutMode(r, 4, 0); }, 0, framed({0x26, 0x02, 0x5A, 0x04})},
      {"time-line entry", [](SmpteStruct* r) { return SmpteTLEntry(r, 1, 2, 3, 14, 7); }, 0,
       framed({0x03, 1, 2, 3, 14, 0x04, 0x26, 0x02, 0x17, 7})},
      {"time-line clear", [](SmpteStruct* r) { return SmpteTLClear(r); }, 0, framed({0x06})},
  };
  deck.setSearchMsec(10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    deck.clearLog();
    EXPECT_EQ(c.op(&r_), c.status);
    std::vector<Bytes> sent = deck.received();
    if (c.first.empty()) {
      EXPECT_TRUE(sent.empty());
    } else {
      ASSERT_FALSE(sent.empty());
      // Only the first message is compared, because a command may be followed by the reads that
      // confirm it.
      EXPECT_EQ(sent.front(), c.first);
    }
  }
  EXPECT_EQ(r_.out_mode, 1) << "output mode 4 reads back as 1";
  // The go-to of 5000 left the tape at the end frame given at set-up.
  EXPECT_EQ(r_.tc_frame, 1000);
  EXPECT_EQ(deck.overlaps(), 0);
}

// Two limits are told apart by their status: 21 when the command's own limit runs out, 15 when the
// fixed bound of 3000 ms on the whole wait does. All times are on the stepped clock, so even the
// long waits take few real milliseconds per reading.
TEST_F(SmpteTest, PollingLimits) {
  SimSmpteDeck deck(Address, 25);
  ASSERT_EQ(init(deck, 1, 1000), 0);
  // The go-to that ends on searching, and the one that waits for the arrival.
  deck.setSearchMsec(1000000);
  // With a search that practically never ends, this go-to still succeeds, since it is content once
  // the deck reports searching (mode 14). The waiting form needs the arrival, mode 15.
  EXPECT_EQ(SmpteCmdGoTo(&r_, 500), 0);
  EXPECT_EQ(r_.mode, 14);
  int64_t start = clockUsec;
  EXPECT_EQ(SmpteCmdGoToWait(&r_, 500), 15) << "searching restarts the 1000 ms limit, not the 3000 ms bound";
  EXPECT_GE(clockUsec - start, 3000000);
  deck.setSearchMsec(200);
  EXPECT_EQ(SmpteCmdGoToWait(&r_, 500), 0);
  EXPECT_EQ(r_.tc_frame, 500);
  EXPECT_EQ(r_.mode, 15);

  // A deck that does not move: a command with a 1000 ms limit ends with 21, the record of 3
  // (6000 ms) meets the fixed bound first.
  deck.holdMode(true);
  // With the mode held, the deck goes on reporting 3 whatever it is told, so no command ever sees
  // the mode it waits for.
  deck.setMode(3);
  EXPECT_EQ(SmpteCmdShuttle(&r_, 10), 21);
  EXPECT_EQ(SmpteCmdRecord(&r_, 3), 15);
  // Play forward is done on the last position even in another mode.
  deck.setPosition(1000);
  EXPECT_EQ(SmpteCmdPlayFwd(&r_), 0);
  EXPECT_EQ(r_.mode, 3);
  // A compare routine that answers something else.
  EXPECT_EQ(SmpteCmdGoToCmpRtn(&r_, 10, [](SmpteStruct*, const uint8_t*) { return int32_t(2); }, 1000), 29);
  // Output mode 7 has no read-back value: it ends at its limit.
  EXPECT_EQ(SmpteCmdOutMode(&r_, 7, 1), 21);
}

TEST_F(SmpteTest, BadRepliesReselectAndResend) {
  SimSmpteDeck deck(Address, 25);
  ASSERT_EQ(init(deck), 0);
  int selects = deck.selects();
  deck.shortReply(1);
  // One damaged reply costs a new select and a second sending of the same message, and the caller
  // still gets 0. The log was emptied by init, so the three entries checked below are the whole
  // exchange.
  EXPECT_EQ(SmpteSendByte(&r_, 0x01, 2, nullptr, nullptr, 0), 0);
  EXPECT_EQ(deck.selects(), selects + 1);
  std::vector<Bytes> sent = deck.received();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0], framed({0x01}));
  // The select is not framed: it is the two bytes of Address, high one first, then 0x03, with no
  // length or checksum.
  EXPECT_EQ(sent[1], (Bytes{0x01, 0x05, 0x03}));
  EXPECT_EQ(sent[2], framed({0x01}));

  deck.badChecksum(1);
  EXPECT_EQ(SmpteRdXStatus(&r_), 0);
  // Three refusals use up the attempts, so the failure reaches the caller, unlike the single
  // faults above.
  deck.refuse(3);
  EXPECT_EQ(SmpteCmdTapeEE(&r_, 1), 1) << "three refusals, each followed by a new select";
  // Silence: a short line time-out for the test, then the reply of the next attempt.
  termios t{};
  tcgetattr(r_.fd, &t);
  // Brings the line's time-out down to 0.2 seconds. It runs in the kernel in real time, so the
  // stepped clock cannot shorten it, and a silent reply would otherwise hold the test for 23.2
  // seconds.
  t.c_cc[VTIME] = 2;
  tcsetattr(r_.fd, TCSANOW, &t);
  deck.silence(1);
  EXPECT_EQ(SmpteRdXStatus(&r_), 0);
  deck.silence(10);
  uint8_t b[4];
  int32_t got = -1;
  // Asking for no bytes succeeds at once even on a silent line, and the count is still written,
  // replacing the -1. Asking for one byte there ends with the time-out status 5.
  EXPECT_EQ(SmptePortReadN(&r_, b, 0, &got), 0);
  EXPECT_EQ(got, 0);
  EXPECT_EQ(SmptePortReadN(&r_, b, 1, &got), 5);
  // Ends the silence left over from the ten requested, so that the status read below gets its
  // replies.
  deck.silence(0);
  // An extended-status error byte does not fail the status read.
  deck.setXError(0x42);
  EXPECT_EQ(SmpteRdStatus(&r_), 0);
  EXPECT_EQ(r_.x_status[3], 0x42);
}

TEST_F(SmpteTest, DevicePathsAndTheLockArena) {
  SimSmpteDeck deck(Address, 25);
  std::string dir = "/tmp/zelko-smpte-" + std::to_string(getpid());
  mkdir(dir.c_str(), 0700);
  // Pads the link's name until the whole path is 79 characters: directory, slash and the rest in
  // 'p'. That is the longest path accepted; one more character gives 17. The directory carries the
  // process id, so runs side by side do not collide.
  std::string fits = dir + "/" + std::string(79 - dir.size() - 1, 'p');
  ASSERT_EQ(fits.size(), 79u);
  ASSERT_EQ(symlink(deck.path().c_str(), fits.c_str()), 0);
  EXPECT_EQ(init(deck, 1, 0, "/tmp/.smpte"), 0) << "nothing to do with the path";
  SerialClose(r_.fd);
  r_ = SmpteStruct{};
  EXPECT_EQ(SmpteCmdInit(&r_, fits.c_str(), Address, 0, 0, "/tmp/.smpte", 1), 0);
  SerialClose(r_.fd);
  std::string tooLong = fits + "q";
  r_ = SmpteStruct{};
  // A marker no successful open could return. If it is unchanged afterwards, the path was refused
  // before the port was opened, and being negative it also keeps TearDown from closing a
  // descriptor.
  r_.fd = -7;
  // Points at a directory that must not exist yet. Its absence after the call shows that the
  // refusal also comes before the lock arena is created.
  ArenaSetDirectory(std::string(ZELKO_TEST_TMP) + "/untouched");
  EXPECT_EQ(SmpteCmdInit(&r_, tooLong.c_str(), Address, 0, 0, "/tmp/.smpte", 1), 17);
  EXPECT_EQ(r_.fd, -7) << "nothing was opened";
  struct stat st;
  EXPECT_NE(stat((std::string(ZELKO_TEST_TMP) + "/untouched").c_str(), &st), 0);
  unlink(fits.c_str());
  rmdir(dir.c_str());

  ArenaSetDirectory(std::string(ZELKO_TEST_TMP) + "/run");
  // The arena path serves only as a name: its slashes become underscores, and the file lies in the
  // arena directory, readable and writable by its owner alone.
  ASSERT_EQ(stat(ArenaPath("_tmp_.smpte").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // An empty or null arena path means no lock. Setting and releasing it then succeed without
  // effect, so callers need not ask whether one exists.
  SmpteStruct none{};
  EXPECT_EQ(SmpteLockInit(&none, ""), 0);
  EXPECT_EQ(none.lock, nullptr);
  EXPECT_EQ(SmpteLockSet(&none), 0);
  EXPECT_EQ(SmpteLockUnset(&none), 0);
  EXPECT_EQ(SmpteLockInit(&none, nullptr), 0);
}

// Two processes on one line with one arena path: their exchanges never interleave.
TEST_F(SmpteTest, TwoProcessesShareTheLineThroughTheLock) {
  // Back to real time: the stepped clock counts readings, and after the fork each process would
  // step a copy of its own.
  TimeNowClock = [](timeval* now) { return gettimeofday(now, nullptr); };
  SimSmpteDeck deck(Address, 25);
  ASSERT_EQ(init(deck, 0, 0, "/tmp/.smpte-shared"), 0);
  // The child writes one byte here after its set-up and the parent waits for it, so that the two
  // loops of status reads run against each other instead of one after the other.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  if (child == 0) {
    // The child opens the line for itself with a record of its own; only the arena path ties its
    // lock to the parent's.
    SmpteStruct mine{};
    int32_t st = SmpteCmdInit(&mine, deck.path().c_str(), Address, 0, 0, "/tmp/.smpte-shared", 0);
    char c = 1;
    // Written even when the set-up failed, so that the parent is not left waiting; the failure
    // then shows in the exit status.
    if (write(ready[1], &c, 1) != 1) _exit(3);
    for (int i = 0; i < 40 && st == 0; ++i) st = SmpteRdStatus(&mine);
    // Leaves without running destructors or the rest of the test program, which belong to the
    // parent.
    _exit(st == 0 ? 0 : 1);
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(SmpteRdStatus(&r_), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(deck.overlaps(), 0);
  // Two processes, 40 status reads each and two messages per read make 160. The child's set-up
  // adds more, hence "at least".
  EXPECT_GE(deck.received().size(), 160u);
  close(ready[0]);
  close(ready[1]);
}

}  // namespace
