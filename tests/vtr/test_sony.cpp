// The 9-pin driver against the simulated deck on a pseudo-terminal.
#include "vtr/sony.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "platform/arena/arena.h"
#include "platform/process/process.h"
#include "platform/serial/serial.h"
#include "tests/vtr/sony_deck.h"
#include "vtr/vtr.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes withSum(Bytes b) {
  uint8_t sum = 0;
  for (uint8_t x : b) sum = uint8_t(sum + x);
  b.push_back(sum);
  return b;
}

std::string hex(const std::vector<Bytes>& messages) {
  std::string s;
  char buf[4];
  for (const Bytes& m : messages) {
    for (uint8_t x : m) {
      std::snprintf(buf, sizeof buf, "%02X ", x);
      s += buf;
    }
    s += "| ";
  }
  return s;
}

class SonyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ArenaSetDirectory(std::string(ZELKO_TEST_TMP) + "/run");
    VtrStatus = 0;
    VtrCurrent = 0;
    VtrFCM = FCM_25;
    SonyNap = SonyNapAtOnce;
  }
  // The drivers close before their decks go: a driver whose deck has gone reopens the line by
  // its name, which may be the terminal of a deck of another test by then. The shuttle speed
  // the driver remembers is the process's: it goes back to 0.0, as start-up has it, while a
  // deck still answers.
  void TearDown() override {
    if (!opened_.empty()) opened_.front()->Shuttle(opened_.front(), 0.0f);
    for (VtrFunctionStruct* d : opened_) {
      d->Close(d);
      d->UnInit(d);
    }
    decks_.clear();
    SonyNap = SonyNapReal;
  }
  SimSonyDeck& Deck(int standard) { return *decks_.emplace_back(std::make_unique<SimSonyDeck>(standard)); }
  VtrFunctionStruct* open(SimSonyDeck& deck, int standard) {
    VtrFunctionStruct* d = SonyInit(deck.path().c_str(), standard);
    EXPECT_NE(d, nullptr);
    EXPECT_EQ(d->Open(d), 0);
    opened_.push_back(d);
    deck.clearLog();
    return d;
  }
  std::vector<VtrFunctionStruct*> opened_;
  std::vector<std::unique_ptr<SimSonyDeck>> decks_;
};

