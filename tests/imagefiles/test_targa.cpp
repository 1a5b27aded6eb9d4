// Targa pictures: written and read back, the exact bytes of a small file, hand-made files of
// every depth, order and packet kind, files of an independent tool, and damaged files.
#include <gtest/gtest.h>

#include "imagefiles/f_targa.h"
#include "tests/imagefiles/formats.h"

using namespace formats;

namespace {

// The format number that the IM_ calls take, and that IM_InfoGet stores in type when it is called
// with -1 there and finds a Targa file.
constexpr int Targa = 5;

// A Targa file: header fields, then the pixel bytes as given.
std::vector<uint8_t> tga(int type, int w, int h, int depth, int descriptor,
                         const std::vector<uint8_t>& pixels, int mapLength = 0,
                         int mapEntry = 0, int idLength = 0) {
  // Bytes not set below stay zero: the map's first index (3 and 4) and the picture origin (8 to
  // 11). Two-byte fields go low byte first, so a width of 300 is 0x2C, 0x01.
  std::vector<uint8_t> f(18, 0);
  f[0] = uint8_t(idLength);
  f[1] = mapLength ? 1 : 0;
  f[2] = uint8_t(type);
  f[5] = uint8_t(mapLength), f[6] = uint8_t(mapLength >> 8);
  f[7] = uint8_t(mapEntry);
  f[12] = uint8_t(w), f[13] = uint8_t(w >> 8);
  f[14] = uint8_t(h), f[15] = uint8_t(h >> 8);
  f[16] = uint8_t(depth);
  f[17] = uint8_t(descriptor);
  f.insert(f.end(), size_t(idLength), 'i');
  // mapEntry counts bits and is rounded up to whole bytes: 3 entries of 24 bits give 9 bytes. The
  // filler is not zero, so a reader that took the map for pixels would show 0x55.
  f.insert(f.end(), size_t(mapLength * ((mapEntry + 7) / 8)), 0x55);
  f.insert(f.end(), pixels.begin(), pixels.end());
  return f;
}

TEST(TargaFormat, RoundTripsEveryLayoutWithLutsAndRectangles) {
  // An output map and its inverse as the input map: the planes come back unchanged.
  Lut out(4, 256, [](int c, int i) { return c == 3 ? i : 255 - i; });
  // 255 - i undoes itself, so one formula serves both ways: 10 is written as 245 and read as 10.
  // Channel 3, the alpha, passes unchanged.
  Lut in(4, 256, [](int c, int i) { return c == 3 ? i : 255 - i; });
  for (int layout : {0, 1, 2})
    for (bool luts : {false, true}) {
      SCOPED_TRACE("layout " + std::to_string(layout) + (luts ? " with LUTs" : ""));
      // The tables stay set for later calls, so each pass sets both or clears both with null.
      IM_Write_LUT(luts ? &out.lut : nullptr);
      IM_Read_LUT(luts ? &in.lut : nullptr);
      Planes src(41, 13, layout);
      paint(src);
      const std::string path = tmp("round.tga");
      // Neither corner offset is zero and the rectangle ends inside the picture, at column 32 and
      // row 10. Swapped or ignored offsets therefore show up as wrong pixels.
      const IM_Rect rect{3, 2, 30, 9};
      ASSERT_EQ(IM_WriteRect(path.c_str(), Targa, &src.image, &rect), 0);
      // type -1 asks for detection. The -5 in o is no orientation, so finding 0 afterwards proves
      // that Info stored it.
      int32_t type = -1, w, h, ch, comp, o = -5;
      ASSERT_EQ(IM_InfoGet(path.c_str(), &type, &w, &h, &ch, &comp, &o, 0), 0);
      EXPECT_EQ(type, Targa);
      EXPECT_EQ(w, 30);
      EXPECT_EQ(h, 9);
      EXPECT_EQ(ch, layout);
      EXPECT_EQ(comp, 0);
      EXPECT_EQ(o, 0);
      Planes back(30, 9, -1);
      ASSERT_EQ(IM_Read(path.c_str(), Targa, &back.image, 0, 0), 0);
      EXPECT_EQ(back.image.channels, layout);
      for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 30; ++x) {
          // A grey picture has its values in plane 2 alone, so planes 0 and 1 are compared only
          // for the colour layouts.
          for (int b = layout ? 0 : 2; b < 3; ++b)
            ASSERT_EQ(back.at(x, y, b), src.at(x + 3, y + 2, b)) << x << "," << y << " " << b;
          if (layout == 2) {
            ASSERT_EQ(back.a(x, y), src.a(x + 3, y + 2));
          }
        }
    }
  // Both tables outlast this test, so they are cleared here or they would change the pixels of
  // later ones.
  IM_Write_LUT(nullptr);
  IM_Read_LUT(nullptr);
  Planes rgb(4, 4, 1, 1);
  EXPECT_EQ(IM_Write(tmp("rle.tga").c_str(), Targa, &rgb.image), 5);
  EXPECT_EQ(IM_Compress(Targa, 1), 0);
}

