/*
 * Runs the V-LAN handle against a simulated controller on a serial path and checks both the status
 * codes and the exact command lines the controller received. Most tests open the handle, queue an
 * answer where the default will not do, then pair a transmit call with its receive call. The pair
 * shares one lock in the arena, so lock_held is expected to be 0 after the receive, and also after
 * a transmit that was refused. The arena also carries state between openings and processes, which
 * decides whether an opening resets the controller. The last two tests need no port and check
 * tables, text conversions and error handling on a bare handle.
 */
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/arena/arena.h"
#include "platform/serial/serial.h"
#include "tests/vtr/vlan_controller.h"
#include "vtr/vlan.h"
#include "vtr/vlancmd.h"
#include "vtr/vlanerror.h"

namespace {

// Owns one handle and the directory its arena lives in. A test that makes further handles on its
// own must detach their arenas itself.
class VlanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test has its own arena directory (pseudo-terminal names are reused), short enough
    // for the handle's 80-character arena name.
    char dir[] = "/tmp/zvlanXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    ArenaSetDirectory(dir_ + "/run");
    VlanResetWaitMsec = 0;
    v_ = std::make_unique<VlanStruct>();
  }
  void TearDown() override {
    // Closing the port does not detach the arena, so that is a step of its own. The arena's file
    // has to go before the directories, since rmdir removes only empty ones, and the inner
    // directory goes before the outer.
    if (v_->rd > 0) VlanUnInit(v_.get());
    if (v_->arena) usdetach(v_->arena);
    if (v_->usinit_fname[0]) unlink(v_->usinit_fname);
    rmdir((dir_ + "/run").c_str());
    rmdir(dir_.c_str());
  }
  std::string dir_;
  // Opens the handle on the controller; its log starts empty afterwards.
  void open(SimVlanController& sim, int32_t standard) {
    ASSERT_EQ(VlanInit(v_.get(), standard, sim.path().c_str(), 9600), 0);
    // The opening itself sends lines (ZZ, EH and ID when it is the first), which would otherwise
    // head every list a test compares.
    sim.clearLines();
  }
  std::unique_ptr<VlanStruct> v_;
};

// Covers two bad baud rates, an empty device name and an unknown standard. A null device in the
// table stands for the simulator's own path, so that only the argument under test is wrong.
TEST_F(VlanTest, InitRefusesBadArgumentsBeforeAnyPortOpens) {
  SimVlanController sim(306, 'P');
  struct Case {
    int32_t standard;
    const char* device;
    int32_t baud;
    int32_t status;
  } cases[] = {{0, nullptr, 0, 33}, {0, nullptr, 9601, 33}, {0, "", 9600, 47}, {2, nullptr, 9600, 34}};
  for (const auto& c : cases) {
    VlanStruct v{};
    EXPECT_EQ(VlanInit(&v, c.standard, c.device ? c.device : sim.path().c_str(), c.baud), c.status)
        << c.baud;
    EXPECT_EQ(v.rd, -1);
    EXPECT_EQ(v.wr, -1);
    // Closing a handle that never opened its port closes nothing (not standard input).
    EXPECT_EQ(VlanUnInit(&v), 0);
    EXPECT_NE(fcntl(0, F_GETFD), -1);
    // A refused opening may already have attached its arena, hence the cleanup after each case.
    if (v.arena) usdetach(v.arena);
    if (v.usinit_fname[0]) unlink(v.usinit_fname);
  }
  sim.settle();
  EXPECT_TRUE(sim.lines().empty());
}

