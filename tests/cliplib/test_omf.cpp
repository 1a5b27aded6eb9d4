// OMF export and import over the interchange layer, checked by the independent reader of
// omf_reader.h, djpeg and ImageMagick: sample sizes and padding, field order, the JPEG
// tables, pictures in and out of the crop box, resizing, and damaged files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "cliplib/omf.h"
#include "desktop/desktop.h"
#include "omf_reader.h"
#include "platform/omf/omf.h"
#include "base/error.h"
#include "tests/support/run_program.h"
#include "tests/support/file_bytes.h"
#include "tests/zevezazave/fixtures.h"
#include "zevezazave/frameGeometry.h"
#include "zevezazave/frameRefMap.h"
#include "frames/memory.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// HaveTools() looks for execute permission at these absolute paths. The tests that can't do
// without the programs skip themselves when one is missing.
const char* const Convert = "/usr/bin/convert";
const char* const Compare = "/usr/bin/compare";
const char* const Djpeg = "/usr/bin/djpeg";

// ITU-T T.81 Annex K, tables K.1 and K.2 as printed (rows of the 8 x 8 block).
const int K1[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
const int K2[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
                    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// The table in zig-zag order: walk the anti-diagonals, alternating direction.
std::vector<int> ZigZag(const int* block) {
  // The first entries for K1 come out as 16, 11, 12, 14, 12, 10. Diagonal 1 runs from (0,1) to
  // (1,0), diagonal 2 from (2,0) up to (0,2).
  std::vector<int> out;
  for (int s = 0; s < 15; ++s)
    for (int k = 0; k <= s; ++k) {
      // On odd diagonals the row grows with k, so the walk goes down and left; on even ones it
      // shrinks, so the walk goes up and right.
      const int i = s % 2 ? k : s - k, j = s - i;  // row i, column j
      // From s = 8 on, part of each diagonal lies outside the block; those positions are skipped,
      // which leaves exactly 64 entries.
      if (i < 8 && j < 8) out.push_back(block[i * 8 + j]);
    }
  return out;
}

std::vector<int> Scaled(const std::vector<int>& table, int scale) {
  std::vector<int> out;
  // The quotient goes up only from a remainder of 26, so an exact half rounds down: 35 x 15 = 525
  // gives 10 remainder 25 and stays 10, while 16 x 15 = 240 gives 4 remainder 40 and becomes 5.
  for (int v : table) out.push_back(v * scale / 50 + (v * scale % 50 >= 26 ? 1 : 0));
  return out;
}

// Runs `f` and turns a thrown ErrorUnwind into its number, so tests can compare it with EXPECT_EQ.
// 0 means that nothing was thrown. Exceptions of other types pass through to the caller.
template <typename F>
int32_t ErrorOf(F f) {
  try {
    f();
  } catch (const ErrorUnwind& e) {
    // An error carrying number 0 is reported as -1, or it would look like success.
    return e.number ? e.number : -1;
  }
  return 0;
}

// The error number of `f` run in a child process whose files cannot grow past `limit` bytes.
template <typename F>
int32_t ErrorUnderSizeLimit(uint64_t limit, F f) {
  // The child's result comes back through this pipe. Negative values stand for trouble in the
  // harness itself: -2 no pipe, -3 the limit could not be set, -5 the child sent no whole number.
  int fds[2];
  if (pipe(fds) != 0) return -2;
  // The limit is set in a child because the parent must go on writing files without it. What the
  // child writes to disk stays for the parent to examine; what it changes in memory is lost.
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // By default SIGXFSZ kills the process at the first write past the limit. Ignored, the write
    // fails with EFBIG instead, and the code under test sees an ordinary write error.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit r{rlim_t(limit), rlim_t(limit)};
    int32_t e = setrlimit(RLIMIT_FSIZE, &r) == 0 ? ErrorOf(f) : -3;
    if (write(fds[1], &e, sizeof e) != ssize_t(sizeof e)) _exit(2);
    // _exit leaves without running exit handlers or flushing stdio buffers copied from the parent,
    // so the child neither repeats the parent's output nor carries on with the test run.
    _exit(0);
  }
  // The parent has to give up its own write end before reading. Otherwise, if the child died
  // without writing, the read would wait forever for an end of file.
  close(fds[1]);
  int32_t e = -4;
  if (read(fds[0], &e, sizeof e) != ssize_t(sizeof e)) e = -5;
  close(fds[0]);
  int status = 0;
  // Reaps the child so that it does not stay behind as a zombie. The exit status is not looked at;
  // the number from the pipe is the result.
  waitpid(pid, &status, 0);
  return e;
}

// RGB rows top to bottom as a PPM file, and back.
void WritePpm(const fs::path& path, const Bytes& rgb, int w, int h) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << w << " " << h << "\n255\n";
  out.write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(size_t(w) * h * 3));
}

Bytes ReadPpm(const fs::path& path, int* w, int* h) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> *w >> *h >> maxval;
  // Exactly one whitespace byte separates the header from the pixels. Skipping whitespace with >>
  // instead would also eat leading pixel bytes that happen to be 9 to 13 or 32.
  in.get();
  Bytes b(size_t(*w) * size_t(*h) * 3);
  in.read(reinterpret_cast<char*>(b.data()), std::streamsize(b.size()));
  return b;
}

// A frame-store picture (rows bottom to top, bytes of each pixel reversed) as RGB rows top
// to bottom.
Bytes StoreToRgb(const uint8_t* frame, int w, int h, int rowBytes) {
  Bytes out(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // rowBytes is the stored distance between rows and may include padding, whereas the output
      // is packed. With h = 480, output row 0 comes from stored row 479.
      const uint8_t* p = frame + size_t(h - 1 - y) * rowBytes + size_t(x) * 3;
      uint8_t* q = &out[(size_t(y) * w + x) * 3];
      q[0] = p[2], q[1] = p[1], q[2] = p[0];
    }
  return out;
}

// Fixture that gives the code under test a 720 x 486 frame geometry, a pool of page buffers and a
// fake frame store, which is a map from frame number to picture reached through the
// ModelNeighbours hooks. The geometry, the frame pointers and the hooks are process-wide globals,
// so TearDown has to undo what SetUp changed.
class OMF : public testing::Test {
 protected:
  static constexpr int16_t FW = 720, FH = 486;
  static constexpr int Pages = 12;

