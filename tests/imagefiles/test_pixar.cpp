// Pixar pictures: the bytes of a small dumped file, dumped round trips, hand-made encoded
// tiles of every packet kind, refused storages, tilings and block sizes, the printed lines,
// and damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "imagefiles/f_pixar.h"
#include "tests/imagefiles/formats.h"

using namespace formats;

namespace {

constexpr int Pixar = 2;

void le16(std::vector<uint8_t>& f, size_t at, int v) {
  f[at] = uint8_t(v);
  f[at + 1] = uint8_t(v >> 8);
}

struct Made {
  int w = 1, h = 1, format = 14, storage = 0, block = 16, aspect = 0;
  int tileW = -1, tileH = -1;
  std::vector<std::vector<uint8_t>> blocks;  // each padded to the block size
  std::vector<uint8_t> dumped;
};

std::vector<uint8_t> picio(const Made& m) {
  std::vector<uint8_t> f(1024, 0);
  f[0] = 0x80, f[1] = 0xE8;
  le16(f, 416, m.h);
  le16(f, 418, m.w);
  le16(f, 420, m.tileH < 0 ? m.h : m.tileH);
  le16(f, 422, m.tileW < 0 ? m.w : m.tileW);
  le16(f, 424, m.format);
  le16(f, 426, m.storage);
  le16(f, 428, m.block);
  le16(f, 430, 1);
  le16(f, 448, m.aspect);
  le16(f, 512, 1024);
  for (auto b : m.blocks) {
    b.resize(size_t(m.block), 0);
    f.insert(f.end(), b.begin(), b.end());
  }
  f.insert(f.end(), m.dumped.begin(), m.dumped.end());
  return f;
}

// A packet word: type and pixel count.
std::vector<uint8_t> word(int type, int n) {
  const int v = (type << 12) | (n - 1);
  return {uint8_t(v), uint8_t(v >> 8)};
}
std::vector<uint8_t> cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(PixarFormat, SmallDumpedFileByteForByte) {
  Planes p(2, 1, 1);
  p.at(0, 0, 2) = 1, p.at(0, 0, 1) = 2, p.at(0, 0, 0) = 3;
  p.at(1, 0, 2) = 4, p.at(1, 0, 1) = 5, p.at(1, 0, 0) = 6;
  const std::string path = tmp("two.picio");
  ASSERT_EQ(IM_Write(path.c_str(), Pixar, &p.image), 0);
  const auto f = readFile(path);
  ASSERT_EQ(f.size(), 1030u);
  Made m;
  m.w = 2, m.storage = 2, m.block = 6;
  auto want = picio(m);
  want[448] = 0;
  want.insert(want.end(), {1, 2, 3, 4, 5, 6});
  EXPECT_EQ(f, want);
  EXPECT_EQ(f[424], 14);
  EXPECT_EQ(f[426], 2);
  EXPECT_EQ(f[428], 6);
  EXPECT_EQ(f[430], 1);
  EXPECT_EQ(f[513], 4);  // 1024
}

TEST(PixarFormat, RoundTripsEveryLayoutWithLutsAndRectangles) {
  Lut out(4, 256, [](int c, int i) { return c == 3 ? 255 - i : (i + 50) % 256; });
  Lut in(4, 256, [](int c, int i) { return c == 3 ? 255 - i : (i + 206) % 256; });
  for (int layout : {0, 1, 2})
    for (bool luts : {false, true}) {
      SCOPED_TRACE("layout " + std::to_string(layout) + (luts ? " with LUTs" : ""));
      IM_Write_LUT(luts ? &out.lut : nullptr);
      IM_Read_LUT(luts ? &in.lut : nullptr);
      Planes src(70, 12, layout);
      paint(src);
      const std::string path = tmp("round.picio");
      const IM_Rect rect{3, 4, 60, 7};
      ASSERT_EQ(IM_WriteRect(path.c_str(), Pixar, &src.image, &rect), 0);
      int32_t type = -1, w, h, ch, comp, o = -5;
      ASSERT_EQ(IM_InfoGet(path.c_str(), &type, &w, &h, &ch, &comp, &o, 0), 0);
      EXPECT_EQ(type, Pixar);
      EXPECT_EQ(w, 60);
      EXPECT_EQ(h, 7);
      EXPECT_EQ(ch, layout);
      EXPECT_EQ(comp, 0);
      EXPECT_EQ(o, 2);
      Planes back(60, 7, -1);
      ASSERT_EQ(IM_Read(path.c_str(), Pixar, &back.image, 0, 0), 0);
      EXPECT_EQ(back.image.channels, layout);
      EXPECT_EQ(back.image.compression, 0);
      for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 60; ++x) {
          for (int b = layout ? 0 : 2; b < 3; ++b)
            ASSERT_EQ(back.at(x, y, b), src.at(x + 3, y + 4, b)) << x << "," << y << " " << b;
          if (layout == 2) {
            ASSERT_EQ(back.a(x, y), src.a(x + 3, y + 4));
          }
        }
      // A rectangle from the middle of the file.
      Planes part(10, 2, layout);
      const IM_Rect mid{20, 3, 10, 2};
      ASSERT_EQ(IM_ReadRect(path.c_str(), Pixar, &part.image, 0, 0, &mid), 0);
      EXPECT_EQ(part.at(4, 1, 2), src.at(3 + 24, 4 + 4, 2));
    }
  IM_Write_LUT(nullptr);
  IM_Read_LUT(nullptr);
  Planes p(3, 3, 1, 1);
  EXPECT_EQ(IM_Write(tmp("rle.picio").c_str(), Pixar, &p.image), 5);
  EXPECT_EQ(IM_Compress(Pixar, 1), 0);
}

