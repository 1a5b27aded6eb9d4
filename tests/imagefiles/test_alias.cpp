// Alias pix files: written and read back, the packets of the row coder, rows skipped above a
// rectangle, layouts read across, refused depths, the output file itself, ImageMagick's
// reader, and damaged files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "imagefiles/f_alias.h"
#include "platform/bytes/bigendian.h"
#include "tests/imagefiles/formats.h"

using namespace formats;

namespace {

constexpr int Alias = 0;

// A pix file: the header, then the given packet bytes.
std::vector<uint8_t> pix(int w, int h, int bits, const std::vector<uint8_t>& packets) {
  std::vector<uint8_t> f(10, 0);
  be::put16(&f[0], uint16_t(w));
  be::put16(&f[2], uint16_t(h));
  be::put16(&f[6], uint16_t(h - 1));
  be::put16(&f[8], uint16_t(bits));
  f.insert(f.end(), packets.begin(), packets.end());
  return f;
}

TEST(AliasFormat, RoundTripsBothLayoutsWithLutsAndRectangles) {
  Lut out(3, 256, [](int, int i) { return 255 - i; });
  Lut in(3, 256, [](int, int i) { return 255 - i; });
  for (int layout : {0, 1})
    for (bool luts : {false, true}) {
      SCOPED_TRACE("layout " + std::to_string(layout) + (luts ? " with LUTs" : ""));
      IM_Write_LUT(luts ? &out.lut : nullptr);
      IM_Read_LUT(luts ? &in.lut : nullptr);
      Planes src(300, 12, layout);
      paint(src);
      const std::string path = tmp("round.als");
      const IM_Rect rect{4, 3, 280, 8};
      ASSERT_EQ(IM_WriteRect(path.c_str(), Alias, &src.image, &rect), 0);
      int32_t type = -1, w, h, ch, comp, o = -5;
      ASSERT_EQ(IM_InfoGet(path.c_str(), &type, &w, &h, &ch, &comp, &o, 0), 0);
      EXPECT_EQ(type, Alias);
      EXPECT_EQ(w, 280);
      EXPECT_EQ(h, 8);
      EXPECT_EQ(ch, layout);
      EXPECT_EQ(comp, 1);
      EXPECT_EQ(o, 2);
      const auto f = readFile(path);
      EXPECT_EQ(be::get16(&f[4]), 0);
      EXPECT_EQ(be::get16(&f[6]), 7);
      EXPECT_EQ(be::get16(&f[8]), layout ? 24 : 8);
      Planes back(280, 8, -1);
      back.image.compression = 7;
      ASSERT_EQ(IM_Read(path.c_str(), Alias, &back.image, 0, 0), 0);
      EXPECT_EQ(back.image.channels, layout);
      EXPECT_EQ(back.image.compression, 1);
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 280; ++x)
          for (int b = layout ? 0 : 2; b < 3; ++b)
            ASSERT_EQ(back.at(x, y, b), src.at(x + 4, y + 3, b)) << x << "," << y << " " << b;
    }
  IM_Write_LUT(nullptr);
  IM_Read_LUT(nullptr);
  Planes rgba(5, 5, 2);
  EXPECT_EQ(IM_Write(tmp("rgba.als").c_str(), Alias, &rgba.image), 4);
  rgba.image.channels = 1;
  EXPECT_EQ(IM_Write(tmp("rgba.als").c_str(), Alias, &rgba.image), 0);
  rgba.image.compression = 2;
  EXPECT_EQ(IM_Write(tmp("rgba.als").c_str(), Alias, &rgba.image), 5);
  EXPECT_EQ(IM_Compress(Alias, 0), 1);
  EXPECT_EQ(IM_Compress(Alias, 1), 1);
}

