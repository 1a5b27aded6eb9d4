// The difference matte: its tables against their formulas, the difference picture and the
// composite against an independent image tool, the matte against a per-pixel reference, the
// module over a file-backed frame store (short clips, empty and interrupted runs, a full
// store) and its setup files byte by byte.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "desktop/desktop.h"
#include "frames/memory.h"
#include "imgproc/ip_buffer.h"
#include "imgproc/ip.h"
#include "keyer/difference.h"
#include "shell/graphics.h"
#include "shell/menu_draw.h"
#include "shell/neighbours.h"
#include "shell/tile.h"
#include "shell/viewer.h"
#include "shell/vu.h"
#include "tests/effects/module_fixture.h"
#include "tests/support/run_program.h"

namespace {

// The coverage of one channel difference d as the module's tables define it.
int32_t coverage(int32_t d, int32_t t, int32_t s, int32_t on) {
  // At the tolerance itself a difference still counts as nothing; coverage begins one step above
  // it.
  if (!on || d <= t) return 0;
  // With softness 0 this branch takes each difference above the tolerance, so the division by s
  // below is never reached with a zero.
  if (d > t + s) return 255;
  // A linear ramp, truncated. With t = 100 and s = 37, a difference of 110 gives 10 * 6.89 = 68.9,
  // stored as 68.
  return int32_t(float(d - t) * (255.0f / float(s)));
}

// The lift is added before the gain in percent is applied, and the division truncates toward zero
// before the clamp. For m = 200, g = 50 and l = 10 the result is 210 * 50 / 100 = 105.
int32_t output(int32_t m, int32_t g, int32_t l) { return std::clamp((m + l) * g / 100, 0, 255); }

// A repeatable picture: equal seeds give equal bytes, and what lies past the given count stays
// zero. The bytes are taken from bits 16 to 23 of the generator, because the lowest bits of such a
// generator repeat after very few steps.
std::vector<uint8_t> randomPicture(uint32_t seed, int32_t bytes) {
  std::vector<uint8_t> p(size_t(FrameBufferSize), 0);
  uint32_t v = seed * 2654435761u + 1;
  for (int32_t i = 0; i < bytes; ++i) {
    v = v * 1103515245u + 12345u;
    p[size_t(i)] = uint8_t(v >> 16);
  }
  return p;
}

// Gives the module a full set of picture buffers and known settings. The vectors own the memory,
// while the module and the image code reach it through global pointers, so the pointers have to be
// set after the vectors are sized and cleared before the fixture goes away.
class DifferenceTest : public ModuleFixture {
 protected:
  void SetUp() override {
    ModuleFixture::SetUp();
    for (auto& b : work) b.assign(size_t(FrameBufferSize), 0);
    scratch.assign(size_t(FrameBufferSize), 0);
    // FrameA to FrameH must point at the buffers before the module's own pointers are copied from
    // them further down.
    for (int i = 0; i < 8; ++i) *roles()[size_t(i)] = work[i].data();
    IP_Init();
    savedIpBuffer = IP_Buffer;
    // The image code's working buffer is replaced after IP_Init has run. The earlier pointer is
    // kept so that TearDown can put it back before the scratch vector is destroyed.
    IP_Buffer = scratch.data();
    DifferenceResetSettings();
    DifferenceSpace = 1, DifferenceShow = 2, DifferenceInputMode = 0;
    DifferenceFrame = {{1}, {1}, {10000}, 1};
    DifferenceFrames = {{1}, {1}, {1000}, 1};
    DifferenceFront = FrameA, DifferenceBack = FrameB, DifferenceBackground = FrameC, DifferenceResult = FrameD;
    DifferenceComposite = FrameE, DifferencePicture = FrameF, DifferenceFrontYUV = FrameG, DifferenceBackYUV = FrameH;
    DifferenceFrontYUVFrame = DifferenceBackYUVFrame = -1;
    CurrentFrontFrame = CurrentBackFrame = CurrentMatteFrame = -1;
    // The three tables are derived from the settings, so they are built after the reset. A test
    // that changes a tolerance, softness, gain or lift has to build the matching table again
    // before it computes a matte.
    DifferenceBuildDifferenceTable();
    DifferenceBuildMatteTable();
    DifferenceBuildOutputTable();
    dir = std::string(ZELKO_TEST_TMP) + "/diff";
    mkdir(dir.c_str(), 0700);
    std::snprintf(DifferenceDirectory, sizeof DifferenceDirectory, "%s", dir.c_str());
  }

  void TearDown() override {
    // Global pointers are put back or cleared here because the vectors behind them are destroyed
    // with the fixture. The base class is torn down last, the reverse of the order in SetUp.
    IP_Buffer = savedIpBuffer;
    for (uint8_t** r : roles()) *r = nullptr;
    DifferenceFront = DifferenceBack = DifferenceBackground = DifferenceResult = nullptr;
    DifferenceComposite = DifferencePicture = DifferenceFrontYUV = DifferenceBackYUV = nullptr;
    FrontClipPtr = BackClipPtr = MatteClipPtr = nullptr;
    FrontFrame = 0;
    DifferenceDirectory[0] = 0;
    DifferenceResetSettings();
    ModuleFixture::TearDown();
  }

  // Returns the addresses of the global pointers, not their values, so that SetUp can assign them
  // and TearDown can clear them in one loop. The order matches the index into work.
  static std::array<uint8_t**, 8> roles() { return {&FrameA, &FrameB, &FrameC, &FrameD, &FrameE, &FrameF, &FrameG, &FrameH}; }

  // Front and back from seeds; the pictures of the current space are computed.
  void pictures(uint32_t front, uint32_t back) {
    const auto f = randomPicture(front, FrameByteSize), b = randomPicture(back, FrameByteSize);
    std::copy(f.begin(), f.end(), DifferenceFront);
    std::copy(b.begin(), b.end(), DifferenceBack);
    // The pictures are replaced while the current frame numbers stay the same, so the numbers
    // recorded for the YUV copies are cleared before the difference is computed.
    DifferenceFrontYUVFrame = DifferenceBackYUVFrame = -1;
    DifferenceComputePicture();
  }

  // Flattens the settings into 23 numbers: the space at 0, enables at 1 to 6, tolerances at 7 to
  // 12, softness at 13 to 18, gains at 19 and 20, lifts at 21 and 22. The setup file keeps the
  // same order from byte 104 on, so entry i lies at byte 104 + 4 * i.
  std::vector<int32_t> settings() const {
    std::vector<int32_t> s{DifferenceSpace};
    for (int c = 0; c < DiffChannels; ++c) s.push_back(DifferenceEnable[c]);
    for (int c = 0; c < DiffChannels; ++c) s.push_back(DifferenceTolerance[c].Value);
    for (int c = 0; c < DiffChannels; ++c) s.push_back(DifferenceSoftness[c].Value);
    for (int i = 0; i < 2; ++i) s.push_back(DifferenceGain[i].Value);
    for (int i = 0; i < 2; ++i) s.push_back(DifferenceLift[i].Value);
    return s;
  }

