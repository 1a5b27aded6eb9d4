#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <iterator>
#include <cstring>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "cliplib/tape.h"
#include "desktop/desktop.h"
#include "device_fixture.h"
#include "model/libclip.h"
#include "platform/bytes/bigendian.h"
#include "platform/process/process.h"
#include "base/error.h"
#include "base/message.h"
#include "frames/memory.h"
#include "shell/menu_draw.h"
#include "tests/support/started_as.h"

namespace {

template <typename F>
int32_t ErrorOf(F f) {
  try {
    f();
  } catch (const ErrorUnwind& e) {
    return e.number ? e.number : -1;
  }
  return 0;
}

void clearTapes() {
  for (int32_t i = 0; i < TapeMaxDevices; ++i) {
    Tape[i].configured = 0;
    Tape[i].loadProcess = Tape[i].saveProcess = -1;
    Tape[i].loadFd = Tape[i].saveFd = -1;
  }
  TapeTotalDevices = 0;
  tapeCurDev = 0;
}

std::string hex(const uint8_t* b, size_t n) {
  std::string s;
  char t[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(t, sizeof t, "%02x", b[i]);
    s += t;
  }
  return s;
}

TEST(TapeConfig, FormatsAreMatchedWithoutCaseAndTwentyTapesAtMost) {
  clearTapes();
  testing::internal::CaptureStdout();
  EXPECT_EQ(TapeConfig("Tape tAr, Archive tape, /dev/nst0, 65536.7"), 1);
  EXPECT_EQ(TapeConfig("Tape zelko, Frames, /tmp/frames, 131072"), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "TAPE       : Format TAR Device /dev/nst0 Block Size 65536\n"
            "TAPE       : Format ZELKO Device /tmp/frames Block Size 131072\n");
  EXPECT_EQ(Tape[0].format, 1);
  EXPECT_EQ(Tape[0].blockSize, 65536);
  EXPECT_STREQ(Tape[0].displayName, "Archive tape");
  EXPECT_EQ(Tape[1].format, 0);
  EXPECT_EQ(ErrorOf([] { TapeConfig("Tape cpio, X, /dev/x, 512"); }), 632);
  testing::internal::CaptureStdout();
  for (int i = 2; i < 20; ++i) TapeConfig("Tape ZELKO, T, /dev/x, 512");
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(TapeTotalDevices, 20);
  EXPECT_EQ(ErrorOf([] { TapeConfig("Tape ZELKO, T, /dev/x, 512"); }), 630);
  clearTapes();
}

// The block size read from the configuration, held to 32 bits there, reaches the settings field
// as that integer: the largest one too, which as a float would be 2^31.
TEST(TapeConfig, TheBlockSizeReachesItsFieldAsRead) {
  const struct {
    const char* size;
    int32_t field;
  } cases[] = {
      {"131072", 131072},         {"2147483520", 2147483520}, {"2147483647", INT32_MAX},
      {"3e9", INT32_MAX},         {"1/0", INT32_MAX},
  };
  const NumericRecord kept = TapeBlockSizeNumeric;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    clearTapes();
    testing::internal::CaptureStdout();
    EXPECT_EQ(TapeConfig((std::string("Tape ZELKO, Frames, /tmp/frames, ") + c.size).c_str()), 1);
    testing::internal::GetCapturedStdout();
    TapeInit();
    EXPECT_EQ(TapeBlockSizeNumeric.Value, c.field);
    EXPECT_EQ(TapeLoadStartFrameNumeric.Value, Tape[0].loadStart + 1);
    EXPECT_EQ(TapeLoadFramesNumeric.Value, Tape[0].loadFrames);
  }
  TapeBlockSizeNumeric = kept;
  clearTapes();
}

TEST(TapeHeader, BytesOfASaveAndTheChecksOfALoad) {
  TapeHeader h;
  h.frames = 5;
  h.width = 720;
  h.height = 576;
  h.recordSize = 1245184;
  std::snprintf(h.name, sizeof h.name, "clip one");
  h.format = 0;
  h.fileFormat = 2;
  uint8_t b[TapeHeaderSize];
  TapeHeaderEncode(h, b);
  EXPECT_EQ(hex(b, 20), "a5b700003f8ccccd000100000000000502d00240");
  EXPECT_EQ(hex(b + 20, 4), "00130000");
  EXPECT_STREQ(reinterpret_cast<char*>(b + 24), "clip one");
  EXPECT_EQ(hex(b + 88, 8), "0000000000000002");
  for (size_t i = 96; i < TapeHeaderSize; ++i) ASSERT_EQ(b[i], 0) << i;

  TapeHeader back;
  ASSERT_EQ(TapeHeaderDecode(b, sizeof b, back), 0);
  EXPECT_EQ(back.frames, 5);
  EXPECT_EQ(back.width, 720);
  EXPECT_EQ(back.fileFormat, 2);
  EXPECT_STREQ(back.name, "clip one");

  struct Case {
    const char* what;
    void (*damage)(uint8_t*);
    int result;
  } cases[] = {
      {"version 1.2", [](uint8_t* p) { be::put32(p + 4, 0x3f99999a); }, 635},
      {"version 1.1 written as a double's float", [](uint8_t* p) { be::put32(p + 4, 0x3f8cccce); }, 0},
      {"another magic", [](uint8_t* p) { be::put16(p, 0x1234); }, 635},
      {"width 0", [](uint8_t* p) { be::put16(p + 16, 0); }, 635},
      {"negative height", [](uint8_t* p) { be::put16(p + 18, 0xFFFF); }, 635},
      {"record smaller than the picture", [](uint8_t* p) { be::put32(p + 20, 720 * 576 * 3 - 1); }, 635},
      {"record of exactly the picture", [](uint8_t* p) { be::put32(p + 20, 720 * 576 * 3); }, 0},
      {"negative frame count", [](uint8_t* p) { be::put32(p + 12, 0xFFFFFFFF); }, 635},
      {"record of 8-byte pixels in a slot of stripes", [](uint8_t* p) { be::put32(p + 20, 720 * 576 * 8 + (4 << 20)); }, 0},
      {"record larger than any frame", [](uint8_t* p) { be::put32(p + 20, 0x7FFFFFFF); }, 635},
      {"tar format", [](uint8_t* p) { be::put32(p + 88, 1); }, 0},
      {"a third format", [](uint8_t* p) { be::put32(p + 88, 2); }, 635},
  };
  for (const Case& c : cases) {
    uint8_t d[TapeHeaderSize];
    std::memcpy(d, b, sizeof d);
    c.damage(d);
    EXPECT_EQ(TapeHeaderDecode(d, sizeof d, back), c.result) << c.what;
  }
  EXPECT_EQ(TapeHeaderDecode(b, 511, back), 635) << "a short header";

  // The earlier layout: its fields at other places, formats 0.
  uint8_t old[TapeHeaderSize] = {};
  be::put16(old, 0xA5B6);
  be::put32(old + 4, 10);
  be::put16(old + 8, 64);
  be::put16(old + 10, 48);
  be::put32(old + 12, 10240);
  std::memcpy(old + 24, "old", 3);
  be::put32(old + 88, 7);
  ASSERT_EQ(TapeHeaderDecode(old, sizeof old, back), 0);
  EXPECT_EQ(back.frames, 10);
  EXPECT_EQ(back.width, 64);
  EXPECT_EQ(back.height, 48);
  EXPECT_EQ(back.recordSize, 10240);
  EXPECT_EQ(back.format, 0);
  EXPECT_STREQ(back.name, "old");
}