  void SetUp() override {
    dir = fs::path(ZELKO_TEST_TMP) / "omf";
    fs::create_directories(dir);
    // Taken before the first change below. The order of the members must match the std::tie in
    // TearDown, or the values would go back into the wrong globals.
    saved = {FrameWidth, FrameHeight, FrameDepth, FramePageSize, FrameByteSize, MemoryTotalBuffers};
    FrameWidth = FW;
    FrameHeight = FH;
    FrameDepth = 3;
    FrameByteSize = FW * FH * 3;
    // 720 x 486 x 4 = 1,399,680 bytes is 341.7 blocks of 4096, hence 342, or 1,400,832 bytes. A
    // 3-byte frame needs 1,049,760 and fits in one page.
    FramePageSize = 342 * 4096;  // a 4-byte frame of 720 x 486, in whole pages
    MemoryTotalBuffers = Pages;
    pool.assign(size_t(Pages) * size_t(FramePageSize), 0);
    savedFrames = {FrameA, FrameB, FrameC, FrameD, FrameE};
    uint8_t** named[5] = {&FrameA, &FrameB, &FrameC, &FrameD, &FrameE};
    // The five named frames are the first five pages of the pool and lie end to end, so FrameB +
    // FramePageSize is FrameC. The seven pages after FrameE belong to no name, which lets a
    // picture larger than a page run on from a named frame.
    for (int i = 0; i < 5; ++i) *named[i] = pool.data() + size_t(i) * size_t(FramePageSize);
    // The store is a function-local static and outlives the fixture object, so it still holds the
    // previous test's frames here.
    store().clear();
    storeLimit() = 1000;
    ReelInit();
    ModelNeighbourHooks& m = ModelNeighbours;
    // Begins with no hooks at all, so that nothing set by an earlier test remains in force.
    m = ModelNeighbourHooks{};
    m.allocFreeFrame = [] {
      // Numbers start from 100 plus the current size, which keeps them clear of the low numbers
      // that ClipOf uses: after ClipOf(3) the first one is 103. No hook here removes entries, so
      // the size does not fall during a test.
      const int32_t n = int32_t(store().size()) + 100;
      // -1 is how this allocator reports a full store. Tests lower storeLimit() to reach this case
      // at a chosen frame.
      if (int32_t(store().size()) >= storeLimit()) return int32_t(-1);
      store()[n] = Bytes(size_t(FrameByteSize), 0);
      return n;
    };
    m.ReadFrame = [](int32_t no, void* b) {
      auto it = store().find(no);
      // A number that was never stored reads as a black frame, so a wrong number shows up as a
      // picture mismatch and not as a crash.
      if (it != store().end()) std::memcpy(b, it->second.data(), it->second.size());
      else std::memset(b, 0, size_t(FrameByteSize));
    };
    m.WriteFrame = [](int32_t no, void* b) {
      // The store takes its own copy, so the caller may reuse the buffer for the next frame. A
      // number not seen before gets an entry.
      store()[no].assign(static_cast<uint8_t*>(b), static_cast<uint8_t*>(b) + FrameByteSize);
    };
    m.FrameByteSize = &FrameByteSize;
    DesktopWireModelHooks(m);
    DestinationReel = 5;
    DestinationClip = -1;
    omfClearError();
    OMFUseUserFiles();
  }
  void TearDown() override {
    // The clips are deleted first, from the last to the first in each reel, while the hooks and
    // frame buffers are still in place.
    for (int16_t r = 0; r < ReelCount; ++r)
      while (Reel[r].ClipCount) ClipDelete(r, int16_t(Reel[r].ClipCount - 1));
    ModelNeighbours = ModelNeighbourHooks{};
    std::tie(FrameWidth, FrameHeight, FrameDepth, FramePageSize, FrameByteSize, MemoryTotalBuffers) = saved;
    uint8_t** named[5] = {&FrameA, &FrameB, &FrameC, &FrameD, &FrameE};
    for (int i = 0; i < 5; ++i) *named[i] = savedFrames[size_t(i)];
    omfOpenHook = nullptr;
  }

  // Static, as is storeLimit(), so that the hook lambdas, which capture nothing, can reach it
  // without a fixture object.
  static std::map<int32_t, Bytes>& store() {
    static std::map<int32_t, Bytes> s;
    return s;
  }
  static int32_t& storeLimit() {
    static int32_t n = 0;
    return n;
  }

  // A smooth frame-store picture with a per-frame shift, in frame-store layout.
  static Bytes Picture(int seed) {
    // Each channel stays well above zero (blue from 40, green from 30, red from 28), so a black
    // pixel in a result cannot come from the picture. The seed shifts all three channels, which
    // makes swapped or repeated frames visible.
    Bytes p(size_t(FW) * FH * 3);
    for (int y = 0; y < FH; ++y)
      for (int x = 0; x < FW; ++x) {
        uint8_t* q = &p[(size_t(y) * FW + x) * 3];
        q[0] = uint8_t(40 + (x + seed * 9) % 160);               // blue (stored first)
        q[1] = uint8_t(30 + (y * 2 + seed * 5) % 180);           // green
        q[2] = uint8_t(128 + 100 * std::sin((x + y) / 60.0 + seed));  // red
      }
    return p;
  }

  // A desktop clip on reel 2 of n frames of Picture(i).
  ClipRecord* ClipOf(int n, int16_t rate = 25) {
    // The clip starts without frames and gets one entry per pass of the loop below.
    ClipRecord* c = ReelAllocateClip(2, 0, -1);
    for (int i = 0; i < n; ++i) {
      ClipAllocateFrames(c, 1);
      // ClipFramePtr is used straight after ClipAllocateFrames, as the entry just added. Numbers
      // begin at 10 in every call, so repeated calls in one test give clips that share the same
      // stored pictures.
      ClipFramePtr->No = 10 + i;
      store()[10 + i] = Picture(i);
    }
    c->FramesPerSecond = rate;
    std::snprintf(c->Name, sizeof c->Name, "source");
    return c;
  }

  // Exports frames of `clip` with the box into a new file.
  fs::path Export(const std::string& name, ClipRecord* clip, int32_t avr, int32_t jpeg, int32_t x1, int32_t y1,
                  int32_t x2, int32_t y2) {
    const fs::path path = dir / name;
    // The directory is kept between runs, so a file of the same name may remain from an earlier
    // one.
    fs::remove(path);
    omfClearError();
    omfHdl_t file = omfCreateFile(path.c_str());
    // EXPECT and not ASSERT: googletest's ASSERT macros return without a value, which a function
    // with a result does not allow.
    EXPECT_TRUE(file != nullptr) << omfGetErrorString(omfGetErrorCode());
    char clipName[OMFNameSize] = "media";
    // The frame range here counts from 0 and includes its last frame, whereas the import tests
    // give OMFLoadClip a range that counts from 1.
    EXPECT_EQ(ErrorOf([&] { OMFSaveClip(clip, 0, clip->Frames - 1, file, path.c_str(), clipName, avr, jpeg, x1, y1, x2, y2, nullptr); }), 0);
    EXPECT_EQ(omfCloseFile(file), 0);
    return path;
  }

  static omfreader::Media Only(const fs::path& path) {
    const omfreader::File f = omfreader::Read(ReadBytes(path));
    EXPECT_EQ(f.error, "");
    const auto media = omfreader::Medias(f);
    EXPECT_EQ(media.size(), 1u);
    // With no media in the file an empty record is returned. The size check above has failed by
    // then, and the caller's own checks run on defaults instead of reading past the end of the
    // vector.
    return media.empty() ? omfreader::Media{} : media[0];
  }