// Every command of the table, as the deck receives it, each with a checksum it accepts. The
// shuttle rows come first: the remembered speed starts at 0.0 once per process.
TEST_F(SonyTest, CommandsSendTheTableBytes) {
  struct Case {
    const char* name;
    int standard;
    std::function<int32_t(VtrFunctionStruct*)> op;
    std::vector<Bytes> sent;
  };
  const Case cases[] = {
      {"Shuttle 0.0 at the start", 0, [](auto d) { return d->Shuttle(d, 0.0f); }, {}},
      {"Shuttle 2.0", 0, [](auto d) { return d->Shuttle(d, 2.0f); }, {{0x21, 0x13, 0x80}}},
      {"Shuttle 1.0 again", 0, [](auto d) { return d->Shuttle(d, 1.0f); }, {}},
      {"Shuttle -0.5", 0, [](auto d) { return d->Shuttle(d, -0.5f); }, {{0x21, 0x23, 0x40}}},
      {"Stop keeps the speed", 0, [](auto d) { return d->Stop(d) | d->Shuttle(d, -0.5f); }, {{0x20, 0x00}}},
      {"Shuttle 0.0 after", 0, [](auto d) { return d->Shuttle(d, 0.0f); }, {{0x21, 0x23, 0x00}}},
      {"SetIn PAL", 0, [](auto d) { return d->SetIn(d, 1, 2, 3, 4, 1); }, {{0x44, 0x14, 0x04, 0x03, 0x02, 0x81}}},
      {"SetIn NTSC", 1, [](auto d) { return d->SetIn(d, 1, 2, 3, 4, 1); }, {{0x44, 0x14, 0x04, 0x83, 0x02, 0x01}}},
      {"SetOut field 0", 0, [](auto d) { return d->SetOut(d, 10, 20, 30, 14, 0); }, {{0x44, 0x15, 0x14, 0x30, 0x20, 0x10}}},
      {"Preroll 150 PAL", 0, [](auto d) { return d->Preroll(d, 150); },
       {{0x44, 0x31, 0x00, 0x06, 0x00, 0x00}, {0x20, 0x30}}},
      {"Preroll 1830 NTSC", 1, [](auto d) { return d->Preroll(d, 1830); },
       {{0x44, 0x31, 0x00, 0x01, 0x01, 0x00}, {0x20, 0x30}}},
      {"Play", 0, [](auto d) { return d->Play(d, 1.0f); }, {{0x20, 0x01}}},
      {"Play reverse", 0, [](auto d) { return d->Play(d, -1.0f); }, {{0x21, 0x22, 0x40}}},
      {"Roll", 0, [](auto d) { return d->Roll(d, 1.0f); }, {{0x20, 0x01}}},
      {"Pause", 0, [](auto d) { return d->Pause(d); }, {{0x21, 0x13, 0x00}}},
      {"FastForward", 0, [](auto d) { return d->FastForward(d); }, {{0x20, 0x10}}},
      {"Rewind", 0, [](auto d) { return d->Rewind(d); }, {{0x20, 0x20}}},
      {"Jog +", 0, [](auto d) { return d->Jog(d, 1); }, {{0x21, 0x11, 0x20}}},
      {"Jog -", 0, [](auto d) { return d->Jog(d, -1); }, {{0x21, 0x21, 0x20}}},
      {"TapeEE on", 0, [](auto d) { return d->TapeEE(d, 1); }, {{0x20, 0x61}}},
      {"TapeEE off", 0, [](auto d) { return d->TapeEE(d, 0); }, {{0x20, 0x60}}},
      {"Standby on", 0, [](auto d) { return d->Standby(d, 1); }, {{0x20, 0x00}, {0x20, 0x05}}},
      {"Standby off", 0, [](auto d) { return d->Standby(d, 0); }, {{0x20, 0x00}, {0x20, 0x04}}},
      {"CueTo", 0, [](auto d) { return d->CueTo(d, 23, 59, 58, 24, 0); }, {{0x24, 0x31, 0x24, 0x58, 0x59, 0x23}}},
      {"ResetInOut", 0, [](auto d) { return d->ResetInOut(d); }, {{0x40, 0x20}, {0x40, 0x21}}},
      {"Auto on", 0, [](auto d) { return d->Auto(d, 1); }, {{0x40, 0x41}}},
      {"Auto off", 0, [](auto d) { return d->Auto(d, 0); }, {{0x40, 0x40}}},
      {"AutoEdit", 0, [](auto d) { return d->AutoEdit(d); }, {{0x20, 0x42}}},
      {"EditVideo all", 0, [](auto d) { return d->EditVideo(d, 7); }, {{0x41, 0x30, 0x53}}},
      {"EditVideo audio 2", 0, [](auto d) { return d->EditVideo(d, 4); }, {{0x41, 0x30, 0x02}}},
      {"EditOn", 0, [](auto d) { return d->EditOn(d); }, {{0x20, 0x65}}},
      {"EditOff", 0, [](auto d) { return d->EditOff(d); }, {{0x20, 0x64}}},
      {"EditAbort", 0, [](auto d) { return d->EditAbort(d); }, {{0x20, 0x64}, {0x20, 0x00}}},
      {"OutOnFly", 0, [](auto d) { return d->OutOnFly(d); }, {{0x20, 0x00}}},
      {"Preview", 0, [](auto d) { return d->Preview(d); }, {{0x20, 0x40}}},
  };
  SimSonyDeck &pal = Deck(0), &ntsc = Deck(1);
  VtrFunctionStruct* dPal = open(pal, 0);
  VtrFunctionStruct* dNtsc = open(ntsc, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimSonyDeck& deck = c.standard ? ntsc : pal;
    deck.clearLog();
    EXPECT_EQ(c.op(c.standard ? dNtsc : dPal), 0);
    std::vector<Bytes> expected;
    for (const Bytes& b : c.sent) expected.push_back(withSum(b));
    EXPECT_EQ(hex(deck.commands()), hex(expected));
  }
  EXPECT_EQ(pal.badChecksums() + ntsc.badChecksums(), 0);
}

TEST_F(SonyTest, AcknowledgementsAndSilence) {
  SimSonyDeck& deck = Deck(0);
  VtrFunctionStruct* d = open(deck, 0);
  deck.strayBytes(1);
  EXPECT_EQ(d->Stop(d), 0) << "one stray byte before 10 01 11 passes";
  deck.strayBytes(2);
  EXPECT_EQ(d->Stop(d), 201);
  deck.negativeAcks(1);
  EXPECT_EQ(d->Stop(d), 201);
  EXPECT_EQ(d->Stop(d), 0) << "the rest of the refusal was discarded";
  deck.silence(1);
  EXPECT_EQ(d->Stop(d), 200);
  EXPECT_GE(d->fd, 0) << "the port was reopened";
  EXPECT_EQ(d->Stop(d), 0);
  deck.silence(1);
  int32_t status = 0;
  EXPECT_EQ(d->StatusRequest(d, &status), 200);
  EXPECT_EQ(deck.badChecksums(), 0);
}