TEST(TapeRecords, SizesRoundToKilobytesAndMoveInBlockCalls) {
  EXPECT_EQ(TapeRecordSize(1245184), 1245184);
  EXPECT_EQ(TapeRecordSize(1244161), 1245184);
  EXPECT_EQ(TapeRecordSize(1), 1024);

  // On a packet socket pair every call is one packet: their sizes are the calls.
  struct Case {
    int32_t size, block;
    std::vector<size_t> calls;
  } cases[] = {
      {1245184, 131072, std::vector<size_t>(9, 131072)},
      {60000, 60000, {60000}},
      {60000, 131072, {60000}},
      {262144, 131072, {131072, 131072}},
  };
  cases[0].calls.push_back(65536);
  for (const Case& c : cases) {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, sv), 0);
    const int buf = 4 << 20;
    setsockopt(sv[0], SOL_SOCKET, SO_SNDBUF, &buf, sizeof buf);
    setsockopt(sv[1], SOL_SOCKET, SO_RCVBUF, &buf, sizeof buf);
    const timeval wait = {5, 0};
    for (int s : sv) setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    std::vector<uint8_t> data(size_t(c.size));
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 13);
    std::vector<size_t> seen;
    std::vector<uint8_t> got;
    std::thread reader([&] {
      std::vector<uint8_t> p(size_t(c.size) + 1);
      while (got.size() < data.size()) {
        const ssize_t n = recv(sv[1], p.data(), p.size(), 0);
        if (n <= 0) break;
        seen.push_back(size_t(n));
        got.insert(got.end(), p.begin(), p.begin() + n);
      }
    });
    EXPECT_EQ(TapeWriteBlocks(sv[0], data.data(), c.size, c.block), 0);
    reader.join();
    EXPECT_EQ(seen, c.calls) << c.size << " / " << c.block;
    EXPECT_EQ(got, data);
    // Reading back in the same calls.
    std::thread writer([&] { TapeWriteBlocks(sv[1], data.data(), c.size, c.block); });
    std::vector<uint8_t> in(size_t(c.size));
    EXPECT_EQ(TapeReadBlocks(sv[0], in.data(), c.size, c.block), 0);
    writer.join();
    EXPECT_EQ(in, data);
    close(sv[0]);
    close(sv[1]);
  }
  // A call that moves less than asked fails the record, with an error to report.
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  uint8_t x[10] = {};
  ASSERT_EQ(write(p[1], x, 3), 3);
  close(p[1]);
  uint8_t in[10];
  errno = 0;
  EXPECT_EQ(TapeReadBlocks(p[0], in, 10, 4), 1);
  EXPECT_EQ(errno, EIO);
  close(p[0]);
}

// A stored picture whose pixel (r, c) has bytes r, c and r + c, cut to 8 bits.
std::vector<uint8_t> ramp(int32_t w, int32_t h) {
  std::vector<uint8_t> p(size_t(w) * size_t(h) * 3);
  for (int32_t r = 0; r < h; ++r)
    for (int32_t c = 0; c < w; ++c) {
      uint8_t* q = &p[(size_t(r) * size_t(w) + size_t(c)) * 3];
      q[0] = uint8_t(r * 7 + c);
      q[1] = uint8_t(c * 3 + r);
      q[2] = uint8_t(r * c);
    }
  return p;
}

