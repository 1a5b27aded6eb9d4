// The SCSI transfer drivers against simulated targets: the A66 and the QuickFrame behind the
// request library, the WSD and the Accom on simulated raw device files, the DST600 on a
// simulated tape. Frames go through each driver's operations as the device child calls them.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

#include "platform/devfile/devfile.h"
#include "platform/dslib/dslib.h"
#include "platform/dslib/dslib_sim.h"
#include "tests/ddr/scsi_fixture.h"

namespace {

using namespace scsi_test;

std::string Hex(const std::vector<uint8_t>& v) {
  std::string s;
  char b[4];
  for (uint8_t c : v) {
    std::snprintf(b, sizeof b, "%02X ", c);
    s += b;
  }
  if (!s.empty()) s.pop_back();
  return s;
}

// Saves three frames from `start` through a record and loads them back.
void RoundTrip(ScsiFunctionStruct* r, int32_t start, size_t frameBytes, size_t bufferBytes) {
  std::vector<std::vector<uint8_t>> frames;
  r->op.OpenWrite(r, start);
  for (int32_t i = 0; i < 3; ++i) {
    frames.push_back(Pattern(i + 1, bufferBytes));
    r->op.Write(r, i, frames.back().data());
  }
  r->op.CloseWrite(r);
  r->op.OpenRead(r, start);
  for (int32_t i = 0; i < 3; ++i) {
    std::vector<uint8_t> back(bufferBytes, 0);
    r->op.Read(r, i, back.data());
    EXPECT_TRUE(std::equal(back.begin(), back.begin() + long(frameBytes), frames[size_t(i)].begin())) << "frame " << i;
  }
  r->op.CloseRead(r);
}

TEST_F(ScsiDrivers, NamesDisplayNamesAndLabels) {
  using Init = void (*)(char*, ScsiFunctionStruct**);
  struct Case {
    Init init;
    const char* display;
    int32_t fatal;
  } cases[] = {
      {[](char* n, ScsiFunctionStruct** r) { ScsiA66Init(n, 1, 0, 0, r); }, "Abekas A66", 273},
      {[](char* n, ScsiFunctionStruct** r) { ScsiWsdInit(n, 1, 0, 100, r); }, "WSD", 273},
      {[](char* n, ScsiFunctionStruct** r) { ScsiAccomInit(n, 1, 0, 100, r); }, "Accom", 273},
      {[](char* n, ScsiFunctionStruct** r) { ScsiQfInit(n, 1, 0, r); }, "QuickFrame", 273},
      {[](char* n, ScsiFunctionStruct** r) { GioWsdInit(n, 0, 100, r); }, "WSD", 788},
  };
  for (const Case& c : cases) {
    ScsiFunctionStruct* r = nullptr;
    EXPECT_EQ(FatalOf([&] { c.init(name("plain"), &r); }), c.fatal) << c.display;
    char* n = name("deck one|/dev/scsi/sc0d4l0|x");
    c.init(n, &r);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->name, c.display);
    EXPECT_STREQ(n, "deck one") << "the front end's name becomes the label";
    // Every driver's device file is the text after the first bar, in a copy of its own.
    const char* device = c.fatal == 788 ? static_cast<GioWsdState*>(r->state)->device
                         : r->op.OpenRead == qfScsiFunctions.op.OpenRead
                             ? static_cast<ScsiQfState*>(r->state)->device
                         : r->op.OpenRead == ScsiA66Functions.op.OpenRead ? static_cast<ScsiA66State*>(r->state)->device
                         : r->op.OpenRead == ScsiWsdFunctions.op.OpenRead ? static_cast<ScsiWsdState*>(r->state)->device
                                                                          : static_cast<ScsiAccomState*>(r->state)->device;
    EXPECT_STREQ(device, "/dev/scsi/sc0d4l0|x");
    keep(r, {const_cast<char*>(device)});
  }
  ScsiFunctionStruct* dst = nullptr;
  ScsiDSTInit(name("/dev/scsi/sc0d3l0"), 1, 0, 720 * 576 * 3, &dst);
  auto* s = static_cast<ScsiDSTState*>(dst->state);
  keep(dst, {s->device});
  EXPECT_STREQ(dst->name, "Ampex DST600");
  EXPECT_STREQ(s->device, "/dev/scsi/sc0d3l0") << "the DST opens the whole name";
  EXPECT_EQ(s->blocksPerFrame, 152);
}