TEST(PixarFormat, EncodedTiles) {
  const std::string path = tmp("enc.picio");
  // One scanline of 5 pixels: a full-run packet of runs 3 and 2.
  Made m;
  m.w = 5, m.block = 32;
  m.blocks = {cat({word(PT_FULLRUN, 2), {2, 10, 20, 30, 1, 40, 50, 60}})};
  writeFile(path, picio(m));
  Planes p(5, 1, -1);
  ASSERT_EQ(IM_Read(path.c_str(), Pixar, &p.image, 0, 0), 0);
  EXPECT_EQ(p.image.compression, 1);
  for (int x = 0; x < 5; ++x) {
    EXPECT_EQ(p.at(x, 0, 2), x < 3 ? 10 : 40) << x;
    EXPECT_EQ(p.at(x, 0, 0), x < 3 ? 30 : 60) << x;
  }
  // RGBA, two rows: a part-run packet gives its alpha to every pixel of its runs; the end of
  // block packet sends the next packet to the next block.
  m.format = 15, m.w = 3, m.h = 2, m.block = 16;
  m.blocks = {cat({word(PT_PARTRUN, 1), {77, 2, 1, 2, 3}, word(PT_END, 1), {9, 9, 9}}),
              cat({word(PT_FULLDUMP, 1), {4, 5, 6, 7}, word(PT_PARTDUMP, 2), {88, 1, 1, 1, 2, 2, 2}})};
  writeFile(path, picio(m));
  Planes rgba(3, 2, -1);
  ASSERT_EQ(IM_Read(path.c_str(), Pixar, &rgba.image, 0, 0), 0);
  EXPECT_EQ(rgba.image.channels, 2);
  EXPECT_EQ(rgba.at(2, 1, 2), 1);
  EXPECT_EQ(rgba.a(0, 1), 77);
  EXPECT_EQ(rgba.a(2, 1), 77);
  EXPECT_EQ(rgba.at(0, 0, 2), 4);
  EXPECT_EQ(rgba.a(0, 0), 7);
  EXPECT_EQ(rgba.at(2, 0, 0), 2);
  EXPECT_EQ(rgba.a(2, 0), 88);
  // The bottom row alone: the top scanline is skipped packet by packet.
  Planes bottom(3, 1, 2);
  const IM_Rect low{0, 0, 3, 1};
  ASSERT_EQ(IM_ReadRect(path.c_str(), Pixar, &bottom.image, 0, 0, &low), 0);
  EXPECT_EQ(bottom.a(2, 0), 88);
  // Part packets in a picture without alpha store colour only, and a grey picture red only.
  for (int format : {14, 8}) {
    m.format = format, m.w = 2, m.h = 1;
    m.blocks = {cat({word(PT_PARTDUMP, 2), {99, 5, 6, 7, 8, 9, 10}})};
    writeFile(path, picio(m));
    Planes q(2, 1, 2);
    ASSERT_EQ(IM_Read(path.c_str(), Pixar, &q.image, 0, 0), 0) << format;
    EXPECT_EQ(q.at(1, 0, 2), 8);
    EXPECT_EQ(q.a(1, 0), 255);
  }
  // Packets that do not fit: more pixels than the row, data past the block, unknown types: 15.
  // A file that ends before its blocks: 12. The row that failed is not stored, not even the
  // pixels decoded before the fault: the picture keeps what it held.
  struct Case {
    const char* what;
    std::vector<std::vector<uint8_t>> blocks;
    int code = 15;
  } bad[] = {
      {"run past the row", {cat({word(PT_FULLRUN, 1), {5, 1, 2, 3}})}},
      {"dump past the row", {cat({word(PT_FULLDUMP, 3), {1, 2, 3, 4, 5, 6, 7, 8, 9}})}},
      {"data past the block", {cat({word(PT_FULLRUN, 1), {0, 1, 2, 3}, word(PT_FULLDUMP, 2), {1, 2, 3, 4}})}},
      {"type 5", {word(5, 1)}},
      {"no block", {}, 12},
  };
  m.format = 14, m.w = 2, m.h = 1, m.block = 12;
  for (const auto& c : bad) {
    SCOPED_TRACE(c.what);
    m.blocks = c.blocks;
    writeFile(path, picio(m));
    Planes q(2, 1, 1);
    std::fill(q.data.begin(), q.data.end(), uint8_t(0x11));
    EXPECT_EQ(IM_Read(path.c_str(), Pixar, &q.image, 0, 0), c.code);
    for (int x = 0; x < 2; ++x)
      for (int b = 0; b < 3; ++b) EXPECT_EQ(q.at(x, 0, b), 0x11) << "pixel " << x << " byte " << b;
  }
  // Block sizes 0 and 1 are refused with 12.
  m.blocks = {};
  Planes q(2, 1, 1);
  for (int block : {0, 1}) {
    m.block = block;
    m.dumped = std::vector<uint8_t>(64, 0);
    writeFile(path, picio(m));
    EXPECT_EQ(IM_Read(path.c_str(), Pixar, &q.image, 0, 0), 12) << block;
  }
}

