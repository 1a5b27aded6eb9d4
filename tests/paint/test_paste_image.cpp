// Paste image files (the origin word, channels, cutting to the frame, reuse, damaged files),
// the proxy composed in memory, the stroke's repositioning, emboss and outlines.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <set>
#include <utility>

#include "base/error.h"
#include "paint/buffers.h"
#include "paint/paste_image.h"
#include "paint/stroke.h"
#include "platform/bytes/bigendian.h"
#include "platform/image/image.h"
#include "shell/graphics.h"
#include "tests/paint/paste_fixture.h"
#include "tests/paint/picture_file.h"
#include "tests/support/error_text.h"
#include "tests/support/run_program.h"
#include "zevezazave/frameGeometry.h"

namespace {

using paste_test::Keep;
using paste_test::PasteState;

std::vector<uint8_t> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               std::streamsize(bytes.size()));
}

using paint_test::reported;
using paint_test::writePicture;

uint8_t sample(uint32_t x, uint32_t y, uint32_t c) { return uint8_t(x * 7 + y * 13 + c * 61); }

class PasteImage : public PasteState {
 protected:
  Keep<int16_t> kfw{FrameWidth}, kfh{FrameHeight}, kfd{FrameDepth};
  Keep<int32_t> kbytes{FrameByteSize}, krgb{GraphicsRGB};
  Keep<uint8_t*> ktmp{PaintTmp2};
  const std::string dir = ZELKO_TEST_TMP;

  static void SetUpTestSuite() { ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res")); }
  void SetUp() override {
    PasteState::SetUp();
    FrameWidth = 720;
    FrameHeight = 486;
  }
  // A paste of w x h pixels, (x, y, byte) = sample, alpha byte 0.
  static PaintPaste* pattern(const char* name, int32_t w, int32_t h) {
    PaintPaste* p = p_addPaste(0, 0, w, h, 4, PaintPasteSingle, name);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        for (int b = 0; b < 4; ++b) p->data[(size_t(y) * w + x) * 4 + b] = sample(x, y, b);
    return p;
  }
};

TEST_F(PasteImage, OriginWordHoldsQuarterPixels) {
  struct Case {
    float x, y;
    uint32_t word;
    float readX, readY;  // read back, clamped to the 720 x 486 frame
  } cases[] = {
      {100.25f, 50.5f, 0x00CA0191, 100.25f, 50.5f},
      {100.3f, 50.7f, 0x00CA0191, 100.25f, 50.5f},  // finer fractions truncated
      {0, 0, 0, 0, 0},
      {16383.75f, 0.25f, 0x0001FFFF, 720, 0.25f},
      {-3, 20000, 0xFFFF0000, 0, 486},  // outside the word: clamped into it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    EXPECT_EQ(p_pasteOriginWord(c.x, c.y), c.word);
    releaseAll();
    PaintPaste* p = pattern("o", 5, 3);
    p->origin_x = c.x;
    p->origin_y = c.y;
    const std::string path = dir + "/origin.sgi";
    p_writePasteImage(p, path.c_str());
    const auto bytes = fileBytes(path);
    ASSERT_GE(bytes.size(), 512u);
    EXPECT_EQ(be::get32(&bytes[20]), c.word);
    EXPECT_EQ(be::get16(&bytes[4]), 4);  // dimension
    EXPECT_EQ(be::get16(&bytes[10]), 4);  // channels
    EXPECT_EQ(bytes[2], 1);               // run-length
    ASSERT_EQ(p_readPasteImage("back", path.c_str(), nullptr, 0), 1);
    PaintPaste* back = p_getPasteByName("back");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->origin_x, c.readX);
    EXPECT_EQ(back->origin_y, c.readY);
  }
}