class ScsiA66 : public ScsiDrivers {
 protected:
  std::shared_ptr<DsSimA66> target(uint32_t blockLength) {
    const std::string image = Tmp("a66.img");
    unlink(image.c_str());
    auto t = std::make_shared<DsSimA66>(image, blockLength);
    DsSimRegister("/dev/scsi/a66", t);
    return t;
  }
  ScsiFunctionStruct* init(int32_t standard) {
    ScsiFunctionStruct* r = nullptr;
    ScsiA66Init(name("a66|/dev/scsi/a66"), 1, standard, FrameByteSize, &r);
    return keep(r, {static_cast<ScsiA66State*>(r->state)->device});
  }
  void TearDown() override {
    DsSimUnregister("/dev/scsi/a66");
    ScsiDrivers::TearDown();
  }
};

TEST_F(ScsiA66, OpeningRequestsForBothStandards) {
  struct Case {
    int32_t standard;
    const char* lines;
    uint32_t timeout;
  } cases[] = {{0, "02 40", 2000}, {1, "01 E6", 10000}};
  for (const Case& c : cases) {
    geometry(c.standard);
    auto t = target(512);
    ScsiFunctionStruct* r = init(c.standard);
    r->op.OpenRead(r, 0);
    const auto cmds = t->commands();
    ASSERT_EQ(cmds.size(), 3u);
    EXPECT_EQ(Hex(cmds[0].cdb), "00 00 00 00 00 00");
    EXPECT_EQ(Hex(cmds[1].cdb), "15 10 00 00 10 00");
    EXPECT_EQ(Hex(cmds[1].data), std::string("00 00 00 00 01 00 00 00 00 00 00 00 02 D0 ") + c.lines);
    EXPECT_EQ(Hex(cmds[2].cdb), "25 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(cmds[2].dataLength, 8u);
    EXPECT_EQ(dsreqflags, 0x12u);
    std::vector<uint8_t> buffer(bufferBytes());
    r->op.Read(r, 0, buffer.data());
    EXPECT_EQ(t->commands().back().timeout, c.timeout);
    r->op.CloseRead(r);
  }
}

TEST_F(ScsiA66, FramesAtWholeBlockStepsMoveOnlyWholeBlocks) {
  // 829,440 bytes over 1000-byte blocks: steps of 830 blocks, 829 blocks moved.
  auto t = target(1000);
  ScsiFunctionStruct* r = init(0);
  r->op.OpenWrite(r, 7);
  EXPECT_EQ(ScsiA66BlockLength, 1000);
  EXPECT_EQ(ScsiA66BlocksPerFrame, 830);
  EXPECT_EQ(ScsiA66BlocksPerTransfer, 829);
  std::vector<uint8_t> buffer = Pattern(1, bufferBytes());
  for (int32_t i = 0; i < 2; ++i) r->op.Write(r, i, buffer.data());
  r->op.Read(r, 1, buffer.data());
  const auto cmds = t->commands();
  ASSERT_EQ(cmds.size(), 3u + 6u);
  EXPECT_EQ(Hex(cmds[3].cdb), "00 00 00 00 00 00") << "TEST UNIT READY before every frame";
  EXPECT_EQ(Hex(cmds[4].cdb), "2A 00 00 00 16 B2 00 03 3D 00");  // block 7 x 830 = 5810, 829 blocks
  EXPECT_EQ(cmds[4].dataLength, 829000u);
  EXPECT_EQ(cmds[4].flags, 0x212u);
  EXPECT_EQ(Hex(cmds[6].cdb), "2A 00 00 00 19 F0 00 03 3D 00");  // 8 x 830 = 6640
  EXPECT_EQ(Hex(cmds[8].cdb), "28 00 00 00 19 F0 00 03 3D 00");
  EXPECT_EQ(cmds[8].flags, 0x112u);
  r->op.CloseRead(r);
}

TEST_F(ScsiA66, ThreeFramesRoundTripAndFailuresEndTheTransfer) {
  auto t = target(512);
  ScsiFunctionStruct* r = init(0);
  RoundTrip(r, 40, 829440, bufferBytes());
  r->op.OpenRead(r, 0);
  t->setNotReady(true);
  std::vector<uint8_t> buffer(bufferBytes());
  EXPECT_EQ(ErrorOf([&] { r->op.Read(r, 0, buffer.data()); }), 272);
  EXPECT_EQ(ErrorOf([&] { r->op.OpenRead(r, 0); }), 271);
  t->setNotReady(false);
  // A recorder whose block is longer than a frame moves nothing: refused at the opening.
  target(1 << 20);
  EXPECT_EQ(ErrorOf([&] { r->op.OpenRead(r, 0); }), 276);
  r->op.CloseRead(r);
}

// The READ(10) and WRITE(10) block address is 32 bits: with 512-byte blocks (1620 to a frame)
// frame 2,651,213 is the last whose blocks all have one. A frame past it is refused before
// anything is sent; frame 2,651,215 would otherwise wrap onto block 1004, inside frame 0.
TEST_F(ScsiA66, FramesPastTheBlockAddressAreRefusedBeforeAnythingIsSent) {
  struct Case {
    int32_t start, index;
    bool write;
    const char* sent;  // the frame's command, or null when nothing is sent
  } cases[] = {
      {2651213, 0, true, "2A 00 FF FF F7 44 00 06 54 00"},  // the recorder, smaller, refuses it
      {2651214, 0, true, nullptr},
      {2651213, 1, false, nullptr},
      {2651215, 0, true, nullptr},
  };
  auto t = target(512);
  ScsiFunctionStruct* r = init(0);
  std::vector<uint8_t> buffer = Pattern(1, bufferBytes());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start + c.index);
    r->op.OpenWrite(r, c.start);
    const size_t before = t->commands().size();
    EXPECT_EQ(ErrorOf([&] { c.write ? r->op.Write(r, c.index, buffer.data()) : r->op.Read(r, c.index, buffer.data()); }),
              271);
    const auto cmds = t->commands();
    if (c.sent) {
      ASSERT_EQ(cmds.size(), before + 2);
      EXPECT_EQ(Hex(cmds.back().cdb), c.sent);
    } else {
      EXPECT_EQ(cmds.size(), before) << "nothing sent";
    }
    r->op.CloseWrite(r);
  }
}