TEST(TapeFit, CentringCroppingAndAveraging) {
  const int32_t fw = 720, fh = 576;
  std::vector<uint8_t> out(size_t(fw) * fh * 3);
  const auto px = [&](int32_t r, int32_t c) { return &out[(size_t(r) * fw + size_t(c)) * 3]; };
  const auto zero = [&](int32_t r, int32_t c) {
    const uint8_t* q = px(r, c);
    return q[0] == 0 && q[1] == 0 && q[2] == 0;
  };

  // 640 x 480, resize off: at column 40, row 48, zero around it.
  std::vector<uint8_t> s = ramp(640, 480);
  TapeFitPicture(s.data(), 640, 480, out.data(), fw, fh, 0);
  EXPECT_EQ(0, std::memcmp(px(48, 40), &s[0], 640 * 3));
  EXPECT_EQ(0, std::memcmp(px(48 + 479, 40), &s[size_t(479) * 640 * 3], 640 * 3));
  EXPECT_TRUE(zero(47, 100) && zero(48, 39) && zero(48, 680) && zero(528, 100));

  // 800 x 600, resize off: columns 40 to 759 and rows 12 to 587 fill the frame.
  s = ramp(800, 600);
  TapeFitPicture(s.data(), 800, 600, out.data(), fw, fh, 0);
  for (int32_t r : {0, 300, 575})
    EXPECT_EQ(0, std::memcmp(px(r, 0), &s[(size_t(r + 12) * 800 + 40) * 3], size_t(fw) * 3)) << r;

  // The same averaged: f = 2, the 400 x 300 average at column 160, row 138.
  EXPECT_EQ(TapeReduction(800, 600, fw, fh), 2);
  TapeFitPicture(s.data(), 800, 600, out.data(), fw, fh, 1);
  for (int32_t r : {0, 1, 150, 299})
    for (int32_t c : {0, 1, 200, 399})
      for (int k = 0; k < 3; ++k) {
        uint32_t sum = 0;
        for (int32_t y = 0; y < 2; ++y)
          for (int32_t x = 0; x < 2; ++x) sum += s[(size_t(2 * r + y) * 800 + size_t(2 * c + x)) * 3 + size_t(k)];
        ASSERT_EQ(px(138 + r, 160 + c)[k], sum / 4) << r << "," << c << "," << k;
      }
  EXPECT_TRUE(zero(137, 200) && zero(138, 159) && zero(138, 560) && zero(438, 200));

  // 1440 x 1152 averaged: f = 2, every pixel the average of four, no border.
  s = ramp(1440, 1152);
  EXPECT_EQ(TapeReduction(1440, 1152, fw, fh), 2);
  TapeFitPicture(s.data(), 1440, 1152, out.data(), fw, fh, 1);
  for (int32_t r : {0, 575})
    for (int32_t c : {0, 719}) {
      uint32_t sum = 0;
      for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 2; ++x) sum += s[(size_t(2 * r + y) * 1440 + size_t(2 * c + x)) * 3];
      EXPECT_EQ(px(r, c)[0], sum / 4);
    }
  // A picture of one row and column: f stays 1 and the pixel sits in the middle.
  uint8_t one[3] = {9, 8, 7};
  TapeFitPicture(one, 1, 1, out.data(), fw, fh, 1);
  EXPECT_EQ(px(287, 359)[0], 9);
}

// Transfers through the workers on a file volume's frames (64 x 48 x 3).
class TapeTransfer : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    clearTapes();
    ReelInit();
    ModelNeighbourHooks& m = ModelNeighbours;
    m = ModelNeighbourHooks{};
    m.incFrameRef = [](int32_t f) { incFrameRef(f); };
    m.decFrameRef = [](int32_t f) { decFrameRef(f); };
    m.allocFreeFrame = [] { return allocFreeFrame(); };
    m.FrameByteSize = &FrameByteSize;
    DesktopWireModelHooks(m);
    path = dir.path + "/frames.tape";
    testing::internal::CaptureStdout();
    TapeConfig(("Tape ZELKO, Frames, " + path + ", 4096").c_str());
    testing::internal::GetCapturedStdout();
    tapeCurDev = 0;
    TapeInit();
  }
  void TearDown() override {
    TapeUnInit();
    TapeCheckIdle();
    for (int16_t r = 0; r < ReelCount; ++r)
      while (Reel[r].ClipCount) ClipDelete(r, int16_t(Reel[r].ClipCount - 1));
    ModelNeighbours = ModelNeighbourHooks{};
    clearTapes();
    DeviceFixture::TearDown();
  }
  // A desktop clip of `n` frames showing picture(seed + i).
  ClipRecord* clipOf(int n, int seed) {
    ClipRecord* c = ReelAllocateClip(2, n, -1);
    for (int i = 0; i < n; ++i) {
      decFrameRef(c->Frame[i].No);
      c->Frame[i].No = newFrame(seed + i);
    }
    std::snprintf(c->Name, sizeof c->Name, "source");
    return c;
  }
  // Waits for the direction's worker to end, its done flag being its last act. The worker is
  // reaped here: the idle check's or the abort's own wait then finds nothing left to wait for.
  void awaitWorker(bool load) {
    const pid_t worker = load ? Tape[0].loadProcess : Tape[0].saveProcess;
    if (worker > 0) ProcessWaitpid(worker, nullptr, 0);
  }
  // The direction's worker ended and tidied up by the idle check.
  void finish(bool load) {
    awaitWorker(load);
    TapeCheckIdle();
    EXPECT_EQ(load ? Tape[0].loadProcess : Tape[0].saveProcess, -1) << "the idle check did not tidy up";
  }
  void save(ClipRecord* c) {
    TapeSaveClip(c);
    EXPECT_EQ(TapeSaveActive, 1);
    finish(false);
    EXPECT_EQ(TapeSaveActive, 0);
    EXPECT_EQ(Tape[0].saveFd, -1);
  }
  std::string path;
};

// A record is longer than its frame: the tail past the frame reaches the tape as zeros, not as
// what the save's buffer held before. The heap keeps its large blocks and its freed pages, as
// the program's does once a screen is open, and is first handed a block of the record's size
// full of 0xAB, which the save's buffer then takes.
TEST_F(TapeTransfer, ARecordsTailPastItsFrameIsWrittenAsZeros) {
  const int32_t record = TapeRecordSize(FrameByteSizeIO);
  ASSERT_GT(record, FrameByteSizeIO) << "a frame size that leaves no tail shows nothing";
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  void* used = MemoryMallocIO(uint64_t(record));
  std::memset(used, 0xAB, size_t(record));
  MemoryFreeIO(used, uint64_t(record));
  save(clipOf(3, 1));
  mallopt(M_MMAP_THRESHOLD, 128 << 10);
  mallopt(M_TRIM_THRESHOLD, 128 << 10);
  std::vector<uint8_t> tape(size_t(512) + 3 * size_t(record));
  const int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::read(fd, tape.data(), tape.size()), ssize_t(tape.size()));
  close(fd);
  for (int k = 0; k < 3; ++k) {
    const uint8_t* tail = tape.data() + 512 + size_t(k) * size_t(record) + size_t(FrameByteSizeIO);
    size_t set = 0;
    for (int32_t i = 0; i < record - FrameByteSizeIO; ++i) set += tail[i] != 0;
    EXPECT_EQ(set, 0u) << "record " << k;
  }
}

