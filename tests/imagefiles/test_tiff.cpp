// TIFF pictures through libtiff: written and read back with the tags the dump shows, files
// of an independent tool with their orders and refusals, rectangles from inside a
// compressed strip, a picture wider than 16 bits, the diagnostics switch and damaged files.
#include <gtest/gtest.h>

#include <tiffio.h>

#include "base/error.h"
#include "imagefiles/f_tiff.h"
#include "imagefiles/image.h"
#include "tests/imagefiles/formats.h"

using namespace formats;

namespace {

constexpr int Tiff = 7;

TEST(TiffFormat, RoundTripsWithTheWrittenTags) {
  Lut out(4, 256, [](int c, int i) { return c == 3 ? i : 255 - i; });
  Lut in(4, 256, [](int c, int i) { return c == 3 ? i : 255 - i; });
  const char* codes[] = {"1", "32773", "5"};
  for (int layout : {0, 1, 2})
    for (int compression : {0, 1, 2}) {
      const bool luts = compression == 1;
      SCOPED_TRACE("layout " + std::to_string(layout) + " compression " +
                   std::to_string(compression));
      IM_Write_LUT(luts ? &out.lut : nullptr);
      IM_Read_LUT(luts ? &in.lut : nullptr);
      Planes src(45, 11, layout, compression);
      paint(src);
      const std::string path = tmp("round.tif");
      const IM_Rect rect{2, 1, 40, 9};
      ASSERT_EQ(IM_WriteRect(path.c_str(), Tiff, &src.image, &rect), 0);
      int32_t type = -1, w, h, ch, comp, o = 9;
      ASSERT_EQ(IM_InfoGet(path.c_str(), &type, &w, &h, &ch, &comp, &o, 0), 0);
      EXPECT_EQ(type, Tiff);
      EXPECT_EQ(w, 40);
      EXPECT_EQ(h, 9);
      EXPECT_EQ(ch, layout);
      EXPECT_EQ(comp, compression);
      EXPECT_EQ(o, 0);
      Planes back(40, 9, -1);
      ASSERT_EQ(IM_Read(path.c_str(), Tiff, &back.image, 0, 0), 0);
      EXPECT_EQ(back.image.channels, layout);
      EXPECT_EQ(back.image.compression, compression);
      for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 40; ++x) {
          for (int b = layout ? 0 : 2; b < 3; ++b)
            ASSERT_EQ(back.at(x, y, b), src.at(x + 2, y + 1, b)) << x << "," << y;
          if (layout == 2) {
            ASSERT_EQ(back.a(x, y), src.a(x + 2, y + 1));
          }
        }
      if (!have("tiffdump")) continue;
      const std::string dump = run("tiffdump '" + path + "'");
      const int samples = layout == 0 ? 1 : layout == 1 ? 3 : 4;
      for (const std::string& tag :
           {std::string("Orientation (274) SHORT (3) 1<4>"),
            std::string("RowsPerStrip (278) SHORT (3) 1<1>"),
            "SamplesPerPixel (277) SHORT (3) 1<" + std::to_string(samples) + ">",
            "Compression (259) SHORT (3) 1<" + std::string(codes[compression]) + ">",
            "Photometric (262) SHORT (3) 1<" + std::string(layout ? "2" : "1") + ">",
            std::string("PlanarConfig (284) SHORT (3) 1<1>"), std::string("ImageWidth (256) SHORT (3) 1<40>"),
            std::string("ImageLength (257) SHORT (3) 1<9>")})
        EXPECT_NE(dump.find(tag), std::string::npos) << tag << "\n" << dump;
      EXPECT_NE(dump.find("BitsPerSample (258) SHORT (3) " + std::to_string(samples) + "<8"),
                std::string::npos)
          << dump;
    }
  IM_Write_LUT(nullptr);
  IM_Read_LUT(nullptr);
  Planes bad(2, 2, 1, 3);
  EXPECT_EQ(IM_Write(tmp("x.tif").c_str(), Tiff, &bad.image), 5);
  EXPECT_EQ(IM_Compress(Tiff, 1), 2);
  EXPECT_EQ(IM_Compress(Tiff, 0), 0);
}