// The file read back, and read by an independent reader once its dimension field says 3
// (it refuses 4): four channels equal to the paste, red first, rows from the bottom.
TEST_F(PasteImage, FileReadsBackAndInAnIndependentReader) {
  const int32_t w = 37, h = 11;
  PaintPaste* p = pattern("p", w, h);
  for (int32_t i = 0; i < 8; ++i) p->data[i * 4] = 0;  // a clear stretch for the runs
  const std::string path = dir + "/roundtrip.sgi", copy = dir + "/roundtrip3.sgi";
  p_writePasteImage(p, path.c_str());
  ASSERT_EQ(p_readPasteImage("q", path.c_str(), nullptr, 0), 1);
  PaintPaste* q = p_getPasteByName("q");
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(paintCurrentPaste, q);
  ASSERT_EQ(q->width, w);
  ASSERT_EQ(q->height, h);
  EXPECT_EQ(std::memcmp(q->data, p->data, size_t(w) * h * 4), 0);
  EXPECT_GT(q->outline_count, 0);  // the alpha outline is built on reading

  const std::string raw = dir + "/roundtrip.rgba";
  EXPECT_NE(RunProgram({"/usr/bin/convert", path, "-depth", "8", "rgba:" + raw}, dir + "/convert.log"), 0);
  auto bytes = fileBytes(path);
  be::put16(&bytes[4], 3);
  writeBytes(copy, bytes);
  ASSERT_EQ(RunProgram({"/usr/bin/convert", copy, "-depth", "8", "rgba:" + raw}, dir + "/convert.log"), 0);
  const auto rgba = fileBytes(raw);
  ASSERT_EQ(rgba.size(), size_t(w) * h * 4);
  int wrong = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* f = &rgba[(size_t(h - 1 - y) * w + x) * 4];  // top row first
      const uint8_t* s = &p->data[(size_t(y) * w + x) * 4];
      if ((f[0] != s[3] || f[1] != s[2] || f[2] != s[1] || f[3] != s[0]) && wrong++ < 3)
        ADD_FAILURE() << "pixel " << x << "," << y;
    }
  EXPECT_EQ(wrong, 0);
}

TEST_F(PasteImage, ChannelsAndSizesOfTheFile) {
  // Three channels: every alpha 255.
  const std::string rgb = dir + "/rgb.sgi";
  writePicture(rgb, 4, 6, 4, 3, sample);
  ASSERT_EQ(p_readPasteImage("rgb", rgb.c_str(), nullptr, 0), 1);
  PaintPaste* p = p_getPasteByName("rgb");
  ASSERT_NE(p, nullptr);
  for (int32_t i = 0; i < 6 * 4; ++i) {
    const uint8_t* px = p->data + i * 4;
    ASSERT_EQ(px[0], 255) << i;
    ASSERT_EQ(px[3], sample(uint32_t(i % 6), uint32_t(i / 6), 0)) << i;
    ASSERT_EQ(px[1], sample(uint32_t(i % 6), uint32_t(i / 6), 2)) << i;
  }
  // Larger than the frame: cut to it from row 0 and column 0.
  const std::string big = dir + "/big.sgi";
  writePicture(big, 4, 2048, 1556, 4, sample);
  ASSERT_EQ(p_readPasteImage("big", big.c_str(), nullptr, 0), 1);
  PaintPaste* b = p_getPasteByName("big");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->width, 720);
  EXPECT_EQ(b->height, 486);
  for (auto [x, y] : {std::pair{0, 0}, {719, 0}, {0, 485}, {719, 485}, {300, 200}})
    for (int c = 0; c < 4; ++c)
      EXPECT_EQ(b->data[(size_t(y) * 720 + x) * 4 + (3 - c)], sample(uint32_t(x), uint32_t(y), uint32_t(c)))
          << x << "," << y << " channel " << c;
  // Two channels: error 395 with the path, the paste made for it left empty.
  const std::string two = dir + "/two.sgi";
  writePicture(two, 3, 3, 2, 2, sample);
  const auto [number, text] = reported([&] { p_readPasteImage("two", two.c_str(), nullptr, 0); });
  EXPECT_EQ(number, PaintErrorPasteChannels);
  EXPECT_NE(text.find(two), std::string::npos) << text;
  PaintPaste* t = p_getPasteByName("two");
  ASSERT_NE(t, nullptr);
  for (int i = 0; i < 3 * 2 * 4; ++i) EXPECT_EQ(t->data[i], 0);
}