// A deck whose line does not open again after a lost reply: the close still frees the port
// lock and detaches the arena.
TEST_F(SonyTest, ACloseAfterTheLineWasLostFreesTheLockAndTheArena) {
  SimSonyDeck& deck = Deck(0);
  VtrFunctionStruct* d = open(deck, 0);
  opened_.pop_back();
  std::free(d->port);
  d->port = strdup((std::string(ZELKO_TEST_TMP) + "/gone").c_str());
  deck.silence(1);
  EXPECT_EQ(d->Stop(d), 200);
  EXPECT_EQ(d->fd, -1) << "the line did not open again";
  d->Close(d);
  EXPECT_EQ(d->lock, nullptr);
  EXPECT_EQ(d->arena, nullptr);
  d->UnInit(d);
}

TEST_F(SonyTest, TheLineIsSetAsThe9PinWants) {
  SimSonyDeck& deck = Deck(0);
  VtrFunctionStruct* d = open(deck, 0);
  termios line{};
  ASSERT_EQ(tcgetattr(deck.slave(), &line), 0);
  EXPECT_EQ(cfgetospeed(&line), speed_t(B38400));
  EXPECT_EQ(cfgetispeed(&line), speed_t(B38400));
  EXPECT_EQ(line.c_cc[VTIME], 10);
  EXPECT_EQ(line.c_cc[VMIN], 0);
  EXPECT_EQ(line.c_cflag & CSIZE, tcflag_t(CS8));
  EXPECT_EQ(line.c_lflag & (ICANON | ECHO), tcflag_t(0));
  // A pseudo-terminal keeps no parity: what the driver handed the layer shows it.
  termios handed{};
  ASSERT_TRUE(SerialHandedSettings(d->fd, &handed));
  EXPECT_EQ(handed.c_cflag & (PARENB | PARODD | CSTOPB | CLOCAL | CREAD), tcflag_t(PARENB | PARODD | CLOCAL | CREAD));
  EXPECT_EQ(handed.c_iflag, tcflag_t(IGNBRK | IGNPAR));
  EXPECT_EQ(handed.c_oflag, tcflag_t(0));
}

TEST(SonyDecode, StatusBitsFromTheThirteenBytes) {
  struct Case {
    int byte, bit;
    int32_t status;
  };
  const Case cases[] = {
      {0, 0, VTR_LOCAL},      {0, 5, VTR_NO_CASSETTE},    {1, 0, VTR_PLAY},     {1, 1, VTR_REC},
      {1, 2, VTR_FASTFORWARD}, {1, 3, VTR_REWIND},         {1, 4, VTR_EJECT},    {1, 5, VTR_STOP},
      {1, 7, VTR_STANDBY_ON}, {2, 0, VTR_CUEUP_COMPLETE}, {2, 1, VTR_STILL},    {2, 3, VTR_VARISPEED},
      {2, 4, VTR_JOG},        {2, 5, VTR_SHUTTLE},        {3, 7, VTR_DRIVER_BIT}, {4, 0, VTR_PREROLL},
      {4, 1, VTR_PREVIEW},    {4, 2, VTR_AUTOEDIT},       {4, 3, VTR_REVIEW},   {4, 4, VTR_EDIT},
      {4, 6, VTR_EE},         {5, 4, VTR_INSERT},         {5, 5, VTR_ASSEMBLE}, {5, 6, VTR_VIDEO},
      {8, 0, VTR_REC_INHIBIT}, {8, 4, VTR_EOT},
      // Unused bits change nothing.
      {1, 6, 0}, {3, 0, 0}, {4, 5, 0}, {4, 7, 0}, {5, 0, 0}, {6, 3, 0}, {8, 1, 0}, {12, 7, 0},
  };
  for (const Case& c : cases) {
    uint8_t D[13] = {};
    D[c.byte] = uint8_t(1 << c.bit);
    SCOPED_TRACE(std::to_string(c.byte) + "/" + std::to_string(c.bit));
    EXPECT_EQ(SonyDecodeStatus(D), c.status | VTR_DIRECTION_POS);
  }
  uint8_t D[13] = {};
  D[2] = 0x04;
  EXPECT_EQ(SonyDecodeStatus(D), VTR_DIRECTION_NEG);
}