  // Settings that differ from the defaults in every field.
  static void unusualSettings() {
    DifferenceSpace = 0;
    // Tolerances become 3, 13 ... 53 and softness 300, 400 ... 800, so two channels swapped on
    // saving or loading would not compare equal.
    for (int c = 0; c < DiffChannels; ++c) {
      DifferenceEnable[c] = c % 2;
      DifferenceTolerance[c].Value = 10 * c + 3;
      DifferenceSoftness[c].Value = 300 + 100 * c;
    }
    DifferenceGain[0].Value = -50, DifferenceGain[1].Value = 250;
    DifferenceLift[0].Value = -7, DifferenceLift[1].Value = 9999;
  }

  void writePpm(const std::string& path, const uint8_t* p) const {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << FrameWidth << " " << FrameHeight << "\n255\n";
    // PPM stores red first and the frame stores blue first, so each pixel is written from its
    // third byte down to its first.
    for (int32_t i = 0; i < FramePixelSize; ++i) out.put(char(p[i * 3 + 2])).put(char(p[i * 3 + 1])).put(char(p[i * 3]));
  }
  void writePgm(const std::string& path, const uint8_t* p) const {
    std::ofstream out(path, std::ios::binary);
    out << "P5\n" << FrameWidth << " " << FrameHeight << "\n255\n";
    // One byte of each pixel is enough, as the matte holds the same value in its three bytes.
    for (int32_t i = 0; i < FramePixelSize; ++i) out.put(char(p[i * 3]));
  }
  // A binary PPM read back into the frame's byte order (blue, green, red).
  std::vector<uint8_t> readPpm(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    // A single whitespace byte separates the header from the pixels. Left in the stream it would
    // count as the first pixel byte, shift the rest by one and fail the size check.
    in.get();
    EXPECT_EQ(magic, "P6");
    EXPECT_EQ(w, FrameWidth);
    EXPECT_EQ(h, FrameHeight);
    std::vector<uint8_t> rgb((std::istreambuf_iterator<char>(in)), {});
    std::vector<uint8_t> out(size_t(FrameByteSize), 0);
    // A file of the wrong size is reported and a black picture returned, so the loop below cannot
    // read past the end of rgb.
    if (rgb.size() != size_t(FrameByteSize)) {
      ADD_FAILURE() << path << " holds " << rgb.size() << " bytes";
      return out;
    }
    for (int32_t i = 0; i < FramePixelSize; ++i)
      for (int c = 0; c < 3; ++c) out[size_t(i * 3 + c)] = rgb[size_t(i * 3 + 2 - c)];
    return out;
  }
  static bool haveTool() { return access("/usr/bin/convert", X_OK) == 0; }
  int convert(std::vector<std::string> args) const {
    args.insert(args.begin(), "/usr/bin/convert");
    std::string errors;
    // A failure is recorded here together with the tool's error text. The code is also returned,
    // so the caller can stop before it reads a picture that was not written.
    const int rc = RunProgram(args, dir + "/convert.log", &errors);
    EXPECT_EQ(rc, 0) << errors;
    return rc;
  }