TEST_F(VlanTest, InitResetsTurnsEchoOnAndIdentifies) {
  SimVlanController sim(306, 'N');
  ASSERT_EQ(VlanInit(v_.get(), 1, sim.path().c_str(), 9600), 0);
  // The order matters: reset, then echo on, then the identification, whose answer supplies the
  // version (306 becomes 3.06) and the standard (N is 1).
  EXPECT_EQ(sim.lines(), (std::vector<std::string>{"ZZ", "EH", "ID"}));
  EXPECT_FLOAT_EQ(v_->version, 3.06f);
  EXPECT_EQ(v_->video_standard, 1);
  EXPECT_EQ(v_->echo_on, 1);
  EXPECT_EQ(v_->lock_held, 0);
  std::string name = std::string("vlan") + sim.path();
  // The arena is named after the device with its slashes replaced: /dev/pts/3 would give
  // vlan_dev_pts_3. Handles on the same device therefore meet in the same arena.
  for (auto& c : name) c = c == '/' ? '_' : c;
  EXPECT_EQ(std::string(v_->usinit_fname), ArenaPath(name.c_str()));
  termios t{};
  ASSERT_TRUE(SerialHandedSettings(v_->rd, &t));
  // With VMIN 0 and VTIME 1, a read returns whatever has arrived, or nothing after a tenth of a
  // second, so a silent controller cannot block it for good.
  EXPECT_EQ(t.c_cc[VTIME], 1);
  EXPECT_EQ(t.c_cc[VMIN], 0);
  EXPECT_EQ(t.c_cflag & CSIZE, unsigned(CS8));
}

TEST_F(VlanTest, APalControllerOpenedAsNtscGives58) {
  SimVlanController sim(306, 'P');
  EXPECT_EQ(VlanInit(v_.get(), 1, sim.path().c_str(), 9600), 58);
  // The handle keeps the standard the controller reported, not the one asked for.
  EXPECT_EQ(v_->video_standard, 0);
}