TEST(SonyDecode, TimeMasksTheFlagBits) {
  struct Case {
    uint8_t ff, ss, mm, hh;
    int32_t h, m, s, f, field, df;
  };
  const Case cases[] = {
      {0x04, 0x03, 0x02, 0x01, 1, 2, 3, 4, 0, 0},
      {0x24, 0xD9, 0x59, 0x23, 23, 59, 59, 24, 1, 0},  // field in the seconds
      {0x44, 0x03, 0x02, 0x81, 1, 2, 3, 4, 1, 1},      // field in the hours, drop-frame
      {0x29, 0x59, 0xD9, 0x63, 23, 59, 59, 29, 0, 0},  // minutes bit 7 and hours bit 6 masked
  };
  for (const Case& c : cases) {
    const uint8_t reply[7] = {0x74, 0x04, c.ff, c.ss, c.mm, c.hh, 0};
    int32_t h, m, s, f, field, df;
    SonyDecodeTime(reply, &h, &m, &s, &f, &field, &df);
    EXPECT_EQ((std::vector<int32_t>{h, m, s, f, field, df}), (std::vector<int32_t>{c.h, c.m, c.s, c.f, c.field, c.df}));
  }
}

TEST_F(SonyTest, StatusAndLocationFromTheDeck) {
  SimSonyDeck& deck = Deck(0);
  VtrFunctionStruct* d = open(deck, 0);
  int32_t status = 0;
  ASSERT_EQ(d->StatusRequest(d, &status), 0);
  EXPECT_EQ(status, VTR_STOP | VTR_DIRECTION_POS);
  deck.setLocal(true);
  deck.setCassette(false);
  ASSERT_EQ(d->StatusRequest(d, &status), 0);
  EXPECT_EQ(status & (VTR_LOCAL | VTR_NO_CASSETTE), VTR_LOCAL | VTR_NO_CASSETTE);

  deck.setLocal(false);
  deck.setCassette(true);
  deck.setPosition(1, 2, 3, 4);
  deck.setTimeFlags(true, true);
  int32_t h = 0, m = 0, s = 0, f = 0, field = 0;
  status = 0;
  ASSERT_EQ(d->LocationRequest(d, &h, &m, &s, &f, &field, &status, 1), 0);
  EXPECT_EQ((std::vector<int32_t>{h, m, s, f, field}), (std::vector<int32_t>{1, 2, 3, 4, 1}));
  EXPECT_TRUE(status & VTR_DROP_FRAME);
  EXPECT_TRUE(status & VTR_STOP);
  deck.clearLog();
  ASSERT_EQ(d->QuickLocationRequest(d, &s, &f), 0);
  EXPECT_EQ(s, 3);
  EXPECT_EQ(hex(deck.commands()), hex({withSum({0x61, 0x0C, 0x03})}));
  d->SetTimeCodeType(d, 0);
  deck.clearLog();
  d->QuickLocationRequest(d, &s, &f);
  d->SetTimeCodeType(d, 1);
  d->QuickLocationRequest(d, &s, &f);
  EXPECT_EQ(hex(deck.commands()), hex({withSum({0x61, 0x0C, 0x02}), withSum({0x61, 0x0C, 0x01})}));
}

TEST_F(SonyTest, NothingIsSentBeforeThePortWasOpenedOrWhileTheDeckIsLocal) {
  SimSonyDeck& deck = Deck(0);
  VtrFunctionStruct* d = SonyInit(deck.path().c_str(), 0);
  EXPECT_EQ(d->Stop(d), 0);
  EXPECT_EQ(d->SetIn(d, 1, 0, 0, 0, 0), 0);
  EXPECT_EQ(d->EditOn(d), 0);
  int32_t status = 7;
  EXPECT_EQ(d->StatusRequest(d, &status), 0);
  EXPECT_EQ(status, 7);
  // Only the barrier's own sense reached the deck.
  ASSERT_TRUE(deck.barrier(deck.slave()));
  EXPECT_EQ(hex(deck.commands()), hex({withSum({0x61, 0x20, 0x0D})}));
  d->UnInit(d);

  VtrFunctionStruct* open1 = open(deck, 0);
  for (int32_t bad : {int32_t(VTR_LOCAL), int32_t(VTR_NO_CASSETTE)}) {
    VtrStatus = bad;
    EXPECT_EQ(open1->Standby(open1, 1), 0);
  }
  EXPECT_TRUE(deck.commands().empty());
}