  std::string path(const char* name) const { return dir + "/" + name + ".diff"; }
  void writeBytes(const char* name, const std::vector<uint8_t>& bytes) const {
    std::ofstream(path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  std::vector<uint8_t> readBytes(const std::string& p) const {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
  }
  // Gives a writable copy of a name. The buffer is shared by the calls, so a second call
  // overwrites the text of the first.
  static char* name(const char* n) {
    static char buffer[LibraryPathSize];
    std::snprintf(buffer, sizeof buffer, "%s", n);
    return buffer;
  }

  // The clips of a selection, then the module's start without the desktop's pick.
  void select(int32_t front, int32_t back) {
    FrontClipPtr = input(1, front);
    BackClipPtr = input(2, back);
    FrontFrame = 0;
    DifferenceStart();
    // The records are emptied after the start, so a test sees just the frames read and written by
    // its own steps.
    written.clear();
    served.clear();
  }

  std::vector<uint8_t> work[8];
  std::vector<uint8_t> scratch;
  void* savedIpBuffer = nullptr;
  std::string dir;
};

// ---- tables ----

// Pick clips asks the desktop for the inputs first; Same clips only for the destination, the
// inputs coming back from the saved set. The first wait of each pick is seen and abandoned.
TEST_F(DifferenceTest, SameClipsAsksOnlyForTheDestination) {
  struct Case {
    const char* row;
    void (*pick)();
    int32_t clip, reel;  // the first wait's flags
  } cases[] = {{"Pick clips", DifferenceSelect, 1, 0}, {"Same clips", DifferenceSame, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    // Both rows go through the same helper; the two flags tell which kind of pick came first, a
    // clip for the source inputs or a reel for the destination.
    const PickWait wait = firstPickWait(c.pick);
    EXPECT_EQ(wait.clip, c.clip);
    EXPECT_EQ(wait.reel, c.reel);
  }
}

TEST_F(DifferenceTest, MatteTableFollowsToleranceSoftnessAndEnableInEverySlot) {
  struct Case {
    int32_t t, s, on;
  };
  // The cases cover a hard step (softness 0), a ramp of one step, a ramp too long to finish (0 and
  // 1000 reach just 65 at a difference of 255), a tolerance that admits a single difference (254),
  // one that admits none (255) and a channel that is off.
  const Case cases[] = {{0, 255, 1}, {10, 0, 1}, {10, 1, 1}, {100, 37, 1}, {0, 1000, 1}, {254, 1, 1},
                        {255, 255, 1}, {40, 40, 0}, {3, 7, 1}};
  for (int32_t space = 0; space < 2; ++space)
    for (const Case& c : cases) {
      DifferenceSpace = space;
      // Each slot gets its own neighbour of the case so a swapped slot shows.
      for (int32_t slot = 0; slot < 3; ++slot) {
        // The channel behind a slot depends on the current space, so the space is set before the
        // settings are written through this lookup.
        const int32_t ch = DifferenceSlotChannel(slot);
        DifferenceTolerance[ch].Value = std::min(c.t + slot, 255);
        DifferenceSoftness[ch].Value = c.s + 2 * slot;
        DifferenceEnable[ch] = c.on;
      }
      DifferenceBuildMatteTable();
      int mismatches = 0;
      for (int32_t slot = 0; slot < 3; ++slot) {
        const int32_t t = std::min(c.t + slot, 255), s = c.s + 2 * slot;
        for (int32_t i = 0; i < 256; ++i)
          for (int32_t j = 0; j < 256; ++j) {
            const int32_t want = coverage(std::abs(i - j), t, s, c.on);
            // The table is indexed by the two bytes compared and then by slot, three entries for
            // each pair. Mismatches are counted instead of asserted one by one, which gives a
            // single message for a case instead of up to 196,608.
            mismatches += DifferenceMatteTable[(i * 256 + j) * 3 + slot] != want;
          }
      }
      EXPECT_EQ(mismatches, 0) << "space " << space << " t " << c.t << " s " << c.s << " on " << c.on;
    }
}

TEST_F(DifferenceTest, EdgeSettingsGiveFullZeroOrUnchangedCoverage) {
  DifferenceSpace = 0;
  // Softness 0: full coverage above the tolerance, never a partial value.
  for (int ch = DiffR; ch <= DiffB; ++ch) DifferenceTolerance[ch].Value = 20, DifferenceSoftness[ch].Value = 0;
  DifferenceBuildMatteTable();
  for (int32_t k = 0; k < DifferenceMatteTableSize; ++k) {
    // Undoes the table's index. Entry 5000 belongs to pair 1666, that is i = 6 and j = 130; they
    // differ by 124, which is above 20, so 255 is expected.
    const int32_t i = k / 3 / 256, j = k / 3 % 256;
    ASSERT_EQ(DifferenceMatteTable[k], std::abs(i - j) > 20 ? 255 : 0) << "entry " << k;
  }
  // Tolerance 255 in every slot, or every slot off: nothing is covered.
  for (int ch = DiffR; ch <= DiffB; ++ch) DifferenceTolerance[ch].Value = 255, DifferenceSoftness[ch].Value = 0;
  DifferenceBuildMatteTable();
  EXPECT_EQ(*std::max_element(DifferenceMatteTable, DifferenceMatteTable + DifferenceMatteTableSize), 0);
  // With tolerance 0 and softness 0 each nonzero difference would be fully covered, so a table of
  // zeros can come from the enable flags alone.
  for (int ch = DiffR; ch <= DiffB; ++ch) DifferenceTolerance[ch].Value = 0, DifferenceEnable[ch] = 0;
  DifferenceBuildMatteTable();
  EXPECT_EQ(*std::max_element(DifferenceMatteTable, DifferenceMatteTable + DifferenceMatteTableSize), 0);
}

TEST_F(DifferenceTest, OutputTableAppliesTheCurrentSpacesGainAndLift) {
  struct Case {
    int32_t g, l;
  };
  // Besides the unchanged ramp, the cases reach both clamps and the truncation. Gain 200 with lift
  // -50 takes 25 to 0, 100 to 100 and 178 to 255; gain 33 with lift 7 takes 0 to 2.31, stored as
  // 2.
  const Case cases[] = {{100, 0}, {100, -255}, {50, 10}, {-100, 0}, {10000, -10000}, {200, -50}, {33, 7}, {0, 255}};
  for (int32_t space = 0; space < 2; ++space)
    for (const Case& c : cases) {
      DifferenceSpace = space;
      DifferenceGain[space].Value = c.g, DifferenceLift[space].Value = c.l;
      // The other space's values must not count.
      DifferenceGain[1 - space].Value = 1, DifferenceLift[1 - space].Value = -10000;
      DifferenceBuildOutputTable();
      for (int32_t i = 0; i < 256; ++i)
        for (int b = 0; b < 3; ++b)
          ASSERT_EQ(DifferenceOutputTable[i * 3 + b], output(i, c.g, c.l)) << "space " << space << " g " << c.g << " l " << c.l << " i " << i;
      if (c.g == 100 && c.l == 0) {
        for (int32_t i = 0; i < 256; ++i) EXPECT_EQ(DifferenceOutputTable[i * 3], i);
      }
      if (c.g == 100 && c.l == -255) {
        EXPECT_EQ(*std::max_element(DifferenceOutputTable, DifferenceOutputTable + 768), 0);
      }
    }
}

// ---- pictures ----

TEST_F(DifferenceTest, RgbDifferenceEqualsTheImageToolsDifferenceCompose) {
  if (!haveTool()) GTEST_SKIP() << "ImageMagick is not installed";
  DifferenceSpace = 0;
  pictures(1, 2);
  writePpm(dir + "/front.ppm", DifferenceFront);
  writePpm(dir + "/back.ppm", DifferenceBack);
  // The tool works on the two pictures as written to disk, so the expected bytes come from code
  // that shares nothing with the module's difference.
  ASSERT_EQ(convert({dir + "/front.ppm", dir + "/back.ppm", "-compose", "difference", "-composite", "-depth", "8",
                     dir + "/diff.ppm"}),
            0);
  const std::vector<uint8_t> want = readPpm(dir + "/diff.ppm");
  EXPECT_TRUE(std::equal(want.begin(), want.end(), DifferencePicture));
}

TEST_F(DifferenceTest, MatteEqualsAPerPixelReferenceInBothSpaces) {
  for (int32_t space = 0; space < 2; ++space) {
    DifferenceSpace = space;
    DifferenceResetSettings();
    // The three channels of a space follow one another, so base + slot names the setting of each
    // slot in either space.
    const int32_t base = space ? DiffY : DiffR;
    DifferenceTolerance[base].Value = 30, DifferenceSoftness[base].Value = 50;
    DifferenceTolerance[base + 1].Value = 90, DifferenceSoftness[base + 1].Value = 0;
    DifferenceTolerance[base + 2].Value = 5, DifferenceSoftness[base + 2].Value = 400;
    DifferenceGain[space].Value = 140, DifferenceLift[space].Value = -20;
    pictures(3, 4);
    DifferenceBuildMatteTable();
    DifferenceBuildOutputTable();
    DifferenceComputeMatte();
    // In YUV the matte is taken from the converted copies, not from the pictures themselves, so
    // the reference has to read the same copies.
    const uint8_t* f = space ? DifferenceFrontYUV : DifferenceFront;
    const uint8_t* b = space ? DifferenceBackYUV : DifferenceBack;
    // Slot bytes: R 2, G 1, B 0 in RGB; Y 1, U 0, V 2 in YUV.
    const int bytes[2][3] = {{2, 1, 0}, {1, 0, 2}};
    int mismatches = 0;
    for (int32_t p = 0; p < FramePixelSize; ++p) {
      // A pixel's matte is the largest of its three coverages, so one channel that differs enough
      // covers the pixel alone.
      int32_t m = 0;
      for (int slot = 0; slot < 3; ++slot) {
        const int at = p * 3 + bytes[space][slot];
        m = std::max(m, coverage(std::abs(f[at] - b[at]), DifferenceTolerance[base + slot].Value,
                                 DifferenceSoftness[base + slot].Value, 1));
      }
      // Gain and lift are applied once to the maximum, not to each channel. A maximum of 100 gives
      // (100 - 20) * 140 / 100 = 112, and 255 gives 329, held to 255.
      const int32_t want = output(m, 140, -20);
      for (int c = 0; c < 3; ++c) mismatches += DifferenceResult[p * 3 + c] != want;
      // The difference picture is the per-byte difference of the space's pictures.
      for (int c = 0; c < 3; ++c) mismatches += DifferencePicture[p * 3 + c] != std::abs(f[p * 3 + c] - b[p * 3 + c]);
    }
    EXPECT_EQ(mismatches, 0) << "space " << space;
  }
}

TEST_F(DifferenceTest, YuvTolerancesActOnTheirOwnBytes) {
  DifferenceSpace = 1;
  pictures(5, 6);
  // Only Y enabled with softness 0: covered exactly where the luma bytes differ by more than t.
  DifferenceEnable[DiffU] = DifferenceEnable[DiffV] = 0;
  DifferenceTolerance[DiffY].Value = 12, DifferenceSoftness[DiffY].Value = 0;
  DifferenceBuildMatteTable();
  DifferenceComputeMatte();
  int mismatches = 0, covered = 0;
  for (int32_t p = 0; p < FramePixelSize; ++p) {
    const int want = std::abs(DifferenceFrontYUV[p * 3 + 1] - DifferenceBackYUV[p * 3 + 1]) > 12 ? 255 : 0;
    mismatches += DifferenceResult[p * 3] != want;
    covered += want != 0;
  }
  EXPECT_EQ(mismatches, 0);
  // Both results must occur in the picture; otherwise a matte that was black or white throughout
  // could match without testing the threshold.
  EXPECT_GT(covered, 0);
  EXPECT_LT(covered, FramePixelSize);
  EXPECT_EQ(DifferenceSlotByte(0), 1);
  EXPECT_EQ(DifferenceSlotChannel(0), DiffY);
}

TEST_F(DifferenceTest, YuvCopiesAreMadeOnceForEachFrameNumber) {
  DifferenceSpace = 1;
  pictures(7, 8);
  CurrentFrontFrame = 40, CurrentBackFrame = 41;
  DifferenceComputePicture();
  const std::vector<uint8_t> yuv(DifferenceFrontYUV, DifferenceFrontYUV + FrameByteSize);
  // The same frame number: the copy stays even though the front picture changed.
  DifferenceFront[0] ^= 0xff;
  DifferenceComputePicture();
  EXPECT_TRUE(std::equal(yuv.begin(), yuv.end(), DifferenceFrontYUV));
  CurrentFrontFrame = 42;
  DifferenceComputePicture();
  EXPECT_FALSE(std::equal(yuv.begin(), yuv.end(), DifferenceFrontYUV));
}

TEST_F(DifferenceTest, CompositeEqualsTheImageToolsOverThroughTheMatte) {
  if (!haveTool()) GTEST_SKIP() << "ImageMagick is not installed";
  DifferenceSpace = 0;
  pictures(9, 10);
  const auto bg = randomPicture(11, FrameByteSize);
  std::copy(bg.begin(), bg.end(), DifferenceBackground);
  for (int ch = DiffR; ch <= DiffB; ++ch) DifferenceTolerance[ch].Value = 60, DifferenceSoftness[ch].Value = 200;
  DifferenceBuildMatteTable();
  DifferenceComputeMatte();
  std::vector<uint8_t> screen(size_t(FrameBufferSize), 0);
  // Drawing and reading are both directed at the back buffer, so the bytes read back are those the
  // composite has just drawn.
  frontbuffer(0);
  backbuffer(1);
  readsource(SRC_BACK);
  DifferenceDrawComposite(0);
  lrectreadBuffer(screen.data(), 0, 24);
  writePpm(dir + "/f.ppm", DifferenceFront);
  writePpm(dir + "/bg.ppm", DifferenceBackground);
  writePgm(dir + "/m.pgm", DifferenceResult);
  // The matte becomes the opacity of the front picture, which is then laid over the background.
  // Alpha is switched off first so that the matte's grey values are used as the opacity.
  ASSERT_EQ(convert({dir + "/bg.ppm", "(", dir + "/f.ppm", dir + "/m.pgm", "-alpha", "off", "-compose", "copy-opacity",
                     "-composite", ")", "-compose", "over", "-composite", "-depth", "8", dir + "/over.ppm"}),
            0);
  const std::vector<uint8_t> want = readPpm(dir + "/over.ppm");
  int worst = 0;
  for (int32_t i = 0; i < FrameByteSize; ++i) worst = std::max(worst, std::abs(int(want[size_t(i)]) - int(screen[size_t(i)])));
  // The two sides may round a blended value differently, so one step of difference is allowed and
  // no more.
  EXPECT_LE(worst, 1);
}

TEST_F(DifferenceTest, SamplingRaisesTheToleranceToTheSlotsByteUnderThePen) {
  static Viewer* viewer = ViewingOpen();
  ViewingSetViewer(viewer);
  VuSetZoom(1);
  VuSetPan(0, 0);
  DifferenceViewer = viewer;
  DifferenceSpace = 1;
  pictures(12, 13);
  // The screen place of image pixel (x, y), and the luma byte of the difference there.
  auto at = [](int x, int y) {
    // The half pixel aims at the pixel's centre, which keeps rounding to window positions from
    // landing on a neighbour.
    int16_t sx = 0, sy = 0;
    ViewingImageToWindow(float(x) + 0.5f, float(y) + 0.5f, &sx, &sy);
    return std::pair<int16_t, int16_t>{sx, sy};
  };
  auto luma = [](int x, int y) { return int32_t(DifferencePicture[(size_t(y) * size_t(FrameWidth) + size_t(x)) * 3 + 1]); };
  const int pixels[3][2] = {{3, 4}, {20, 30}, {50, 10}};
  int32_t want = 0;
  // The start value lies above each sampled byte, as the assertion on want checks. A press that
  // failed to reset it to 0 would leave 200 behind.
  DifferenceTolerance[DiffY].Value = 200;
  // The release of the button's pick, then the press and drag over the picture.
  pen({{0, 0, 0}});
  for (const auto& p : pixels) {
    const auto [x, y] = at(p[0], p[1]);
    pen({{x, y, 1018}, {x, y, 1018}});
    want = std::max(want, luma(p[0], p[1]));
  }
  pen({{0, 0, 0}});
  ASSERT_LT(want, 200) << "the pixels must show the reset to 0";
  DifferenceSampleTolerance(DiffY);
  // The press inside the picture starts from 0; the largest luma byte sampled wins.
  EXPECT_EQ(DifferenceTolerance[DiffY].Value, want);
  EXPECT_EQ(DifferenceTolerance[DiffU].Value, 0);
  DifferenceViewer = nullptr;
}

// A press that resets the value must leave the matte of the value it sets, whether or not a
// sampled byte changes it again: the next frame or a processing run uses the table as built.
TEST_F(DifferenceTest, SamplingRebuildsTheMatteForTheValueItLeaves) {
  static Viewer* viewer = ViewingOpen();
  ViewingSetViewer(viewer);
  VuSetZoom(1);
  VuSetPan(0, 0);
  DifferenceViewer = viewer;
  DifferenceSpace = 0;
  // Left half: front equals back; right half: red differs by 20.
  for (int32_t y = 0; y < FrameHeight; ++y)
    for (int32_t x = 0; x < FrameWidth; ++x)
      for (int c = 0; c < 3; ++c) {
        const size_t at = size_t((y * FrameWidth + x) * 3 + c);
        DifferenceBack[at] = 100;
        // Byte 2 is red. The left half differs by 0 and the right half by 20 in red alone, so each
        // pen position has one known sample.
        DifferenceFront[at] = uint8_t(c == 2 && x >= FrameWidth / 2 ? 120 : 100);
      }
  DifferenceComputePicture();
  int16_t lx = 0, ly = 0, rx = 0, ry = 0;
  // The first point lies in the equal half and the second in the half that differs, so a press at
  // the first gives the reset value alone and the drag to the second brings in the 20.
  ViewingImageToWindow(5.5f, 5.5f, &lx, &ly);
  ViewingImageToWindow(float(FrameWidth - 5) + 0.5f, 5.5f, &rx, &ry);
  struct Case {
    const char* what;
    bool softness, drag;
    int32_t t, s, wantT, wantS;
  };
  // A tolerance press resets 40 to 0, and the drag raises it to the 20 sampled. A softness press
  // resets 30 to 255, and the drag lowers it to the sampled 20 less the tolerance of 10, which
  // leaves 10.
  const Case cases[] = {
      {"tolerance, press only", false, false, 40, 0, 0, 0},
      {"tolerance, drag over the difference", false, true, 40, 0, 20, 0},
      {"softness, press only", true, false, 10, 30, 10, 255},
      {"softness, drag over the difference", true, true, 10, 30, 10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DifferenceTolerance[DiffR].Value = c.t, DifferenceSoftness[DiffR].Value = c.s;
    DifferenceBuildMatteTable();
    DifferenceComputeMatte();
    ScriptedPen::script.clear();
    pen({{0, 0, 0}, {lx, ly, 1018}, {lx, ly, 1018}});
    if (c.drag) pen({{rx, ry, 1018}});
    pen({{0, 0, 0}});
    if (c.softness) DifferenceSampleSoftness(DiffR);
    else DifferenceSampleTolerance(DiffR);
    EXPECT_EQ(DifferenceTolerance[DiffR].Value, c.wantT);
    EXPECT_EQ(DifferenceSoftness[DiffR].Value, c.wantS);
    // The first matte uses the table as sampling left it, the second a table built afresh from the
    // same settings. They agree just when sampling left a table that matches its final values.
    DifferenceComputeMatte();
    const std::vector<uint8_t> sampled(DifferenceResult, DifferenceResult + FrameByteSize);
    DifferenceBuildMatteTable();
    DifferenceComputeMatte();
    EXPECT_TRUE(std::equal(sampled.begin(), sampled.end(), DifferenceResult));
  }
  DifferenceViewer = nullptr;
}

// The pictures are drawn at the frame area whatever the viewer's zoom and pan: sampling reads
// the byte shown under the pen, and nothing where the pen is off the drawn picture.
TEST_F(DifferenceTest, SamplingReadsTheByteShownUnderThePenAtAnyZoomAndPan) {
  static Viewer* viewer = ViewingOpen();
  ViewingSetViewer(viewer);
  DifferenceViewer = viewer;
  // ViewingDraw has to show the module's own pictures here, since the test compares the sampled
  // value with a pixel read back from the screen.
  ViewingSetDisplayFunction(DifferenceDisplay);
  DifferenceSpace = 0;
  DifferenceShow = 4;
  // A grey ramp with no zero near the pixels sampled.
  for (int32_t y = 0; y < FrameHeight; ++y)
    for (int32_t x = 0; x < FrameWidth; ++x)
      for (int c = 0; c < 3; ++c) {
        // The ramp runs from 1 to 200, and with a black back picture the difference equals it.
        // Pixel (20, 10) gives 1 + 130 = 131. A zero read from the screen therefore means that the
        // pen is off the picture.
        DifferenceFront[(y * FrameWidth + x) * 3 + c] = uint8_t(1 + (x * 3 + y * 7) % 200);
        DifferenceBack[(y * FrameWidth + x) * 3 + c] = 0;
      }
  DifferenceComputePicture();
  struct View {
    float zoom, px, py;
  };
  const View views[] = {{1, 0, 0}, {2, 0, 0}, {1, 8, 4}, {0.5f, -6, 3}};
  const float pixels[][2] = {{20.5f, 10.5f}, {40.5f, 30.5f}};
  int32_t onPicture = 0;
  for (const View& v : views)
    for (const auto& p : pixels) {
      SCOPED_TRACE(testing::Message() << "zoom " << v.zoom << " pan " << v.px << "," << v.py << " pixel " << p[0]);
      VuSetZoom(v.zoom);
      VuSetPan(v.px, v.py);
      frontbuffer(0);
      backbuffer(1);
      readsource(SRC_BACK);
      ViewingDraw(0);
      int16_t sx = 0, sy = 0;
      ViewingImageToWindow(p[0], p[1], &sx, &sy);
      uint32_t word = 0;
      GraphicsScreenMask();
      lrectread(sx, sy, sx, sy, &word);
      // The picture is grey, so any colour byte gives the value; bits 8 to 15 hold one of them and
      // not the alpha byte.
      const int32_t shown = int32_t((word >> 8) & 255);
      onPicture += shown != 0;
      // 250 is above the ramp's highest value of 200, so an unchanged tolerance cannot pass for a
      // sampled one.
      DifferenceTolerance[DiffR].Value = 250;
      ScriptedPen::script.clear();
      pen({{0, 0, 0}, {sx, sy, 1018}, {sx, sy, 1018}, {0, 0, 0}});
      DifferenceSampleTolerance(DiffR);
      EXPECT_EQ(DifferenceTolerance[DiffR].Value, shown);
    }
  // Most pen places lie over the drawn picture, so the equality is not met by zeros alone.
  EXPECT_GE(onPicture, 5);
  // The viewer is static and outlives this test, so its zoom and pan are put back.
  VuSetZoom(1);
  VuSetPan(0, 0);
  DifferenceViewer = nullptr;
}

// ---- the module over the frame store ----

TEST_F(DifferenceTest, AShortFrontRepeatsItsLastFrameAndTheLastFrameFollowsTheClips) {
  select(2, 4);
  // The run is as long as the longer of the two clips: a front of 2 frames and a back of 4 give 4.
  EXPECT_EQ(DifferenceFrames.Value, 4);
  EXPECT_EQ(DifferenceFrame.Max, 4);
  DifferenceFrame.Value = 4;
  DifferenceLoadFrame();
  // The stored test frames begin with their own number, which tells which one was loaded. Frame 4
  // of a front with 2 frames falls back to index 1, while the back uses index 3.
  EXPECT_EQ(int32_t(be::get32(DifferenceFront)), no(FrontClipPtr, 1));
  EXPECT_EQ(int32_t(be::get32(DifferenceBack)), no(BackClipPtr, 3));

  // A clip longer than the field's first bound: the bound follows it.
  ClipRecord* longClip = ReelDoAllocateClip(3, 1500, -1);
  // The 1,500 entries share one stored frame. Each takes its own reference, so that the count
  // matches the entries when they are released.
  for (int32_t i = 0; i < 1500; ++i) longClip->Frame[i].No = ::incFrameRef(no(FrontClipPtr, 0));
  FrontClipPtr = longClip;
  DifferenceStart();
  EXPECT_EQ(DifferenceFrames.Value, 1500);
  EXPECT_GE(DifferenceFrames.Max, 1500);
  EXPECT_EQ(DifferenceFrame.Max, 1500);
}

TEST_F(DifferenceTest, ProcessingWritesTheMatteOfEveryFrame) {
  select(3, 3);
  DifferenceSpace = 0;
  DifferenceRecomputeAll();
  DifferenceFrames.Value = 3;
  DifferenceProcess();
  ASSERT_NE(DestinationClipPtr, nullptr);
  ASSERT_EQ(DestinationClipPtr->Frames, 3);
  // The log holds a begin, one record for each frame with its index from 0, and an end that
  // carries the number of frames written.
  EXPECT_EQ(ddr, (std::vector<Ddr>{{'B', 0}, {'R', 0}, {'R', 1}, {'R', 2}, {'E', 3}}));
  // The last frame written holds the matte of frame 3 (the frames differ only in their numbers).
  std::vector<uint8_t> frame(size_t(FramePageSize), 0);
  ::ReadFrame(DestinationClipPtr->Frame[2].No, frame.data());
  EXPECT_TRUE(std::equal(frame.begin(), frame.begin() + FrameByteSize, DifferenceResult));
}

TEST_F(DifferenceTest, ProcessingFromPastTheLastFrameMakesAnEmptyClip) {
  select(2, 2);
  DifferenceFrames.Value = 2;
  // Starting at frame 3 of 2 leaves nothing to process. The clip is still made and the log still
  // has its begin and end, with a count of 0.
  DifferenceFrame.Value = 3;
  DifferenceProcess();
  ASSERT_NE(DestinationClipPtr, nullptr);
  EXPECT_EQ(DestinationClipPtr->Frames, 0);
  EXPECT_EQ(ddr, (std::vector<Ddr>{{'B', 0}, {'E', 0}}));
}

TEST_F(DifferenceTest, APressKeepsTheFramesWrittenAndReportsTheInterrupt) {
  select(5, 5);
  DifferenceFrames.Value = 5;
  ScriptedPen::beforeRead = [] {
    const ClipRecord* d = DestinationClipPtr;
    // The press is queued when the second entry has a stored frame number, so the run is stopped
    // after two complete frames. The test for an empty script keeps further reads from queuing the
    // press again.
    if (d && d->Frames == 2 && d->Frame[1].No > 0 && ScriptedPen::script.empty()) ScriptedPen::script.push_back({10, 10, 1018});
  };
  EXPECT_EQ(errorOf([] { DifferenceProcess(); }), 5);
  // The hook is static and would otherwise act on the pen reads of later tests.
  ScriptedPen::beforeRead = nullptr;
  ASSERT_NE(DestinationClipPtr, nullptr);
  ASSERT_EQ(DestinationClipPtr->Frames, 2);
  for (int32_t i = 0; i < 2; ++i) EXPECT_GT(DestinationClipPtr->Frame[i].No, 0);
  EXPECT_EQ(ddr.back(), (Ddr{'E', 2}));
}

TEST_F(DifferenceTest, AFullStoreEndsTheRunWithoutABadFrame) {
  select(2, 2);
  // The count is meant to exceed what the store can hold, so the run ends with error 113 part of
  // the way through. The entries made before that must each name a real frame.
  DifferenceFrames.Value = 1000;
  EXPECT_EQ(errorOf([] { DifferenceProcess(); }), 113);
  ASSERT_NE(DestinationClipPtr, nullptr);
  EXPECT_GT(DestinationClipPtr->Frames, 0);
  for (int32_t i = 0; i < DestinationClipPtr->Frames; ++i) EXPECT_GT(DestinationClipPtr->Frame[i].No, 0) << i;
  EXPECT_EQ(ddr.back().kind, 'E');
}

// A result frame whose entry cannot be made (no destination clip, or its entry array at its
// limit) ends the run with its error after the frames written, and the store keeps no frame
// that no entry holds.
TEST_F(DifferenceTest, AnEntryTheClipCannotTakeLeavesNoFrameTaken) {
  select(3, 3);
  expectABrokenResultClipKeepsNoFrame(
      [] {
        DifferenceFrames.Value = 3;
        DifferenceFrame.Value = 1;
      },
      [] { DifferenceProcess(); });
}

// A front frame the store cannot read (its number lies past the partition) ends the run
// with error 116. The frame taken for the failed frame stays in the result clip under its
// own number: no black entry, and deleting the clip gives back every frame taken.
TEST_F(DifferenceTest, AFailedReadLeavesEveryTakenFrameInTheClip) {
  // The read fails once on the first frame and once on the third, so the clean-up is checked both
  // with nothing written before it and with two finished frames.
  for (int32_t index : {0, 2}) {
    SCOPED_TRACE(index);
    select(4, 4);
    DifferenceFrames.Value = 4;
    // Counted after select, so the frames of the inputs are already taken and the difference at
    // the end is due to the result clip alone.
    const int32_t free = getNbFreeFrames();
    const int32_t good = no(FrontClipPtr, index);
    FrontClipPtr->Frame[index].No = FramesTotal + 5;
    EXPECT_EQ(errorOf([] { DifferenceProcess(); }), 116);
    // The true number goes back at once; otherwise releasing the front clip later would act on a
    // frame that does not exist.
    FrontClipPtr->Frame[index].No = good;
    ASSERT_NE(DestinationClipPtr, nullptr);
    // The frame that failed is counted too: a failure at index 2 leaves three entries.
    EXPECT_EQ(DestinationClipPtr->Frames, index + 1);
    for (int32_t i = 0; i < DestinationClipPtr->Frames; ++i) EXPECT_GE(no(DestinationClipPtr, i), FramesDataFrames) << i;
    for (int16_t n = 0; n < Reel[DestinationReel].ClipCount; ++n)
      if (Clip[DestinationReel][n] == DestinationClipPtr) ClipDelete(DestinationReel, n);
    EXPECT_EQ(getNbFreeFrames(), free);
  }
}

// The front-only display of a scrub lasts while the pen is down: a release and a front frame
// the store cannot read (error 116) both give the module's display back.
TEST_F(DifferenceTest, TheTimeLineGivesTheDisplayBackHoweverTheScrubEnds) {
  static Viewer* viewer = ViewingOpen();
  ViewingSetViewer(viewer);
  DifferenceViewer = viewer;
  ViewingSetDisplayFunction(DifferenceDisplay);
  struct Case {
    bool unreadable;
    int32_t error;
  };
  for (const Case& c : {Case{false, 0}, Case{true, 116}}) {
    SCOPED_TRACE(c.unreadable);
    select(4, 4);
    ASSERT_EQ(viewer->DisplayFunction, &DifferenceDisplay);
    // The scrub ends on the fourth frame, so index 3 is the entry made unreadable for the error
    // case.
    const int32_t good = no(FrontClipPtr, 3);
    if (c.unreadable) FrontClipPtr->Frame[3].No = FramesTotal + 5;
    PickItem = nullptr;  // left 0, width 1: the pen at x 100 scrubs to the last frame
    ScriptedPen::script.clear();
    pen({{100, 100, 1018}, {100, 100, 1018}, {0, 0, 0}});
    EXPECT_EQ(errorOf([] { DifferenceTimeLine(); }), c.error);
    FrontClipPtr->Frame[3].No = good;
    EXPECT_EQ(DifferenceFrame.Value, 4);
    EXPECT_EQ(viewer->DisplayFunction, &DifferenceDisplay);
    // Set again by hand, so a display left wrong by the first case cannot make the second one fail
    // as well.
    viewer->DisplayFunction = DifferenceDisplay;
  }
  DifferenceViewer = nullptr;
}

// ---- setup files ----

TEST_F(DifferenceTest, SaveWritesTheLayoutByteByByte) {
  unusualSettings();
  std::remove(path("layout").c_str());  // a file left by an earlier run would ask to be overwritten
  DifferenceSave(name("layout"));
  const std::vector<uint8_t> got = readBytes(path("layout"));
  ASSERT_EQ(got.size(), 1220u);
  std::vector<uint8_t> want = {0xfb, 0xf2, 0x00, 0x00, 0x40, 0x60, 0x00, 0x00};
  want.resize(104, 0);
  auto put = [&](int32_t v) {
    const uint32_t u = uint32_t(v);
    // Numbers are stored with the highest byte first, negative ones in two's complement: -50
    // becomes ff ff ff ce.
    for (int shift = 24; shift >= 0; shift -= 8) want.push_back(uint8_t(u >> shift));
  };
  // The settings start at byte 104 with the space. The 23 numbers take 92 bytes and end at 196,
  // and the rest of the 1,220 bytes is zero.
  put(0);
  for (int c = 0; c < 6; ++c) put(c % 2);
  for (int c = 0; c < 6; ++c) put(10 * c + 3);
  for (int c = 0; c < 6; ++c) put(300 + 100 * c);
  put(-50), put(250), put(-7), put(9999);
  want.resize(1220, 0);
  EXPECT_EQ(got, want);
  struct stat st {};
  ASSERT_EQ(stat(path("layout").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, LibraryPermissions);
}

TEST_F(DifferenceTest, SaveAndLoadGiveTheSameSettingsAndTheProxy) {
  unusualSettings();
  const std::vector<int32_t> saved = settings();
  DifferenceSave(name("round"));
  EXPECT_EQ(access((path("round") + ".p").c_str(), F_OK), 0) << "the proxy of the matte";
  DifferenceResetSettings();
  // The saved space is 0, so the other one is chosen before loading; the comparison then shows
  // that the space came back from the file.
  DifferenceSpace = 1;
  DifferenceLoadSilent(name("round"));
  EXPECT_EQ(settings(), saved);
}

TEST_F(DifferenceTest, LoadingChecksMagicVersionLengthAndRanges) {
  unusualSettings();
  const std::vector<uint8_t> good = DifferenceEncode();
  // Each case starts from its own copy of a good file and changes one thing, so the error can be
  // put down to that change.
  auto variant = [&](auto change) {
    std::vector<uint8_t> b = good;
    change(b);
    return b;
  };
  auto version = [](float v) {
    return [v](std::vector<uint8_t>& b) { be::putf32(b.data() + 4, v); };
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int32_t error;
  };
  // Being too new gives 501, while a wrong magic, a short file or a space other than 0 and 1 gives
  // 500. NaN compares false with every number, so a plain test for a newer version would let it
  // through.
  const Case cases[] = {
      {"version 3.0", variant(version(3.0f)), 0},
      {"version 3.6", variant(version(3.6f)), 501},
      {"version NaN", variant(version(std::numeric_limits<float>::quiet_NaN())), 501},
      {"magic FBF3", variant([](std::vector<uint8_t>& b) { b[1] = 0xf3; }), 500},
      {"magic alone", {0xfb, 0xf3}, 500},
      {"1,000 bytes", variant([](std::vector<uint8_t>& b) { b.resize(1000); }), 500},
      {"empty", {}, 500},
      {"space 2", variant([](std::vector<uint8_t>& b) { be::put32(b.data() + 104, 2); }), 500},
      {"space -1", variant([](std::vector<uint8_t>& b) { be::put32(b.data() + 104, uint32_t(-1)); }), 500},
  };
  for (const Case& c : cases) {
    DifferenceResetSettings();
    DifferenceSpace = 1;
    const std::vector<int32_t> before = settings();
    writeBytes("case", c.bytes);
    EXPECT_EQ(errorOf([&] { DifferenceLoadFile(path("case").c_str()); }), c.error) << c.what;
    if (c.error) {
      EXPECT_EQ(settings(), before) << c.what << ": the settings stay";
    } else {
      // Entry 5 is the enable of channel 4, saved as 0. The file's numbers are big-endian, so its
      // low byte is the last of the four.
      EXPECT_EQ(settings()[5], good[104 + 5 * 4 + 3]) << c.what;
    }
  }
  EXPECT_NE(errorOf([&] { DifferenceLoadFile((dir + "/missing.diff").c_str()); }), 0);
}

TEST_F(DifferenceTest, LoadedValuesAreHeldToTheirFieldRanges) {
  std::vector<uint8_t> b = DifferenceEncode();
  const int32_t fields[23] = {0, 1, 5, 0, -3, 1, 1, 999, -1, 255, 0, 256, 17, 1001, -5, 0, 1000, 255, 2000,
                              20000, -20000, 10001, -10001};
  // The fields are written over a valid encoding, so the header passes and the ranges alone are
  // tested.
  for (int i = 0; i < 23; ++i) be::put32(b.data() + 104 + 4 * i, uint32_t(fields[i]));
  writeBytes("ranges", b);
  DifferenceLoadFile(path("ranges").c_str());
  // Nonzero enables become 1, so 5 and -3 both count as on. Tolerances are held to 0..255,
  // softness to 0..1000, gains and lifts to -10000..10000; values on a limit stay as they are.
  const std::vector<int32_t> want = {0,   1,    1, 0,   1,     1,      1,     255, 0,   255, 0,    255,
                                     17,  1000, 0, 0,   1000,  255,    1000,  10000, -10000, 10000, -10000};
  EXPECT_EQ(settings(), want);
}

TEST_F(DifferenceTest, SaveDoesNotFollowALinkAtThePath) {
  const std::string target = dir + "/elsewhere";
  // The link points at a file that does not exist. Opening it for creation in the ordinary way
  // would make that file, which the last check would then find.
  ASSERT_EQ(symlink(target.c_str(), path("link").c_str()), 0);
  EXPECT_NE(errorOf([] { DifferenceSave(name("link")); }), 0);
  EXPECT_NE(access(target.c_str(), F_OK), 0) << "nothing is made at the link's target";
}

TEST_F(DifferenceTest, ConfigurationSetsTheDirectoryAndExtension) {
  EXPECT_EQ(DifferenceConfig("Difference /setups/diff, mattes"), 1);
  EXPECT_STREQ(DifferenceDirectory, "/setups/diff");
  EXPECT_STREQ(DifferenceExtension, "mattes");
  const std::string tooLong(40, 'x');
  DifferenceConfig(("Difference /d, " + tooLong).c_str());
  EXPECT_STREQ(DifferenceExtension, "mattes") << "an extension too long for its field is refused";
  // The extension is a global that the other tests rely on, since path() builds names ending in
  // .diff.
  std::snprintf(DifferenceExtension, sizeof DifferenceExtension, "diff");
}

TEST(DifferenceMenu, HoldsItsRowsInOrder) {
  const char* const rows[] = {
      "DifferenceSelect", "DifferenceSame", "DifferenceEnd", "DifferenceDisplay", "DifferenceProcess",
      "DifferenceClipSelect", "DifferenceReset", "DifferenceLoad", "DifferenceSave", "DifferenceRemove",
      "DifferenceShowFront", "DifferenceShowBack", "DifferenceShowResult", "DifferenceShowComp", "DifferenceShowDiff",
      "DifferenceRGB", "DifferenceYUV", "DifferenceR", "DifferenceG", "DifferenceB", "DifferenceY", "DifferenceU",
      "DifferenceV", "DifferenceRTolerance", "DifferenceGTolerance", "DifferenceBTolerance", "DifferenceYTolerance",
      "DifferenceUTolerance", "DifferenceVTolerance", "DifferenceRSoftness", "DifferenceGSoftness",
      "DifferenceBSoftness", "DifferenceYSoftness", "DifferenceUSoftness", "DifferenceVSoftness",
      "DifferenceSampleTolR", "DifferenceSampleTolG", "DifferenceSampleTolB", "DifferenceSampleTolY",
      "DifferenceSampleTolU", "DifferenceSampleTolV", "DifferenceSampleSoftR", "DifferenceSampleSoftG",
      "DifferenceSampleSoftB", "DifferenceSampleSoftY", "DifferenceSampleSoftU", "DifferenceSampleSoftV",
      "DifferenceRGBGain", "DifferenceYUVGain", "DifferenceRGBLift", "DifferenceYUVLift", "DifferenceFrame",
      "DifferenceFrames", "DifferenceTimeLine", "DifferenceFirst", "DifferencePreviousKey", "DifferenceStepBackward",
      "DifferenceBackward", "DifferenceForward", "DifferenceStepForward", "DifferenceNextKey", "DifferenceLast"};
  int n = 0;
  for (const MenuFunctionRecord* r = DifferenceMenuFunctions; r->Kind != MENU_END; ++r, ++n) {
    // Stops before rows is read past its end if the menu has more entries than the list.
    ASSERT_LT(n, 62);
    EXPECT_STREQ(r->Name, rows[n]);
  }
  EXPECT_EQ(n, 62);
  // The choice rows carry their values; the number rows their fields' records.
  EXPECT_EQ(DifferenceMenuFunctions[13].Value, 3);
  EXPECT_EQ(DifferenceMenuFunctions[16].Value, 1);
  EXPECT_EQ(DifferenceMenuFunctions[26].Data, &DifferenceTolerance[DiffY]);
  EXPECT_EQ(DifferenceMenuFunctions[52].Data, &DifferenceFrames);
}

// Every row takes a press where it is drawn: the viewer's row over the picture it shows, every
// other row over its own rectangle.
TEST(DifferenceMenu, EachRowTakesAPressWhereItIsDrawn) {
  for (const MenuFunctionRecord* r = DifferenceMenuFunctions; r->Kind != MENU_END; ++r)
    EXPECT_EQ(r->Pick, std::string(r->Name) == "DifferenceDisplay" ? ViewingMenuPickBuffer : MenuPickRect) << r->Name;
}

}  // namespace