TEST_F(TapeTransfer, ASavedClipLoadsBackWithItsPicturesFromAnyStart) {
  ClipRecord* c = clipOf(10, 1);
  c->Lock = 1;
  save(c);
  EXPECT_EQ(c->Lock, 1) << "the status word is restored";
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  const int32_t record = TapeRecordSize(FrameByteSizeIO);
  EXPECT_EQ(st.st_size, off_t(512) + 10 * off_t(record));
  EXPECT_EQ(st.st_mode & 0777, 0660u);

  // "Frames All" from start frame 5 of 10 loads records 4 to 9.
  TapeLoadStartFrameNumeric.Value = 5;
  TapeLoadFramesNumeric.Value = 0;
  TapeSetParameters();
  TapeLoadInto(3, -1);
  EXPECT_EQ(TapeLoadActive, 1);
  finish(true);
  EXPECT_EQ(Tape[0].loadFrames, 6);
  ASSERT_EQ(Reel[3].ClipCount, 1);
  ClipRecord* l = Clip[3][0];
  ASSERT_EQ(l->Frames, 6);
  EXPECT_STREQ(l->Name, "source");
  EXPECT_EQ(l->Lock, 0);
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(read(l->Frame[k].No), picture(1 + 4 + k)) << k;
    EXPECT_EQ(l->Frame[k].State, 0);
  }
  TapeInit();
  EXPECT_EQ(TapeLoadFramesNumeric.Value, 6.0f);

  // Outside the file: error 642 with its frame count, and nothing stays open.
  for (auto [start, frames] : {std::pair{11, 0}, std::pair{5, 7}}) {
    TapeLoadStartFrameNumeric.Value = float(start);
    TapeLoadFramesNumeric.Value = float(frames);
    TapeSetParameters();
    EXPECT_EQ(ErrorOf([] { TapeLoadInto(3, -1); }), 642);
    EXPECT_EQ(Tape[0].loadFd, -1);
  }
  EXPECT_EQ(TapeCheckActive(), 0);

  // A store without room for the ten frames: error 634, no clip, and the tape stays idle
  // (it neither holds the device nor refuses the program's end).
  TapeLoadStartFrameNumeric.Value = 1;
  TapeLoadFramesNumeric.Value = 0;
  TapeSetParameters();
  std::vector<int32_t> taken;
  while (getNbFreeFrames() > 3) taken.push_back(allocFreeFrame());
  // As in the program, a frame asked of a full store raises.
  instFrameRefMapNoFrameHandler([] { Error(113); });
  const int16_t clips = Reel[3].ClipCount;
  EXPECT_EQ(ErrorOf([] { TapeLoadInto(3, -1); }), 634);
  instFrameRefMapNoFrameHandler(nullptr);
  EXPECT_EQ(Reel[3].ClipCount, clips);
  EXPECT_EQ(getNbFreeFrames(), 3);
  EXPECT_EQ(Tape[0].loadFd, -1);
  EXPECT_EQ(TapeCheckActive(), 0);
  for (int32_t f : taken) decFrameRef(f);
}

TEST_F(TapeTransfer, OtherFrameSizesAreFittedAndBadHeadersRefused) {
  // A 32 x 24 file of two records, each its picture and padding.
  const int32_t w = 32, h = 24, record = 4096;
  TapeHeader hd;
  hd.frames = 2;
  hd.width = w;
  hd.height = h;
  hd.recordSize = record;
  uint8_t b[TapeHeaderSize];
  TapeHeaderEncode(hd, b);
  std::vector<uint8_t> pic = ramp(w, h);
  {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_EQ(write(fd, b, sizeof b), ssize_t(sizeof b));
    for (int i = 0; i < 2; ++i) {
      std::vector<uint8_t> r(record, 0xEE);
      std::memcpy(r.data(), pic.data(), pic.size());
      ASSERT_EQ(write(fd, r.data(), r.size()), ssize_t(r.size()));
    }
    close(fd);
  }
  TapeLoadStartFrameNumeric.Value = 1;
  TapeLoadFramesNumeric.Value = 0;
  TapeSetParameters();
  TapeLoadInto(3, -1);
  finish(true);
  ASSERT_EQ(Reel[3].ClipCount, 1);
  std::vector<uint8_t> want(static_cast<size_t>(FrameByteSize));
  TapeFitPicture(pic.data(), w, h, want.data(), FrameWidth, FrameHeight, 0);
  EXPECT_EQ(read(Clip[3][0]->Frame[1].No), want);

  // Version 1.2 is refused with 635 and closes the file.
  be::put32(b + 4, 0x3f99999a);
  {
    const int fd = open(path.c_str(), O_WRONLY);
    ASSERT_EQ(write(fd, b, sizeof b), ssize_t(sizeof b));
    close(fd);
  }
  EXPECT_EQ(ErrorOf([] { TapeLoadInto(3, -1); }), 635);
  EXPECT_EQ(Tape[0].loadFd, -1);
  EXPECT_EQ(Reel[3].ClipCount, 1) << "no clip was made";
}