  // The frame-store picture cut to the box, as RGB rows top to bottom (black outside).
  static Bytes Boxed(const Bytes& frame, int x1, int y1, int x2, int y2) {
    // Both corners belong to the box: x from 100 to 299 is 200 columns.
    const int w = x2 - x1 + 1, h = y2 - y1 + 1;
    Bytes out(size_t(w) * h * 3, 0);
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) {
        // Pixels outside the frame keep the zero that `out` was filled with; this also keeps the
        // read below within `frame`.
        if (x < 0 || y < 0 || x >= FW || y >= FH) continue;
        const uint8_t* p = &frame[(size_t(y) * FW + x) * 3];
        // Box rows count from the bottom of the picture, so y2 is the top output row. For y1 = 50
        // and y2 = 199, stored row 199 goes to output row 0 and row 50 to row 149.
        uint8_t* q = &out[(size_t(y2 - y) * w + (x - x1)) * 3];
        q[0] = p[2], q[1] = p[1], q[2] = p[0];
      }
    return out;
  }

  // djpeg's decoding of a sample, RGB rows top to bottom.
  Bytes Decode(const Bytes& jpeg, int* w, int* h) {
    WriteBytes(dir / "sample.jpg", jpeg);
    std::string errors;
    EXPECT_EQ(RunProgram({Djpeg, "-pnm", "-outfile", (dir / "sample.ppm").string(), (dir / "sample.jpg").string()},
                         (dir / "djpeg.log").string(), &errors),
              0)
        << errors;
    return ReadPpm(dir / "sample.ppm", w, h);
  }

  double Psnr(const Bytes& a, const Bytes& b, int w, int h) {
    WritePpm(dir / "a.ppm", a, w, h);
    WritePpm(dir / "b.ppm", b, w, h);
    std::string errors;
    const int status = RunProgram({Compare, "-metric", "PSNR", (dir / "a.ppm").string(), (dir / "b.ppm").string(), "null:"},
                                  (dir / "compare.log").string(), &errors);
    // compare exits with 0 for equal pictures, 1 for different ones and 2 on an error, so 1 is an
    // ordinary result here. It prints the metric on stderr, which is why the figure is parsed from
    // `errors`.
    EXPECT_LE(status, 1) << errors;
    // Identical pictures have no noise and give "inf"; INFINITY then passes any lower bound.
    if (errors.rfind("inf", 0) == 0) return INFINITY;
    return std::strtod(errors.c_str(), nullptr);
  }

  // ImageMagick's resize of RGB rows to w x h with a filter.
  Bytes MagickResize(const Bytes& rgb, int sw, int sh, int w, int h, const char* filter) {
    WritePpm(dir / "in.ppm", rgb, sw, sh);
    std::string errors;
    // The "!" after the size makes convert ignore the aspect ratio. Without it, 640 x 480 resized
    // to 640x240 would come out as 320 x 240.
    EXPECT_EQ(RunProgram({Convert, (dir / "in.ppm").string(), "-filter", filter, "-resize",
                          std::to_string(w) + "x" + std::to_string(h) + "!", (dir / "out.ppm").string()},
                         (dir / "convert.log").string(), &errors),
              0)
        << errors;
    int ow = 0, oh = 0;
    return ReadPpm(dir / "out.ppm", &ow, &oh);
  }

  fs::path dir;
  Bytes pool;
  std::tuple<int16_t, int16_t, int16_t, int32_t, int32_t, int16_t> saved;
  std::vector<uint8_t*> savedFrames;
};

bool HaveTools() { return access(Convert, X_OK) == 0 && access(Compare, X_OK) == 0 && access(Djpeg, X_OK) == 0; }

TEST_F(OMF, ConfigurationSetsThePathsAndRefusesALongExtension) {
  EXPECT_EQ(OMFConfig("OMF /tmp/omf, omf"), 1);
  EXPECT_STREQ(OMFDirectory, "/tmp/omf");
  EXPECT_STREQ(OMFExtension, "omf");
  // This extension has 21 characters. The refusal must leave the earlier one untouched, which the
  // next line checks.
  EXPECT_EQ(ErrorOf([] { OMFConfig("OMF /tmp, abcdefghijklmnopqrstu"); }), OMFErrorExtension);
  EXPECT_STREQ(OMFExtension, "omf");
  EXPECT_EQ(OMFConfig("OMF /tmp, abcdefghijklmnopqrs"), 1);  // 19 characters
  EXPECT_STREQ(OMFExtension, "abcdefghijklmnopqrs");
}

TEST_F(OMF, RawExportWritesTheBoxedFramesTopDownWithPixelBytesReversed) {
  ClipRecord* clip = ClipOf(3, 30);
  // Box of 200 x 150, so a raw sample is 200 x 150 x 3 = 90,000 bytes.
  const fs::path path = Export("raw.omf", clip, OMFAVRNone, 0, 100, 50, 299, 199);
  const omfreader::File f = omfreader::Read(ReadBytes(path));
  ASSERT_EQ(f.error, "");
  EXPECT_EQ(f.major, 1);
  EXPECT_EQ(f.flags, 0);
  EXPECT_EQ(f.tocSelfOffset, f.tocOffset);
  EXPECT_EQ(f.tocSelfSize, f.tocSize);
  const omfreader::Media m = Only(path);
  EXPECT_EQ(m.dataClass, "RGBA");
  EXPECT_EQ(m.descClass, "DIDD");
  EXPECT_EQ(m.kind, 2);
  EXPECT_EQ(m.width, 200);
  EXPECT_EQ(m.height, 150);
  EXPECT_EQ(m.layout, 0);  // full frame
  EXPECT_EQ(m.bits, 24);
  EXPECT_EQ(m.compression, "");
  EXPECT_EQ(m.avr, 0);
  EXPECT_EQ(m.rateNumerator, 30);
  EXPECT_EQ(m.rateDenominator, 1);
  EXPECT_EQ(m.length, 3);
  EXPECT_EQ(m.name, "media");
  EXPECT_EQ(m.fileName, path.string());
  ASSERT_EQ(m.samples.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const Bytes want = Boxed(Picture(i), 100, 50, 299, 199);
    // Must hold before the comparison below: std::mismatch, given only the start of the second
    // range, reads as many bytes from it as `want` has.
    ASSERT_EQ(m.samples[size_t(i)].size(), want.size());
    // Finds the first differing offset, which says more in a failure message than a dump of 90,000
    // bytes.
    const auto diff = std::mismatch(want.begin(), want.end(), m.samples[size_t(i)].begin());
    EXPECT_TRUE(diff.first == want.end()) << i << " differs at " << (diff.first - want.begin());
  }
}