// ---- WSD and Accom on their raw device files ------------------------------------------

std::vector<int64_t> Seeks(const std::vector<DevFileCall>& calls) {
  std::vector<int64_t> v;
  for (const DevFileCall& c : calls)
    if (c.kind == DevFileCall::Seek) v.push_back(c.offset);
  return v;
}

class RawDevices : public ScsiDrivers {
 protected:
  void TearDown() override {
    DevFileUnregister("/dev/scsi/wsd");
    DevFileUnregister("/dev/scsi/accom");
    ScsiDrivers::TearDown();
  }
  template <class T>
  std::shared_ptr<T> device(const char* path, const char* image, int32_t standard) {
    unlink(Tmp(image).c_str());
    auto t = std::make_shared<T>(Tmp(image), standard);
    DevFileRegister(path, t);
    return t;
  }
};

TEST_F(RawDevices, WsdReadsSeekToTheWindowThenStepPastIt) {
  auto t = device<DevFileWsd>("/dev/scsi/wsd", "wsd.img", 0);
  ScsiFunctionStruct* r = nullptr;
  ScsiWsdInit(name("wsd|/dev/scsi/wsd"), 1, 0, 300, &r);
  keep(r, {static_cast<ScsiWsdState*>(r->state)->device});
  const int64_t P = 829952;
  EXPECT_EQ(t->padded(), P);
  RoundTrip(r, 12, size_t(P), bufferBytes());
  t->clearCalls();
  r->op.OpenRead(r, 12);
  EXPECT_EQ(Seeks(t->calls()), std::vector<int64_t>({0, 804 * P})) << "goto: the command, then its reply";
  std::vector<uint8_t> buffer(bufferBytes());
  std::vector<std::vector<int64_t>> seeks;
  for (int32_t i = 0; i < 4; ++i) {
    t->clearCalls();
    r->op.Read(r, i, buffer.data());
    seeks.push_back(Seeks(t->calls()));
  }
  EXPECT_EQ(seeks, std::vector<std::vector<int64_t>>({{800 * P}, {}, {801 * P}, {801 * P}}));
  EXPECT_EQ(t->frame(), 15);
  EXPECT_EQ(t->commands().back(), "goto 12");
  r->op.CloseRead(r);
  EXPECT_EQ(static_cast<ScsiWsdState*>(r->state)->fd, 0);
}

TEST_F(RawDevices, FramesMoveWholeOrFail) {
  auto t = device<DevFileWsd>("/dev/scsi/wsd", "wsd.img", 0);
  ScsiFunctionStruct* r = nullptr;
  ScsiWsdInit(name("wsd|/dev/scsi/wsd"), 1, 0, 300, &r);
  keep(r, {static_cast<ScsiWsdState*>(r->state)->device});
  t->setChunk(100000);  // the device moves at most 100,000 bytes a call
  RoundTrip(r, 0, 829952, bufferBytes());
  t->setFrameEnd(500000);
  std::vector<uint8_t> buffer(bufferBytes());
  r->op.OpenRead(r, 0);
  EXPECT_EQ(ErrorOf([&] { r->op.Read(r, 0, buffer.data()); }), 279) << "the device ended inside the frame";
  EXPECT_EQ(static_cast<ScsiWsdState*>(r->state)->fd, 0) << "and was closed";
  // Frames of the video standard must fit the frame store's transfer buffers.
  geometry(0, 100);
  r->op.OpenRead(r, 0);
  EXPECT_EQ(ErrorOf([&] { r->op.Read(r, 0, buffer.data()); }), 280);
  r->op.CloseRead(r);
}