// A refused load changes no setting: "Frames All" stays (in the tape's record and in the
// menu), and the device keeps its own format whatever the refused tape's header says (a save
// would go out in the other format).
TEST_F(TapeTransfer, ARefusedLoadChangesNoSetting) {
  TapeHeader h;
  h.frames = 10;
  h.width = int16_t(FrameWidth);
  h.height = int16_t(FrameHeight);
  h.recordSize = TapeRecordSize(FrameByteSizeIO);
  h.format = 1;
  uint8_t b[TapeHeaderSize];
  TapeHeaderEncode(h, b);
  {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, b, sizeof b), ssize_t(sizeof b));
    const std::vector<uint8_t> record(size_t(h.recordSize), 0);
    for (int32_t i = 0; i < h.frames; ++i) ASSERT_EQ(write(fd, record.data(), record.size()), ssize_t(record.size()));
    close(fd);
  }
  struct Case {
    const char* what;
    int32_t start, leave, error;  // the menu's start frame, the free frames left (-1: all)
  };
  for (const Case& c : {Case{"start past the tape", 20, -1, 642}, Case{"store without room", 1, 3, 634}}) {
    SCOPED_TRACE(c.what);
    TapeLoadStartFrameNumeric.Value = c.start;
    TapeLoadFramesNumeric.Value = 0;
    TapeSetParameters();
    const auto format = Tape[0].format;
    ASSERT_EQ(format, 0);
    std::vector<int32_t> taken;
    if (c.leave >= 0)
      while (getNbFreeFrames() > c.leave) taken.push_back(allocFreeFrame());
    instFrameRefMapNoFrameHandler([] { Error(113); });
    EXPECT_EQ(ErrorOf([] { TapeLoadInto(3, -1); }), c.error);
    instFrameRefMapNoFrameHandler(nullptr);
    for (int32_t f : taken) decFrameRef(f);
    EXPECT_EQ(Tape[0].loadFd, -1);
    EXPECT_EQ(Tape[0].loadFrames, 0);
    EXPECT_EQ(TapeLoadFramesNumeric.Value, 0);
    EXPECT_EQ(Tape[0].format, format);
    EXPECT_EQ(Reel[3].ClipCount, 0);
  }
}

// A header cut short fails the transfer with its own error, never with an errno left from
// before (0 would end the load quietly, as an abort): a tape shorter than its header is no
// tape, a header write cut short (here by a file size limit) is an I/O error.
TEST_F(TapeTransfer, AHeaderCutShortFailsWithItsOwnError) {
  for (size_t size : {size_t(0), size_t(100), size_t(TapeHeaderSize - 1)}) {
    for (int stale : {0, EAGAIN}) {
      SCOPED_TRACE(testing::Message() << size << " bytes, errno " << stale);
      {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        const std::vector<uint8_t> some(size, 0);
        ASSERT_EQ(write(fd, some.data(), size), ssize_t(size));
        close(fd);
      }
      EXPECT_EQ(ErrorOf([stale] {
                  errno = stale;
                  TapeLoadInto(3, -1);
                }),
                635);
      EXPECT_EQ(Tape[0].loadFd, -1);
      EXPECT_EQ(Reel[3].ClipCount, 0);
    }
  }

  ClipRecord* c = clipOf(1, 1);
  struct sigaction ignore = {}, kept = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &kept);
  rlimit limit{}, keptLimit{};
  getrlimit(RLIMIT_FSIZE, &keptLimit);
  limit = keptLimit;
  limit.rlim_cur = 100;
  unlink(path.c_str());
  int32_t failed = -2;
  if (setrlimit(RLIMIT_FSIZE, &limit) == 0) {
    failed = ErrorOf([c] {
      errno = 0;
      TapeSaveClip(c);
    });
    setrlimit(RLIMIT_FSIZE, &keptLimit);
  }
  sigaction(SIGXFSZ, &kept, nullptr);
  EXPECT_EQ(failed, EIO);
  EXPECT_EQ(Tape[0].saveFd, -1);
  EXPECT_EQ(TapeSaveActive, 0);
}

// "Frames All" becomes the count it stood for, and the menu shows it: a second file on the
// same tape then loads what the menu says. A load refused for its range changes no
// setting, so the right file then loads with the same settings.
TEST_F(TapeTransfer, TheMenuShowsWhatTheNextLoadTakes) {
  const struct {
    int32_t first, start, firstError, second, next;
  } cases[] = {
      {4, 1, 0, 8, 4},     // the first load's four stay the setting
      {3, 6, 642, 10, 5},  // refused: "All" stays, and is 5 frames of the 10
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " frames from " << c.start);
    TapeLoadStartFrameNumeric.Value = c.start;
    TapeLoadFramesNumeric.Value = 0;
    TapeSetParameters();
    save(clipOf(c.first, 1));
    EXPECT_EQ(ErrorOf([] { TapeLoadInto(3, -1); }), c.firstError);
    finish(true);
    EXPECT_EQ(TapeLoadFramesNumeric.Value, Tape[0].loadFrames) << "the menu shows the tape's setting";
    save(clipOf(c.second, 50));
    const int16_t clips = Reel[3].ClipCount;
    ASSERT_EQ(ErrorOf([] { TapeLoadInto(3, -1); }), 0);
    finish(true);
    ASSERT_EQ(Reel[3].ClipCount, clips + 1);
    const ClipRecord* l = Clip[3][clips];
    ASSERT_EQ(l->Frames, c.next);
    EXPECT_EQ(TapeLoadFramesNumeric.Value, c.next);
    EXPECT_EQ(read(l->Frame[0].No), picture(50 + c.start - 1));
    EXPECT_EQ(read(l->Frame[c.next - 1].No), picture(50 + c.start - 1 + c.next - 1));
  }
}

TEST_F(TapeTransfer, AnAbortKeepsTheLoadedFramesAndFreesTheOthers) {
  // A file of ten frames cut after its third record: the load stops there, and the abort
  // that follows keeps the three loaded frames and gives the other seven back.
  ClipRecord* c = clipOf(10, 20);
  save(c);
  const off_t record = TapeRecordSize(FrameByteSizeIO);
  ASSERT_EQ(truncate(path.c_str(), 512 + 3 * record), 0);
  const int32_t freeBefore = getNbFreeFrames();
  TapeLoadStartFrameNumeric.Value = 1;
  TapeLoadFramesNumeric.Value = 0;
  TapeSetParameters();
  TapeLoadInto(3, -1);
  ClipRecord* l = Clip[3][0];
  EXPECT_EQ(l->Lock, 2) << "busy while loaded";
  EXPECT_EQ(getNbFreeFrames(), freeBefore - 10);
  awaitWorker(true);
  ASSERT_EQ(Tape[0].loadDone.load(), 1);
  EXPECT_EQ(l->Frame[3].State, TapeFlagUnloaded);
  TapeLoadAbort();
  EXPECT_EQ(TapeLoadActive, 0);
  EXPECT_EQ(Tape[0].loadProcess, -1);
  EXPECT_EQ(Tape[0].loadFd, -1);
  EXPECT_EQ(l->Frames, 3);
  EXPECT_EQ(l->Lock, 0);
  EXPECT_EQ(getNbFreeFrames(), freeBefore - 3) << "the seven frames never loaded went back";
  for (int k = 0; k < 3; ++k) EXPECT_EQ(read(l->Frame[k].No), picture(20 + k));
}