TEST(SonyEstimate, TheSpeedLawAndTheCarriedFraction) {
  struct Case {
    float speed;
    double perPeriod;
    int32_t framesIn10Periods;
  };
  const Case cases[] = {{1.0f, 100.0, 1000}, {0.5f, 1.0, 10}, {0.25f, 0.1, 1}, {-0.5f, 1.0, 10}, {0.759f, 10.0, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    double v = SonyEstimateSpeed(c.speed);
    EXPECT_NEAR(v, c.perPeriod, 1e-9);
    double carry = 0.0;
    int32_t total = 0;
    for (int i = 0; i < 10; ++i) total += SonyEstimateFrames(v, &carry);
    EXPECT_NEAR(total, c.framesIn10Periods, 1);
  }
}

TEST_F(SonyTest, TheArenaIsPrivateAndAPlantedLinkIsNotFollowed) {
  SimSonyDeck& deck = Deck(0);
  open(deck, 0);
  struct stat st;
  ASSERT_EQ(stat(ArenaPath(SonyArenaName).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(ArenaPath(SonyArenaName), std::string(ZELKO_TEST_TMP) + "/run/.sony");

  std::string other = std::string(ZELKO_TEST_TMP) + "/planted";
  ArenaSetDirectory(other);
  std::string target = std::string(ZELKO_TEST_TMP) + "/target";
  ArenaPath(SonyArenaName);  // makes the directory
  unlink(ArenaPath(SonyArenaName).c_str());
  ASSERT_EQ(symlink(target.c_str(), ArenaPath(SonyArenaName).c_str()), 0);
  VtrFunctionStruct* d = SonyInit(deck.path().c_str(), 0);
  EXPECT_EQ(d->Open(d), -1);
  EXPECT_EQ(d->arena, nullptr);
  EXPECT_NE(stat(target.c_str(), &st), 0) << "nothing was created through the link";
  SerialClose(d->fd);
  d->UnInit(d);
}

// The poller has read the deck as it is now once the deck received two status senses after
// this call: each cycle decodes its time reply before the next cycle's sense.
void AwaitPollerCycle(SimSonyDeck& deck) {
  deck.clearLog();
  ASSERT_TRUE(deck.awaitCommands(2, 0x6120));
}

int64_t ChildPosition() { return (int64_t(ChildHours) * 60 + ChildMinutes) * 60 * 25 + int64_t(ChildSeconds) * 25 + ChildFrames; }

TEST_F(SonyTest, ThePollerKeepsTheTimecodeAndEstimatesWhileShuttling) {
  SimSonyDeck& deck = Deck(0);
  // The tape moves by frame periods the test steps.
  std::atomic<int64_t> periods{0};
  deck.setClock([&periods] { return double(periods.load()); });
  VtrFunctionStruct* d = open(deck, 0);
  deck.setPosition(0, 10, 0, 0);
  ASSERT_EQ(d->LocationProcess(d, 0), 0);
  EXPECT_NE(d->locationPid, -1);
  EXPECT_EQ(d->locationRunning, 1);
  AwaitPollerCycle(deck);
  EXPECT_EQ(ChildPosition(), 10 * 60 * 25);
  int32_t h, m, s, f, field, status;
  ASSERT_EQ(d->LocationRequest(d, &h, &m, &s, &f, &field, &status, 1), 0);
  EXPECT_EQ(m, 10);
  EXPECT_TRUE(status & VTR_STOP);

  // While shuttling the deck runs at the speed law, a frame a period at 0.5: the poller reads
  // it, and between reads moves on by its estimate of the same law, at most 15 frames.
  ASSERT_EQ(d->Shuttle(d, 0.5f), 0);
  periods += 100;
  const int64_t at = deck.position();
  EXPECT_EQ(at, 10 * 60 * 25 + 100);
  AwaitPollerCycle(deck);
  int64_t seen = ChildPosition();
  EXPECT_GE(seen, at);
  EXPECT_LE(seen, at + 15);
  // The deck stands still at `at` meanwhile: a later position comes from the estimate.
  for (int cycle = 0; cycle < 20 && seen == at; ++cycle) {
    size_t senses = 0;
    for (const Bytes& c : deck.commands()) senses += c[0] == 0x61 && c[1] == 0x20;
    ASSERT_TRUE(deck.awaitCommands(senses + 1, 0x6120));
    seen = ChildPosition();
  }
  EXPECT_GT(seen, at);
  EXPECT_LE(seen, at + 15);
  EXPECT_EQ(d->Shuttle(d, 0.0f), 0);

  EXPECT_EQ(d->LocationProcess(d, 1), 0);
  EXPECT_EQ(d->locationRunning, 0);
  EXPECT_EQ(d->LocationProcess(d, 0), 0);
  EXPECT_EQ(d->locationRunning, 1);
  pid_t pid = d->locationPid;
  EXPECT_EQ(d->LocationProcess(d, 2), 0);
  EXPECT_EQ(d->locationPid, -1);
  EXPECT_EQ(ProcessKill(pid, 0), -1) << "the poller has ended";
  EXPECT_EQ(d->Stop(d), 0) << "the line and its lock are free again";
  EXPECT_EQ(deck.overlaps(), 0);
}

constexpr int64_t PalDay = 24 * 3600 * 25;

// The poller's timecode and status as LocationRequest gives them, read until two reads agree:
// the poller writes the fields one by one, so that one read may mix two of its writes.
struct Reading {
  int32_t h = 0, m = 0, s = 0, f = 0, status = 0;
  int64_t frames() const { return ((int64_t(h) * 60 + m) * 60 + s) * 25 + f; }
  bool operator==(const Reading&) const = default;
};
Reading StableLocation(VtrFunctionStruct* d) {
  Reading a, b;
  int32_t field;
  d->LocationRequest(d, &b.h, &b.m, &b.s, &b.f, &field, &b.status, 1);
  do {
    a = b;
    d->LocationRequest(d, &b.h, &b.m, &b.s, &b.f, &field, &b.status, 1);
  } while (!(a == b));
  return b;
}

// Frames between two positions of a PAL day, the short way round midnight.
int64_t DayDistance(int64_t a, int64_t b) {
  const int64_t d = ((a - b) % PalDay + PalDay) % PalDay;
  return std::min(d, PalDay - d);
}

// Shuttling over midnight, the estimate stays a timecode of the day, as the deck's own counter
// does: backwards from 00:00:00:xx it reads 23:59:59:xx, forwards from 23:59:59:xx it reads
// 00:00:00:xx. The deck's clock stands, so only the estimate moves: at most 15 periods at the
// shuttle's speed from what the deck reported.
TEST_F(SonyTest, TheShuttleEstimateStaysInTheDay) {
  struct Row {
    int h, m, s, f;
    float speed;
  };
  const Row rows[] = {{0, 0, 0, 3, -0.5f}, {0, 0, 0, 3, -1.0f}, {23, 59, 59, 20, 0.5f}, {23, 59, 59, 20, 1.0f}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.h << ":" << row.m << ":" << row.s << ":" << row.f << " at " << row.speed);
    SimSonyDeck& deck = Deck(0);
    deck.setClock([] { return 0.0; });
    VtrFunctionStruct* d = open(deck, 0);
    deck.setPosition(row.h, row.m, row.s, row.f);
    const int64_t at = deck.position();
    const double reach = 15 * SonyEstimateSpeed(row.speed);
    ASSERT_EQ(d->Shuttle(d, row.speed), 0);
    ASSERT_EQ(d->LocationProcess(d, 0), 0);
    // Just after a status sense the estimate of the cycle before is complete, at its farthest.
    bool crossed = false;
    for (int cycle = 0; cycle < 20 && !crossed; ++cycle) {
      AwaitPollerCycle(deck);
      const Reading r = StableLocation(d);
      EXPECT_TRUE(r.status & VTR_SHUTTLE);
      const bool inDay = r.h >= 0 && r.h < 24 && r.m >= 0 && r.m < 60 && r.s >= 0 && r.s < 60 && r.f >= 0 && r.f < 25;
      const bool near = double(DayDistance(r.frames(), at)) <= reach;
      EXPECT_TRUE(inDay && near) << r.h << ":" << r.m << ":" << r.s << ":" << r.f;
      if (!inDay || !near) break;
      crossed = r.h == (row.h == 0 ? 23 : 0);
    }
    EXPECT_TRUE(crossed) << "the estimate went over midnight";
    EXPECT_EQ(d->LocationProcess(d, 2), 0);
    EXPECT_EQ(d->Shuttle(d, 0.0f), 0);
  }
}

// The estimate follows only a deck whose status shows it shuttling. A shuttle the deck refused
// or left unanswered, or another transport command after a shuttle, keeps the remembered speed
// (a later shuttle at that speed sends nothing) but gives no motion at that speed. The deck's
// clock stands, so a reading away from the deck's own position is the estimate's.
TEST_F(SonyTest, TheEstimateFollowsOnlyAShuttlingDeck) {
  using Op = int32_t (*)(VtrFunctionStruct*);
  const Op play = [](VtrFunctionStruct* d) { return d->Play(d, 1.0f); };
  const Op wind = [](VtrFunctionStruct* d) { return d->FastForward(d); };
  struct Row {
    const char* name;
    int naks, silences;
    float speed;
    int32_t shuttled;
    Op then;
    bool estimates;
  };
  const Row rows[] = {
      {"an accepted shuttle", 0, 0, 0.5f, 0, nullptr, true},
      {"a refused shuttle, then play", 1, 0, 1.0f, 201, play, false},
      {"an unanswered shuttle, then play", 0, 1, 1.0f, 200, play, false},
      {"a refused reverse shuttle, then fast forward", 1, 0, -1.0f, 201, wind, false},
      {"an accepted shuttle, then play", 0, 0, 1.0f, 0, play, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SimSonyDeck& deck = Deck(0);
    deck.setClock([] { return 0.0; });
    VtrFunctionStruct* d = open(deck, 0);
    deck.setPosition(0, 10, 0, 0);
    const int64_t at = deck.position();
    deck.negativeAcks(row.naks);
    deck.silence(row.silences);
    EXPECT_EQ(d->Shuttle(d, row.speed), row.shuttled);
    if (row.then) {
      ASSERT_EQ(row.then(d), 0);
    }
    ASSERT_EQ(d->LocationProcess(d, 0), 0);
    bool ahead = false;
    for (int cycle = 0; cycle < (row.estimates ? 20 : 3) && !(row.estimates && ahead); ++cycle) {
      AwaitPollerCycle(deck);
      const Reading r = StableLocation(d);
      EXPECT_EQ(bool(r.status & VTR_SHUTTLE), row.estimates);
      const bool near = r.frames() >= at && r.frames() <= (row.estimates ? at + 15 : at);
      EXPECT_TRUE(near) << "the deck reports " << at << ", the driver " << r.frames();
      if (!near) break;
      ahead = ahead || r.frames() > at;
    }
    EXPECT_EQ(ahead, row.estimates);
    EXPECT_EQ(d->LocationProcess(d, 2), 0);
    EXPECT_EQ(d->Shuttle(d, 0.0f), 0);
  }
}

// A shuttle the deck refused leaves the speed it had: asking the same speed again sends it
// again, and asking the deck's own speed sends nothing.
TEST_F(SonyTest, ARefusedShuttleLeavesTheSpeedTheDeckHas) {
  SimSonyDeck& deck = Deck(0);
  VtrFunctionStruct* d = open(deck, 0);
  ASSERT_EQ(d->Shuttle(d, 0.5f), 0);
  const struct {
    int naks, silences;
    int32_t refused;
  } cases[] = {{1, 0, 201}, {0, 1, 200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refused);
    deck.negativeAcks(c.naks);
    deck.silence(c.silences);
    EXPECT_EQ(d->Shuttle(d, 1.0f), c.refused);
    size_t sent = deck.commands().size();
    EXPECT_EQ(d->Shuttle(d, 0.5f), 0);
    EXPECT_EQ(deck.commands().size(), sent) << "the deck is still at 0.5";
    EXPECT_EQ(d->Shuttle(d, 1.0f), 0);
    EXPECT_EQ(deck.commands().size(), sent + 1) << "asked again, 1.0 is sent again";
    ASSERT_EQ(d->Shuttle(d, 0.5f), 0);
  }
  EXPECT_EQ(d->Shuttle(d, 0.0f), 0);
}

// The deck's own check: a command written before the reply to the last one is seen.
TEST_F(SonyTest, TheDeckSeesACommandThatDidNotWait) {
  SimSonyDeck& deck = Deck(0);
  const Bytes two = {0x20, 0x00, 0x20, 0x20, 0x00, 0x20};
  ASSERT_EQ(write(deck.slave(), two.data(), two.size()), ssize_t(two.size()));
  ASSERT_TRUE(deck.awaitCommands(2));
  EXPECT_EQ(deck.commands().size(), 2u);
  EXPECT_EQ(deck.overlaps(), 1);
}

// Random operations of the main process while the poller is started, stopped, continued
// and killed: every command waits for the reply to the one before it. A pause lets a running
// poller have its next exchange in between.
TEST_F(SonyTest, RandomOperationsWithStopsAndKillsNeverOverlap) {
  SimSonyDeck& deck = Deck(0);
  VtrFunctionStruct* d = open(deck, 0);
  std::mt19937 random(43);
  int pauses = 0;
  for (int operation = 0; operation < 150; ++operation) {
    int32_t h, m, s, f, field, status;
    switch (random() % 9) {
      case 0: d->LocationProcess(d, 0); break;
      case 1: d->LocationProcess(d, 1); break;
      case 2: d->LocationProcess(d, 2); break;
      case 3: EXPECT_EQ(d->Stop(d), 0); break;
      case 4: EXPECT_EQ(d->Shuttle(d, float(int(random() % 21) - 10) / 10.0f), 0); break;
      case 5: EXPECT_EQ(d->StatusRequest(d, &status), 0); break;
      case 6: EXPECT_EQ(d->LocationRequest(d, &h, &m, &s, &f, &field, &status, 1), 0); break;
      case 7: EXPECT_EQ(d->SetIn(d, 0, 1, 2, 3, 0), 0); break;
      default:
        if (d->locationPid != -1 && d->locationRunning) {
          ASSERT_TRUE(deck.awaitCommands(deck.commands().size() + 1)) << "the poller goes on";
          ++pauses;
        }
        break;
    }
  }
  d->LocationProcess(d, 2);
  EXPECT_GT(pauses, 0);
  EXPECT_EQ(deck.overlaps(), 0);
  EXPECT_EQ(deck.badChecksums(), 0);
}

// True while a thread of this process waits in a write to the terminal at `path`, as the kernel
// shows the call each of them is in.
bool AWriteWaitsOn(const std::string& path) {
  struct stat line;
  if (stat(path.c_str(), &line) != 0) return false;
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return false;
  bool waits = false;
  while (dirent* task = readdir(tasks)) {
    if (task->d_name[0] == '.') continue;
    std::ifstream in(std::string("/proc/self/task/") + task->d_name + "/syscall");
    long call = -1;
    int fd = -1;
    in >> call >> std::hex >> fd;
    struct stat target;
    if (in && call == SYS_write && fstat(fd, &target) == 0 && S_ISCHR(target.st_mode) && target.st_rdev == line.st_rdev)
      waits = true;
  }
  closedir(tasks);
  return waits;
}

// Polls as a parent's idle check does; false after five seconds (a bound for a failing test).
bool Until(const std::function<bool()>& condition) {
  for (int tick = 0; tick < 500; ++tick) {
    if (condition()) return true;
    sginap(1);
  }
  return condition();
}

// A poller whose send the line does not take (the deck stopped reading, the line toward it
// full) ends at its kill, in either send of its cycle: the kill returns while the deck has
// still read nothing, and leaves the line and its lock to the main process.
TEST_F(SonyTest, AKillEndsAPollerWhoseSendTheLineDoesNotTake) {
  struct Row {
    const char* send;
    uint16_t stopAfter;  // the deck stops reading after answering this sense
  };
  const Row rows[] = {{"the status sense", 0x610C}, {"the time sense", 0x6120}};
  {
    // The test sees the blocked send through the kernel's view of each thread's call.
    std::ifstream own("/proc/self/syscall");
    long call = -1;
    if (!(own >> call)) GTEST_SKIP() << "this kernel shows no thread's system call";
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(row.send);
    SimSonyDeck& deck = Deck(0);
    // However the row ends, the deck reads again before the driver's closing commands.
    struct Resume {
      SimSonyDeck& deck;
      ~Resume() { deck.resumeReading(); }
    } resume{deck};
    deck.setClock([] { return 0.0; });
    VtrFunctionStruct* d = open(deck, 0);
    // A playing deck keeps the poller from its rest between cycles.
    ASSERT_EQ(d->Play(d, 1.0f), 0);
    ASSERT_EQ(d->LocationProcess(d, 0), 0);
    const pid_t pid = d->locationPid;
    deck.stopReadingAfter(row.stopAfter);
    ASSERT_TRUE(Until([&] { return AWriteWaitsOn(deck.path()); })) << "the poller's send waits";
    const std::vector<Bytes> read = deck.commands();
    ASSERT_FALSE(read.empty());
    EXPECT_EQ(read.back()[0] << 8 | read.back()[1], row.stopAfter);

    std::mutex m;
    std::condition_variable done;
    bool returned = false;
    std::thread killer([&] {
      d->LocationProcess(d, 2);
      std::lock_guard<std::mutex> g(m);
      returned = true;
      done.notify_all();
    });
    bool ended;
    {
      std::unique_lock<std::mutex> g(m);
      ended = done.wait_for(g, std::chrono::seconds(5), [&] { return returned; });
    }
    const int waiting = deck.waiting();
    const size_t taken = deck.commands().size();
    // A kill that has not returned gets the line moving, so that the test ends.
    deck.resumeReading();
    killer.join();
    EXPECT_TRUE(ended) << "the kill returned while the line stood full";
    EXPECT_GT(waiting, 0);
    EXPECT_EQ(taken, read.size()) << "the deck read nothing meanwhile";
    EXPECT_EQ(ProcessKill(pid, 0), -1) << "the poller has ended";
    EXPECT_EQ(d->locationPid, -1);
    EXPECT_EQ(d->Stop(d), 0) << "the line and its lock are free again";
  }
}

TEST_F(SonyTest, TheBoardShowsTheTapeWhileItPlays) {
  SimSonyDeck& deck = Deck(0);
  deck.setClock([] { return 0.0; });
  VtrFunctionStruct* d = open(deck, 0);
  deck.setPosition(0, 0, 4, 0);
  vl::sim::InputFrame input = deck.boardInput();
  uint32_t still = 0, playing = 0;
  // The picture at retrace 3 while still, then while playing: three frames on.
  input(3, 1, 1, &still);
  EXPECT_EQ(still, TapeStamp(100));
  ASSERT_EQ(d->Play(d, 1.0f), 0);
  input(3, 1, 1, &playing);
  EXPECT_EQ(playing, TapeStamp(103));
  ASSERT_EQ(d->Stop(d), 0);
}

}  // namespace