// Pictures made by ImageMagick: top row first, LZW read from a middle row, and refusals.
TEST(TiffFormat, ReadsAnIndependentToolsFiles) {
  if (!have("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  std::vector<uint8_t> raw(size_t(21 * 30 * 3));
  std::mt19937 rng(4);
  for (auto& v : raw) v = uint8_t(rng());
  writeFile(tmp("src.rgb"), raw);
  auto make = [&](const std::string& name, const std::string& options) {
    const std::string file = tmp(name);
    EXPECT_EQ(std::system(("convert -size 21x30 -depth 8 rgb:'" + tmp("src.rgb") + "' " +
                           options + " 'tiff:" + file + "'")
                              .c_str()),
              0);
    return file;
  };
  // rows of the source are top first; plane row y is source row 29 - y
  auto pixel = [&](int x, int y, int c) { return raw[size_t(3 * ((29 - y) * 21 + x) + c)]; };
  for (const char* compress : {"None", "LZW"}) {
    SCOPED_TRACE(compress);
    const std::string file = make("top.tif", std::string("-compress ") + compress);
    int32_t type = Tiff, w, h, ch, comp, o;
    ASSERT_EQ(IM_InfoGet(file.c_str(), &type, &w, &h, &ch, &comp, &o, 0), 0);
    EXPECT_EQ(o, 2);
    Planes whole(21, 30, 1);
    ASSERT_EQ(IM_Read(file.c_str(), Tiff, &whole.image, 0, 0), 0);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 21; ++x)
        for (int c = 0; c < 3; ++c) ASSERT_EQ(whole.at(x, y, 2 - c), pixel(x, y, c)) << x << "," << y;
    // Rows 10..17 of the picture from column 5: the rows above are read and dropped first.
    Planes part(8, 8, 1);
    const IM_Rect rect{5, 10, 8, 8};
    ASSERT_EQ(IM_ReadRect(file.c_str(), Tiff, &part.image, 0, 0, &rect), 0);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) ASSERT_EQ(part.at(x, y, 2), pixel(x + 5, y + 10, 0)) << x << "," << y;
  }
  struct Refusal {
    const char* name;
    const char* options;
    int code;
  } refusals[] = {{"deep.tif", "-depth 16", 6},
                  {"palette.tif", "-colors 200 -type Palette -depth 8", 4},
                  {"planar.tif", "-interlace Plane", 4},
                  {"turned.tif", "-orient BottomRight", 7}};
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.name);
    const std::string file = make(r.name, r.options);
    Planes p(21, 30, -1);
    EXPECT_EQ(IM_Read(file.c_str(), Tiff, &p.image, 0, 0), r.code);
  }
}

// A 40 x 30 RGB picture in one strip of 30 rows, written by libtiff with `compression` and
// `orientation`; pixel(x, y, c) gives sample c of plane row y (bottom row 0).
constexpr int StripW = 40, StripH = 30;
uint8_t stripPixel(int x, int y, int c) {
  return (x / 6 + y) % 2 ? uint8_t(60 * c + y) : uint8_t((x * 37 + y * 11 + c * 5) * 13);
}
void writeOneStrip(const std::string& path, uint16_t compression, uint16_t orientation) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, StripW);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, StripH);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  ASSERT_EQ(TIFFSetField(tif, TIFFTAG_COMPRESSION, compression), 1);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, StripH);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, orientation);
  std::vector<uint8_t> row(StripW * 3);
  for (int r = 0; r < StripH; ++r) {
    const int y = orientation == ORIENTATION_TOPLEFT ? StripH - 1 - r : r;
    for (int x = 0; x < StripW; ++x)
      for (int c = 0; c < 3; ++c) row[size_t(3 * x + c)] = stripPixel(x, y, c);
    ASSERT_GE(TIFFWriteScanline(tif, row.data(), uint32_t(r), 0), 0);
  }
  TIFFClose(tif);
}

// Rectangles that start inside a compressed strip: the rows of the strip above them are
// decoded and dropped, whatever the compression and row order.
TEST(TiffFormat, RectanglesFromInsideAStrip) {
  // Each rectangle of the picture is read into planes of its size placed at minus its
  // corner, as an import places a picture larger than the frame.
  const IM_Rect rects[] = {
      {0, 0, 40, 30}, {0, 0, 40, 1}, {0, 29, 40, 1}, {3, 4, 20, 10}, {5, 12, 7, 7},
      {(StripW - 20) / 2, (StripH - 14) / 2, 20, 14},  // centred on a 20 x 14 frame
  };
  for (uint16_t compression :
       {COMPRESSION_NONE, COMPRESSION_PACKBITS, COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE})
    for (uint16_t orientation : {ORIENTATION_TOPLEFT, ORIENTATION_BOTLEFT}) {
      const std::string path = tmp("strip.tif");
      ASSERT_NO_FATAL_FAILURE(writeOneStrip(path, compression, orientation));
      for (const IM_Rect& r : rects) {
        SCOPED_TRACE("compression " + std::to_string(compression) + " orientation " +
                     std::to_string(orientation) + " rows " + std::to_string(r.y) + " to " +
                     std::to_string(r.y + r.h - 1));
        Planes p(r.w, r.h, 1);
        ASSERT_EQ(IM_Read(path.c_str(), Tiff, &p.image, -r.x, -r.y), 0) << IMErrBuf;
        for (int y = 0; y < r.h; ++y)
          for (int x = 0; x < r.w; ++x)
            for (int s = 0; s < 3; ++s)
              ASSERT_EQ(p.at(x, y, 2 - s), stripPixel(r.x + x, r.y + y, s)) << x << "," << y;
      }
    }
}