// A file of five frames cut short, loaded to its end without an abort: the load fails at the
// first missing record, and once the idle check has tidied it up the clip holds just the
// frames loaded and is no longer locked; the frames never loaded went back, and a clip that
// loaded nothing is gone.
TEST_F(TapeTransfer, ALoadEndedByAMissingRecordKeepsOnlyTheLoadedFrames) {
  const struct {
    int records;  // left in the file after its header
    int start;    // the first frame loaded, from 1
    int kept;
  } cases[] = {
      {3, 1, 3},
      {3, 2, 2},
      {1, 2, 0},
      {0, 1, 0},
  };
  const off_t record = TapeRecordSize(FrameByteSizeIO);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.records << " records, from frame " << c.start);
    save(clipOf(5, 20));
    ASSERT_EQ(truncate(path.c_str(), 512 + c.records * record), 0);
    const int16_t clips = Reel[3].ClipCount;
    const int32_t freeBefore = getNbFreeFrames();
    TapeLoadStartFrameNumeric.Value = float(c.start);
    TapeLoadFramesNumeric.Value = 0;
    TapeSetParameters();
    TapeLoadInto(3, -1);
    finish(true);
    EXPECT_EQ(TapeLoadActive, 0);
    EXPECT_EQ(getNbFreeFrames(), freeBefore - c.kept) << "the frames never loaded went back";
    if (c.kept == 0) {
      EXPECT_EQ(Reel[3].ClipCount, clips) << "a clip that loaded nothing is removed";
      continue;
    }
    ASSERT_EQ(Reel[3].ClipCount, clips + 1);
    ClipRecord* l = Clip[3][clips];
    EXPECT_EQ(l->Lock, 0) << "the clip is no longer locked as loading";
    ASSERT_EQ(l->Frames, c.kept);
    for (int k = 0; k < c.kept; ++k) {
      EXPECT_EQ(l->Frame[k].State, 0);
      EXPECT_EQ(read(l->Frame[k].No), picture(20 + c.start - 1 + k)) << k;
    }
  }
}

// A load that is still running when aborted is killed at its next record.
TEST_F(TapeTransfer, AnAbortEndsARunningLoad) {
  ClipRecord* c = clipOf(20, 1);
  save(c);
  TapeLoadStartFrameNumeric.Value = 1;
  TapeLoadFramesNumeric.Value = 0;
  TapeSetParameters();
  TapeLoadInto(3, -1);
  ClipRecord* l = Clip[3][0];
  TapeLoadAbort();
  EXPECT_EQ(Tape[0].loadProcess, -1);
  EXPECT_EQ(ProcessChildren(), 0);
  // However far it got, the clip keeps exactly its loaded frames (or is gone).
  if (Reel[3].ClipCount == 1) {
    for (int32_t k = 0; k < l->Frames; ++k) EXPECT_EQ(l->Frame[k].State & TapeFlagUnloaded, 0);
  }
  TapeCheckIdle();
  EXPECT_EQ(TapeCheckActive(), 0);
}

// Leaving stops every tape's transfer, not only the current tape's: a load left running on
// another tape would go on writing frames into the store after the program has gone.
TEST_F(TapeTransfer, LeavingEndsTheTransfersOfEveryTape) {
  ClipRecord* c = clipOf(20, 1);
  save(c);
  testing::internal::CaptureStdout();
  TapeConfig(("Tape ZELKO, Other, " + dir.path + "/other.tape, 4096").c_str());
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(Tape[1].configured);
  TapeLoadStartFrameNumeric.Value = 1;
  TapeLoadFramesNumeric.Value = 0;
  TapeSetParameters();
  TapeLoadInto(3, -1);
  ASSERT_NE(Tape[0].loadProcess, -1);
  tapeCurDev = 1;
  TapeUnInit();
  EXPECT_EQ(Tape[0].loadProcess, -1);
  EXPECT_EQ(ProcessChildren(), 0);
  tapeCurDev = 0;
}

// Holds a worker inside its first progress message: the message log becomes a stream whose
// writes wait, from the first one on, until the test lets them through.
class MessageGate {
 public:
  MessageGate() {
    cookie_io_functions_t io{};
    io.write = [](void* self, const char*, size_t n) {
      static_cast<MessageGate*>(self)->pass();
      return ssize_t(n);
    };
    stream = fopencookie(this, "w", io);
    setvbuf(stream, nullptr, _IONBF, 0);
    saved = MessageLogFd;
    MessageLogFd = stream;
  }
  ~MessageGate() {
    open();
    MessageLogFd = saved;
    fclose(stream);
  }
  // True once a worker waits in the gate.
  bool reached() {
    std::unique_lock<std::mutex> hold(lock);
    return changed.wait_for(hold, std::chrono::seconds(30), [this] { return arrived; });
  }
  void open() {
    std::lock_guard<std::mutex> hold(lock);
    opened = true;
    changed.notify_all();
  }

 private:
  void pass() {
    std::unique_lock<std::mutex> hold(lock);
    arrived = true;
    changed.notify_all();
    changed.wait(hold, [this] { return opened; });
  }
  std::mutex lock;
  std::condition_variable changed;
  bool arrived = false, opened = false;
  FILE* stream = nullptr;
  FILE* saved = nullptr;
};

// A message's text with its argument.
std::string messageText(int n, const char* argument) {
  char text[MessageBufferSize];
  std::snprintf(text, sizeof text, MessageText(n), argument);
  return text;
}

