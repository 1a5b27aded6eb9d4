/*
 * Checks the simulated SCSI targets: environment lists that tie device paths to image files, a
 * recorder that writes and reads blocks, and a tape with filemarks and an end of data. The
 * environment tests reach a target by its path through dsopen; the others build one directly, pass
 * a dsreq to execute and read the outcome from that request. Targets found by path stay registered
 * for the process, so those tests unregister them at the end. The tape tests start without an
 * image and use Locate to set the position before a read or space command.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/dslib/dslib.h"
#include "platform/dslib/dslib_sim.h"

namespace {

TEST(DsSim, TapesNamedInTheEnvironmentAnswerTheirPathsOnly) {
  std::string image = std::string(ZELKO_TEST_TMP) + "/env.img";
  // Entries are path=image, separated by semicolons; the one for /dev/scsi/c ends at the equals
  // sign and so names no image.
  std::string list = "/dev/scsi/a=" + image + ";/dev/scsi/b=" + image + ".b;/dev/scsi/c=";
  ASSERT_EQ(setenv("ZELKO_DSLIB_TAPES", list.c_str(), 1), 0);
  auto a = DsSimFind("/dev/scsi/a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(DsSimFind("/dev/scsi/a"), a) << "one target per path, kept";
  EXPECT_NE(DsSimFind("/dev/scsi/b"), nullptr);
  EXPECT_EQ(DsSimFind("/dev/scsi/c"), nullptr) << "no image named";
  // Paths match as a whole: neither a prefix of a listed path nor a longer path that starts with
  // one finds a target.
  EXPECT_EQ(DsSimFind("/dev/scsi"), nullptr);
  EXPECT_EQ(DsSimFind("/dev/scsi/ab"), nullptr);

  // The simulated tape answers through the request entry; it is not ready until loaded.
  dsreq* r = dsopen("/dev/scsi/a", 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(testunitready00(r), STA_CHECK);
  uint8_t cmd[6];
  // 0x1B with 1 in byte 4 is the SCSI load command; it turns the unit-ready answer from check to
  // good.
  fillg0cmd(r, cmd, 0x1B, 0, 0, 0, 1, 0);
  filldsreq(r, nullptr, 0, DSRQ_READ | DSRQ_SENSE);
  EXPECT_EQ(doscsireq(dsgetfd(r), r), STA_GOOD);
  EXPECT_EQ(testunitready00(r), STA_GOOD);
  dsclose(r);
  unsetenv("ZELKO_DSLIB_TAPES");
  // The targets found are kept for the process: forgotten, a later run finds them unloaded.
  for (const char* p : {"/dev/scsi/a", "/dev/scsi/b"}) DsSimUnregister(p);
}

TEST(DsSim, RecordersNamedInTheEnvironment) {
  const std::string dir = ZELKO_TEST_TMP;
  ASSERT_EQ(setenv("ZELKO_DSLIB_A66", ("/dev/scsi/r=" + dir + "/r.img,2048").c_str(), 1), 0);
  ASSERT_EQ(setenv("ZELKO_DSLIB_QF", ("/dev/scsi/q=" + dir + "/q.img").c_str(), 1), 0);
  // The variable that names a path decides the class behind it: ZELKO_DSLIB_QF gives
  // DsSimQuickFrame and ZELKO_DSLIB_A66 gives DsSimA66.
  EXPECT_NE(dynamic_cast<DsSimQuickFrame*>(DsSimFind("/dev/scsi/q").get()), nullptr);
  ASSERT_NE(dynamic_cast<DsSimA66*>(DsSimFind("/dev/scsi/r").get()), nullptr);
  dsreq* r = dsopen("/dev/scsi/r", 0);
  ASSERT_NE(r, nullptr);
  uint8_t capacity[8] = {};
  EXPECT_EQ(readcapacity25(r, capacity, 8, 0, 0, 0), STA_GOOD);
  // Bytes 4 to 7 hold the block length, high byte first: 2048 is 00 00 08 00, so byte 6 is 0x08.
  EXPECT_EQ(capacity[6], 0x08) << "the block length chosen: 2048";
  dsclose(r);
  unsetenv("ZELKO_DSLIB_A66");
  unsetenv("ZELKO_DSLIB_QF");
  DsSimUnregister("/dev/scsi/r");
  DsSimUnregister("/dev/scsi/q");
}

// A recorder made on a relative image keeps to that file when the program changes its working
// directory (a library scan does): block 0 reads back what was written, and no empty image is
// made in the new directory.
TEST(DsSim, ARelativeImageStaysOneFileAcrossAChangeOfDirectory) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  const std::string first = std::string(ZELKO_TEST_TMP) + "/relative_first";
  const std::string second = std::string(ZELKO_TEST_TMP) + "/relative_second";
  mkdir(first.c_str(), 0700);
  mkdir(second.c_str(), 0700);
  // Sends a ten-byte write (0x2A) or read (0x28) for block 0, with a transfer length of one block
  // in byte 8.
  auto block0 = [](DsSimA66& disk, bool write, std::vector<uint8_t>& data) {
    uint8_t cdb[10] = {uint8_t(write ? 0x2A : 0x28), 0, 0, 0, 0, 0, 0, 0, 1, 0};
    dsreq r;
    r.ds_cmdbuf = cdb;
    r.ds_cmdlen = 10;
    r.ds_databuf = data.data();
    r.ds_datalen = uint32_t(data.size());
    r.ds_flags = write ? DSRQ_WRITE : DSRQ_READ;
    disk.execute(r);
    return r.ds_status;
  };
  ASSERT_EQ(chdir(first.c_str()), 0);
  // Built while the first directory is current, which fixes the file that the relative name means
  // from then on.
  DsSimA66 disk("relative.img", 512, 16);
  std::vector<uint8_t> written(512, 0x5A), read(512, 0);
  // Both statuses are kept and checked only once the old working directory is back.
  const uint8_t wrote = block0(disk, true, written);
  ASSERT_EQ(chdir(second.c_str()), 0);
  const uint8_t readBack = block0(disk, false, read);
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_EQ(wrote, STA_GOOD);
  EXPECT_EQ(readBack, STA_GOOD);
  EXPECT_EQ(read, written);
  struct stat st;
  EXPECT_NE(::stat((second + "/relative.img").c_str(), &st), 0);
}

// One command to a simulated tape with its answer and the fixed sense it left.
struct Answer {
  uint8_t status = 0;
  uint32_t datasent = 0;
  uint8_t sense[24] = {};
  uint8_t key() const { return sense[2] & 0x0F; }
  uint8_t bits() const { return sense[2] & 0xE0; }  // filemark, end of medium, wrong length
  // Sense bytes 12 and 13 as one number: 00 and 05 give 0x0005.
  uint16_t code() const { return uint16_t(sense[12] << 8 | sense[13]); }
  // Bytes 3 to 6, high byte first, read as signed: FF FF FF FF is -1, the residue of a backward
  // space one short.
  int32_t information() const { return int32_t(uint32_t(sense[3]) << 24 | sense[4] << 16 | sense[5] << 8 | sense[6]); }
};

// Runs one command to its end. The request points into the local answer and the by-value command
// bytes, so the sense lands directly in the result, and nothing may use the request after the
// return. Only 0x0A is flagged as a write; commands that carry no data go out as reads of length
// 0.
Answer Send(DsSimTape& tape, std::vector<uint8_t> cdb, uint8_t* data = nullptr, uint32_t length = 0) {
  Answer a;
  dsreq r;
  r.ds_cmdbuf = cdb.data();
  r.ds_cmdlen = uint8_t(cdb.size());
  r.ds_databuf = data;
  r.ds_datalen = length;
  r.ds_flags = DSRQ_SENSE | (cdb[0] == 0x0A ? DSRQ_WRITE : DSRQ_READ);
  r.ds_sensebuf = a.sense;
  r.ds_senselen = sizeof a.sense;
  tape.execute(r);
  a.status = r.ds_status;
  a.datasent = r.ds_datasent;
  return a;
}

constexpr uint32_t B = DsSimTape::BlockBytes;

// Fills each block with its own value so that a read shows which block it got: first 0x11 and two
// blocks give 0x11 and 0x12. The 1 in byte 1 makes the count one of blocks, not bytes. A failed
// ASSERT here leaves only this helper, and the calling test goes on.
void Write(DsSimTape& tape, uint8_t first, uint8_t blocks) {
  std::vector<uint8_t> data(size_t(blocks) * B);
  for (uint8_t i = 0; i < blocks; ++i) std::fill_n(data.begin() + size_t(i) * B, B, uint8_t(first + i));
  ASSERT_EQ(Send(tape, {0x0A, 1, 0, 0, blocks, 0}, data.data(), uint32_t(data.size())).status, STA_GOOD);
}

// A filemark takes up a block address of its own: after three blocks, one mark sits at 3 and the
// next block is 4.
void WriteMarks(DsSimTape& tape, uint8_t count) {
  ASSERT_EQ(Send(tape, {0x10, 0, 0, 0, count, 0}).status, STA_GOOD);
}

// The block address goes into bytes 3 to 6, high byte first.
Answer Locate(DsSimTape& tape, uint32_t block) {
  return Send(tape,
              {0x2B, 0, 0, uint8_t(block >> 24), uint8_t(block >> 16), uint8_t(block >> 8), uint8_t(block), 0, 0, 0});
}

class SimTape : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time off each other's image.
    image = std::string(ZELKO_TEST_TMP) + "/simtape" + std::to_string(getpid()) + ".img";
    unlink(image.c_str());
    unlink((image + ".marks").c_str());
  }
  void TearDown() override {
    unlink(image.c_str());
    unlink((image + ".marks").c_str());
  }
  // Each call makes a new drive on the same image, already loaded, so no load command is needed
  // before the first read.
  std::unique_ptr<DsSimTape> load() {
    auto t = std::make_unique<DsSimTape>(image);
    t->setLoaded(true);
    return t;
  }
  std::string image;
};

TEST_F(SimTape, AMediumRecordedOverReadsTheSameOnANewDrive) {
  // An image of ten blocks made by an earlier run, each block filled with its number + 0xA0.
  {
    // Written as a plain file, with no .marks file beside it, so the drive has to take it as ten
    // blocks without filemarks.
    const int fd = open(image.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    for (uint8_t i = 0; i < 10; ++i) {
      const std::vector<uint8_t> block(B, uint8_t(0xA0 + i));
      ASSERT_EQ(write(fd, block.data(), B), ssize_t(B));
    }
    close(fd);
  }
  const struct {
    uint32_t block;
    uint8_t status, key, bits;
    uint16_t code;
    uint8_t first;  // the first byte read, for a block
  } rows[] = {
      {0, STA_GOOD, 0, 0, 0, 0x11},
      {1, STA_GOOD, 0, 0, 0, 0x12},
      {2, STA_CHECK, 0x0, 0x80, 0x0001, 0},  // the filemark
      {3, STA_CHECK, 0x8, 0, 0x0005, 0},     // end of data: what followed is gone
      {9, STA_CHECK, 0x8, 0, 0x0005, 0},
  };
  const auto check = [&](DsSimTape& tape, const char* drive) {
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(drive) + ", block " + std::to_string(row.block));
      // Locating succeeds even at blocks 3 and 9, beyond the end of data; it is the read that
      // follows which reports the end.
      ASSERT_EQ(Locate(tape, row.block).status, STA_GOOD);
      std::vector<uint8_t> in(B);
      const Answer a = Send(tape, {0x08, 1, 0, 0, 1, 0}, in.data(), B);
      EXPECT_EQ(a.status, row.status);
      if (row.status == STA_GOOD) {
        EXPECT_EQ(a.datasent, B);
        EXPECT_EQ(in[0], row.first);
        // The first and last bytes together show that the whole block came from one recording.
        EXPECT_EQ(in[B - 1], row.first);
      } else {
        EXPECT_EQ(a.datasent, 0u);
        EXPECT_EQ(a.key(), row.key);
        EXPECT_EQ(a.bits(), row.bits);
        EXPECT_EQ(a.code(), row.code);
      }
    }
  };
  {
    auto first = load();
    // The earlier recording reads to its last block.
    ASSERT_EQ(Locate(*first, 9).status, STA_GOOD);
    std::vector<uint8_t> in(B);
    ASSERT_EQ(Send(*first, {0x08, 1, 0, 0, 1, 0}, in.data(), B).status, STA_GOOD);
    EXPECT_EQ(in[0], 0xA9);
    // Recorded over from the start: two blocks and a filemark.
    ASSERT_EQ(Send(*first, {0x01, 0, 0, 0, 0, 0}).status, STA_GOOD);
    Write(*first, 0x11, 2);
    WriteMarks(*first, 1);
    check(*first, "the drive that recorded");
  }
  // The first drive is destroyed by now, so the shortened recording and its filemark can only come
  // from what it left on disk.
  auto second = load();
  check(*second, "a new drive on the same image");
}

TEST_F(SimTape, SpaceStopsAtFilemarksAndTheEndsOfTheRecordedData) {
  // Blocks 0-2, a filemark at 3, blocks 4-5; the data ends at 6.
  auto tape = load();
  Write(*tape, 1, 3);
  WriteMarks(*tape, 1);
  Write(*tape, 4, 2);
  constexpr uint8_t Good = STA_GOOD, Check = STA_CHECK, Filemark = 0x80, Eom = 0x40;
  // The residue is the count asked for less the blocks or marks passed. Five blocks from 0 pass
  // blocks 0 to 2, then stop beyond the mark at 4 with 5 - 3 = 2 left. Three back from 6 pass
  // blocks 5 and 4, then stop on the near side of the mark, at 3, with -1 left.
  const struct {
    const char* what;
    uint8_t code;
    int32_t count;
    uint32_t from;
    uint8_t status, key, bits;
    uint16_t asc;
    int32_t residue;
    uint32_t to;
  } rows[] = {
      {"blocks within a file", 0, 2, 0, Good, 0, 0, 0, 0, 2},
      {"no blocks", 0, 0, 1, Good, 0, 0, 0, 0, 1},
      {"blocks over a filemark", 0, 5, 0, Check, 0x0, Filemark, 0x0001, 2, 4},
      {"blocks past the end of data", 0, 3, 4, Check, 0x8, 0, 0x0005, 1, 6},
      {"blocks back over a filemark", 0, -3, 6, Check, 0x0, Filemark, 0x0001, -1, 3},
      {"blocks back past the beginning", 0, -3, 2, Check, 0x0, Eom, 0x0004, -1, 0},
      {"one filemark", 1, 1, 0, Good, 0, 0, 0, 0, 4},
      {"filemarks past the end of data", 1, 2, 0, Check, 0x8, 0, 0x0005, 1, 6},
      {"a filemark back", 1, -1, 6, Good, 0, 0, 0, 0, 3},
      {"filemarks back past the beginning", 1, -2, 6, Check, 0x0, Eom, 0x0004, -1, 0},
      {"to the end of data", 3, 0, 0, Good, 0, 0, 0, 0, 6},
      {"sequential filemarks: not supported", 2, 1, 1, Check, 0x5, 0, 0x2400, 0, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // Each row sets its own start, so a stop in one row does not shift the next.
    ASSERT_EQ(Locate(*tape, row.from).status, STA_GOOD);
    // The count is a 24-bit two's complement number: -3 becomes 0xFFFFFD and is sent as FF FF FD.
    const uint32_t n = uint32_t(row.count) & 0xFFFFFF;
    const Answer a = Send(*tape, {0x11, row.code, uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n), 0});
    EXPECT_EQ(a.status, row.status);
    EXPECT_EQ(tape->position(), row.to);
    if (row.status != STA_CHECK) continue;
    EXPECT_EQ(a.key(), row.key);
    EXPECT_EQ(a.bits(), row.bits);
    EXPECT_EQ(a.code(), row.asc);
    // The refused command (key 5) moves nothing, so it has no residue to compare; its position
    // stays at 1.
    if (row.key != 0x5) {
      EXPECT_EQ(a.sense[0] & 0x80, 0x80) << "the residue is valid";
      EXPECT_EQ(a.information(), row.residue);
    }
  }
}

}  // namespace