TEST_F(OMF, ABoxLargerThanTheFrameKeepsTheFramesPartAndBlackElsewhere) {
  ClipRecord* clip = ClipOf(1);
  // The box is 220 x 110: its left 20 columns (x below 0) and bottom 10 rows (y below 0) have no
  // frame pixels.
  const fs::path path = Export("outside.omf", clip, OMFAVRNone, 0, -20, -10, 199, 99);
  const omfreader::Media m = Only(path);
  ASSERT_EQ(m.samples.size(), 1u);
  EXPECT_EQ(m.samples[0], Boxed(Picture(0), -20, -10, 199, 99));
  EXPECT_EQ(m.samples[0][0], 0);  // top-left lies inside; the bottom rows and left columns are black
  // Offset of the first byte of the bottom row: 109 x 220 x 3 = 71,940. That row is y = -10, below
  // the frame.
  const size_t lastRow = size_t(m.height - 1) * size_t(m.width) * 3;
  EXPECT_EQ(m.samples[0][lastRow], 0);
}

TEST_F(OMF, BoxesLargerThanTheFrameBufferExportWithBlackOutsideTheFrame) {
  struct Case {
    int32_t avr, x1, y1, x2, y2, error;
  };
  // The first box is 900 x 700, or 1,890,000 bytes, and the second 1324 x 1501, or 5,961,972
  // bytes; both exceed a page of 1,400,832 and must still work. The last is 2049 x 10, just 61,470
  // bytes, yet it is refused, so the byte count cannot be what decides there.
  for (const Case c : {Case{OMFAVRNone, -90, -107, 809, 592, 0}, Case{OMFAVRNone, -300, 0, 1023, 1500, 0},
                       Case{3, -90, -107, 809, 592, 0}, Case{OMFAVRNone, -1, 0, 2047, 9, OMFErrorRoom}}) {
    SCOPED_TRACE(testing::Message() << c.avr << " " << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2);
    ClipRecord* clip = ClipOf(2);
    const fs::path path = dir / "large.omf";
    fs::remove(path);
    omfClearError();
    omfHdl_t file = omfCreateFile(path.c_str());
    ASSERT_TRUE(file != nullptr);
    char clipName[OMFNameSize] = "large";
    ASSERT_EQ(ErrorOf([&] { OMFSaveClip(clip, 0, 1, file, path.c_str(), clipName, c.avr, 0, c.x1, c.y1, c.x2, c.y2, nullptr); }),
              c.error);
    if (c.error) continue;  // the file was closed by the refusal
    ASSERT_EQ(omfCloseFile(file), 0);
    const omfreader::Media m = Only(path);
    ASSERT_EQ(m.samples.size(), 2u);
    // An AVR sample has a fixed size whatever the box. It is also lossy JPEG, so no exact pixel
    // comparison is made.
    if (c.avr != OMFAVRNone) {
      EXPECT_EQ(m.width, OMFAVRWidth);
      EXPECT_EQ(m.length, 2);
      continue;
    }
    EXPECT_EQ(m.width, c.x2 - c.x1 + 1);
    EXPECT_EQ(m.height, c.y2 - c.y1 + 1);
    // Compared inside EXPECT_TRUE, so a mismatch prints the frame index and not millions of bytes.
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(m.samples[size_t(i)] == Boxed(Picture(i), c.x1, c.y1, c.x2, c.y2)) << i;
  }
}

TEST_F(OMF, AWriteFailureKeepsTheFramesWrittenBeforeAndTheMediaTheFileHeld) {
  struct Case {
    const char* name;
    bool add;  // adding media to a 2-frame file, or a new file of the 3-frame clip
    int32_t jpeg;
    int64_t limit;  // from the end of the 2-frame file's frames (new) or its end (add)
  };
  for (const Case c : {Case{"new, in the table", false, 0, 16}, Case{"new, in the label", false, 0, -1},
                       Case{"new JPEG", false, 1, -1}, Case{"add, in the descriptor", true, 0, 16},
                       Case{"add, in the first frame", true, 0, 600}, Case{"add JPEG", true, 1, 600}}) {
    SCOPED_TRACE(c.name);
    ClipRecord* clip = ClipOf(3);
    // Lowers the count for a moment so that Export writes the first two frames of the same clip.
    // The third entry stays in place and counts again after the export.
    clip->Frames = 2;
    const fs::path two = Export("two.omf", clip, OMFAVRNone, c.jpeg, 0, 0, 99, 79);
    clip->Frames = 3;
    const Bytes old = ReadBytes(two);
    const omfreader::File f = omfreader::Read(old);
    ASSERT_EQ(f.error, "");
    const std::vector<omfreader::Media> before = omfreader::Medias(f);
    ASSERT_EQ(before.size(), 1u);
    const fs::path path = dir / "limited.omf";
    fs::remove(path);
    if (c.add) fs::copy_file(two, path);
    // Three ways to set the limit: 600 bytes past the end of the existing file when adding, one
    // byte short of the 2-frame file's full size for -1, and 16 bytes past the start of its table
    // otherwise. A raw 100 x 80 frame takes 24,000 bytes.
    const uint64_t limit = c.add ? old.size() + uint64_t(c.limit) : c.limit < 0 ? old.size() + c.limit : f.tocOffset + c.limit;
    const int32_t e = ErrorUnderSizeLimit(limit, [&] {
      omfClearError();
      omfHdl_t file = c.add ? omfModifyFile(path.c_str()) : omfCreateFile(path.c_str());
      // Error leaves by throwing, so OMFSaveClip does not run with a null file. It also brings a
      // failed open under the same number as a failed write.
      if (!file) Error(OMFErrorKit, omfGetErrorString(omfGetErrorCode()));
      char clipName[OMFNameSize] = "media";
      OMFSaveClip(clip, 0, 2, file, path.c_str(), clipName, OMFAVRNone, c.jpeg, 0, 0, 99, 79, nullptr);
      // Closing can fail as well, since there may be data still to write at that point; unchecked,
      // such a failure would go unnoticed.
      if (omfCloseFile(file) != 0) Error(OMFErrorKit, omfGetErrorString(omfGetErrorCode()));
    });
    EXPECT_EQ(e, OMFErrorKit);
    EXPECT_LE(fs::file_size(path), limit);
    // The layer opens what is left, and so does the independent reader.
    omfHdl_t file = omfOpenFile(path.c_str());
    ASSERT_TRUE(file != nullptr) << omfGetErrorString(omfGetErrorCode());
    omfMediaDesc desc;
    EXPECT_EQ(OMFFindVideoMedia(file, &desc), 1);
    omfCloseFile(file);
    const omfreader::File after = omfreader::Read(ReadBytes(path));
    ASSERT_EQ(after.error, "");
    const std::vector<omfreader::Media> media = omfreader::Medias(after);
    ASSERT_GE(media.size(), 1u);
    if (c.add) {
      // The media the file held are whole; a new one holds only whole frames.
      EXPECT_EQ(media[0].samples, before[0].samples);
      EXPECT_EQ(media[0].length, 2);
      // Whether a second media exists depends on how far the write got. If there is one, its
      // stated length must match the samples it really holds.
      if (media.size() > 1) {
        EXPECT_EQ(media[1].length, int32_t(media[1].samples.size()));
      }
    } else {
      // The frames before the one that did not fit stay, as written.
      ASSERT_EQ(media.size(), 1u);
      // At least one frame and at most two: the third is the one that did not fit.
      ASSERT_GE(media[0].samples.size(), 1u);
      ASSERT_LE(media[0].samples.size(), 2u);
      EXPECT_EQ(media[0].length, int32_t(media[0].samples.size()));
      for (size_t i = 0; i < media[0].samples.size(); ++i) EXPECT_EQ(media[0].samples[i], before[0].samples[i]) << i;
    }
  }
}