// A grey picture 70000 pixels wide: the scanline is sized by libtiff, the planes take a part.
// A grey picture `width` wide and 2 high, its values rising by one every 300 columns and by
// one on the second row.
void writeWide(const std::string& path, uint32_t width) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 2);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_BOTLEFT);
  std::vector<uint8_t> row(width);
  for (uint32_t r = 0; r < 2; ++r) {
    for (uint32_t x = 0; x < width; ++x) row[x] = uint8_t(x / 300 + r);
    ASSERT_GE(TIFFWriteScanline(tif, row.data(), r, 0), 0);
  }
  TIFFClose(tif);
}

TEST(TiffFormat, PicturesWiderThanSixteenBits) {
  const std::string path = tmp("wide.tif");
  constexpr uint32_t W = 70000;
  writeWide(path, W);
  int32_t type = Tiff, w, h, ch, comp, o;
  ASSERT_EQ(IM_InfoGet(path.c_str(), &type, &w, &h, &ch, &comp, &o, 0), 0);
  EXPECT_EQ(w, int32_t(W));
  Planes p(100, 2, 0);
  const IM_Rect rect{69900, 0, 100, 2};
  ASSERT_EQ(IM_ReadRect(path.c_str(), Tiff, &p.image, 0, 0, &rect), 0);
  EXPECT_EQ(p.at(0, 0, 2), uint8_t(69900 / 300));
  EXPECT_EQ(p.at(99, 1, 2), uint8_t(69999 / 300 + 1));

  // Fitted to a frame such a picture would pass through a work picture of 16-bit sizes, where
  // 65,546 columns are 10: too large to resize.
  std::vector<uint8_t> work(3ull * W * 2);
  ImageResizeBuffer = work.data();
  ImageResizeBufferSize = work.size();
  ImportOperation = 1;
  for (const uint32_t width : {W, 65546u, 40000u}) {
    const std::string wide = tmp("wider.tif");
    writeWide(wide, width);
    Planes frame(720, 486, 1);
    int32_t number = 0;
    try {
      ImageLoadRGB(wide.c_str(), &frame.image, Tiff);
    } catch (const ErrorUnwind& e) {
      number = e.number;
    }
    EXPECT_EQ(number, 545) << width;
  }
  ImportOperation = 0;
  ImageResizeBuffer = nullptr;
  ImageResizeBufferSize = 0;
}

TEST(TiffFormat, DiagnosticsOnlyWhenSwitchedOn) {
  const std::string path = tmp("not.tif");
  writeFile(path, std::vector<uint8_t>(64, 'x'));
  Planes p(2, 2, -1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(IM_Read(path.c_str(), Tiff, &p.image, 0, 0), 10);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  IM_Verbose(1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(IM_Read(path.c_str(), Tiff, &p.image, 0, 0), 10);
  const std::string said = testing::internal::GetCapturedStderr();
  IM_Verbose(0);
  EXPECT_EQ(said.rfind(path + ": ", 0), 0u) << said;
  EXPECT_EQ(said.substr(said.size() - 2), ".\n");
}

TEST(TiffFormat, DamagedFilesGiveCodes) {
  Planes src(30, 8, 2, 2);
  paint(src);
  const std::string path = tmp("good.tif"), bad = tmp("bad.tif");
  std::mt19937 rng(17);
  for (int compression : {0, 1, 2}) {
    src.image.compression = compression;
    ASSERT_EQ(IM_Write(path.c_str(), Tiff, &src.image), 0);
    const auto good = readFile(path);
    for (int round = 0; round < 150; ++round) {
      auto f = damage(good, rng, 16, round);
      // The directory sits at the end of the files this module writes.
      f[f.size() - 1 - rng() % (f.size() < 200 ? f.size() : 200)] = uint8_t(rng());
      writeFile(bad, f);
      int32_t type = -1, w, h, ch, comp, o;
      IM_InfoGet(bad.c_str(), &type, &w, &h, &ch, &comp, &o, 0);
      Planes p(30, 8, -1);
      const int code = IM_Read(bad.c_str(), Tiff, &p.image, 0, 0);
      EXPECT_TRUE(code >= 0 && code <= 19) << round;
    }
  }
}

}  // namespace