TEST(AliasFormat, RowCoderPackets) {
  Planes p(600, 2, 1);
  for (int x = 0; x < 600; ++x) p.at(x, 1, 0) = 1, p.at(x, 1, 1) = 2, p.at(x, 1, 2) = 3;
  for (int x = 0; x < 600; ++x) p.at(x, 0, 2) = uint8_t(x < 3 ? 9 : x < 5 ? 8 : 9);
  const IM_Rect all{0, 0, 600, 2};
  std::vector<uint8_t> out(2400);
  ASSERT_EQ(IM_FrameToAliasRGB(1, p.data.data(), 600, &all, out.data()), 12);
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 12),
            (std::vector<uint8_t>{255, 1, 2, 3, 255, 1, 2, 3, 90, 1, 2, 3}));
  ASSERT_EQ(IM_FrameToAliasBW(0, p.data.data(), 600, &all, out.data()), 10);
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 10),
            (std::vector<uint8_t>{3, 9, 2, 8, 255, 9, 255, 9, 85, 9}));
  // The map forms put each byte through its channel's map: red for byte 2, blue for byte 0.
  Lut lut(3, 256, [](int c, int i) { return i + 10 * (c + 1); });
  IM_MapSet maps;
  ASSERT_EQ(IM_MapBufsInit(&lut.lut, 3, 8, maps), 0);
  const IM_Rect one{0, 1, 1, 1};
  ASSERT_EQ(IM_FrameToAliasRGBmap(0, p.data.data(), 600, &one, out.data(), maps), 4);
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 4),
            (std::vector<uint8_t>{1, 1 + 30, 2 + 20, 3 + 10}));
  // The decoders spread packets over rows; a run passing the row's end is cut there and
  // the next row starts with the next packet.
  const std::string path = tmp("rows.bin");
  writeFile(path, {3, 7, 8, 9, 2, 4, 5, 6, 5, 1, 2, 3});
  FILE* f = std::fopen(path.c_str(), "rb");
  uint8_t r[4], g[4], b[4];
  ASSERT_EQ(AliasGetRGB(f, r, g, b, 4), 1);
  EXPECT_EQ(std::vector<uint8_t>(r, r + 4), (std::vector<uint8_t>{9, 9, 9, 6}));
  EXPECT_EQ(std::vector<uint8_t>(b, b + 4), (std::vector<uint8_t>{7, 7, 7, 4}));
  ASSERT_EQ(AliasGetRGBmap(f, r, g, b, 4, maps), 1);
  EXPECT_EQ(std::vector<uint8_t>(r, r + 4), (std::vector<uint8_t>(4, 3 + 10)));
  EXPECT_EQ(std::vector<uint8_t>(g, g + 4), (std::vector<uint8_t>(4, 2 + 20)));
  EXPECT_EQ(AliasSkipRGB(f, 1), 0);
  std::fclose(f);
}

TEST(AliasFormat, RectanglesLayoutsAndRefusals) {
  // 100 rows of one packet each: row r of the file (top first) holds grey r.
  std::vector<uint8_t> rows;
  for (int r = 0; r < 100; ++r) rows.insert(rows.end(), {100, uint8_t(r)});
  const std::string path = tmp("grey.als");
  writeFile(path, pix(100, 100, 8, rows));
  Planes p(10, 10, -1);
  const IM_Rect rect{0, 0, 10, 10};
  ASSERT_EQ(IM_ReadRect(path.c_str(), Alias, &p.image, 0, 0, &rect), 0);
  EXPECT_EQ(p.image.channels, 0);
  for (int y = 0; y < 10; ++y) EXPECT_EQ(p.at(3, y, 2), 99 - y) << y;  // file row 91 on row 9
  // A grey file into RGBA repeats the grey value and gets alpha 255 (or the map's 255).
  Planes rgba(100, 100, 2);
  ASSERT_EQ(IM_Read(path.c_str(), Alias, &rgba.image, 0, 0), 0);
  EXPECT_EQ(rgba.at(5, 0, 0), 99);
  EXPECT_EQ(rgba.at(5, 0, 1), 99);
  EXPECT_EQ(rgba.at(5, 0, 2), 99);
  EXPECT_EQ(rgba.a(5, 0), 255);
  Lut lut(4, 256, [](int c, int i) { return c == 3 ? 17 : i; });
  IM_Read_LUT(&lut.lut);
  ASSERT_EQ(IM_Read(path.c_str(), Alias, &rgba.image, 0, 0), 0);
  EXPECT_EQ(rgba.a(5, 0), 17);
  IM_Read_LUT(nullptr);
  // A colour file read as BW stores the luminance.
  writeFile(path, pix(2, 1, 24, {2, 30, 20, 10}));
  Planes bw(2, 1, 0);
  ASSERT_EQ(IM_Read(path.c_str(), Alias, &bw.image, 0, 0), 0);
  EXPECT_EQ(bw.at(1, 0, 2), uint8_t(0.299f * 10 + 0.587f * 20 + 0.114f * 30));
  // 32 bits a pixel: Info gives -1, detection passes the file by, a read returns 4.
  writeFile(path, pix(2, 1, 32, {2, 1, 2, 3, 4}));
  int32_t type = Alias, w, h, ch, comp, o;
  EXPECT_EQ(IM_InfoGet(path.c_str(), &type, &w, &h, &ch, &comp, &o, 0), 0);
  EXPECT_EQ(ch, -1);
  type = -1;
  EXPECT_EQ(IM_InfoGet(path.c_str(), &type, &w, &h, &ch, &comp, &o, 0), 17);
  EXPECT_EQ(IM_Read(path.c_str(), Alias, &bw.image, 0, 0), 4);
  // Short header, short rows.
  writeFile(path, {0, 2, 0});
  EXPECT_EQ(IM_InfoGet(path.c_str(), &type, &w, &h, &ch, &comp, &o, 0), 17);
  type = Alias;
  EXPECT_EQ(IM_InfoGet(path.c_str(), &type, &w, &h, &ch, &comp, &o, 0), 12);
  EXPECT_EQ(IM_Read(path.c_str(), Alias, &bw.image, 0, 0), 12);
  writeFile(path, pix(2, 2, 8, {2, 5}));
  EXPECT_EQ(IM_Read(path.c_str(), Alias, &bw.image, 0, 0), 12);
  EXPECT_EQ(IM_Read(tmp("missing.als").c_str(), Alias, &bw.image, 0, 0), 10);
}