TEST(TargaFormat, SmallFilesByteForByte) {
  Planes one(1, 1, 1);
  one.at(0, 0, 0) = 10, one.at(0, 0, 1) = 20, one.at(0, 0, 2) = 30;
  const std::string path = tmp("one.tga");
  ASSERT_EQ(IM_Write(path.c_str(), Targa, &one.image), 0);
  // Type 2, 1 x 1, 24 bits, descriptor 0, then the pixel. The file holds blue, green, red, which
  // is also the order of planes 0, 1 and 2.
  const std::vector<uint8_t> want = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0,
                                     10, 20, 30};
  EXPECT_EQ(readFile(path), want);
  Planes grey(2, 1, 0);
  grey.at(0, 0, 2) = 7, grey.at(1, 0, 2) = 9;
  ASSERT_EQ(IM_Write(path.c_str(), Targa, &grey.image), 0);
  auto bytes = readFile(path);
  // 18 header bytes and one byte for each of the two pixels.
  ASSERT_EQ(bytes.size(), 20u);
  // Grey is written as type 2 with a depth of 8, not as type 3, so the reader has to tell grey
  // from the depth. The read below checks that with channels 0.
  EXPECT_EQ(bytes[2], 2);
  EXPECT_EQ(bytes[16], 8);
  EXPECT_EQ(bytes[18], 7);
  Planes g(2, 1, -1);
  ASSERT_EQ(IM_Read(path.c_str(), Targa, &g.image, 0, 0), 0);
  EXPECT_EQ(g.image.channels, 0);
  EXPECT_EQ(g.at(1, 0, 2), 9);
}