TEST_F(OMF, AvrExportsWriteFixedFieldSizesWithBlackPaddingAndScaledTables) {
  if (!HaveTools()) GTEST_SKIP() << "djpeg or ImageMagick missing";
  ClipRecord* clip = ClipOf(2);
  // Centres a 640 x 480 box in the frame: x1 = 40, y1 = 3.
  const int x1 = (FW - 640) / 2, y1 = (FH - 480) / 2;
  struct Case {
    int32_t avr, code, scale, fields;
  };
  // Each case pairs the export's setting with the code expected in the file, the scale of the
  // quantisation tables and the number of fields in a sample.
  for (const Case c : {Case{0, 31, 15, 1}, Case{1, 41, 27, 1}, Case{2, 42, 10, 1}, Case{3, 15, 40, 2}, Case{4, 16, 15, 2}}) {
    SCOPED_TRACE(c.avr);
    const fs::path path = Export("avr" + std::to_string(c.avr) + ".omf", clip, c.avr, 0, x1, y1, x1 + 639, y1 + 479);
    const omfreader::Media m = Only(path);
    EXPECT_EQ(m.dataClass, "JPEG");
    EXPECT_EQ(m.descClass, "JPED");
    EXPECT_EQ(m.width, 640);
    // 240 picture lines and 8 lines of padding. This is the height of one field even when a sample
    // holds two.
    EXPECT_EQ(m.height, 248);
    EXPECT_EQ(m.layout, c.fields == 2 ? 1 : 2);
    EXPECT_EQ(m.compression, "JPEG");
    EXPECT_EQ(m.avr, c.code);
    ASSERT_EQ(m.samples.size(), 2u);
    int w = 0, h = 0;
    const Bytes decoded = Decode(m.samples[1], &w, &h);
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 248 * c.fields);
    // 640 x 496 x 3 = 952,320 bytes for two fields, 640 x 248 x 3 = 476,160 for one.
    EXPECT_EQ(decoded.size(), c.fields == 2 ? 952320u : 476160u);
    // 8 black lines open every field.
    for (int field = 0; field < c.fields; ++field) {
      const auto start = decoded.begin() + long(field) * 476160;
      // 15,360 bytes are 8 lines of 1,920. Since 8 lines are one row of JPEG blocks and 248 is 31
      // x 8, the padding of each field begins on a block boundary.
      EXPECT_TRUE(std::all_of(start, start + 15360, [](uint8_t v) { return v == 0; })) << field;
    }
    const auto tables = omfreader::QuantTables(m.samples[1]);
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables.at(0), Scaled(ZigZag(K1), c.scale));
    EXPECT_EQ(tables.at(1), Scaled(ZigZag(K2), c.scale));
    // The picture: the boxed frame resized to the field lines, after the padding.
    const Bytes boxed = Boxed(Picture(1), x1, y1, x1 + 639, y1 + 479);
    Bytes expected(decoded.size(), 0);
    if (c.fields == 1) {
      // With a single field the whole 480-line picture is squeezed into 240 lines, not sampled on
      // every other line.
      const Bytes resized = MagickResize(boxed, 640, 480, 640, 240, "Mitchell");
      std::copy(resized.begin(), resized.end(), expected.begin() + 15360);
    } else {
      for (int r = 0; r < 240; ++r) {
        // The first field takes rows 1, 3, ... 479 and the second rows 0, 2, ... 478, so the
        // picture's top line belongs to the second field. Each field's rows start after its own
        // 15,360 bytes of padding.
        std::copy_n(boxed.begin() + long(2 * r + 1) * 1920, 1920, expected.begin() + 15360 + long(r) * 1920);
        std::copy_n(boxed.begin() + long(2 * r) * 1920, 1920, expected.begin() + 476160 + 15360 + long(r) * 1920);
      }
    }
    // A tolerance is needed because JPEG loses detail. Swapped fields, a shifted line or reversed
    // colour bytes are what the comparison is there to catch.
    EXPECT_GE(Psnr(decoded, expected, 640, h), 30.0);
  }
}

TEST_F(OMF, JpegTablesFollowTheScaleAndRefuseScalesOutsideOneToAHundred) {
  if (!HaveTools()) GTEST_SKIP() << "djpeg or ImageMagick missing";
  ClipRecord* clip = ClipOf(1);
  // A box of 320 x 240 with no AVR setting, so the sample keeps the box size and gets no padding
  // lines.
  const fs::path path = Export("jpeg.omf", clip, OMFAVRNone, 1, 8, 8, 327, 247);
  const omfreader::Media m = Only(path);
  EXPECT_EQ(m.compression, "JPEG");
  EXPECT_EQ(m.avr, 0);
  ASSERT_EQ(m.samples.size(), 1u);
  const auto tables = omfreader::QuantTables(m.samples[0]);
  EXPECT_EQ(tables.at(0), ZigZag(K1));  // scale 50: the annex's own tables
  EXPECT_EQ(tables.at(1), ZigZag(K2));
  const std::vector<int> tenth = Scaled(ZigZag(K1), 10);
  EXPECT_EQ(tenth[0], 3);   // 16 x 10 / 50 = 3 remainder 10
  EXPECT_EQ(tenth[2], 2);   // 12 -> 2 r 20
  EXPECT_EQ(Scaled({13}, 10)[0], 3);  // 13 -> 2 r 30: up
  int w = 0, h = 0;
  const Bytes decoded = Decode(m.samples[0], &w, &h);
  ASSERT_EQ(w, 320);
  ASSERT_EQ(h, 240);
  EXPECT_GE(Psnr(decoded, Boxed(Picture(0), 8, 8, 327, 247), 320, 240), 30.0);

  for (int32_t scale : {0, 101, -5}) {
    // Cleared for every scale, or the code left by the previous pass would satisfy the check. This
    // function reports through OMErrorCode and not by throwing.
    omfClearError();
    OMFSetJPEGTables(nullptr, scale);
    EXPECT_EQ(OMErrorCode, 50) << scale;
  }
}