// How a transfer ended, as the worker's last background message tells: 600 or 594 when it
// finished, 601 or 595 with the system's text when the drive failed (or "frame store" when
// the frame store did), and neither when it was aborted. The abort's kill reaches the worker
// while it is at its first record: between records it ends at the next, and the transfer it
// breaks off fails (as a read or a write that the kill interrupts does) without being
// reported. The foreground message the idle check or the abort leaves, which every later
// menu redraw shows again, says the same: finished, aborted, or the failure.
TEST_F(TapeTransfer, ItsLastMessageTellsHowATransferEnded) {
  MessageRead(ZELKO_SOURCE_PATH("/home/bin/res/message.res"));
  enum End { FINISHED, DRIVE_FAILS, FRAME_STORE_FAILS, ABORTED, ABORTED_IN_A_TRANSFER };
  struct Case {
    bool load;
    End end;
  };
  ClipRecord* source = clipOf(3, 1);
  save(source);
  // What the drive turns into when it fails: reads fail with EISDIR, writes with ENOSPC.
  const int directory = open(dir.path.c_str(), O_RDONLY | O_DIRECTORY);
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(directory, 0);
  ASSERT_GE(full, 0);
  const std::string loadFailed = std::string(MessageText(601)).substr(0, std::strlen(MessageText(601)) - 2);
  const std::string saveFailed = std::string(MessageText(595)).substr(0, std::strlen(MessageText(595)) - 2);
  // The loads first: the saves that fail leave the file cut short.
  for (const Case& c : {Case{true, FINISHED}, Case{true, DRIVE_FAILS}, Case{true, FRAME_STORE_FAILS},
                        Case{true, ABORTED}, Case{true, ABORTED_IN_A_TRANSFER}, Case{false, FINISHED},
                        Case{false, DRIVE_FAILS}, Case{false, FRAME_STORE_FAILS}, Case{false, ABORTED},
                        Case{false, ABORTED_IN_A_TRANSFER}}) {
    SCOPED_TRACE(std::string(c.load ? "load" : "save") + ", end " + std::to_string(c.end));
    const bool aborted = c.end == ABORTED || c.end == ABORTED_IN_A_TRANSFER;
    std::string last;
    {
      MessageGate gate;
      MessageBackgroundBuffer[0] = '\0';
      MessageClear();
      if (c.load) {
        TapeLoadStartFrameNumeric.Value = 1;
        TapeLoadFramesNumeric.Value = 0;
        TapeSetParameters();
        TapeLoadInto(3, -1);
      } else {
        TapeSaveClip(source);
      }
      ASSERT_TRUE(gate.reached());
      // The abort's kill, sent ahead: the abort itself waits for the worker the gate holds.
      if (aborted) ProcessKill(c.load ? Tape[0].loadProcess : Tape[0].saveProcess, SIGKILL);
      if (c.end == DRIVE_FAILS || c.end == ABORTED_IN_A_TRANSFER) {
        ASSERT_GE(dup2(c.load ? directory : full, c.load ? Tape[0].loadFd : Tape[0].saveFd), 0);
      }
      // A frame number outside the store fails the first frame's read or write; the entry
      // gets its own back once the worker has ended, before the idle check tidies up.
      int32_t* entry = nullptr;
      int32_t kept = 0;
      if (c.end == FRAME_STORE_FAILS) {
        entry = &(c.load ? Tape[0].destinationClip : Tape[0].sourceClip)->Frame[0].No;
        kept = *entry;
        *entry = 1 << 30;
      }
      gate.open();
      if (entry) {
        std::atomic<int32_t>& done = c.load ? Tape[0].loadDone : Tape[0].saveDone;
        awaitWorker(c.load);
        ASSERT_TRUE(done.load(std::memory_order_acquire)) << "the worker did not end";
        *entry = kept;
      }
      if (!aborted) finish(c.load);
      else if (c.load) TapeLoadAbort();
      else TapeSaveAbort();
      last = MessageBackgroundBuffer;
    }
    const std::string failed = c.load ? loadFailed : saveFailed;
    const std::string shown = MessageBuffer;
    const char* name = Tape[0].displayName;
    switch (c.end) {
      case FINISHED:
        if (c.load) {
          ASSERT_EQ(Reel[3].ClipCount, 1);
          EXPECT_EQ(last, messageText(600, Clip[3][0]->AbbreviatedName));
        } else {
          EXPECT_EQ(last, messageText(594, source->AbbreviatedName));
        }
        EXPECT_EQ(shown, messageText(c.load ? 598 : 592, name));
        break;
      case DRIVE_FAILS:
        EXPECT_EQ(last, c.load ? messageText(601, std::strerror(EISDIR)) : messageText(595, std::strerror(ENOSPC)));
        EXPECT_EQ(shown, last) << "a failed transfer is not shown as finished";
        break;
      case FRAME_STORE_FAILS:
        EXPECT_EQ(last, messageText(c.load ? 601 : 595, "frame store"));
        EXPECT_EQ(shown, last) << "a failed transfer is not shown as finished";
        break;
      default:
        EXPECT_NE(last.rfind(failed, 0), 0u) << last;
        EXPECT_FALSE(last.empty()) << "the progress message stays";
        EXPECT_EQ(shown, messageText(c.load ? 599 : 593, name));
    }
    EXPECT_EQ(ProcessChildren(), 0);
    EXPECT_EQ(TapeCheckActive(), 0);
    while (Reel[3].ClipCount) ClipDelete(3, int16_t(Reel[3].ClipCount - 1));
  }
  close(directory);
  close(full);
}