TEST_F(RawDevices, AccomGoesToEveryFrameOnADeviceOpenedForIt) {
  auto t = device<DevFileAccom>("/dev/scsi/accom", "accom.img", 1);
  geometry(1);
  ScsiFunctionStruct* r = nullptr;
  ScsiAccomInit(name("accom|/dev/scsi/accom"), 1, 1, 300, &r);
  auto* s = static_cast<ScsiAccomState*>(r->state);
  keep(r, {s->device});
  const int64_t P = 699904;
  EXPECT_EQ(t->padded(), P);
  r->op.OpenWrite(r, 30);
  std::vector<uint8_t> buffer = Pattern(3, bufferBytes());
  for (int32_t i = 0; i < 3; ++i) r->op.Write(r, i, buffer.data());
  EXPECT_EQ(t->commands(), std::vector<std::string>({"goto 30", "goto 30", "goto 31", "goto 32"}));
  size_t opens = 0, closes = 0;
  for (const DevFileCall& c : t->calls()) {
    opens += c.kind == DevFileCall::Open;
    closes += c.kind == DevFileCall::Close;
  }
  EXPECT_EQ(opens, 3u) << "the opening's descriptor serves frame 0, then one per frame";
  EXPECT_EQ(closes, 3u);
  EXPECT_EQ(Seeks(t->calls()).back(), 960 * P);
  r->op.CloseWrite(r);  // already closed by the frame: nothing changes
  EXPECT_EQ(s->fd, 0);
  RoundTrip(r, 30, size_t(P), bufferBytes());
}

// ---- QuickFrame -----------------------------------------------------------------------

// A QuickFrame that can be made to answer TEST UNIT READY with "not ready".
class RefusingQuickFrame : public DsSimQuickFrame {
 public:
  using DsSimQuickFrame::DsSimQuickFrame;
  void execute(dsreq& r) override {
    if (notReady && r.ds_cmdbuf[0] == 0x00) {
      r.ds_ret = DSRT_SENSE;
      r.ds_status = STA_CHECK;
      r.ds_datasent = 0;
      return;
    }
    DsSimQuickFrame::execute(r);
  }
  bool notReady = false;
};