TEST_F(PasteImage, SameNameAndSizeIsReusedAndMembersJoinTheirSequence) {
  const std::string path = dir + "/reuse.sgi";
  writePicture(path, 4, 4, 3, 4, sample, p_pasteOriginWord(8, 9));
  PaintPaste* old = p_addPaste(0, 0, 4, 3, 4, PaintPasteSingle, "r");
  filled("later", 1, 1);
  ASSERT_EQ(p_readPasteImage("r", path.c_str(), nullptr, 0), 1);
  EXPECT_EQ(paintCurrentPaste, old);
  EXPECT_EQ(old->data[0], 0);  // not read again
  EXPECT_EQ(names(paintPasteList), "r later");
  // The cut-out load keeps the current paste although it is not the last.
  p_cleanPasteList(nullptr);
  EXPECT_EQ(names(paintPasteList), "r later");

  PaintPaste* seq = p_addPaste(0, 0, 0, 0, 4, PaintPasteSequence, "s");
  paintCurrentPaste = nullptr;
  ASSERT_EQ(p_readPasteImage("s", path.c_str(), seq, 1), 1);
  ASSERT_EQ(p_readPasteImage("s", path.c_str(), seq, 2), 1);
  EXPECT_EQ(names(seq), "s[s.1 s.2]");
  EXPECT_EQ(paintCurrentPaste, seq);
  EXPECT_EQ(seq->members->next->origin_x, 8.0f);
  EXPECT_EQ(seq->members->next->data[3], sample(0, 0, 0));
}

// A damaged file gives the reader's error and leaves no paste behind.
TEST_F(PasteImage, DamagedFilesLeaveNoPaste) {
  const std::string good = dir + "/good.sgi";
  writePicture(good, 4, 9, 5, 4, sample);
  const auto bytes = fileBytes(good);
  auto cut = bytes;
  cut.resize(600);  // into the offset tables
  auto beyond = bytes;
  be::put32(&beyond[512 + 4 * 7], uint32_t(bytes.size() + 100));  // a run offset past the end
  auto shortRuns = bytes;
  be::put32(&shortRuns[512 + 4 * 20 + 4 * 3], 1);  // a row's runs end before its width
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
  } cases[] = {{"cut short", cut}, {"offset past the end", beyond}, {"row too short", shortRuns}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    releaseAll();
    PaintPaste* before = filled("before", 1, 1);
    const std::string path = dir + "/damaged.sgi";
    writeBytes(path, c.file);
    const auto [number, text] = reported([&] { p_readPasteImage("d", path.c_str(), nullptr, 0); });
    EXPECT_NE(number, -1);
    EXPECT_TRUE(error_text::Names(text, path)) << text;
    EXPECT_EQ(names(paintPasteList), "before");
    EXPECT_EQ(paintCurrentPaste, before);
    PaintPaste* seq = p_addPaste(0, 0, 0, 0, 4, PaintPasteSequence, "s");
    EXPECT_NE(reported([&] { p_readPasteImage("s", path.c_str(), seq, 1); }).first, -1);
    EXPECT_EQ(seq->members, nullptr);
  }
  const std::string missing = dir + "/missing.sgi";
  const auto [number, text] = reported([&] { p_readPasteImage("m", missing.c_str(), nullptr, 0); });
  EXPECT_EQ(number, ENOENT);
  EXPECT_NE(text.find(missing), std::string::npos) << text;
}

