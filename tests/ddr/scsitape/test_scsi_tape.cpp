/*
 * Drives the tape layers against a simulated recorder and checks both the results and the commands
 * that reached the device. Calls enter at the ScsiIf, ScsiLib, ScsiReq or ScsiDs level and end at
 * a target registered under a device name, which keeps its blocks in an image file and fails on
 * request. The tape record carries state from call to call, above all first_block, the cached
 * position, where -1 means unknown. A test usually clears the command log, injects a fault, makes
 * its call and compares the log. Where a reply has to be altered, a wrapper around the simulator
 * is registered under the same name before the tape is opened again.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "ddr/scsitape/scsi_ds.h"
#include "ddr/scsitape/scsi_if.h"
#include "ddr/scsitape/scsi_lib.h"
#include "ddr/scsitape/scsi_req.h"
#include "platform/dslib/dslib.h"
#include "platform/dslib/dslib_sim.h"

namespace {

constexpr uint32_t B = DsSimTape::BlockBytes;
using Fault = DsSimTape::Fault;
using Kind = DsSimTape::FaultKind;

// Counts the pauses taken for a busy device. SetUp installs countPause as the pause hook, so the
// tests do not wait, and sets the count back to 0.
int pauses = 0;
void countPause() { ++pauses; }

// Repeatable bytes in which neighbouring blocks differ: moving i on by 8192 adds 2654435761 to the
// shifted value, which is 0xB1 in the low byte. Data read from the block next to the right one
// therefore fails a comparison. The sequence comes round again after 256 blocks.
std::vector<uint8_t> pattern(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t((i * 2654435761u + seed) >> 13);
  return v;
}

// A path that does not open gives an empty vector, just as an empty file does.
std::vector<uint8_t> readAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// A loaded recorder of 8192-byte blocks on an image file, opened through the block
// interface as device type 2.
class Tape : public ::testing::Test {
 protected:
  // The image and its marks file are removed before the simulator is made, so no test sees the
  // tape of an earlier one. The target has to be registered and loaded before the open, which
  // learns the block length and position from it. The log is cleared last, leaving out the
  // commands of the open.
  void SetUp() override {
    image_ = std::string(ZELKO_TEST_TMP) + "/tape.img";
    std::remove(image_.c_str());
    std::remove((image_ + ".marks").c_str());
    sim_ = std::make_shared<DsSimTape>(image_);
    DsSimRegister(device_, sim_);
    ScsiDsBusyPause = countPause;
    pauses = 0;
    sim_->setLoaded(true);
    ASSERT_EQ(ScsiIfOpen(&t_, device_, 2), 0u);
    ASSERT_EQ(t_.block_length, int32_t(B));
    ASSERT_EQ(t_.first_block, 0);
    sim_->clearCommands();
  }
  // Closes while the name is still registered. Tests that put a wrapper under the same name are
  // cleaned up by this too.
  void TearDown() override {
    ScsiIfClose(&t_);
    DsSimUnregister(device_);
  }

  // Opcodes (and for READ and WRITE the block counts) the tape saw.
  std::vector<std::string> seen() const {
    std::vector<std::string> out;
    for (const auto& c : sim_->commands()) {
      char s[32];
      // The count is the 24-bit big-endian field in bytes 2 to 4, so 00 07 FF prints as 2047.
      // Other commands appear as their opcode in hex, for example 2B for a locate, 03 for request
      // sense and 1B for a load.
      if (c.cdb[0] == 0x08 || c.cdb[0] == 0x0A)
        std::snprintf(s, sizeof s, "%s %u", c.cdb[0] == 0x08 ? "READ" : "WRITE",
                      unsigned(c.cdb[2] << 16 | c.cdb[3] << 8 | c.cdb[4]));
      else
        std::snprintf(s, sizeof s, "%02X", c.cdb[0]);
      out.push_back(s);
    }
    return out;
  }

  const char* device_ = "/dev/scsi/sim-dst0";
  std::string image_;
  std::shared_ptr<DsSimTape> sim_;
  ScsiTapeStruct t_;
};

TEST_F(Tape, LongRunsGoAsCommandsOf2047BlocksAtTheirOffsets) {
  // 5000 blocks split into 2047 + 2047 + 906. One locate serves the whole run, because each
  // command leaves the tape where the next one starts.
  auto data = pattern(size_t(5000) * B, 7);
  ASSERT_EQ(ScsiIfWrite(&t_, 100, data.data(), 5000), 0u);
  EXPECT_EQ(seen(), (std::vector<std::string>{"2B", "WRITE 2047", "WRITE 2047", "WRITE 906"}));
  // 100 + 5000. The read at 100 below therefore needs a locate of its own.
  EXPECT_EQ(t_.first_block, 5100);
  sim_->clearCommands();
  std::vector<uint8_t> back(data.size());
  ASSERT_EQ(ScsiIfRead(&t_, 100, back.data(), 5000), 0u);
  EXPECT_EQ(seen(), (std::vector<std::string>{"2B", "READ 2047", "READ 2047", "READ 906"}));
  EXPECT_TRUE(back == data);
  for (const auto& c : sim_->commands()) EXPECT_EQ(c.timeout, ScsiDsTimeout);
}

TEST_F(Tape, TheCachedPositionSavesLocatesUntilAFailure) {
  std::vector<uint8_t> buf(size_t(10) * B);
  ASSERT_EQ(ScsiIfWrite(&t_, 0, pattern(size_t(100) * B, 1).data(), 100), 0u);
  sim_->clearCommands();
  ASSERT_EQ(ScsiIfRead(&t_, 0, buf.data(), 10), 0u);  // the write left the position at 100
  // The read before it ended at block 10, so the cached position already matches and no locate is
  // sent.
  ASSERT_EQ(ScsiIfRead(&t_, 10, buf.data(), 10), 0u);
  ASSERT_EQ(ScsiIfRead(&t_, 20, buf.data(), 0), 0u);  // positions only
  EXPECT_EQ(seen(), (std::vector<std::string>{"2B", "READ 10", "READ 10"}));

  sim_->clearCommands();
  // The values are the kind of fault, the opcode it waits for, how many times it strikes, the
  // sense key, the additional code and qualifier, and the device code.
  sim_->inject({Kind::Sense, 0x08, 1, 0x3, 0x11, 0x00, 0x0008});
  ScsiResult r = ScsiIfRead(&t_, 20, buf.data(), 10);
  EXPECT_EQ(r, 0x00081861u);  // medium error, unrecovered read, device code 08
  EXPECT_EQ(t_.first_block, -1);
  // The failure made the position unknown, so this read locates first. The log shows the failed
  // READ, the request sense it led to, then the locate and the READ at 30.
  ASSERT_EQ(ScsiIfRead(&t_, 30, buf.data(), 10), 0u);
  EXPECT_EQ(seen(), (std::vector<std::string>{"READ 10", "03", "2B", "READ 10"}));
  EXPECT_EQ(t_.first_block, 40);
}

TEST_F(Tape, AShortReadWithoutCheckConditionFails) {
  std::vector<uint8_t> buf(size_t(4) * B);
  ASSERT_EQ(ScsiIfWrite(&t_, 0, buf.data(), 4), 0u);
  // The last value is the number of bytes held back: the command moves 4 * 8192 - 100 bytes. With
  // no check condition there is no sense to translate, so the byte count alone has to reveal the
  // failure.
  sim_->inject({Kind::ShortRead, 0x08, 1, 0, 0, 0, 0, 100});
  EXPECT_EQ(ScsiIfRead(&t_, 0, buf.data(), 4), SCSI_S_READ_ERROR);
  EXPECT_EQ(t_.first_block, -1);
  // The fault was set for one command, so the repeat goes through, starting from an unknown
  // position.
  EXPECT_EQ(ScsiIfRead(&t_, 0, buf.data(), 4), 0u);
}

TEST_F(Tape, AShortWriteWithoutCheckConditionFails) {
  std::vector<uint8_t> buf(size_t(4) * B);
  // As for the short read, 100 bytes are missing and the status gives no hint of it. The position
  // is dropped because the tape may not stand at block 4.
  sim_->inject({Kind::ShortWrite, 0x0A, 1, 0, 0, 0, 0, 100});
  EXPECT_EQ(ScsiIfWrite(&t_, 0, buf.data(), 4), SCSI_S_WRITE_ERROR);
  EXPECT_EQ(t_.first_block, -1);
  EXPECT_EQ(ScsiIfWrite(&t_, 0, buf.data(), 4), 0u);
}

TEST_F(Tape, BusyAndIoctlFailuresGiveTheTransportTranslation) {
  // Three BUSY replies use up the three attempts of this layer, with a pause for each, and the
  // call then gives up with -1.
  sim_->inject({Kind::Busy, 0x00, 3});
  EXPECT_EQ(ScsiDsTestUnitReady(&t_), -1);
  EXPECT_EQ(pauses, 3);
  EXPECT_EQ(sim_->commands().size(), 3u);

  sim_->inject({Kind::Busy, 0x00, 3});
  // The request layer tries once, so one of the three BUSY replies ends this call. The other two
  // are left for the library call after it, which repeats the command until the device is ready.
  EXPECT_EQ(ScsiReqTestUnitReady(&t_), ScsiStatusReturn(0, STA_BUSY));
  EXPECT_EQ(ScsiPrimary(ScsiLibTestUnitReady(&t_)), 0u) << "busy twice, then ready";

  sim_->clearCommands();
  // A failing ioctl never delivers the command, which is why the log stays empty. The library call
  // takes the first failure without repeating it, and the request call takes the second.
  sim_->inject({Kind::IoctlFails, 0x12, 2});
  EXPECT_EQ(ScsiLibInquiry(&t_), 0x00008130u);
  EXPECT_TRUE(sim_->commands().empty());
  EXPECT_EQ(ScsiReqInquiry(&t_), 0x00008130u) << "one try only: the second failure is left";
  EXPECT_EQ(ScsiReqInquiry(&t_), 0u);
}

TEST_F(Tape, RetryClasses) {
  // A positioning operation that meets NOT READY loads the medium and tries again.
  sim_->inject({Kind::Sense, 0x2B, 1, 0x2, 0x04, 0x00, 0});
  // The opcodes below tell the path: the locate fails, 03 fetches the sense, 1B loads the medium,
  // and 2B is sent again.
  EXPECT_EQ(ScsiLibLocate(&t_, 0, 0, 77), 0u);
  EXPECT_EQ(t_.reloaded, 0) << "cleared by the decision after the successful retry";
  EXPECT_EQ(seen(), (std::vector<std::string>{"2B", "03", "1B", "2B"}));
  EXPECT_EQ(sim_->position(), 77u);

  // A transport operation fails at once.
  sim_->clearCommands();
  sim_->inject({Kind::Sense, 0x12, 1, 0x2, 0x04, 0x00, 0});
  EXPECT_EQ(ScsiPrimary(ScsiLibInquiry(&t_)), SCSI_S_SK_NOT_READY);
  EXPECT_EQ(seen(), (std::vector<std::string>{"12", "03"}));

  // A lasting time-out is tried six times.
  sim_->clearCommands();
  // 100 is far more than the number of tries, so the six commands come from the retry limit and
  // not from the fault running out.
  sim_->inject({Kind::Timeout, 0x12, 100});
  EXPECT_EQ(ScsiPrimary(ScsiLibInquiry(&t_)), SCSI_S_DSRT_TIMEOUT);
  EXPECT_EQ(sim_->commands().size(), 6u);
}

TEST_F(Tape, RepliesDecodeIntoTheRecord) {
  // READ POSITION under CHECK CONDITION updates the position before the sense.
  sim_->setLoaded(true);  // the medium rewinds
  ASSERT_EQ(ScsiLibLocate(&t_, 0, 0, 1234), 0u);
  // A wrong value is planted in the cache, so 1234 can come only from the reply that arrived with
  // the unit attention.
  t_.first_block = 0;
  sim_->inject({Kind::Sense, 0x34, 1, 0x6, 0x29, 0x00, 0});
  EXPECT_EQ(ScsiPrimary(ScsiReqReadPosition(&t_, 0, 1)), SCSI_S_SK_UNIT_ATTENTION);
  EXPECT_EQ(t_.first_block, 1234);

  // The recorder's 28 bytes carry the vendor fields; the standard 20 leave them as they were.
  ASSERT_EQ(ScsiReqReadPosition(&t_, 0, 1), 0u);
  EXPECT_EQ(t_.position_vendor1, 1);
  // The recorder sent 1 for this field, so 77 surviving shows that the shorter reply did not write
  // it. first_block lies within both reply sizes and moves on to 99.
  t_.position_vendor1 = 77;
  ASSERT_EQ(ScsiLibLocate(&t_, 0, 0, 99), 0u);
  ASSERT_EQ(ScsiReqReadPosition(&t_, 0, 0), 0u);
  EXPECT_EQ(t_.first_block, 99);
  EXPECT_EQ(t_.position_vendor1, 77);

  // A mode-sense reply without block descriptor keeps the block length.
  sim_->setBlockDescriptor(false);
  // Differs from the tape's 8192, so any block length taken from the reply would show.
  t_.block_length = 4096;
  EXPECT_EQ(ScsiLibModeSense(&t_, 2, 0x3F, 0), 0u);
  EXPECT_EQ(t_.block_length, 4096);
  sim_->setBlockDescriptor(true);
  EXPECT_EQ(ScsiLibModeSense(&t_, 2, 0x3F, 0), 0u);
  EXPECT_EQ(t_.block_length, int32_t(B));
  EXPECT_EQ(t_.density, 0x80);

  EXPECT_EQ(ScsiLibReadBlockLimit(&t_), 0u);
  EXPECT_EQ(t_.max_block_length, int32_t(B));
  EXPECT_EQ(t_.min_block_length, int32_t(B));
}

// Works without the fixture, whose tape is already loaded. An unknown device type still leaves an
// initialised record with no request attached. An open that ends in NOT READY leaves a record that
// can be used and closed, but its block length stays 0.
TEST(TapeOpen, UnknownTypeAndAbsentMedium) {
  ScsiTapeStruct t;
  EXPECT_EQ(ScsiIfOpen(&t, "/dev/scsi/none", 3), SCSI_S_UNSUPPORTED_DEVICE_TYPE);
  EXPECT_EQ(t.request, nullptr);
  EXPECT_EQ(t.fixed_length, 1);
  EXPECT_EQ(t.first_block, -1);

  std::string image = std::string(ZELKO_TEST_TMP) + "/unloaded.img";
  auto sim = std::make_shared<DsSimTape>(image);
  DsSimRegister("/dev/scsi/sim-unloaded", sim);
  EXPECT_EQ(ScsiPrimary(ScsiIfOpen(&t, "/dev/scsi/sim-unloaded", 2)), SCSI_S_SK_NOT_READY);
  EXPECT_EQ(t.block_length, 0);
  uint8_t block[B];
  // Locating loads the medium; with no block length learnt no READ is sent.
  EXPECT_EQ(ScsiIfRead(&t, 0, block, 1), SCSI_S_READ_LENGTH_0);
  // Still at the first block: nothing was transferred after the locate.
  EXPECT_EQ(sim->position(), 0u);
  EXPECT_EQ(ScsiIfClose(&t), 0u);
  EXPECT_STREQ(t.device_name, "");
  DsSimUnregister("/dev/scsi/sim-unloaded");
}

TEST_F(Tape, BufferTransfersMoveWholeBlocks) {
  auto data = pattern(24576, 3);
  ASSERT_EQ(ScsiIfWrite(&t_, 0, data.data(), 3), 0u);
  ASSERT_EQ(ScsiLibLocate(&t_, 0, 0, 0), 0u);
  sim_->clearCommands();
  std::vector<uint8_t> buf(24576);
  uint32_t got = 0;
  // Sizes are rounded up to whole blocks: 20000 bytes need three blocks, so 24576 bytes arrive.
  // The buffer must have room for the rounded size, not just for the bytes asked for.
  EXPECT_EQ(ScsiLibReadBuffer(&t_, buf.data(), 20000, &got), 0u);
  EXPECT_EQ(got, 24576u);
  EXPECT_EQ(seen(), (std::vector<std::string>{"READ 3"}));

  struct Case {
    const char* name;
    // bufferSize tells how far the source may be read. With 24576 bytes present, the 20000 go out
    // as three blocks in one command. With only 20000, two blocks cover 16384 bytes and the last
    // 3616 go as a separate block, because a third block taken from the source would run past its
    // end.
    int32_t bytes, bufferSize;
    std::vector<std::string> commands;
  } cases[] = {
      {"20000 from a 20000-byte buffer", 20000, 20000, {"WRITE 2", "WRITE 1"}},
      {"20000 from a 24576-byte buffer", 20000, 24576, {"WRITE 3"}},
      {"100 from a 100-byte buffer", 100, 100, {"WRITE 1"}},
      {"whole blocks", 16384, 16384, {"WRITE 2"}},
  };
  for (const auto& c : cases) {
    // Buffer transfers start wherever the tape stands, so every case first returns to block 0.
    ASSERT_EQ(ScsiLibLocate(&t_, 0, 0, 0), 0u);
    sim_->clearCommands();
    auto src = pattern(size_t(c.bufferSize), uint32_t(c.bytes));
    EXPECT_EQ(ScsiLibWriteBuffer(&t_, src.data(), c.bytes, c.bufferSize), 0u) << c.name;
    EXPECT_EQ(seen(), c.commands) << c.name;
    auto tape = readAll(image_);
    // The image can be longer than the request through rounding and earlier writes, so the size is
    // only a lower bound and just the requested bytes are compared.
    ASSERT_GE(tape.size(), size_t(c.bytes)) << c.name;
    EXPECT_TRUE(std::equal(src.begin(), src.begin() + c.bytes, tape.begin())) << c.name;
  }
  // A length of 0 gives no number of blocks to move, so both directions refuse it with the same
  // result.
  t_.block_length = 0;
  EXPECT_EQ(ScsiLibWriteBuffer(&t_, buf.data(), 100, 100), SCSI_S_BLOCK_LENGTH_0);
  EXPECT_EQ(ScsiLibReadBuffer(&t_, buf.data(), 100, &got), SCSI_S_BLOCK_LENGTH_0);
}

TEST_F(Tape, AShortChunkEndsTheRunSoWhatMovedIsContiguous) {
  auto data = pattern(size_t(4) * B, 9);
  ASSERT_EQ(ScsiIfWrite(&t_, 0, data.data(), 4), 0u);
  ASSERT_EQ(ScsiLibLocate(&t_, 0, 0, 0), 0u);
  t_.max_blocks = 2;  // the buffer's four blocks go as two commands
  sim_->clearCommands();
  sim_->inject({Kind::ShortRead, 0x08, 1, 0, 0, 0, 0, 100});
  std::vector<uint8_t> buf(size_t(4) * B, 0xEE);
  uint32_t got = 0;
  EXPECT_EQ(ScsiLibReadBuffer(&t_, buf.data(), int32_t(buf.size()), &got), 0u);
  // 16384 - 100 = 16284 bytes. A second READ would place its data at offset 16384 and leave a gap
  // of 100 bytes, so the run stops. The result is still 0, unlike that of ScsiIfRead, and the
  // caller has to look at the count.
  EXPECT_EQ(got, 2 * B - 100);
  EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + got, data.begin()));
  EXPECT_EQ(seen(), (std::vector<std::string>{"READ 2"}));
}

// The simulated tape, but REQUEST SENSE answered with a good status and no bytes while muted.
struct MutedSense : DsTarget {
  std::shared_ptr<DsSimTape> tape;
  bool muted = false;
  explicit MutedSense(std::shared_ptr<DsSimTape> t) : tape(std::move(t)) {}
  void execute(dsreq& r) override {
    // A muted request sense does not reach the tape; everything else does, so injected faults work
    // as before.
    if (!muted || r.ds_cmdbuf[0] != 0x03) return tape->execute(r);
    // The request looks successful, and only the zero count tells that the sense buffer received
    // nothing.
    r.ds_status = STA_GOOD, r.ds_ret = DSRT_SHORT, r.ds_datasent = 0;
  }
  int control(unsigned long request, void* arg) override { return tape->control(request, arg); }
};

TEST_F(Tape, ASenseReplyWithoutBytesIsNoEarlierSense) {
  // The fixture opened the bare tape. Closing, registering the wrapper under the same name and
  // opening again puts the wrapper in the path.
  ScsiIfClose(&t_);
  auto muted = std::make_shared<MutedSense>(sim_);
  DsSimRegister(device_, muted);
  ASSERT_EQ(ScsiIfOpen(&t_, device_, 2), 0u);
  ASSERT_EQ(ScsiIfWrite(&t_, 0, pattern(size_t(2) * B, 4).data(), 2), 0u);
  ASSERT_EQ(ScsiLibLocate(&t_, 0, 0, 0), 0u);
  std::vector<uint8_t> buf(B);
  uint32_t got = 0;
  // A filemark, sensed whole.
  sim_->inject({Kind::Sense, 0x08, 1, 0x0, 0x00, 0x01, 0});
  // This puts a complete filemark sense into the record, where it could be mistaken for the answer
  // to the next failure.
  EXPECT_EQ(ScsiLibReadBuffer(&t_, buf.data(), int32_t(B), &got), uint32_t(SCSI_S_AS_FILEMARK_DETECT));
  // A medium error whose sense does not come: a failed sense, not the filemark again.
  muted->muted = true;
  sim_->inject({Kind::Sense, 0x08, 1, 0x3, 0x11, 0x00, 0});
  EXPECT_EQ(ScsiLibReadBuffer(&t_, buf.data(), int32_t(B), &got), SCSI_S_REQUESTSENSE_ERROR);
}

// The simulated tape, with its list of log pages cut after the first two codes.
struct CutPageList : DsTarget {
  std::shared_ptr<DsSimTape> tape;
  explicit CutPageList(std::shared_ptr<DsSimTape> t) : tape(std::move(t)) {}
  void execute(dsreq& r) override {
    tape->execute(r);
    // Opcode 4D with page code 0 asks for the list of pages. Six bytes are the four-byte header
    // and two page codes. The length inside the header is not changed, so it promises more codes
    // than arrived.
    if (r.ds_cmdbuf[0] == 0x4D && (r.ds_cmdbuf[2] & 0x3F) == 0 && r.ds_datasent > 6) r.ds_datasent = 6;
  }
  int control(unsigned long request, void* arg) override { return tape->control(request, arg); }
};

TEST_F(Tape, OnlyTheLogPagesTheDeviceListedAreAskedFor) {
  ScsiIfClose(&t_);
  DsSimRegister(device_, std::make_shared<CutPageList>(sim_));
  ASSERT_EQ(ScsiIfOpen(&t_, device_, 2), 0u);
  // A loop that trusted the stated length would go on to seven codes that were never received.
  sim_->setLogPages(9);  // the list's length still says nine
  sim_->clearCommands();
  EXPECT_EQ(ScsiLibLogSenseAll(&t_, 1), 0u);
  EXPECT_EQ(seen(), (std::vector<std::string>{"4D", "4D", "4D"})) << "the list, then its two codes";
}

TEST_F(Tape, FilesCopyToTapeAndBack) {
  std::string dir = ZELKO_TEST_TMP;
  std::vector<uint8_t> buf(size_t(2) * B);

  // A disk file of whole blocks comes back the same.
  auto data = pattern(size_t(5) * B, 11);
  { std::ofstream(dir + "/in.dat", std::ios::binary).write(reinterpret_cast<const char*>(data.data()), long(data.size())); }
  // The buffer holds two blocks, so five blocks go out as 2, 2 and 1. The filemark, opcode 10,
  // marks the end of the file for the read below.
  ASSERT_EQ(ScsiLibWriteFile(&t_, (dir + "/in.dat").c_str(), buf.data(), int32_t(buf.size())), 0u);
  EXPECT_EQ(seen(), (std::vector<std::string>{"WRITE 2", "WRITE 2", "WRITE 1", "10"}));
  ASSERT_EQ(ScsiLibLocate(&t_, 0, 0, 0), 0u);
  ASSERT_EQ(ScsiLibReadFile(&t_, (dir + "/out.dat").c_str(), buf.data(), int32_t(buf.size())), 0u);
  EXPECT_TRUE(readAll(dir + "/out.dat") == data);

  // An empty file gives a filemark alone; reading it back gives an empty file and 0300.
  ASSERT_EQ(ScsiLibLocate(&t_, 0, 0, 0), 0u);
  sim_->clearCommands();
  { std::ofstream(dir + "/empty.dat"); }
  EXPECT_EQ(ScsiLibWriteFile(&t_, (dir + "/empty.dat").c_str(), buf.data(), int32_t(buf.size())), 0u);
  EXPECT_EQ(seen(), (std::vector<std::string>{"10"}));
  ASSERT_EQ(ScsiLibLocate(&t_, 0, 0, 0), 0u);
  // A filemark met before any data is passed back to the caller. In the copy above it came after
  // data and the result was 0.
  EXPECT_EQ(ScsiLibReadFile(&t_, (dir + "/back.dat").c_str(), buf.data(), int32_t(buf.size())), 0x0300u);
  EXPECT_TRUE(readAll(dir + "/back.dat").empty());

  EXPECT_EQ(ScsiLibWriteFile(&t_, (dir + "/missing.dat").c_str(), buf.data(), 16384),
            SCSI_S_WRITEFILE_UNIXOPEN_ERROR);
  // The directory is missing as well, because a file that merely did not exist would be created
  // for writing.
  EXPECT_EQ(ScsiLibReadFile(&t_, (dir + "/no/such/dir.dat").c_str(), buf.data(), 16384),
            SCSI_S_READFILE_UNIXOPEN_ERROR);
}

TEST_F(Tape, AFilemarkPartWayThroughABufferKeepsTheDataBeforeIt) {
  std::string dir = ZELKO_TEST_TMP;
  auto data = pattern(size_t(3) * B, 5);
  { std::ofstream(dir + "/three.dat", std::ios::binary).write(reinterpret_cast<const char*>(data.data()), long(data.size())); }
  // Room for five blocks while the file has three, so the first read runs into the filemark with
  // three good blocks already in the buffer. They must be written out before the filemark ends the
  // copy.
  std::vector<uint8_t> buf(size_t(5) * B);
  ASSERT_EQ(ScsiLibWriteFile(&t_, (dir + "/three.dat").c_str(), buf.data(), int32_t(buf.size())), 0u);
  ASSERT_EQ(ScsiLibLocate(&t_, 0, 0, 0), 0u);
  ASSERT_EQ(ScsiLibReadFile(&t_, (dir + "/three.out").c_str(), buf.data(), int32_t(buf.size())), 0u);
  EXPECT_TRUE(readAll(dir + "/three.out") == data);
}

TEST_F(Tape, FormatListAndLogPages) {
  uint8_t list[ScsiFormatListBytes];
  ScsiFormatList("ABC", list);
  std::vector<uint8_t> want(80, 0);
  const uint8_t head[] = {0x4F, 0x00, 0x10, 0x08, 0x80, 0, 0, 0, 0, 0x00, 0x20, 0x00,
                          0x11, 0x06, 0x00, 0x00, 0x90, 0x03, 0, 0, 0x2A, 0x3A};
  std::copy(std::begin(head), std::end(head), want.begin());
  want[32] = 0x41, want[33] = 0x42, want[34] = 0x43;
  want[43] = 0xE1, want[46] = 0x1A, want[47] = 0xF4;
  EXPECT_EQ(std::vector<uint8_t>(list, list + 80), want);
  ScsiFormatList("ABCDEFGH", list);
  // The name field takes six characters: of ABCDEFGH, ABCDEF is kept and byte 38 stays 0.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(list + 32), 7), std::string("ABCDEF\0", 7));

  ASSERT_EQ(ScsiIfFormat(&t_, "ABC"), 0u);
  EXPECT_EQ(sim_->lastModeSelect(), want);
  // 15 sends the format list, and 34 then reads the position again.
  EXPECT_EQ(seen(), (std::vector<std::string>{"15", "34"}));

  sim_->clearCommands();
  sim_->setLogPages(9);
  EXPECT_EQ(ScsiLibLogSenseAll(&t_, 1), 0u);
  // One command for the list and six for pages: although nine pages are listed, reading stops
  // after the sixth.
  EXPECT_EQ(sim_->commands().size(), 7u);
  EXPECT_EQ(t_.log_page_data[0], 0x07) << "the sixth listed page is the last read";

  EXPECT_EQ(ScsiLibDsSetFlag(&t_, 0x10), 0u);
  EXPECT_EQ(ScsiDsConfigDataGet(&t_), 0u);
}

// The simulated tape whose READ POSITION replies come back GOOD but cut to `keep` bytes.
struct ShortPosition : DsTarget {
  std::shared_ptr<DsSimTape> tape;
  // 28 is the full reply, so nothing is cut until a test lowers it. It can be changed while the
  // tape is open.
  uint32_t keep = 28;
  explicit ShortPosition(std::shared_ptr<DsSimTape> t) : tape(std::move(t)) {}
  void execute(dsreq& r) override {
    tape->execute(r);
    // The tape has already answered, so only the count and return code change. Bytes past the
    // count may still lie in the caller's buffer, and a decoder must go by the count. Replies with
    // another status pass unchanged.
    if (r.ds_cmdbuf[0] == 0x34 && r.ds_status == STA_GOOD && r.ds_datasent > keep) {
      r.ds_datasent = keep;
      r.ds_ret = DSRT_SHORT;
    }
  }
  int control(unsigned long request, void* arg) override { return tape->control(request, arg); }
};

// A position reply too short to hold the first block leaves the cached position unknown, so
// the next transfer locates first: after a load (which rewinds) and after an open on a drive
// left elsewhere, each block read is the block asked for.
TEST_F(Tape, AShortPositionReplyLeavesThePositionUnknown) {
  ScsiIfClose(&t_);
  auto cut = std::make_shared<ShortPosition>(sim_);
  DsSimRegister(device_, cut);
  ASSERT_EQ(ScsiIfOpen(&t_, device_, 2), 0u);
  std::vector<uint8_t> blocks(size_t(4) * B);
  // Block i is filled with 0xA0 + i, so a single byte tells which block was read.
  for (uint32_t i = 0; i < 4; ++i) std::fill_n(blocks.begin() + i * B, B, uint8_t(0xA0 + i));
  ASSERT_EQ(ScsiIfWrite(&t_, 0, blocks.data(), 4), 0u);
  struct Case {
    // The first block number occupies bytes 4 to 7 of the reply. Seven bytes lack its last byte
    // and leave it unknown, while 19 contain it, even though they fall short of the standard 20.
    uint32_t keep;
    bool reopen;  // else a load
    int32_t cached;  // the first block taken from the reply, -1 unknown
  } cases[] = {{0, false, -1}, {7, false, -1}, {19, false, 0}, {0, true, -1}, {7, true, -1}, {19, true, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.keep) + (c.reopen ? " reopen" : " load"));
    cut->keep = 28;
    // Done with full replies. It leaves the tape at block 2, which a reopen finds again, while a
    // load rewinds to 0; hence the cached values 2 and 0 for 19 bytes.
    ASSERT_EQ(ScsiLibLocate(&t_, 0, 0, 2), 0u);
    if (c.reopen) {
      ScsiIfClose(&t_);
      cut->keep = c.keep;
      ASSERT_EQ(ScsiIfOpen(&t_, device_, 2), 0u);
    } else {
      cut->keep = c.keep;
      ASSERT_EQ(ScsiIfLoad(&t_), 0u);
    }
    EXPECT_EQ(t_.first_block, c.cached);
    // The tape stands at 0 or 2 before the first read and at 4 before the second, so a read that
    // left out its locate would not return the block asked for.
    for (int32_t want : {3, 1}) {
      std::vector<uint8_t> buf(B, 0);
      ASSERT_EQ(ScsiIfRead(&t_, want, buf.data(), 1), 0u);
      EXPECT_EQ(buf[0], 0xA0 + want) << "block " << want;
    }
  }
}

}  // namespace