TEST_F(VlanTest, OnlyTheFirstProcessResetsTheController) {
  SimVlanController sim(306, 'P');
  open(sim, 0);
  // The child opens a second handle on the same device while the parent's is open. It reports
  // through its exit status, because a failed EXPECT there would not reach the parent, and uses
  // _exit so that it does not run the parent's exit handlers.
  pid_t child = fork();
  if (child == 0) {
    VlanStruct v{};
    int32_t st = VlanInit(&v, 0, sim.path().c_str(), 9600);
    _exit(st == 0 && v.echo_on == 1 && std::strcmp(v.usinit_fname, v_->usinit_fname) == 0 ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Only the identification was sent: the child found echo already on without sending ZZ or EH.
  EXPECT_EQ(sim.lines(), (std::vector<std::string>{"ID"}));
}

// Counts directory entries, so the result includes "." and ".." and the descriptor opendir itself
// uses. That surplus is the same each time, so only differences between two calls mean anything.
int OpenDescriptors() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

// Each selection of a deck opens its handle and each deselection closes it, more often than
// a process may hold arenas: every opening succeeds and leaves nothing more open. An arena
// made afresh under the handle's name is the one the next opening takes, as first.
TEST_F(VlanTest, ReopeningOneHandleKeepsOneArena) {
  SimVlanController sim(306, 'P');
  open(sim, 0);
  VlanUnInit(v_.get());
  // Taken after one full opening and closing, so the arena that the handle keeps attached is
  // already in the count.
  const int before = OpenDescriptors();
  for (int i = 0; i < 70; ++i) {
    ASSERT_EQ(VlanInit(v_.get(), 0, sim.path().c_str(), 9600), 0) << "opening " << i;
    VlanUnInit(v_.get());
  }
  EXPECT_EQ(OpenDescriptors(), before);
  // With its file gone, the next opening has to create the arena again, counts as first and so
  // repeats the whole reset.
  unlink(v_->usinit_fname);
  sim.clearLines();
  ASSERT_EQ(VlanInit(v_.get(), 0, sim.path().c_str(), 9600), 0);
  EXPECT_EQ(sim.lines(), (std::vector<std::string>{"ZZ", "EH", "ID"}));
  VlanUnInit(v_.get());
  EXPECT_EQ(OpenDescriptors(), before);
}

// The sign always takes one place, a minus or a space, which is why the positive time shows two
// spaces after GT. Frame 29 is refused with 54 under standard 0 and sends no line, but passes once
// the standard is 1.
TEST_F(VlanTest, TimesGoOutSignedAndCheckedAgainstTheStandard) {
  SimVlanController sim(306, 'P');
  open(sim, 0);
  EXPECT_EQ(VlanTxTime(v_.get(), "GT", -1, 0, 0, 0, 1.0f, 0, "t"), 0);
  EXPECT_EQ(VlanRx(v_.get(), "GT", 1.0f, 0, "t"), 0);
  EXPECT_EQ(VlanTxTime(v_.get(), "GT", 1, 0, 0, 0, 1.0f, 0, "t"), 0);
  EXPECT_EQ(VlanRx(v_.get(), "GT", 1.0f, 0, "t"), 0);
  EXPECT_EQ(VlanTxTime(v_.get(), "GT", 1, 0, 0, 29, 1.0f, 0, "t"), 54);
  EXPECT_EQ(v_->lock_held, 0);
  EXPECT_EQ(sim.lines(), (std::vector<std::string>{"GT -01:00:00:00", "GT  01:00:00:00"}));
  v_->video_standard = 1;
  EXPECT_EQ(VlanVerifyTime(v_.get(), 1, 0, 0, 29), 0);
  // Each row is the first value out of range for one field: hour 24, minute 60, second 60 and,
  // under standard 1, frame 30.
  struct { int h, m, s, f, st; } times[] = {{24, 0, 0, 0, 55}, {0, 60, 0, 0, 56}, {0, 0, 60, 0, 57}, {0, 0, 0, 30, 54}};
  for (const auto& t : times) EXPECT_EQ(VlanVerifyTime(v_.get(), t.h, t.m, t.s, t.f), t.st);
}

TEST_F(VlanTest, SilenceGives66AfterTheOperatingTimeoutAndFreesTheLock) {
  SimVlanController sim(306, 'P');
  open(sim, 0);
  sim.queue({"", true});
  ASSERT_EQ(VlanTx(v_.get(), "PY", 1.0f, 0, "t"), 0);
  const int silence = sim.silenceMs();
  EXPECT_EQ(VlanRx(v_.get(), "PY", 1.0f, 0, "t"), 66);
  // One wait of the operating timeout, a tenth of a second.
  EXPECT_EQ(sim.silenceMs() - silence, 100);
  EXPECT_EQ(v_->lock_held, 0);
  // Takes the lock in the arena itself, since lock_held is only the handle's own note of it. It is
  // released again at once, or the next VlanTx could not get it.
  auto lock = static_cast<ulock_t>(usaddr(v_->arena, *v_->lock_cell, sizeof(ArenaLock)));
  ASSERT_NE(lock, nullptr);
  ASSERT_EQ(uscsetlock(lock, 1), 1);
  usunsetlock(lock);
  sim.queue({"", true});
  ASSERT_EQ(VlanTx(v_.get(), "ZZ", 1.0f, 0, "t"), 0);
  char text[81];
  // With VlanFlagSilentOk the same silence is a good answer.
  EXPECT_EQ(VlanRxChar(v_.get(), "ZZ", 1.0f, VlanFlagSilentOk, "t", 80, text), 0);
}

// The same text can be right or wrong depending on the reader: a time is data to VlanRxChar but
// gives 11 from VlanRx, which accepts an empty answer. A plain ERROR gives 6 when the command
// needs a newer version than the controller's 2.04, and 24 otherwise. "ERROR 5" read as data is
// passed through.
TEST_F(VlanTest, AnswersAreStrippedAndClassified) {
  SimVlanController sim(204, 'P');
  open(sim, 0);
  struct Case {
    const char* answer;
    bool data;  // read with VlanRxChar, else VlanRx
    float version;
    int32_t status;
    const char* text;
  } cases[] = {
      {"01:00:00:00", true, 1.0f, 0, "01:00:00:00"}, {"01:00:00:00", false, 1.0f, 11, ""},
      {"ERROR", false, 3.0f, 6, ""},                 {"ERROR", false, 1.0f, 24, ""},
      {"COM ERROR", false, 1.0f, 2, ""},             {"DUR ERROR", true, 1.0f, 1, ""},
      {"ERROR 5", true, 1.0f, 0, "ERROR 5"},         {"", false, 1.0f, 0, ""},
  };
  for (const auto& c : cases) {
    sim.queue({c.answer});
    ASSERT_EQ(VlanTx(v_.get(), "XX", c.version, 0, "t"), 0);
    char text[81] = "junk";
    int32_t st = c.data ? VlanRxChar(v_.get(), "XX", c.version, 0, "t", 80, text)
                        : VlanRx(v_.get(), "XX", c.version, 0, "t");
    EXPECT_EQ(st, c.status) << c.answer;
    if (c.data && st == 0) {
      EXPECT_STREQ(text, c.text);
    }
    EXPECT_EQ(v_->lock_held, 0);
  }
  v_->version = 3.06f;
  // The case that gave 6 above gives 24 once the handle's version is 3.06, which meets the
  // required 3.0.
  EXPECT_EQ(VlanRspError(v_.get(), "ERROR", 5, 3.0f), 24);
  v_->echo_on = 0;
  EXPECT_EQ(VlanRx(v_.get(), "XX", 1.0f, 0, "t"), 7);
}

TEST_F(VlanTest, EightyByteAnswersAndLongLinesStayInsideTheirBuffers) {
  SimVlanController sim(306, 'P');
  open(sim, 0);
  // 80 digits with no echo: the answer fills the read buffer exactly, its last digit included.
  sim.queue({std::string(71, '0') + "777777777", false, -1, true});
  ASSERT_EQ(VlanTx(v_.get(), "XX", 1.0f, 0, "t"), 0);
  int32_t value = 0;
  EXPECT_EQ(VlanRxInt(v_.get(), "XX", 1.0f, 0, "t", &value), 0);
  EXPECT_EQ(value, 777777777);
  sim.settle();
  // A caller's buffer of n gets exactly n characters; a shorter answer is NUL-padded.
  sim.queue({"ABCDEFGHIJ"});
  ASSERT_EQ(VlanTx(v_.get(), "XX", 1.0f, 0, "t"), 0);
  // The fifth byte is a guard. A full answer leaves no room for a terminator, so the caller must
  // not treat these four characters as a C string.
  char small[5] = {'#', '#', '#', '#', '#'};
  EXPECT_EQ(VlanRxChar(v_.get(), "XX", 1.0f, 0, "t", 4, small), 0);
  EXPECT_EQ(std::string(small, 5), "ABCD#");
  sim.queue({"AB"});
  ASSERT_EQ(VlanTx(v_.get(), "XX", 1.0f, 0, "t"), 0);
  EXPECT_EQ(VlanRxChar(v_.get(), "XX", 1.0f, 0, "t", 4, small), 0);
  EXPECT_EQ(std::string(small, 5), std::string("AB\0\0#", 5));
  sim.clearLines();
  std::string tracks(200, 'V');
  EXPECT_EQ(VlanTxString(v_.get(), "TS", tracks.c_str(), 1.0f, 0, "t"), 29);
  EXPECT_EQ(v_->lock_held, 0);
  char line[VlanLineSize] = "NS ";
  // Forty two-digit numbers with 39 commas make 119 characters on top of "NS ". The append stops
  // with 29 and leaves the line inside its buffer.
  int32_t many[40];
  for (int& n : many) n = 31;
  EXPECT_EQ(VlanFmtAppendList(line, VlanLineSize, many, 40, 1, 1, 31), 29);
  EXPECT_LT(std::strlen(line), size_t(VlanLineSize));
  sim.settle();
  EXPECT_TRUE(sim.lines().empty());
}

// A line is the command, a space and the number, ended by a carriage return; the first call shows
// the form without a number. Too high gives 31 and too low 32, while -1 passes when the second
// argument is -1 too.
TEST_F(VlanTest, IntegerAndListArguments) {
  char line[VlanLineSize];
  EXPECT_EQ(VlanFmtInt(line, "LR", 0, -1, -1, 1), 0);
  EXPECT_STREQ(line, "LR\r");
  EXPECT_EQ(VlanFmtInt(line, "ND", 0, 1, 1, 1), 0);
  EXPECT_STREQ(line, "ND 1\r");
  EXPECT_EQ(VlanFmtInt(line, "SH", 5, -9, 100, -100), 0);
  EXPECT_STREQ(line, "SH -9\r");
  EXPECT_EQ(VlanFmtInt(line, "SH", 6, 1, 100, -100), 8);
  EXPECT_EQ(VlanVerifyInt(32, 1, 1, 31), 31);
  EXPECT_EQ(VlanVerifyInt(0, 1, 1, 31), 32);
  EXPECT_EQ(VlanVerifyInt(-1, -1, 1, 31), 0);
  char text[VlanLineSize] = "";
  const int32_t list[] = {3, 12};
  // The 12 is above the limit of 9 and gives 42, but the 3 before it has already been appended.
  EXPECT_EQ(VlanFmtAppendList(text, VlanLineSize, list, 2, 1, 1, 9), 42);
  EXPECT_STREQ(text, "3");
  const int32_t nodes[] = {1, 2, 3};
  // The list is added to what the text already holds, so it is emptied before each call. The fifth
  // argument chooses commas: with 0, nodes 1 and 2 run together as "12".
  text[0] = 0;
  EXPECT_EQ(VlanFmtAppendList(text, VlanLineSize, nodes, 3, 1, 1, 31), 0);
  EXPECT_STREQ(text, "1,2,3");
  text[0] = 0;
  EXPECT_EQ(VlanFmtAppendList(text, VlanLineSize, nodes, 2, 0, 1, 31), 0);
  EXPECT_STREQ(text, "12");
}

TEST_F(VlanTest, NodeCommandsCheckTheNodeBeforeStoringIt) {
  SimVlanController sim(204, 'P');
  open(sim, 0);
  // A value no command here sets, so the check after the two refusals shows that neither overwrote
  // it.
  v_->node = 7;
  EXPECT_EQ(VlanCmdNodeAddress(v_.get(), ' ', 0), 32);
  EXPECT_EQ(VlanCmdNodeAddress(v_.get(), ' ', 32), 31);
  EXPECT_EQ(v_->node, 7);
  EXPECT_EQ(VlanCmdNodeAddress(v_.get(), 'X', 3), 44);
  EXPECT_EQ(VlanCmdNodeAddress(v_.get(), 'R', 4), 43);
  EXPECT_EQ(v_->record_node, 3);
  EXPECT_EQ(VlanCmdNodeAddress(v_.get(), ' ', 5), 0);
  // Nodes are numbered from 1 in commands and kept from 0 in the handle: 5 is stored as 4, and
  // record node 4 as 3.
  EXPECT_EQ(v_->node, 4);
  v_->version = 3.06f;
  EXPECT_EQ(VlanCmdNodeAddress(v_.get(), 'R', 4), 0);
  SimVlanController::Node n;
  n.h = 2;
  n.f = 12;
  sim.setNode(5, n);
  int32_t h, m, s, f, df;
  EXPECT_EQ(VlanCmdLocnReq(v_.get(), -1, &h, &m, &s, &f, &df), 0);
  EXPECT_EQ(VlanCmdLocnReq(v_.get(), 5, &h, &m, &s, &f, &df), 0);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(f, 12);
  EXPECT_EQ(VlanCmdLocnReq(v_.get(), 0, &h, &m, &s, &f, &df), 32);
  EXPECT_EQ(VlanCmdLocnReq(v_.get(), 32, &h, &m, &s, &f, &df), 31);
  // Four lines for nine commands: the refused ones sent nothing, including the first R command,
  // which gave 43 while the version was 2.04. Node -1 sends LR without a number.
  EXPECT_EQ(sim.lines(), (std::vector<std::string>{"ND 5", "ND R 4", "LR", "LR 5"}));
  EXPECT_EQ(v_->lock_held, 0);
}

TEST(VlanErrors, TranslateAndConvert) {
  struct { int32_t status, number; } numbers[] = {{12, 724}, {47, 725}, {6, 723}, {41, 723}, {43, 723}, {46, 723}, {66, 722}, {17, 721}, {99, 721}};
  for (const auto& n : numbers) EXPECT_EQ(VlanErrorTranslate(nullptr, n.status), n.number) << n.status;
  // Each entry's code equals its index, so the list can be indexed by status.
  for (int i = 0; i < VlanErrorCount; ++i) EXPECT_EQ(VlanErrorList[i].code, i);
  VlanStruct v{};
  // Matching is by the whole text and by case: "VAR PLAY" is its own state, and lower-case "play"
  // is unknown. An unknown text still sets a code, 23 with status 67, and the preset -5 shows that
  // the code was written.
  struct { const char* text; int32_t code, status; } transports[] = {{"VAR PLAY", 20, 0}, {"PLAYING", 7, 0}, {"play", 23, 67}, {"EDITING", 2, 0}, {"WAIT", 21, 0}};
  for (const auto& t : transports) {
    int32_t code = -5;
    EXPECT_EQ(VlanConvertTransportStatus(&v, &code, t.text), t.status) << t.text;
    EXPECT_EQ(code, t.code) << t.text;
  }
  int32_t code;
  EXPECT_EQ(VlanConvertEditStatus(&v, &code, "ABORTED"), 0);
  EXPECT_EQ(code, 4);
  EXPECT_EQ(VlanConvertEditStatus(&v, &code, "ABORT"), 60);
  EXPECT_EQ(code, 5);
  // Starting values that differ from the expected ones, so the checks prove that VlanConvertId
  // wrote them.
  float version = 1.5f;
  int32_t standard = 7;
  EXPECT_EQ(VlanConvertId(&v, &version, &standard, "VLAN306N"), 0);
  EXPECT_FLOAT_EQ(version, 3.06f);
  EXPECT_EQ(standard, 1);
  EXPECT_EQ(VlanConvertId(&v, &version, &standard, "VLAN204X"), 62);
  EXPECT_FLOAT_EQ(version, 3.06f);
  EXPECT_EQ(VlanConvertId(&v, &version, &standard, "VL"), 61);
  v.video_standard = 1;
  int32_t h, m, s, f, df;
  EXPECT_EQ(VlanConvertTimeStoI(&v, &h, &m, &s, &f, &df, "00:59:59;29"), 65);
  EXPECT_EQ(VlanConvertTimeStoI(&v, &h, &m, &s, &f, &df, "01:00:00.15"), 0);
  // Folds four fields into one number: 1 hour and 15 frames give 1000 + 15. The "." before the
  // frames is what sets df to 1.
  EXPECT_EQ(h * 1000 + m * 100 + s * 10 + f, 1015);
  EXPECT_EQ(df, 1);
  EXPECT_EQ(VlanConvertTimeStoI(&v, &h, &m, &s, &f, &df, "-01:00:00:00"), 0);
  EXPECT_EQ(h, -1);
  EXPECT_EQ(VlanConvertTimeStoI(&v, &h, &m, &s, &f, &df, "24:00:00:00"), 55);
  EXPECT_EQ(VlanConvertTimeECtoI(&v, &h, &m, &s, &f, "QL FFF "), 0);
  // 4095 / 30 is 136 s with 15 frames left, or 2 min 16 s 15 frames, folded as 20000 + 1600 + 15.
  EXPECT_EQ(m * 10000 + s * 100 + f, 21615);  // 4095 frames at 30 a second
  EXPECT_EQ(VlanConvertTimeECtoI(&v, &h, &m, &s, &f, "QL"), 3);
}

// This handle has no arena, so there is no lock to release: VlanError still returns the translated
// number but leaves lock_held as it was.
TEST(VlanErrors, AFailureBeforeTheLockExistsLeavesTheLockAlone) {
  VlanStruct v{};
  v.lock_held = 1;
  EXPECT_EQ(VlanError(&v, 34, "early %d", 1), 721);
  EXPECT_EQ(v.lock_held, 1);
  VlanVStatusSet(&v, 30, 1);
  // Node indices run from 0 to 30, so 31 and -1 must be ignored rather than written outside the
  // table.
  VlanVStatusSet(&v, 31, 1);
  VlanVStatusSet(&v, -1, 1);
  EXPECT_EQ(v.node_info[30].statusBits, 1);
  VlanVStatusClr(&v, 30, 1);
  EXPECT_EQ(v.node_info[30].statusBits, 0);
}

}  // namespace