TEST_F(OMF, ImportTurnsFieldsIntoFramesInTheirLineOrder) {
  // AVR 41, one field: padding dropped, lines doubled, 640 x 480.
  ClipRecord* clip = ClipOf(1);
  const int x1 = (FW - 640) / 2, y1 = (FH - 480) / 2;
  for (int32_t avr : {1, 3}) {
    SCOPED_TRACE(avr);
    const fs::path path = Export("import" + std::to_string(avr) + ".omf", clip, avr, 0, x1, y1, x1 + 639, y1 + 479);
    omfHdl_t file = omfOpenFile(path.c_str());
    ASSERT_TRUE(file != nullptr);
    omfMediaDesc desc;
    ASSERT_EQ(OMFFindVideoMedia(file, &desc), 1);
    int32_t w = 0, h = 0, pages = 0;
    // One page past FrameB, which is FrameC.
    uint8_t* image = FrameB + FramePageSize;
    ASSERT_EQ(ErrorOf([&] { OMFReadFrame(file, path.c_str(), &desc, 1, image, &w, &h, &pages); }), 0);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(pages, 1);  // 640 x 496 x 3 fits one page
    const Bytes rgb = StoreToRgb(image, 640, 480, 1920);
    if (avr == 1) {
      // Every even row must equal the one below it exactly, because both come from the same field
      // line. &rgb[(r + 1) * 1920] serves both as the end of the first row and as the start of the
      // second.
      for (int r = 0; r < 480; r += 2) ASSERT_TRUE(std::equal(&rgb[size_t(r) * 1920], &rgb[size_t(r + 1) * 1920], &rgb[size_t(r + 1) * 1920])) << r;
    }
    if (HaveTools()) {
      const Bytes boxed = Boxed(Picture(0), x1, y1, x1 + 639, y1 + 479);
      Bytes expected = boxed;
      if (avr == 1) {
        const Bytes half = MagickResize(boxed, 640, 480, 640, 240, "Mitchell");
        // r / 2 repeats each of the 240 lines twice. For setting 3 the two fields together hold
        // all 480 rows, so the boxed picture itself is expected.
        for (int r = 0; r < 480; ++r) std::copy_n(half.begin() + long(r / 2) * 1920, 1920, expected.begin() + long(r) * 1920);
      }
      EXPECT_GE(Psnr(rgb, expected, 640, 480), 30.0);
    }
    omfCloseFile(file);
  }

  // Two raw fields of 2 lines: the second field's first line comes out on top.
  const fs::path path = dir / "fields.omf";
  fs::remove(path);
  omfHdl_t out = omfCreateFile(path.c_str());
  omfMediaDesc d;
  // The height is that of one field: 2 pixels x 2 lines x 2 fields x 3 bytes makes the 24 bytes of
  // the sample.
  d.kind = 1, d.layout = omfLayoutTwoFields, d.width = 2, d.height = 2, d.sampleRate = 25;
  ASSERT_EQ(omfSetMediaDesc(nullptr, out, omfKindVideo, &d, 0), 0);
  const Bytes sample = {1, 2, 3, 1, 2, 3, 4, 5, 6, 4, 5, 6, 7, 8, 9, 7, 8, 9, 10, 11, 12, 10, 11, 12};
  ASSERT_EQ(omfWriteSamples(out, 1, sample.data(), int32_t(sample.size())), 0);
  ASSERT_EQ(omfCloseFile(out), 0);
  omfHdl_t in = omfOpenFile(path.c_str());
  ASSERT_TRUE(in != nullptr);
  omfMediaDesc got;
  ASSERT_EQ(OMFFindVideoMedia(in, &got), 1);
  int32_t w = 0, h = 0, pages = 0;
  OMFReadFrame(in, "fields", &got, 0, FrameB, &w, &h, &pages);
  ASSERT_EQ(h, 4);
  const Bytes rgb = StoreToRgb(FrameB, 2, 4, 6);
  // Output rows are 6 bytes apart, so these four checks read the first byte of each row from the
  // top: 7, 1, 10, 4. The fields alternate, and the second one leads.
  EXPECT_EQ(rgb[0], 7);   // second field, line 1
  EXPECT_EQ(rgb[6], 1);   // first field, line 1
  EXPECT_EQ(rgb[12], 10);
  EXPECT_EQ(rgb[18], 4);
  omfCloseFile(in);
}

TEST_F(OMF, CopyRectPlacesClipsAndPadsRows) {
  // A 3 x 2 picture (padded rows of 12 bytes) into a 4 x 3 frame at (2, 1): one column falls outside.
  Bytes src(24, 0);
  // Only the first byte of each pixel is set, to 10, 11, 12 in row 0 and 20, 21, 22 in row 1, so
  // each value tells which source pixel it came from.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) src[size_t(y) * 12 + size_t(x) * 3] = uint8_t(10 * (y + 1) + x);
  // Filled with 0xEE and not zero, so a byte that the copy fails to clear can be seen.
  Bytes dest(3 * 12, 0xEE);
  // The target covers columns 2 to 4, but the frame ends at column 3: the values 12 and 22 are
  // dropped and must not spill into the next row.
  OMFCopyRect(src.data(), 2, 1, 4, 2, 1, 0, 0, 3, 2, 1, dest.data());
  auto at = [&](int x, int y) { return dest[size_t(y) * 12 + size_t(x) * 3]; };
  EXPECT_EQ(at(0, 0), 0);
  EXPECT_EQ(at(2, 1), 10);
  EXPECT_EQ(at(3, 1), 11);
  EXPECT_EQ(at(2, 2), 20);
  EXPECT_EQ(at(3, 2), 21);
  EXPECT_EQ(dest[9 * 3 + 2], 0);  // the padding bytes are cleared too
  // No overlap: a cleared destination and nothing copied.
  Bytes far(3 * 12, 0xEE);
  OMFCopyRect(src.data(), 10, 10, 12, 11, 1, 0, 0, 3, 2, 1, far.data());
  EXPECT_TRUE(std::all_of(far.begin(), far.end(), [](uint8_t v) { return v == 0; }));
}