TEST_F(PasteImage, ProxyInMemoryIsThePastePremultipliedOnBlack) {
  FrameWidth = 8;
  FrameHeight = 6;
  FrameDepth = 3;
  FrameByteSize = 8 * 6 * 3;
  std::vector<uint8_t> tmp(8 * 6 * 4, 0xEE);
  PaintTmp2 = tmp.data();
  GraphicsRGB = 0;
  struct Case {
    int32_t w, h, left, bottom;  // where the paste lands
  } cases[] = {{3, 2, 2, 2}, {10, 4, 0, 1}, {4, 9, 2, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    releaseAll();
    PaintPaste* p = pattern("x", c.w, c.h);
    p->data[0] = 0;  // a clear pixel stays black
    p->data[4] = 255;
    const std::string path = dir + "/proxy";
    p_makePasteProxy(p, path.c_str());
    EXPECT_EQ(access((path + ".p").c_str(), F_OK), 0);
    for (int32_t y = 0; y < 6; ++y)
      for (int32_t x = 0; x < 8; ++x) {
        const int32_t px = x - c.left, py = y - c.bottom;
        uint8_t want[3] = {0, 0, 0};
        if (px >= 0 && py >= 0 && px < std::min(c.w, 8) && py < std::min(c.h, 6)) {
          const uint8_t* s = p->data + (size_t(py) * c.w + px) * 4;
          for (int k = 0; k < 3; ++k) want[k] = uint8_t(s[1 + k] * s[0] / 255);
        }
        const uint8_t* d = &tmp[(size_t(y) * 8 + x) * 3];
        ASSERT_EQ(std::vector<uint8_t>(d, d + 3), std::vector<uint8_t>(want, want + 3)) << x << "," << y;
      }
  }
}

TEST_F(PasteImage, StrokeMovesOntoThePasteCentre) {
  PaintPaste* p = p_addPaste(10, 20, 4, 7, 4, PaintPasteSingle, "centre");
  PaintStroke s;
  float points[2][3] = {{1, 2, 9}, {4, 6, 9}};
  s.data_points = points;
  s.data_points_size = 3;
  s.pointCount = 2;
  char name[] = "centre";
  s.paste_name = name;
  p_resetPasteOrigin(&s);
  EXPECT_EQ(points[0][0], 12.0f);
  EXPECT_EQ(points[0][1], 23.5f);
  EXPECT_EQ(points[1][0], 15.0f);
  EXPECT_EQ(points[1][1], 27.5f);
  EXPECT_EQ(points[1][2], 9.0f);
  // A sequence takes its first member's place; a name not in the list changes nothing.
  PaintPaste* seq = p_addPaste(0, 0, 0, 0, 4, PaintPasteSequence, "seq");
  p_addPasteSequence(seq, 100, 200, 2, 2, 4, 1);
  char seqName[] = "seq";
  s.paste_name = seqName;
  p_resetPasteOrigin(&s);
  EXPECT_EQ(points[0][0], 101.0f);
  EXPECT_EQ(points[1][1], 205.0f);
  char other[] = "other";
  s.paste_name = other;
  p_resetPasteOrigin(&s);
  EXPECT_EQ(points[0][0], 101.0f);
  (void)p;
}

// The emboss by the layering rules, pixel by pixel of the output.
std::vector<uint8_t> embossReference(const PaintPaste* p, int32_t dx, int32_t dy) {
  const int32_t ax = std::abs(dx), ay = std::abs(dy), ow = p->width + 2 * ax,
                oh = p->height + 2 * ay;
  std::vector<uint8_t> out(size_t(ow) * oh * 4, 0);
  const int32_t at[3][2] = {{ax + dx, ay + dy}, {ax - dx, ay - dy}, {ax, ay}};
  for (int32_t oy = 0; oy < oh; ++oy)
    for (int32_t ox = 0; ox < ow; ++ox) {
      uint8_t* o = &out[(size_t(oy) * ow + ox) * 4];
      for (int layer = 0; layer < 3; ++layer) {
        const int32_t sx = ox - at[layer][0], sy = oy - at[layer][1];
        if (sx < 0 || sy < 0 || sx >= p->width || sy >= p->height) continue;
        const uint8_t* s = p->data + (size_t(sy) * p->width + sx) * 4;
        if (s[0] == 0) continue;
        for (int k = 1; k < 4; ++k) {
          int c = layer == 0 ? s[k] / 2 : layer == 1 ? std::min(2 * s[k], 255) : s[k];
          o[k] = o[0] == 0 ? uint8_t(c) : uint8_t((o[k] * (255 - s[0]) + c * s[0]) / 255);
        }
        o[0] = std::max(o[0], s[0]);
      }
    }
  return out;
}

TEST_F(PasteImage, EmbossLaysShadowHighlightAndImage) {
  PaintPaste* p = pattern("e", 7, 5);
  for (int32_t i = 0; i < 7 * 5; i += 4) p->data[i * 4] = 0;  // some clear pixels
  for (auto [dx, dy] : {std::pair{0, 0}, {3, -2}, {-1, 4}}) {
    SCOPED_TRACE(std::to_string(dx) + ", " + std::to_string(dy));
    const int32_t ow = 7 + 2 * std::abs(dx), oh = 5 + 2 * std::abs(dy);
    std::vector<uint8_t> out(size_t(ow) * oh * 4, 0x55);
    p_calculatePasteEmboss(p, dx, dy, out.data(), 0);
    EXPECT_EQ(out, embossReference(p, dx, dy));
  }
  // The corrected pixels when asked for and present.
  ASSERT_EQ(p_allocatePasteCorrectData(p), 1);
  std::vector<uint8_t> out(7 * 5 * 4, 1);
  p_calculatePasteEmboss(p, 0, 0, out.data(), 1);
  EXPECT_EQ(out, std::vector<uint8_t>(7 * 5 * 4, 0));
}

std::vector<std::pair<int, int>> outlineOf(const PaintPaste* p) {
  std::vector<std::pair<int, int>> v;
  for (int32_t i = 0; i < p->outline_count; ++i) v.push_back({p->outline[2 * i], p->outline[2 * i + 1]});
  return v;
}

TEST_F(PasteImage, OutlinesOfOpaqueAndRingShapedPastes) {
  // Opaque 4 x 3: left and right edge of every row, then the bottom and top of the columns
  // the rows did not give.
  PaintPaste* opaque = p_addPaste(0, 0, 4, 3, 4, PaintPasteSingle, "opaque");
  for (int i = 0; i < 12; ++i) opaque->data[i * 4] = 200;
  p_getGeometryPasteOutline(opaque, 0);
  using P = std::vector<std::pair<int, int>>;
  EXPECT_EQ(outlineOf(opaque), (P{{0, 0}, {3, 0}, {0, 1}, {3, 1}, {0, 2}, {3, 2},
                                  {1, 0}, {1, 2}, {2, 0}, {2, 2}}));
  // A 5 x 5 ring: a point where the alpha rises, where it falls and at the end while inside.
  PaintPaste* ring = p_addPaste(0, 0, 5, 5, 4, PaintPasteSingle, "ring");
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x)
      ring->data[(y * 5 + x) * 4] = (x == 0 || y == 0 || x == 4 || y == 4) ? 255 : 0;
  p_getGeometryPasteOutline(ring, 0);
  EXPECT_EQ(outlineOf(ring), (P{{0, 0}, {4, 0}, {0, 1}, {1, 1}, {4, 1}, {0, 2}, {1, 2}, {4, 2},
                                {0, 3}, {1, 3}, {4, 3}, {0, 4}, {4, 4},
                                {1, 0}, {1, 4}, {2, 0}, {2, 1}, {2, 4}, {3, 0}, {3, 1}, {3, 4}}));
  // A clear paste has no outline; a busy one stops at 20000 points.
  PaintPaste* clear = p_addPaste(0, 0, 3, 3, 4, PaintPasteSingle, "clear");
  p_getGeometryPasteOutline(clear, 0);
  EXPECT_EQ(clear->outline_count, 0);
  EXPECT_EQ(clear->outline, nullptr);
  PaintPaste* busy = p_addPaste(0, 0, 300, 300, 4, PaintPasteSingle, "busy");
  for (int i = 0; i < 300 * 300; ++i) busy->data[i * 4] = uint8_t((i + i / 300) % 2 ? 255 : 0);
  p_getGeometryPasteOutline(busy, 0);
  EXPECT_EQ(busy->outline_count, PaintPasteOutlineLimit);
  // The border outline.
  PaintPaste* frame = p_addPaste(0, 0, 3, 2, 4, PaintPasteSingle, "frame");
  p_getFramePasteOutline(frame);
  EXPECT_EQ(outlineOf(frame), (P{{0, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 0}, {0, 1}, {1, 0}, {1, 1},
                                 {2, 0}, {2, 1}}));
  // An outline that cannot be stored leaves none.
  failAllocation(1);
  p_getFramePasteOutline(frame);
  allocateNormally();
  EXPECT_EQ(frame->outline_count, 0);
  EXPECT_EQ(frame->outline, nullptr);
}

}  // namespace