// The clip a save reads or a load writes is busy until the idle check has seen the transfer
// end or the transfer is stopped: deleting it, alone or with its reel or the desktop, is
// refused with error 33 and deletes nothing, even once its lock has been taken off by hand.
TEST_F(TapeTransfer, TheClipOfATransferIsBusyUntilTheTransferEnds) {
  ClipRecord* c = clipOf(10, 1);
  TapeSaveClip(c);
  ClipRecord* other = ReelAllocateClip(4, 1, -1);
  EXPECT_EQ(ErrorOf([] { ClipDelete(2, 0); }), 33);
  EXPECT_EQ(ErrorOf([] { ReelErase(2); }), 33);
  EXPECT_EQ(ErrorOf([] { ReelsClear(); }), 33);
  ASSERT_EQ(Reel[2].ClipCount, 1);
  EXPECT_EQ(Clip[2][0], c);
  ASSERT_EQ(Reel[4].ClipCount, 1) << "a refused clear deletes no other clip either";
  EXPECT_EQ(Clip[4][0], other);
  finish(false);
  EXPECT_FALSE(ReelClipIsBusy(c));

  TapeLoadStartFrameNumeric.Value = 1;
  TapeLoadFramesNumeric.Value = 0;
  TapeSetParameters();
  TapeLoadInto(3, -1);
  ClipRecord* l = Clip[3][0];
  // The worker's last act is its end flag: once it is up, the lock is the test's to clear, and
  // the clip stays busy until the idle check has seen the end.
  bool ended = false;
  for (int i = 0; i < (1 << 24) && !ended; ++i)
    if (!(ended = Tape[0].loadDone.load(std::memory_order_acquire) != 0)) sginap(0);
  ASSERT_TRUE(ended) << "the load worker did not end";
  l->Lock = 0;
  EXPECT_EQ(ErrorOf([] { ClipDelete(3, 0); }), 33);
  EXPECT_EQ(ErrorOf([] { ReelErase(3); }), 33);
  ASSERT_EQ(Reel[3].ClipCount, 1);
  finish(true);
  EXPECT_FALSE(ReelClipIsBusy(l));
  EXPECT_EQ(ErrorOf([] { ClipDelete(3, 0); }), 0);
  EXPECT_EQ(Reel[3].ClipCount, 0);

  // Stopped first, the transfer's clip can go at once.
  TapeLoadInto(3, -1);
  l = Clip[3][0];
  TapeLoadAbort();
  EXPECT_FALSE(ReelClipIsBusy(l));
  EXPECT_EQ(ErrorOf([] { ReelsClear(); }), 0);
  EXPECT_EQ(Reel[2].ClipCount + Reel[3].ClipCount + Reel[4].ClipCount, 0);
}

TEST_F(TapeTransfer, DevicePathsMustBeCharacterDevices) {
  const std::string shm = "/dev/shm/zelko_tape_" + std::to_string(getpid());
  close(open(shm.c_str(), O_RDWR | O_CREAT, 0600));
  EXPECT_EQ(TapeOpenPath(shm.c_str(), false), -1);
  EXPECT_EQ(TapeOpenPath(shm.c_str(), true), -1);
  std::snprintf(Tape[0].devicePath, sizeof Tape[0].devicePath, "%s", shm.c_str());
  ClipRecord* c = clipOf(1, 1);
  EXPECT_NE(ErrorOf([&] { TapeSaveClip(c); }), 0);
  EXPECT_EQ(Tape[0].saveFd, -1);
  unlink(shm.c_str());
  const int fd = TapeOpenPath("/dev/null", false);
  EXPECT_GE(fd, 0) << "a character device is taken";
  close(fd);
  // A symbolic link in place of a file is not followed.
  const std::string link = dir.path + "/link";
  ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
  EXPECT_EQ(TapeOpenPath(link.c_str(), true), -1);
}

// Started set-user-root by an ordinary user, a device typed into the name row is opened with
// that user's rights: one only root may write (a disk, say) is refused; the drive of the
// "Tape" line is opened with root's.
TEST_F(TapeTransfer, OnlyTheConfiguredDriveIsOpenedWithRootsRights) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  const std::string node = "/dev/zelko-tape-test-" + std::to_string(getpid());
  if (mknod(node.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) GTEST_SKIP() << "no device node can be made here";
  struct Case {
    const char* what;
    Started start;
    bool configured;
    bool opened;
  };
  const Case cases[] = {
      {"root's own start, a typed device", Started::AsStarted, false, true},
      {"set-user-root, a typed device only root may write", Started::SetUserRoot, false, false},
      {"set-user-root, the configured drive", Started::SetUserRoot, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tape[1].configured = c.configured;
    std::snprintf(Tape[1].configuredPath, sizeof Tape[1].configuredPath, "%s", c.configured ? node.c_str() : "");
    int fd = -1, error = 0;
    {
      StartedAs as(c.start);
      ASSERT_TRUE(as.ok());
      fd = TapeOpenPath(node.c_str(), true);
      error = errno;
    }
    EXPECT_EQ(fd >= 0, c.opened);
    if (!c.opened) {
      EXPECT_EQ(error, EACCES);
    }
    if (fd >= 0) close(fd);
    // A device open to everyone is the user's to use too.
    StartedAs as(c.start);
    fd = TapeOpenPath("/dev/null", true);
    EXPECT_GE(fd, 0);
    if (fd >= 0) close(fd);
  }
  Tape[1].configured = 0;
  Tape[1].configuredPath[0] = 0;
  unlink(node.c_str());
}

// Every row the Tape page places takes a press where it is drawn: the name row while its tape
// is configured, the save, load and abort buttons, the settings and the device path. The two
// transfer lights only show a state and take none.
TEST(TapeMenuRows, EachRowTakesAPressWhereItIsDrawn) {
  const struct {
    const char* row;
    void (*pick)();
  } rows[] = {
      {"TapeSave", MenuPickRect},           {"TapeLoad", MenuPickRect},
      {"TapeSaveActive", nullptr},          {"TapeLoadActive", nullptr},
      {"TapeSaveAbort", MenuPickRect},      {"TapeLoadAbort", MenuPickRect},
      {"TapeName", TapeNamePick},           {"TapeDeviceName", MenuPickRect},
      {"TapeFormat", MenuPickRect},         {"TapeFileFormat", MenuPickRect},
      {"TapeBlockSize", MenuPickRect},      {"TapeLoadStartFrame", MenuPickRect},
      {"TapeLoadFrames", MenuPickRect},     {"TapeResize", MenuPickRect},
      {"TapeResizeFilter", MenuPickRect},
  };
  size_t n = 0;
  for (const MenuFunctionRecord* r = TapeMenuFunctions; r->Kind != MENU_END; ++r, ++n) {
    ASSERT_LT(n, std::size(rows));
    EXPECT_STREQ(r->Name, rows[n].row);
    EXPECT_EQ(r->Pick, rows[n].pick) << rows[n].row;
  }
  EXPECT_EQ(n, std::size(rows));
}

}  // namespace