TEST_F(OMF, ImportPlacesThePictureAtTheBoxAndStopsAtAFullStore) {
  // A raw 100 x 80 file of 3 frames.
  ClipRecord* source = ClipOf(3);
  const fs::path path = Export("place.omf", source, OMFAVRNone, 0, 10, 20, 109, 99);
  omfHdl_t file = omfOpenFile(path.c_str());
  ASSERT_TRUE(file != nullptr);
  omfMediaDesc desc;
  char name[8];
  // The caller supplies the name buffer. "media" with its terminator takes 6 of the 8 bytes.
  desc.name = name;
  desc.nameSize = sizeof name;
  ASSERT_EQ(OMFFindVideoMedia(file, &desc), 1);
  EXPECT_STREQ(name, "media");
  uint8_t* result = FrameB;
  uint8_t* image = FrameC;
  uint8_t* resize = FrameD;
  // Eight pages counted from FrameC or from FrameD end at page 10 or 11 of the pool's 12, so the
  // stated room is really there.
  const int64_t room = int64_t(FramePageSize) * 8;
  const int32_t before = int32_t(store().size());
  // The image's own size: copied unscaled at the box.
  ASSERT_EQ(OMFLoadClip(file, &desc, path.c_str(), "imported", 0, 300, 200, 399, 279, 1, 3, image, resize, room, result, nullptr), 0);
  ClipRecord* clip = FrontClipPtr;
  ASSERT_NE(clip, nullptr);
  EXPECT_STREQ(clip->Name, "imported");
  EXPECT_EQ(clip->FramesPerSecond, 25);
  ASSERT_EQ(clip->Frames, 3);
  EXPECT_EQ(int32_t(store().size()), before + 3);
  for (int i = 0; i < 3; ++i) {
    const Bytes& got = store()[clip->Frame[i].No];
    EXPECT_EQ(Boxed(got, 300, 200, 399, 279), Boxed(Picture(i), 10, 20, 109, 99)) << i;
    // The first stored byte belongs to the bottom left pixel, far from the box, so it must be
    // black.
    EXPECT_EQ(got[0], 0);
  }
  // Partly outside: the inside part stays, the rest of the frame is black.
  ASSERT_EQ(OMFLoadClip(file, &desc, path.c_str(), "edge", 0, FW - 50, FH - 30, FW + 49, FH + 49, 2, 2, image, resize, room, result, nullptr), 0);
  const Bytes& edge = store()[FrontClipPtr->Frame[0].No];
  EXPECT_EQ(Boxed(edge, FW - 50, FH - 30, FW - 1, FH - 1), Boxed(Picture(1), 10, 20, 59, 49));
  EXPECT_EQ(edge[0], 0);
  // A full store after one more frame: error 113, the clip keeps the frame loaded.
  storeLimit() = int32_t(store().size()) + 1;
  EXPECT_EQ(ErrorOf([&] { OMFLoadClip(file, &desc, path.c_str(), "full", 0, 0, 0, 99, 79, 1, 3, image, resize, room, result, nullptr); }),
            OMFErrorStoreFull);
  EXPECT_EQ(FrontClipPtr->Frames, 1);
  EXPECT_GE(FrontClipPtr->Frame[0].No, 0);
  omfCloseFile(file);
}

// The import over a small partition's frame references (the pictures stay in the fixture's
// store): the partition's free count shows any frame taken that no clip holds.
class OMFReferences : public OMF {
 protected:
  void SetUp() override {
    // Must come first: the base SetUp replaces the whole hook set, so it would wipe out the hooks
    // installed below.
    OMF::SetUp();
    PointArenaAt(scratch.path);
    const std::string clips = scratch.path + "/clips";
    mkdir(clips.c_str(), 0700);
    ASSERT_EQ(OpenVolume((scratch.path + "/volume").c_str(), uint64_t(4) << 20, 1, 1), 0);
    // Blocks for one 64 x 48 frame, 9,216 bytes and 16 more, rounded up to whole blocks. The
    // partition gets 20 times that.
    const uint32_t blocks = (64 * 48 * 3 + 16 + FS_BLOCK_SIZE - 1) / FS_BLOCK_SIZE;
    ASSERT_EQ(CreatePartitionL(0, 0, "Main", clips.c_str(), 20 * blocks, uint32_t(GetVolumeHeaderDiskBlockSize()),
                               64, 48, 3, 1.0f, 1.0f, 3, 0),
              0);
    ASSERT_EQ(WriteVolumeHeaderL(), 0);
    ASSERT_EQ(OpenPartition(0), 0);
    // The frame number comes from the partition's real allocator, while the picture goes into the
    // map at the fixture's own 720 x 486 size.
    ModelNeighbours.allocFreeFrame = [] {
      const int32_t n = ::allocFreeFrame();
      if (n >= 0) store()[n] = Bytes(size_t(FrameByteSize), 0);
      return n;
    };
    ModelNeighbours.incFrameRef = [](int32_t no) { ::incFrameRef(no); };
    ModelNeighbours.decFrameRef = [](int32_t no) { ::decFrameRef(no); };
  }
  void TearDown() override {
    // The base deletes the clips while the volume is still open, so the decFrameRef hook has a
    // partition to act on. Closing the volume first would take it away.
    OMF::TearDown();
    CloseVolume();
  }
  // From the first frame loaded on, the clip being imported can take no more entries.
  static void refuseAfterFirst(int32_t) {
    // Acts once. A second run would save INT32_MAX as the clip's true counts, and mend() could no
    // longer restore them.
    if (refusing) return;
    refusing = FrontClipPtr, frames = refusing->Frames, allocated = refusing->Allocated;
    refusing->Frames = refusing->Allocated = INT32_MAX;
  }
  static void mend() {
    // Does nothing if no clip was altered, so it may be called whether or not the import got that
    // far.
    if (refusing) refusing->Frames = frames, refusing->Allocated = allocated;
    refusing = nullptr;
  }
  static inline ClipRecord* refusing = nullptr;
  static inline int32_t frames = 0, allocated = 0;
  ScratchDir scratch;
};

TEST_F(OMFReferences, AnEntryTheClipCannotTakeGivesItsFrameBack) {
  // Three entries from the start, each given a frame from the partition. Their pictures are black,
  // since only the reference counts matter here.
  ClipRecord* source = ReelAllocateClip(2, 3, -1);
  for (int32_t i = 0; i < 3; ++i) source->Frame[i].No = ModelNeighbours.allocFreeFrame();
  source->FramesPerSecond = 25;
  const fs::path path = Export("refused.omf", source, OMFAVRNone, 0, 0, 0, 99, 79);
  omfHdl_t file = omfOpenFile(path.c_str());
  ASSERT_TRUE(file != nullptr);
  omfMediaDesc desc;
  ASSERT_EQ(OMFFindVideoMedia(file, &desc), 1);
  // Counted after the source clip has taken its frames, so the difference below is due to the
  // import alone.
  const int32_t free = getNbFreeFrames();
  const int32_t got = ErrorOf([&] {
    OMFLoadClip(file, &desc, path.c_str(), "imported", 0, 0, 0, 99, 79, 1, 3, FrameC, FrameD,
                int64_t(FramePageSize) * 8, FrameB, refuseAfterFirst);
  });
  // Restores the counts before any check: a failing ASSERT leaves the test at once, and TearDown
  // would then work on a clip that claims INT32_MAX frames.
  mend();
  omfCloseFile(file);
  EXPECT_EQ(got, 323);
  ASSERT_EQ(FrontClipPtr->Frames, 1);
  // The one frame is that of the entry the clip kept. A difference of 2 would mean that the
  // refused entry's frame was not given back.
  EXPECT_EQ(free - getNbFreeFrames(), 1) << "a frame taken for the refused entry stays taken";
}