class QuickFrame : public ScsiDrivers {
 protected:
  void SetUp() override {
    ScsiDrivers::SetUp();
    image_ = Tmp("qf.img");
    unlink(image_.c_str());
    target_ = std::make_shared<RefusingQuickFrame>(image_);
    DsSimRegister("/dev/scsi/qf", target_);
    std::free(qfScsiDevice);
    qfScsiDevice = nullptr;
  }
  void TearDown() override {
    qfScsiCloseDdr();
    DsSimUnregister("/dev/scsi/qf");
    std::free(qfScsiDevice);
    qfScsiDevice = nullptr;
    ScsiDrivers::TearDown();
  }
  ScsiFunctionStruct* init(int32_t standard) {
    ScsiFunctionStruct* r = nullptr;
    ScsiQfInit(name("qf|/dev/scsi/qf"), 1, standard, &r);
    return keep(r, {static_cast<ScsiQfState*>(r->state)->device});
  }
  // Whether another process can take a write lock on the device meanwhile.
  bool otherProcessLocks() {
    const pid_t pid = fork();
    if (pid == 0) {
      const int fd = open(image_.c_str(), O_RDWR);
      struct flock fl = {};
      fl.l_type = F_WRLCK;
      fl.l_whence = SEEK_SET;
      _exit(fd >= 0 && fcntl(fd, F_SETLK, &fl) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  std::string image_;
  std::shared_ptr<RefusingQuickFrame> target_;
};

TEST_F(QuickFrame, FramesAreFieldPairsWithTheCommandBytes) {
  struct Case {
    int32_t standard;
    const char* second;
    uint32_t secondBytes;
  } cases[] = {{0, "2A 00 00 00 05 E8 00 01 2A 00", 152576}, {1, "2A 00 00 00 05 E8 00 00 AC 00", 88064}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.standard);
    geometry(c.standard);
    ScsiFunctionStruct* r = init(c.standard);
    EXPECT_EQ(qfScsiBytesPerField, FrameWidth * FrameHeight);
    r->op.OpenWrite(r, 5);
    EXPECT_FALSE(otherProcessLocks()) << "the device is locked while open";
    const size_t frameBytes = size_t(FrameWidth) * FrameHeight * 2;
    std::vector<uint8_t> frame = Pattern(9, bufferBytes());
    const size_t before = target_->commands().size();
    r->op.Write(r, 1, frame.data());
    const auto cmds = target_->commands();
    ASSERT_EQ(cmds.size() - before, 6u);
    const DsSimCommand* w = &cmds[before];
    EXPECT_EQ(Hex(w[0].cdb), "2A 00 00 00 03 E8 00 02 00 00");
    EXPECT_EQ(w[0].dataLength, 262144u);
    EXPECT_EQ(Hex(w[1].cdb), c.second);
    EXPECT_EQ(w[1].dataLength, c.secondBytes);
    EXPECT_EQ(Hex(w[2].cdb), "2A 00 00 00 00 0A 00 00 01 00");
    EXPECT_EQ(Hex(std::vector<uint8_t>(w[2].data.begin(), w[2].data.begin() + 5)), "02 00 00 00 0C")
        << "store field 2 x (5 + 1)";
    EXPECT_EQ(Hex(std::vector<uint8_t>(w[5].data.begin(), w[5].data.begin() + 5)), "02 00 00 00 0D");
    EXPECT_EQ(w[0].flags & 0x302u, 0x202u);
    EXPECT_EQ(w[0].timeout, 1000u);
    // The fields on the recorder: even frame lines in field 12, odd lines in field 13.
    const size_t line = 1440;
    std::vector<uint8_t> f12(frameBytes / 2), f13(frameBytes / 2);
    const int fd = open(image_.c_str(), O_RDONLY);
    ASSERT_EQ(pread(fd, f12.data(), f12.size(), off_t(12) * DsSimQuickFrame::FieldStride), ssize_t(f12.size()));
    ASSERT_EQ(pread(fd, f13.data(), f13.size(), off_t(13) * DsSimQuickFrame::FieldStride), ssize_t(f13.size()));
    close(fd);
    for (size_t k : {size_t(0), size_t(1), size_t(FrameHeight / 2 - 1)}) {
      EXPECT_TRUE(std::equal(f12.begin() + long(k * line), f12.begin() + long((k + 1) * line),
                             frame.begin() + long(2 * k * line)));
      EXPECT_TRUE(std::equal(f13.begin() + long(k * line), f13.begin() + long((k + 1) * line),
                             frame.begin() + long((2 * k + 1) * line)))
          << "odd line " << 2 * k + 1 << " from the second field";
    }
    // Read back: a fetch command then the two data reads for each field.
    std::vector<uint8_t> back(bufferBytes(), 0);
    r->op.Read(r, 1, back.data());
    const auto reads = target_->commands();
    EXPECT_EQ(Hex(std::vector<uint8_t>(reads[before + 6].data.begin(), reads[before + 6].data.begin() + 5)),
              "01 00 00 00 0C");
    EXPECT_EQ(Hex(reads[before + 7].cdb), "28 00 00 00 03 E8 00 02 00 00");
    EXPECT_EQ(reads[before + 7].flags & 0x302u, 0x102u);
    EXPECT_TRUE(std::equal(back.begin(), back.begin() + long(frameBytes), frame.begin()));
    r->op.CloseWrite(r);
    EXPECT_TRUE(otherProcessLocks()) << "closing releases the lock";
    EXPECT_EQ(qfScsiHandle, nullptr);
  }
}

// The field buffer must hold what the field reads move, not only the frame: 525-line fields
// move in whole blocks, 288 bytes beyond each field, so a buffer of the frame's bytes alone
// is refused before anything moves.
TEST_F(QuickFrame, FieldBufferHoldsTheWholeBlocksOfBothFields) {
  geometry(1);
  ScsiFunctionStruct* r = init(1);
  const int32_t frameBytes = static_cast<ScsiQfState*>(r->state)->frameBytes;
  std::vector<uint8_t> fields(size_t(frameBytes) + 288);
  FrameQ = fields.data();
  FrameBufferSize = frameBytes;  // the check's view of the buffer
  r->op.OpenRead(r, 5);
  const size_t before = target_->commands().size();
  std::vector<uint8_t> frame(bufferBytes());
  EXPECT_EQ(ErrorOf([&] { r->op.Read(r, 0, frame.data()); }), 280);
  EXPECT_EQ(ErrorOf([&] { r->op.Write(r, 0, frame.data()); }), 280);
  EXPECT_EQ(target_->commands().size(), before) << "nothing moved";
  FrameBufferSize = frameBytes + 288;
  EXPECT_EQ(ErrorOf([&] { r->op.Read(r, 0, frame.data()); }), 0) << "room for the whole blocks";
  r->op.CloseRead(r);
}

TEST_F(QuickFrame, RoundTripAndTheCommandPath) {
  ScsiFunctionStruct* r = init(0);
  RoundTrip(r, 0, 829440, bufferBytes());
  qfScsiWrCmd("play");
  EXPECT_EQ(target_->texts(), std::vector<std::string>({"play"}));
  const auto cmds = target_->commands();
  EXPECT_EQ(Hex(cmds.back().cdb), "2A 00 00 00 00 1E 00 00 01 00");
  EXPECT_NE(qfScsiHandle, nullptr);
  EXPECT_FALSE(otherProcessLocks()) << "the command path holds the device";
  // A transfer shares the open handle; its close clears it for the next command to reopen.
  r->op.OpenRead(r, 0);
  EXPECT_EQ(static_cast<ScsiQfState*>(r->state)->handle, qfScsiHandle);
  r->op.CloseRead(r);
  EXPECT_EQ(qfScsiHandle, nullptr);
  qfScsiWrCmd("stop");
  EXPECT_EQ(target_->texts().back(), "stop");
  EXPECT_EQ(ErrorOf([] { qfScsiWrCmd(std::string(512, 'x').c_str()); }), ERROR_Number);
  qfScsiCloseDdr();
  EXPECT_TRUE(otherProcessLocks());
}

// A transfer that fails part-way keeps the shared handle it borrowed; after the command path
// has closed that handle (the recorder menu left), the record's next opening or close only
// drops its copy and never hands the closed request to the library again.
TEST_F(QuickFrame, AFailedTransferLeavesTheBorrowedHandleToTheCommandPath) {
  struct Case {
    const char* next;
    bool opens;
  } cases[] = {{"the next opening", true}, {"the close", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.next);
    ScsiFunctionStruct* r = init(0);
    auto* s = static_cast<ScsiQfState*>(r->state);
    qfScsiWrCmd("play");
    const uint64_t stale = DsSimStaleRequests();
    r->op.OpenWrite(r, 0);
    EXPECT_EQ(s->handle, qfScsiHandle);
    std::vector<uint8_t> frame = Pattern(4, bufferBytes());
    const int32_t buffer = FrameBufferSize;
    FrameBufferSize = 0;  // the field buffer refused: error 280 ends the transfer
    EXPECT_EQ(ErrorOf([&] { r->op.Write(r, 0, frame.data()); }), 280);
    FrameBufferSize = buffer;
    qfScsiCloseDdr();
    if (c.opens) {
      r->op.OpenWrite(r, 0);
      EXPECT_FALSE(otherProcessLocks()) << "the transfer holds the device";
      EXPECT_EQ(ErrorOf([&] { r->op.Write(r, 0, frame.data()); }), 0);
    }
    r->op.CloseWrite(r);
    EXPECT_EQ(s->handle, nullptr);
    EXPECT_TRUE(otherProcessLocks());
    EXPECT_EQ(DsSimStaleRequests(), stale) << "a closed request was named again";
  }
}

// A transfer that opened a handle of its own, with the command path opening the shared one
// meanwhile: the transfer's close leaves the shared handle open and holding the device.
TEST_F(QuickFrame, ATransfersOwnHandleClosesAloneLeavingTheCommandPathLocked) {
  ScsiFunctionStruct* r = init(0);
  auto* s = static_cast<ScsiQfState*>(r->state);
  r->op.OpenRead(r, 0);
  EXPECT_EQ(qfScsiHandle, nullptr);
  qfScsiWrCmd("play");
  dsreq* const session = qfScsiHandle;
  ASSERT_NE(session, nullptr);
  EXPECT_NE(s->handle, session);
  r->op.CloseRead(r);
  EXPECT_EQ(qfScsiHandle, session) << "the command path's handle stays open";
  EXPECT_FALSE(otherProcessLocks()) << "and keeps the device locked";
  qfScsiWrCmd("stop");
  EXPECT_EQ(target_->texts().back(), "stop");
  qfScsiCloseDdr();
  EXPECT_TRUE(otherProcessLocks());
}

// An opening the recorder answers "not ready" raises the error and keeps no handle of its
// own: the device is not left locked, and the next opening asks the recorder again. A
// transfer that borrowed the command path's handle leaves it to the command path.
TEST_F(QuickFrame, AnOpeningRefusedNotReadyKeepsNoHandleNorLock) {
  struct Case {
    const char* opening;
    void (*open)(ScsiFunctionStruct*);
    bool commandPathOpen;
  } cases[] = {
      {"the command path", [](ScsiFunctionStruct*) { qfScsiOpenDdr("/dev/scsi/qf"); }, false},
      {"a transfer", [](ScsiFunctionStruct* r) { r->op.OpenRead(r, 0); }, false},
      {"a transfer borrowing", [](ScsiFunctionStruct* r) { r->op.OpenWrite(r, 0); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opening);
    ScsiFunctionStruct* r = init(0);
    if (c.commandPathOpen) qfScsiWrCmd("play");
    target_->notReady = true;
    EXPECT_THROW(c.open(r), ErrorUnwind);
    EXPECT_NE(std::strstr(ERROR_Buffer, "QuickFrame not ready"), nullptr) << ERROR_Buffer;
    EXPECT_EQ(qfScsiHandle != nullptr, c.commandPathOpen);
    EXPECT_EQ(static_cast<ScsiQfState*>(r->state)->handle, nullptr);
    EXPECT_EQ(otherProcessLocks(), !c.commandPathOpen);
    target_->notReady = false;
    const size_t before = target_->commands().size();
    c.open(r);
    EXPECT_EQ(Hex(target_->commands().at(before).cdb), "00 00 00 00 00 00") << "asked again";
    r->op.CloseRead(r);
    qfScsiCloseDdr();
    EXPECT_TRUE(otherProcessLocks());
  }
}

// A frame whose field pair lies past the field numbers the transfer commands take is refused
// before anything is sent.
TEST_F(QuickFrame, FramesPastTheFieldNumbersAreRefusedBeforeAnythingIsSent) {
  struct Case {
    int32_t start, index;
    bool write;
  } cases[] = {{1 << 30, 0, true}, {(1 << 30) - 1, 1, false}, {INT32_MAX, 0, true}};
  ScsiFunctionStruct* r = init(0);
  std::vector<uint8_t> frame = Pattern(5, bufferBytes());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    r->op.OpenWrite(r, c.start);
    const size_t before = target_->commands().size();
    EXPECT_EQ(ErrorOf([&] { c.write ? r->op.Write(r, c.index, frame.data()) : r->op.Read(r, c.index, frame.data()); }),
              280);
    EXPECT_EQ(target_->commands().size(), before) << "nothing sent";
    r->op.CloseWrite(r);
  }
}

TEST_F(QuickFrame, WeaveAndUnweaveAreInverse) {
  const int32_t line = 8, lines = 3;
  std::vector<uint8_t> frame = Pattern(2, size_t(line * lines * 2)), fields(frame.size()), back(frame.size());
  qfScsiUnweave(frame.data(), fields.data(), line, lines);
  EXPECT_TRUE(std::equal(fields.begin() + line * lines, fields.begin() + line * lines + line, frame.begin() + line))
      << "frame line 1 is line 0 of the second field";
  qfScsiWeave(fields.data(), back.data(), line, lines);
  EXPECT_EQ(back, frame);
}

// ---- DST600 ---------------------------------------------------------------------------

class Dst : public ScsiDrivers {
 protected:
  void SetUp() override {
    ScsiDrivers::SetUp();
    const std::string image = Tmp("dst.img");
    unlink(image.c_str());
    unlink((image + ".marks").c_str());
    tape_ = std::make_shared<DsSimTape>(image);
    tape_->setLoaded(true);  // the recorder holds its tape
    DsSimRegister("/dev/scsi/dst", tape_);
  }
  void TearDown() override {
    DsSimUnregister("/dev/scsi/dst");
    ScsiDrivers::TearDown();
  }
  ScsiFunctionStruct* init() {
    ScsiFunctionStruct* r = nullptr;
    ScsiDSTInit(name("/dev/scsi/dst"), 1, 0, FrameByteSize, &r);
    return keep(r, {static_cast<ScsiDSTState*>(r->state)->device});
  }
  std::shared_ptr<DsSimTape> tape_;
};

TEST_F(Dst, FramesAreWholeBlocksWithoutLocatingBetweenThem) {
  ScsiFunctionStruct* r = init();
  EXPECT_EQ(static_cast<ScsiDSTState*>(r->state)->blocksPerFrame, 152);
  RoundTrip(r, 2, 152 * 8192, bufferBytes());
  r->op.OpenRead(r, 2);
  tape_->clearCommands();
  std::vector<uint8_t> buffer(bufferBytes());
  for (int32_t i = 0; i < 3; ++i) r->op.Read(r, i, buffer.data());
  size_t locates = 0, reads = 0;
  for (const auto& c : tape_->commands()) {
    locates += c.cdb[0] == 0x2B;
    reads += c.cdb[0] == 0x08;
  }
  EXPECT_EQ(locates, 1u) << "one LOCATE to the first frame, none between frames";
  EXPECT_EQ(reads, 3u);
  r->op.CloseRead(r);
}

TEST_F(Dst, EveryResultIsChecked) {
  ScsiFunctionStruct* r = init();
  std::vector<uint8_t> buffer(bufferBytes());
  r->op.OpenRead(r, 0);
  tape_->inject({DsSimTape::FaultKind::ShortRead, 0x08, 1, 0, 0, 0, 0, 8192});
  EXPECT_EQ(ErrorOf([&] { r->op.Read(r, 0, buffer.data()); }), 277) << "a short read";
  r->op.OpenRead(r, 0);
  tape_->inject({DsSimTape::FaultKind::Sense, 0x08, 6, 0x3, 0x11, 0, 0, 0});
  EXPECT_EQ(ErrorOf([&] { r->op.Read(r, 0, buffer.data()); }), 277) << "a medium error";
  tape_->setLoaded(false);
  EXPECT_EQ(ErrorOf([&] { r->op.OpenRead(r, 0); }), 277) << "no tape";
  DsSimUnregister("/dev/scsi/dst");
  ScsiFunctionStruct* missing = nullptr;
  ScsiDSTInit(name("/nonexistent/dst"), 1, 0, FrameByteSize, &missing);
  keep(missing, {static_cast<ScsiDSTState*>(missing->state)->device});
  EXPECT_EQ(ErrorOf([&] { missing->op.OpenRead(missing, 0); }), 277) << "a drive that cannot be opened";
}

// The tape layer takes 32-bit signed block addresses: with 152 blocks to a frame, frame
// 14,128,180 is the last whose blocks all have one. A frame past it fails as a tape that
// cannot be located there (result word 0x12) before anything reaches the tape.
TEST_F(Dst, FramesPastTheBlockAddressesAreRefusedBeforeAnythingIsSent) {
  struct Case {
    int32_t start, index;
    bool write;
  } cases[] = {{14128181, 0, false}, {14128180, 1, true}, {14128182, 0, true}};
  ScsiFunctionStruct* r = init();
  std::vector<uint8_t> buffer = Pattern(6, bufferBytes());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start + c.index);
    r->op.OpenRead(r, c.start);
    tape_->clearCommands();
    EXPECT_EQ(ErrorOf([&] { c.write ? r->op.Write(r, c.index, buffer.data()) : r->op.Read(r, c.index, buffer.data()); }),
              277);
    EXPECT_NE(std::strstr(ERROR_Buffer, "0x00000012"), nullptr) << ERROR_Buffer;
    EXPECT_TRUE(tape_->commands().empty()) << "nothing sent";
    EXPECT_EQ(static_cast<ScsiDSTState*>(r->state)->tape.request, nullptr) << "the tape is closed";
  }
}