// The output replaces a longer file exactly, is made 0644, and no symbolic link is followed.
TEST(AliasFormat, OutputFile) {
  const std::string path = tmp("over.als");
  writeFile(path, std::vector<uint8_t>(5000, 0xEE));
  Planes p(3, 2, 0);
  ASSERT_EQ(IM_Write(path.c_str(), Alias, &p.image), 0);
  EXPECT_EQ(readFile(path), pix(3, 2, 8, {3, 0, 3, 0}));
  const mode_t mask = umask(0);
  unlink(path.c_str());
  ASSERT_EQ(IM_Write(path.c_str(), Alias, &p.image), 0);
  umask(mask);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  const std::string target = tmp("target"), link = tmp("link.als");
  writeFile(target, {1, 2, 3});
  unlink(link.c_str());
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  EXPECT_EQ(IM_Write(link.c_str(), Alias, &p.image), 10);
  EXPECT_EQ(readFile(target), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(AliasFormat, ImageMagickReadsOurFiles) {
  if (!have("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  // Its grey reader stores the scaled value as a colour-map index and gives zeros
  // ("InvalidColormapIndex"), so only colour files are compared.
  for (int layout : {1}) {
    Planes src(300, 9, layout);
    paint(src);
    const std::string path = tmp("ours.als"), copy = tmp("copy.als"), raw = tmp("ours.raw");
    ASSERT_EQ(IM_Write(path.c_str(), Alias, &src.image), 0);
    // This ImageMagick's reader drops its picture unless another header seems to follow
    // (width 1 and height 0 as 32-bit numbers, two offsets, the depth), so a copy gets one.
    auto f = readFile(path);
    const std::vector<uint8_t> next = {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 24};
    f.insert(f.end(), next.begin(), next.end());
    writeFile(copy, f);
    std::remove(raw.c_str());
    ASSERT_EQ(std::system(("convert 'pix:" + copy + "[0]' -depth 8 " + (layout ? "rgb:'" : "gray:'") +
                           raw + "' 2>/dev/null")
                              .c_str()),
              0);
    const auto px = readFile(raw);
    const int n = layout ? 3 : 1;
    ASSERT_EQ(px.size(), size_t(300 * 9 * n));
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 300; ++x)
        for (int c = 0; c < n; ++c)
          ASSERT_EQ(px[size_t(n * ((8 - y) * 300 + x) + c)], src.at(x, y, layout ? 2 - c : 2))
              << x << "," << y;
  }
}

TEST(AliasFormat, DamagedFilesGiveCodes) {
  Planes src(60, 6, 1);
  paint(src);
  const std::string path = tmp("good.als"), bad = tmp("bad.als");
  ASSERT_EQ(IM_Write(path.c_str(), Alias, &src.image), 0);
  const auto good = readFile(path);
  std::mt19937 rng(17);
  for (int round = 0; round < 300; ++round) {
    writeFile(bad, damage(good, rng, 10, round));
    int32_t type = -1, w, h, ch, comp, o;
    IM_InfoGet(bad.c_str(), &type, &w, &h, &ch, &comp, &o, 0);
    Planes p(60, 6, -1);
    const int code = IM_Read(bad.c_str(), Alias, &p.image, 0, 0);
    EXPECT_TRUE(code >= 0 && code <= 19) << round;
  }
}

}  // namespace