TEST_F(OMF, TheThreeResizeFiltersAgreeWithImageMagick) {
  if (!HaveTools()) GTEST_SKIP() << "ImageMagick missing";
  const int sw = 96, sh = 64;
  Bytes rgb(size_t(sw) * sh * 3);
  for (int y = 0; y < sh; ++y)
    for (int x = 0; x < sw; ++x) {
      uint8_t* p = &rgb[(size_t(y) * sw + x) * 3];
      p[0] = uint8_t(128 + 90 * std::sin(x / 7.0)), p[1] = uint8_t(128 + 90 * std::cos(y / 5.0)),
      p[2] = uint8_t(128 + 60 * std::sin((x + y) / 9.0));
    }
  // The same picture in frame-store layout.
  Bytes store(rgb.size());
  // The reverse of StoreToRgb: rows are turned over and bytes 0, 1, 2 become 2, 1, 0. Inside this
  // test the local `store` hides the fixture's function of that name.
  for (int y = 0; y < sh; ++y)
    for (int x = 0; x < sw; ++x)
      for (int c = 0; c < 3; ++c) store[(size_t(sh - 1 - y) * sw + x) * 3 + size_t(2 - c)] = rgb[(size_t(y) * sw + x) * 3 + size_t(c)];
  struct Case {
    int32_t resizeFilter;
    const char* magick;
    int w, h;
  };
  // Enlarging and shrinking are both tried for the first two filters; for "Point" the size is
  // exactly doubled.
  for (const Case c : {Case{0, "Mitchell", 150, 100}, Case{1, "Triangle", 150, 100}, Case{2, "Point", 192, 128},
                       Case{0, "Mitchell", 48, 40}, Case{1, "Triangle", 48, 40}}) {
    SCOPED_TRACE(std::string(c.magick) + " " + std::to_string(c.w));
    Bytes out(size_t(OMFRowBytes(c.w, 1)) * c.h, 0xAA);
    OMFResize(store.data(), out.data(), sw, sh, 0, c.w, c.h, 1, OMFFilterType(c.resizeFilter));
    const Bytes ours = StoreToRgb(out.data(), c.w, c.h, OMFRowBytes(c.w, 1));
    const Bytes theirs = MagickResize(rgb, sw, sh, c.w, c.h, c.magick);
    int worst = 0;
    // A border of 3 pixels is left out. There a filter reaches past the edge of the picture, and
    // the result depends on how the missing pixels are made up.
    for (int y = 3; y < c.h - 3; ++y)
      for (int x = 3; x < c.w - 3; ++x)
        for (int k = 0; k < 3; ++k) {
          const size_t i = (size_t(y) * c.w + x) * 3 + size_t(k);
          worst = std::max(worst, std::abs(int(ours[i]) - int(theirs[i])));
        }
    // Allows for different rounding in the two programs: at most 2 steps out of 255 for any
    // channel.
    EXPECT_LE(worst, 2);
  }
}

TEST_F(OMF, DamagedFilesGiveTheirErrorsAndNothingElse) {
  ClipRecord* clip = ClipOf(2);
  const fs::path good = Export("good.omf", clip, OMFAVRNone, 1, 0, 0, 63, 47);
  const Bytes bytes = ReadBytes(good);
  const fs::path bad = dir / "bad.omf";
  // Opening, finding the video and reading both frames as the import does.
  auto import = [&]() -> int32_t {
    return ErrorOf([&] {
      omfHdl_t file = omfOpenFile(bad.c_str());
      if (!file) Error(OMFErrorKit, omfGetErrorString(omfGetErrorCode()));
      omfMediaDesc desc;
      if (!OMFFindVideoMedia(file, &desc)) {
        // Closed before Error, which throws and would skip a close placed after it.
        omfCloseFile(file);
        Error(OMFErrorNoVideo);
      }
      try {
        for (int32_t f = 1; f <= omfGetNumSamples(file); ++f) {
          if (omfSetFrameNumber(file, f) != 0) Error(OMFErrorKit, "frame");
          int32_t w = 0, h = 0, pages = 0;
          OMFReadFrame(file, bad.c_str(), &desc, 1, FrameB, &w, &h, &pages);
        }
      } catch (...) {
        // OMFReadFrame throws on damaged data. The file is closed here and the exception passed
        // on, so ErrorOf still sees its number and 300 rounds do not use up file handles.
        omfCloseFile(file);
        throw;
      }
      omfCloseFile(file);
    });
  };
  WriteBytes(bad, bytes);
  // The undamaged copy must load without error first; otherwise the refusals below would prove
  // nothing.
  EXPECT_EQ(import(), 0);
  // Cuts from an empty file to one that lacks its last byte. The label sits at the end of the
  // file, so even the shortest cut harms it.
  for (size_t n : {size_t(0), size_t(10), size_t(23), bytes.size() / 2, bytes.size() - 1}) {
    WriteBytes(bad, Bytes(bytes.begin(), bytes.begin() + long(n)));
    EXPECT_EQ(import(), OMFErrorKit) << n;
  }
  // The fixed seed gives the same mutations on every run, so a failure can be repeated.
  std::mt19937 random(52);
  std::map<int32_t, int> seen;
  for (int i = 0; i < 300; ++i) {
    Bytes m = bytes;
    const int flips = 1 + int(random() % 4);
    for (int k = 0; k < flips; ++k) {
      // Most mutations land in the table and the label, where the structure is.
      const size_t tail = std::min<size_t>(m.size(), 2048);
      // Two times out of three the position falls in the last 2,048 bytes, otherwise anywhere. As
      // `tail` is never larger than the file, the subtraction cannot wrap below zero.
      const size_t at = random() % 3 ? m.size() - 1 - random() % tail : random() % m.size();
      m[at] = uint8_t(random());
    }
    WriteBytes(bad, m);
    const int32_t e = import();
    // 0 is allowed because a changed byte may land in picture data or happen to keep its old
    // value. Any other number means that damage got past the checks meant to report it.
    EXPECT_TRUE(e == 0 || e == OMFErrorKit || e == OMFErrorRoom || e == OMFErrorNoVideo) << e;
    ++seen[e];
  }
  // Guards the test itself: if no mutation were ever refused, the loop would pass without having
  // tried anything.
  EXPECT_GT(seen[OMFErrorKit], 0);
}

TEST_F(OMF, FilesAreNeitherOpenedNorCreatedThroughSymbolicLinks) {
  const fs::path target = dir / "target.omf", link = dir / "link.omf";
  fs::remove(target);
  // Removes the link itself and not its target. It has to be gone because create_symlink throws
  // when the name already exists.
  fs::remove(link);
  WriteBytes(target, Bytes{1, 2, 3});
  fs::create_symlink(target, link);
  EXPECT_TRUE(omfCreateFile(link.c_str()) == nullptr);
  EXPECT_EQ(omfGetErrorCode(), OMF_ERR_CREATE);
  EXPECT_TRUE(omfOpenFile(link.c_str()) == nullptr);
  // The refused create must not have emptied or overwritten the target through the link.
  EXPECT_EQ(ReadBytes(target), (Bytes{1, 2, 3}));
}

}  // namespace