TEST(PixarFormat, SkipperReportsOvershoots) {
  const std::string path = tmp("skip.bin");
  writeFile(path, cat({word(PT_FULLRUN, 1), {4, 1, 2, 3}, std::vector<uint8_t>(2, 0)}));
  FILE* f = std::fopen(path.c_str(), "rb");
  PixarReader r;
  ASSERT_EQ(PixarReaderOpen(&r, fileno(f), 8), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(pic8SkipScanline(&r, 3, 3, 7), 15);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "pic8SkipScanline: PT_FULLRUN line 7: scanline overshoot of 2 pixels!\n");
  PixarReaderClose(&r);
  std::fclose(f);
}

TEST(PixarFormat, RefusalsAndPrintedLines) {
  const std::string path = tmp("odd.picio");
  Made m;
  m.w = 4, m.h = 4, m.storage = 2, m.block = 12;
  m.dumped = std::vector<uint8_t>(48, 3);
  int32_t type = Pixar, w, h, ch, comp, o;
  Planes p(4, 4, -1);
  // Tiles smaller than the picture: Info passes, Load refuses with 8.
  m.tileW = 2;
  writeFile(path, picio(m));
  EXPECT_EQ(IM_InfoGet(path.c_str(), &type, &w, &h, &ch, &comp, &o, 0), 0);
  EXPECT_EQ(IM_Read(path.c_str(), Pixar, &p.image, 0, 0), 8);
  m.tileW = -1;
  // 12-bit storages pass Info and fail Load with 6 after the compression is set.
  for (int storage : {1, 3}) {
    m.storage = storage;
    writeFile(path, picio(m));
    EXPECT_EQ(IM_InfoGet(path.c_str(), &type, &w, &h, &ch, &comp, &o, 0), 0);
    EXPECT_EQ(comp, storage == 1 ? 1 : 0);
    p.image.compression = 9;
    EXPECT_EQ(IM_Read(path.c_str(), Pixar, &p.image, 0, 0), 6);
    EXPECT_EQ(p.image.compression, storage == 1 ? 1 : 0);
  }
  // An unknown storage: compression -2 that detection refuses, Load 5.
  m.storage = 7;
  writeFile(path, picio(m));
  EXPECT_EQ(IM_InfoGet(path.c_str(), &type, &w, &h, &ch, &comp, &o, 0), 0);
  EXPECT_EQ(comp, -2);
  type = -1;
  EXPECT_EQ(IM_InfoGet(path.c_str(), &type, &w, &h, &ch, &comp, &o, 0), 17);
  type = Pixar;
  EXPECT_EQ(IM_Read(path.c_str(), Pixar, &p.image, 0, 0), 5);
  // A channel format of red and alpha: -1 with the verbose line, Load 4.
  m.storage = 2, m.format = 9;
  auto f = picio(m);
  std::memset(&f[6], 'L', 246);  // a label that fills its field, no terminating zero
  writeFile(path, f);
  testing::internal::CaptureStdout();
  EXPECT_EQ(IM_InfoGet(path.c_str(), &type, &w, &h, &ch, &comp, &o, 1), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(ch, -1);
  EXPECT_NE(out.find("Pixar channel format \"R  A\" (0x9) not supported.\n"), std::string::npos);
  EXPECT_NE(out.find("Pixar label:\t\t\"" + std::string(246, 'L') + "\"\n"), std::string::npos);
  EXPECT_NE(out.find("Pixar tile width,height: 4,4\n"), std::string::npos);
  EXPECT_NE(out.find("Pixar storage format:\t8-bit dumped (verbatim) (0x2)\n"), std::string::npos);
  EXPECT_NE(out.find("Pixar alpha format:\tunassociated (0x1)\n"), std::string::npos);
  EXPECT_EQ(IM_Read(path.c_str(), Pixar, &p.image, 0, 0), 4);
  // Aspect ratios 0 and 1.0 print nothing; 0.5 prints the warning and loads unchanged.
  m.format = 14;
  for (int aspect : {0, 2048, 1024}) {
    m.aspect = aspect;
    writeFile(path, picio(m));
    testing::internal::CaptureStdout();
    EXPECT_EQ(IM_InfoGet(path.c_str(), &type, &w, &h, &ch, &comp, &o, 0), 0);
    Planes q(4, 4, -1);
    EXPECT_EQ(IM_Read(path.c_str(), Pixar, &q.image, 0, 0), 0);
    EXPECT_EQ(q.at(3, 3, 2), 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              aspect == 1024 ? "WARNING: Pixar pixel aspect ratio is 0.500000\n"
                               "WARNING: Pixar pixel aspect ratio 0.500000 ignored (assuming "
                               "square pixels).\n"
                             : "");
  }
  // Wrong magic, short header, no file.
  f = picio(m);
  f[1] = 0;
  writeFile(path, f);
  EXPECT_EQ(IM_InfoGet(path.c_str(), &type, &w, &h, &ch, &comp, &o, 0), 16);
  EXPECT_EQ(IM_Read(path.c_str(), Pixar, &p.image, 0, 0), 16);
  f.resize(519);
  writeFile(path, f);
  EXPECT_EQ(IM_Read(path.c_str(), Pixar, &p.image, 0, 0), 12);
  EXPECT_EQ(IM_Read(tmp("none.picio").c_str(), Pixar, &p.image, 0, 0), 10);
  // Dumped rows cut short: 12.
  m.aspect = 0;
  m.dumped.resize(20);
  writeFile(path, picio(m));
  EXPECT_EQ(IM_Read(path.c_str(), Pixar, &p.image, 0, 0), 12);
}

TEST(PixarFormat, DamagedFilesGiveCodes) {
  Planes src(30, 6, 2);
  paint(src);
  const std::string path = tmp("good.picio"), bad = tmp("bad.picio");
  ASSERT_EQ(IM_Write(path.c_str(), Pixar, &src.image), 0);
  const auto dumped = readFile(path);
  // An encoded picture: one full-dump packet a row, in blocks of one row.
  Made m;
  m.w = 30, m.h = 6, m.format = 15, m.block = 2 + 120 + 6;
  for (int r = 0; r < 6; ++r)
    m.blocks.push_back(cat({word(PT_FULLDUMP, 30),
                            std::vector<uint8_t>(dumped.begin() + 1024 + 120 * r,
                                                 dumped.begin() + 1024 + 120 * (r + 1)),
                            word(PT_END, 1)}));
  const auto encoded = picio(m);
  writeFile(bad, encoded);
  Planes check(30, 6, 2);
  ASSERT_EQ(IM_Read(bad.c_str(), Pixar, &check.image, 0, 0), 0);
  EXPECT_EQ(check.data, src.data);
  std::mt19937 rng(23);
  for (const auto* good : {&dumped, &encoded})
    for (int round = 0; round < 300; ++round) {
      auto f = damage(*good, rng, 520, round);
      if (round % 3 == 0 && f.size() > 1100) f[1024 + rng() % 76] = uint8_t(rng());
      writeFile(bad, f);
      int32_t type = -1, w, h, ch, comp, o;
      IM_InfoGet(bad.c_str(), &type, &w, &h, &ch, &comp, &o, 0);
      Planes p(30, 6, -1);
      testing::internal::CaptureStderr();
      testing::internal::CaptureStdout();
      const int code = IM_Read(bad.c_str(), Pixar, &p.image, 0, 0);
      testing::internal::GetCapturedStdout();
      testing::internal::GetCapturedStderr();
      EXPECT_TRUE(code >= 0 && code <= 19) << round;
    }
}

}  // namespace