// A tape whose mode page reports another block length than the frames are counted in (or
// none) is refused at the opening: its blocks would run past the frame buffer, or leave part
// of the frame unread while the read reports success.
TEST_F(Dst, OtherBlockLengthsAreRefusedAtTheOpening) {
  class Reporting : public DsSimTape {
   public:
    Reporting(const std::string& image, uint32_t length) : DsSimTape(image), length_(length) {}
    void execute(dsreq& r) override {
      DsSimTape::execute(r);
      if (r.ds_cmdbuf[0] == 0x1A && r.ds_datasent >= 12) {
        r.ds_databuf[9] = uint8_t(length_ >> 16);
        r.ds_databuf[10] = uint8_t(length_ >> 8);
        r.ds_databuf[11] = uint8_t(length_);
      }
    }

   private:
    uint32_t length_;
  };
  struct Case {
    uint32_t length;
    bool descriptor;
  } cases[] = {{16384, true}, {4096, true}, {8192, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    auto tape = std::make_shared<Reporting>(Tmp("dst.img"), c.length);
    tape->setLoaded(true);
    tape->setBlockDescriptor(c.descriptor);
    DsSimRegister("/dev/scsi/dst", tape);
    ScsiFunctionStruct* r = init();
    EXPECT_EQ(ErrorOf([&] { r->op.OpenRead(r, 0); }), 276);
    EXPECT_EQ(static_cast<ScsiDSTState*>(r->state)->tape.request, nullptr) << "the tape is closed again";
    for (const auto& command : tape->commands()) EXPECT_NE(command.cdb[0], 0x08) << "no block is read";
  }
}

}  // namespace