TEST(TargaFormat, ReadsEveryDepthOrderAndPacket) {
  const std::string path = tmp("made.tga");
  struct Px {
    int r, g, b;
  };
  auto rgbAt = [](Planes& p, int x, int y) {
    return Px{p.at(x, y, 2), p.at(x, y, 1), p.at(x, y, 0)};
  };
  // 16 bits: 0x0421 is 1 in each field, 8 after scaling; 0x7FFF white; bit 15 ignored.
  writeFile(path, tga(2, 3, 1, 16, 0, {0x21, 0x04, 0xFF, 0x7F, 0x00, 0xFC}));
  // The low byte comes first and red is in the top field. 0x7FFF must reach 255, which a bare
  // shift by 3 would miss (31 x 8 = 248). 0xFC00 is bit 15 plus a full red field, hence red 255
  // and blue 0.
  Planes p16(3, 1, 1);
  ASSERT_EQ(IM_Read(path.c_str(), Targa, &p16.image, 0, 0), 0);
  EXPECT_EQ(rgbAt(p16, 0, 0).r, 8);
  EXPECT_EQ(rgbAt(p16, 0, 0).g, 8);
  EXPECT_EQ(rgbAt(p16, 0, 0).b, 8);
  EXPECT_EQ(rgbAt(p16, 1, 0).g, 255);
  EXPECT_EQ(rgbAt(p16, 2, 0).r, 255);
  EXPECT_EQ(rgbAt(p16, 2, 0).b, 0);

  // A run of 5 starting 2 pixels before the end of a 4-pixel row, grey, run-length.
  writeFile(path, tga(11, 4, 2, 8, 0, {0x01, 1, 2, 0x84, 9, 0x00, 4}));
  // 0x01 announces two literal pixels, 0x84 a run of 4 + 1 = 5 and 0x00 one literal: 8 pixels for
  // 4 x 2. Three pixels of the run belong to the second row, so the decoder must carry a packet
  // over from row to row.
  Planes run(4, 2, 0);
  ASSERT_EQ(IM_Read(path.c_str(), Targa, &run.image, 0, 0), 0);
  EXPECT_EQ(run.image.compression, 1);
  const int want[2][4] = {{1, 2, 9, 9}, {9, 9, 9, 4}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(run.at(x, y, 2), want[y][x]) << x << "," << y;

  // The four orders: a 2x2 picture stored as 1 2 / 3 4 in each; the planes always hold the
  // same upright picture. Info reports the order.
  const int stored[4] = {1, 2, 3, 4};
  // Bit 0x10 stores rows from right to left and bit 0x20 the top row first; the orientation is the
  // descriptor shifted right by 4. With 0x30 the first stored pixel, 1, is therefore the top right
  // one.
  struct Order {
    int descriptor, orientation;
    int bottomLeft, bottomRight, topLeft, topRight;
  } orders[] = {{0x00, 0, 1, 2, 3, 4}, {0x10, 1, 2, 1, 4, 3},
                {0x20, 2, 3, 4, 1, 2}, {0x30, 3, 4, 3, 2, 1}};
  for (const auto& o : orders) {
    SCOPED_TRACE(o.descriptor);
    std::vector<uint8_t> px;
    for (int v : stored) px.push_back(uint8_t(v));
    writeFile(path, tga(3, 2, 2, 8, o.descriptor, px));
    int32_t type = Targa, w, h, ch, comp, orient;
    ASSERT_EQ(IM_InfoGet(path.c_str(), &type, &w, &h, &ch, &comp, &orient, 0), 0);
    EXPECT_EQ(orient, o.orientation);
    Planes p(2, 2, 0);
    ASSERT_EQ(IM_Read(path.c_str(), Targa, &p.image, 0, 0), 0);
    EXPECT_EQ(p.at(0, 0, 2), o.bottomLeft);
    EXPECT_EQ(p.at(1, 0, 2), o.bottomRight);
    EXPECT_EQ(p.at(0, 1, 2), o.topLeft);
    EXPECT_EQ(p.at(1, 1, 2), o.topRight);
  }

  // Top row first, rows 0..3 stored as values 10..13: source y 0 reads the last stored rows.
  writeFile(path, tga(3, 1, 4, 8, 0x20, {10, 11, 12, 13}));
  // The target has two rows and the file four, so 10 and 11 have to be passed over before 12 lands
  // in row 1 and 13 in row 0.
  Planes two(1, 2, 0);
  ASSERT_EQ(IM_Read(path.c_str(), Targa, &two.image, 0, 0), 0);
  EXPECT_EQ(two.at(0, 0, 2), 13);
  EXPECT_EQ(two.at(0, 1, 2), 12);

  // 32 bits into RGBA, 24 into RGBA (alpha 255), 24 into BW (luminance); ID and a colour map
  // of 24-bit entries passed over.
  writeFile(path, tga(2, 1, 1, 32, 8, {1, 2, 3, 4}, 0, 0, 5));
  // Five ID bytes of 'i' stand before the pixel; if they were not skipped, blue would be 105
  // instead of 1.
  Planes a(1, 1, 2);
  ASSERT_EQ(IM_Read(path.c_str(), Targa, &a.image, 0, 0), 0);
  EXPECT_EQ(a.at(0, 0, 0), 1);
  EXPECT_EQ(a.at(0, 0, 2), 3);
  EXPECT_EQ(a.a(0, 0), 4);
  writeFile(path, tga(2, 1, 1, 24, 0, {0, 0, 255}, 3, 24));
  Planes a2(1, 1, 2);
  ASSERT_EQ(IM_Read(path.c_str(), Targa, &a2.image, 0, 0), 0);
  EXPECT_EQ(a2.at(0, 0, 2), 255);
  EXPECT_EQ(a2.a(0, 0), 255);
  Planes bw(1, 1, 0);
  ASSERT_EQ(IM_Read(path.c_str(), Targa, &bw.image, 0, 0), 0);
  EXPECT_EQ(bw.at(0, 0, 2), 76);  // 0.299 x 255, truncated

  // Refusals.
  struct Refusal {
    const char* what;
    std::vector<uint8_t> file;
    // Info and Load have separate codes because Info does not notice missing pixel data: the two
    // short files pass it with 0 and fail only in Load, with 12.
    int info, load;
  } refusals[] = {
      {"colour-mapped", tga(1, 1, 1, 8, 0, {0}, 2, 24), 5, 5},
      {"colour-mapped rle", tga(9, 1, 1, 8, 0, {0, 0}, 2, 24), 5, 5},
      {"depth 12", tga(2, 1, 1, 12, 0, {0, 0}), 4, 4},
      {"map entry 8", tga(2, 1, 1, 8, 0, {0}, 2, 8), 10, 10},
      {"short header", std::vector<uint8_t>(17, 0), 10, 10},
      {"short pixels", tga(2, 2, 2, 24, 0, {1, 2, 3}), 0, 12},
      {"short packets", tga(10, 4, 1, 24, 0, {0x83}), 0, 12},
  };
  for (auto& r : refusals) {
    SCOPED_TRACE(r.what);
    writeFile(path, r.file);
    int32_t type = Targa, w, h, ch, comp, o;
    EXPECT_EQ(IM_InfoGet(path.c_str(), &type, &w, &h, &ch, &comp, &o, 0), r.info);
    // 4 x 4 holds the largest of these pictures, so a refusal comes from the file and not from the
    // target's size.
    Planes p(4, 4, -1);
    EXPECT_EQ(IM_Read(path.c_str(), Targa, &p.image, 0, 0), r.load);
  }
}

// Our files read by ImageMagick and OpenImageIO to the planes' pixels, and ImageMagick's
// files read here to its pixels.
TEST(TargaFormat, AgreesWithIndependentTools) {
  if (!have("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  Planes src(23, 9, 2);
  paint(src);
  const std::string ours = tmp("ours.tga");
  ASSERT_EQ(IM_Write(ours.c_str(), Targa, &src.image), 0);
  auto check = [&](const std::vector<int>& px, const char* who) {
    SCOPED_TRACE(who);
    // An ASSERT in a lambda leaves only the lambda, but that is enough to keep the loop from
    // indexing a list of the wrong size.
    ASSERT_EQ(px.size(), size_t(23 * 9 * 4));
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 23; ++x) {
        // The tools list the top row first while row 0 of the planes is the bottom one: pixel (0,
        // 0) is at 4 x 8 x 23 = 736.
        const int* p = &px[size_t(4 * ((8 - y) * 23 + x))];
        ASSERT_EQ(p[0], src.at(x, y, 2)) << x << "," << y;
        ASSERT_EQ(p[1], src.at(x, y, 1));
        ASSERT_EQ(p[2], src.at(x, y, 0));
        ASSERT_EQ(p[3], src.a(x, y));
      }
  };
  check(magickPixels(ours, 4), "ImageMagick");
  if (have("oiiotool")) check(oiioPixels(ours), "OpenImageIO");

  std::vector<uint8_t> raw(size_t(19 * 7 * 4));
  std::mt19937 rng(3);
  // Of every 29 bytes the first 12 are equal and the rest noise, so the picture offers both
  // repeated and differing pixels to the run-length coder. The fixed seed makes it the same on
  // every run.
  for (size_t i = 0; i < raw.size(); ++i) raw[i] = i % 29 < 12 ? uint8_t(i / 29) : uint8_t(rng());
  writeFile(tmp("src.rgba"), raw);
  struct Case {
    const char* name;
    const char* options;
    // A 5-bit value seldom scales to a whole number, so two readers may differ by 1: 3 x 255 / 31
    // is 24.7, which gives 24 or 25.
    int channels, tolerance;
  } cases[] = {
      {"rle", "-type TrueColor -compress RLE", 3, 0},
      {"top", "-type TrueColor -orient TopLeft", 3, 0},
      {"rle-top-32", "-type TrueColorAlpha -compress RLE -orient TopLeft", 4, 0},
      {"16", "-alpha off -type TrueColor -depth 5", 3, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = tmp(std::string(c.name) + ".tga");
    ASSERT_EQ(std::system(("convert -size 19x7 -depth 8 rgba:'" + tmp("src.rgba") + "' " +
                           c.options + " 'tga:" + file + "'")
                              .c_str()),
              0);
    // The reference is ImageMagick's own reading of the file, not raw, because the 16-bit file has
    // lost low bits and the three-channel files have no alpha.
    auto want = magickPixels(file, 4);
    ASSERT_EQ(want.size(), raw.size());
    Planes p(19, 7, -1);
    ASSERT_EQ(IM_Read(file.c_str(), Targa, &p.image, 0, 0), 0);
    EXPECT_EQ(p.image.channels, c.channels == 4 ? 2 : 1);
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 19; ++x) {
        const int* q = &want[size_t(4 * ((6 - y) * 19 + x))];
        ASSERT_NEAR(p.at(x, y, 2), q[0], c.tolerance) << x << "," << y;
        ASSERT_NEAR(p.at(x, y, 1), q[1], c.tolerance);
        ASSERT_NEAR(p.at(x, y, 0), q[2], c.tolerance);
        if (c.channels == 4) {
          ASSERT_EQ(p.a(x, y), q[3]);
        }
      }
  }
}

TEST(TargaFormat, DamagedFilesGiveCodes) {
  Planes src(40, 6, 2);
  paint(src);
  const std::string path = tmp("good.tga"), bad = tmp("bad.tga");
  ASSERT_EQ(IM_Write(path.c_str(), Targa, &src.image), 0);
  const auto plain = readFile(path);
  // A run-length copy of the same picture, made by hand: one packet a pixel pair.
  const std::vector<uint8_t> runsHeader = tga(10, 40, 6, 32, 0, {});
  std::vector<uint8_t> runs = runsHeader;
  for (int i = 0; i < 40 * 6; i += 2) {
    runs.push_back(0x81);
    // 0x81 is a run of two, so pixel i stands for the whole pair. Its four bytes start at 18 + 4i,
    // past the header: pixel 2 is bytes 26 to 29.
    runs.insert(runs.end(), plain.begin() + 18 + 4 * i, plain.begin() + 22 + 4 * i);
  }
  // The fixed seed lets a failing round, whose number the check prints, be repeated.
  std::mt19937 rng(5);
  const std::vector<uint8_t>* goods[] = {&plain, &runs};
  for (const auto* good : goods)
    for (int round = 0; round < 300; ++round) {
      writeFile(bad, damage(*good, rng, 18, round));
      int32_t type = -1, w, h, ch, comp, o;
      // The result is not checked, since damage may leave a valid header; the call only has to
      // return.
      IM_InfoGet(bad.c_str(), &type, &w, &h, &ch, &comp, &o, 0);
      Planes p(40, 6, -1);
      const int code = IM_Read(bad.c_str(), Targa, &p.image, 0, 0);
      // 0 is accepted too, because changed pixel bytes can still make a readable file.
      EXPECT_TRUE(code >= 0 && code <= 19) << round;
    }
}

}  // namespace
