// Cineon files: written and read back, the header and packed words of a small file,
// hand-made files of each packing, order and refusal, independent readers' 10-bit codes,
// bounded diagnostics and damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>

#include "imagefiles/f_cineon.h"
#include "platform/bytes/bigendian.h"
#include "tests/imagefiles/formats.h"

using namespace formats;

namespace {

// The format's index in the library's table. It serves as the type argument of reads and writes
// and is the type that detection must answer.
constexpr int Cineon = 1;

// A file of w x h pixels whose header fields are as this module writes them, with the
// packed words `word(x, row)` (rows in storage order) and the changes `edit` makes.
template <typename Word, typename Edit>
std::vector<uint8_t> fido(int w, int h, Word word, Edit edit) {
  // Writing a real 1x1 picture yields a header with the module's own values, so an edit changes
  // just the field under test. Width and height are patched afterwards; the file size stored at
  // byte 20 stays that of the 1x1 file, 2052.
  Planes p(1, 1, 1);
  const std::string path = tmp("template.fido");
  EXPECT_EQ(IM_Write(path.c_str(), Cineon, &p.image), 0);
  std::vector<uint8_t> f = readFile(path);
  // Cuts the template's single packed word off the end, leaving the 2048-byte header.
  f.resize(2048);
  // The three channel records start at byte 196 and are 28 bytes long, each with its own width and
  // height, so all three are set alike.
  for (int c = 0; c < 3; ++c) {
    be::put32(&f[size_t(196 + 28 * c + 4)], uint32_t(w));
    be::put32(&f[size_t(196 + 28 * c + 8)], uint32_t(h));
  }
  // The edit sees the header alone, before any pixel word is added, so its offsets must stay below
  // 2048.
  edit(f);
  for (int r = 0; r < h; ++r)
    for (int x = 0; x < w; ++x) {
      uint8_t b[4];
      be::put32(b, word(x, r));
      f.insert(f.end(), b, b + 4);
    }
  return f;
}
auto noEdit = [](std::vector<uint8_t>&) {};

// Packing 5 puts red in bits 31 to 22, green in 21 to 12 and blue in 11 to 2, and leaves the two
// lowest bits zero. For example (1020, 512, 0) gives 0xFF000000 | 0x00200000 = 0xFF200000.
uint32_t packed5(uint32_t r, uint32_t g, uint32_t b) { return r << 22 | g << 12 | b << 2; }

TEST(CineonFormat, RoundTripsWithAndWithoutLutsAndRectangles) {
  // 8-bit to 10-bit out and 10-bit to 8-bit in, inverse of each other.
  Lut out(3, 256, [](int, int i) { return 4 * (255 - i) + 2; });
  // Dividing by 4 drops the 2 that the output map adds, so the pair is exact: 10 is written as 4 *
  // 245 + 2 = 982, and 982 / 4 = 245 comes back as 255 - 245 = 10.
  Lut in(3, 1024, [](int, int i) { return 255 - i / 4; });
  for (bool luts : {false, true}) {
    SCOPED_TRACE(luts ? "with LUTs" : "plain");
    // Both maps are library-wide settings that later reads and writes keep using, hence the calls
    // with nullptr at the end of the test.
    IM_Write_LUT(luts ? &out.lut : nullptr);
    IM_Read_LUT(luts ? &in.lut : nullptr);
    Planes src(37, 12, 1);
    paint(src);
    const std::string path = tmp("round.fido");
    // The rectangle lies inside the 37x12 source with a margin on every side, so a writer that
    // ignored its origin would store the wrong pixels. The odd width shows that rows are not
    // padded: 2048 + 4 * 29 * 8 = 2976 bytes.
    const IM_Rect rect{4, 3, 29, 8};
    ASSERT_EQ(IM_WriteRect(path.c_str(), Cineon, &src.image, &rect), 0);
    EXPECT_EQ(readFile(path).size(), size_t(2048 + 4 * 29 * 8));
    // Type -1 asks for detection. The orientation starts at a value the file does not hold, so the
    // 2 checked below must have been stored by the call.
    int32_t type = -1, w, h, ch, comp, o = -5;
    ASSERT_EQ(IM_InfoGet(path.c_str(), &type, &w, &h, &ch, &comp, &o, 0), 0);
    EXPECT_EQ(type, Cineon);
    EXPECT_EQ(w, 29);
    EXPECT_EQ(h, 8);
    EXPECT_EQ(ch, 1);
    EXPECT_EQ(comp, 0);
    EXPECT_EQ(o, 2);
    // Layout -1 takes the layout from the file, 0 asks for one grey channel and 2 for colour with
    // alpha.
    for (int layout : {-1, 0, 2}) {
      Planes back(29, 8, layout);
      ASSERT_EQ(IM_Read(path.c_str(), Cineon, &back.image, 0, 0), 0);
      EXPECT_EQ(back.image.compression, 0);
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 29; ++x) {
          // Pixels are held blue, green, red, so index 2 is red. The offsets 4 and 3 are the
          // origin of the written rectangle.
          const uint8_t r = src.at(x + 4, y + 3, 2), g = src.at(x + 4, y + 3, 1),
                        b = src.at(x + 4, y + 3, 0);
          if (layout == 0) {
            // Grey is the weighted sum cut to a whole number, not rounded: pure red gives 0.299 *
            // 255 = 76.2, stored as 76.
            ASSERT_EQ(back.at(x, y, 2), uint8_t(0.299f * r + 0.587f * g + 0.114f * b));
            continue;
          }
          ASSERT_EQ(back.at(x, y, 2), r) << x << "," << y;
          ASSERT_EQ(back.at(x, y, 1), g);
          ASSERT_EQ(back.at(x, y, 0), b);
          // The file stores no alpha, so the reader must fill it with full coverage.
          if (layout == 2) {
            ASSERT_EQ(back.a(x, y), 255);
          }
        }
    }
  }
  IM_Write_LUT(nullptr);
  IM_Read_LUT(nullptr);
  // The first picture has an alpha channel, refused with 4; the second asks for compression,
  // refused with 5. IM_Compress agrees by answering 0 for this format.
  Planes rgba(2, 2, 2), lzw(2, 2, 1, 2);
  EXPECT_EQ(IM_Write(tmp("x.fido").c_str(), Cineon, &rgba.image), 4);
  EXPECT_EQ(IM_Write(tmp("x.fido").c_str(), Cineon, &lzw.image), 5);
  EXPECT_EQ(IM_Compress(Cineon, 1), 0);
}

TEST(CineonFormat, SmallFileHeaderAndWord) {
  // A header of another file in memory first: the new one owes it nothing.
  Planes big(3, 2, 1);
  ASSERT_EQ(IM_Write(tmp("first.fido").c_str(), Cineon, &big.image), 0);
  // The header buffer is a global of the module. Filling it with 0xAB makes any byte the writer
  // fails to set visible in the file, which the zero ranges below rely on.
  std::memset(fidoheader, 0xAB, sizeof fidoheader);
  Planes one(1, 1, 1);
  one.at(0, 0, 2) = 255, one.at(0, 0, 1) = 128, one.at(0, 0, 0) = 0;
  const std::string path = tmp("one.fido");
  ASSERT_EQ(IM_Write(path.c_str(), Cineon, &one.image), 0);
  const auto f = readFile(path);
  ASSERT_EQ(f.size(), 2052u);
  // With no map a byte is multiplied by 4: 255, 128 and 0 become 1020, 512 and 0, packed as
  // 0xFF200000.
  EXPECT_EQ(be::get32(&f[2048]), 0xFF200000u);
  EXPECT_EQ(be::get32(&f[0]), 0x802A5FD7u);
  EXPECT_EQ(be::get32(&f[4]), 2048u);
  EXPECT_EQ(be::get32(&f[8]), 1024u);
  // The total size: 2048 bytes of header plus one 4-byte word.
  EXPECT_EQ(be::get32(&f[20]), 2052u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[24])), "V4.5");
  // The name field holds 100 bytes, so a longer path is cut there. Comparing at most that many
  // lets the test run under a temporary directory of any length.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[32]), path.size() < 100 ? path.size() : 100),
            path.substr(0, 100));
  EXPECT_EQ(f[193], 3);
  EXPECT_EQ(f[194], 0xFF);
  for (int c = 0; c < 3; ++c) {
    const uint8_t* d = &f[size_t(196 + 28 * c)];
    EXPECT_EQ(d[1], c + 1);
    EXPECT_EQ(d[2], 10);
    EXPECT_EQ(be::get32(d + 4), 1u);
    EXPECT_EQ(be::getf32(d + 20), 1023.0f);
    EXPECT_EQ(be::getf32(d + 24), 2.0f);
  }
  // The bits of positive infinity in an IEEE single, compared as an integer so that the exact
  // pattern is checked.
  EXPECT_EQ(be::get32(&f[420]), 0x7F800000u);
  EXPECT_EQ(f[681], 5);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[844])), "Morvenil Tavex libimageio");
  EXPECT_EQ(be::getf32(&f[972]), 166.67f);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[1036])), "CINEMASCOPE");
  EXPECT_EQ(be::get32(&f[1068]), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[1108])), "No slate");
  // Every byte the format gives no value is zero.
  const std::pair<int, int> zero[] = {{156, 192}, {280, 420}, {452, 680}, {684, 720},
                                      {820, 844}, {984, 1024}, {1308, 2048}};
  for (auto [from, to] : zero)
    for (int i = from; i < to; ++i) ASSERT_EQ(f[size_t(i)], 0) << i;

  // Output-map values above the 10-bit range are limited, not spilled into the next field.
  Lut wide(3, 256, [](int c, int) { return c == 1 ? 2000 : 0; });
  IM_Write_LUT(&wide.lut);
  ASSERT_EQ(IM_Write(path.c_str(), Cineon, &one.image), 0);
  IM_Write_LUT(nullptr);
  // Unlimited, 2000 would need eleven bits: its top bit would fall into red's lowest bit, and the
  // file would hold red 1 and green 976.
  EXPECT_EQ(be::get32(&readFile(path)[2048]), packed5(0, 1023, 0));
}

// The creation time of a zone with a long name is cut to its 12-byte field.
TEST(CineonFormat, LongZoneNamesStayInTheTimeField) {
  // The value is copied before setenv, which may change the storage that getenv points to.
  // Afterwards the pointer just tells a variable that was set from one that was not.
  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  setenv("TZ", "<ABCDEFGHIJKL>+3", 1);
  tzset();
  Planes one(1, 1, 1);
  const std::string path = tmp("zone.fido");
  ASSERT_EQ(IM_Write(path.c_str(), Cineon, &one.image), 0);
  if (old) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
  tzset();
  const auto f = readFile(path);
  // Eight characters of HH:MM:SS leave room for four letters of the zone name. The other eight
  // would land in the bytes from 156 on, which must be zero.
  const std::string time(reinterpret_cast<const char*>(&f[144]), 12);
  EXPECT_EQ(time.substr(8), "ABCD");
  EXPECT_EQ(time[2], ':');
  for (int i = 156; i < 192; ++i) ASSERT_EQ(f[size_t(i)], 0);
}

TEST(CineonFormat, PackingsOrdersAndRefusals) {
  const std::string path = tmp("made.fido");
  // Packing 6, 2x2, top row first: rows (10, 20, 30) (40, 50, 60) over (4, 8, 12) (0, 0, 1020).
  auto top = [](int x, int r) {
    // Indexed by row, then column, then red, green, blue; each number is four times the byte
    // expected back. Packing 6 keeps the two spare bits at the top, and they are set here to show
    // that the reader masks them off red.
    const uint32_t v[2][2][3] = {{{40, 80, 120}, {160, 200, 240}}, {{16, 32, 48}, {0, 0, 1020}}};
    return v[r][x][0] << 20 | v[r][x][1] << 10 | v[r][x][2] | 0xC0000000u;
  };
  writeFile(path, fido(2, 2, top, [](std::vector<uint8_t>& f) { f[681] = 6; }));
  Planes p(2, 2, -1);
  ASSERT_EQ(IM_Read(path.c_str(), Cineon, &p.image, 0, 0), 0);
  EXPECT_EQ(p.image.channels, 1);
  // y counts from the bottom, so the file's first row is y = 1 in a picture two rows high. Its
  // first red is 40 / 4 = 10.
  EXPECT_EQ(p.at(0, 1, 2), 10);
  EXPECT_EQ(p.at(1, 1, 0), 60);
  EXPECT_EQ(p.at(0, 0, 1), 8);
  EXPECT_EQ(p.at(1, 0, 0), 255);
  // A 256-entry input LUT is too short for 10-bit values: 18, and values divided by 4.
  Lut shortLut(3, 256, [](int, int) { return 0; });
  IM_Read_LUT(&shortLut.lut);
  EXPECT_EQ(IM_Read(path.c_str(), Cineon, &p.image, 0, 0), 18);
  // 18 is a warning: the picture is still loaded, without the map. Had the map been used, this
  // would be 0.
  EXPECT_EQ(p.at(0, 1, 2), 10);
  IM_Read_LUT(nullptr);

  // Bottom row first (orientation 1) loads upright; Info leaves the orientation alone.
  auto bottom = [](int, int r) { return packed5(r ? 400 : 100, 0, 0); };
  writeFile(path, fido(1, 2, bottom, [](std::vector<uint8_t>& f) { f[192] = 1; }));
  int32_t type = Cineon, w, h, ch, comp, o = 77;
  ASSERT_EQ(IM_InfoGet(path.c_str(), &type, &w, &h, &ch, &comp, &o, 0), 0);
  EXPECT_EQ(o, 77);
  Planes b(1, 2, 1);
  ASSERT_EQ(IM_Read(path.c_str(), Cineon, &b.image, 0, 0), 0);
  // Row 0 of the file is now the lowest one: 100 / 4 = 25 at y = 0 and 400 / 4 = 100 at y = 1.
  EXPECT_EQ(b.at(0, 0, 2), 25);
  EXPECT_EQ(b.at(0, 1, 2), 100);

  // A picture cut short: the first missing row is named.
  auto f = fido(3, 4, [](int, int) { return 0u; }, noEdit);
  f.resize(2048 + 4 * 3 * 2 + 5);
  writeFile(path, f);
  Planes cut(3, 4, 1);
  EXPECT_EQ(IM_Read(path.c_str(), Cineon, &cut.image, 0, 0), 12);
  EXPECT_STREQ(IM_ErrorSupplemental(), "Could not read line 2.");

  struct Refusal {
    const char* what;
    void (*edit)(std::vector<uint8_t>&);
    // The expected answer of IM_InfoGet, the compression it reports when that answer is 0, and the
    // expected answer of IM_Read. Info may describe a file that the reader then refuses.
    int info, compression, load;
  } refusals[] = {
      {"packing 1", [](std::vector<uint8_t>& f) { f[681] = 1; }, 4, 0, 4},
      {"line interleave", [](std::vector<uint8_t>& f) { f[680] = 1; }, 0, -2, 4},
      {"12 bits", [](std::vector<uint8_t>& f) { f[196 + 28 + 2] = 12; }, 0, 0, 6},
      {"orientation 4", [](std::vector<uint8_t>& f) { f[192] = 4; }, 0, 0, 7},
      {"one channel", [](std::vector<uint8_t>& f) { f[193] = 1; }, 0, 0, 4},
      {"magic", [](std::vector<uint8_t>& f) { f[0] = 0; }, 16, 0, 16},
      {"wider than the planes can be", [](std::vector<uint8_t>& f) {
         // 0x10001 is 65537, one more than 65536. Byte 200 is the width in the first channel's
         // record.
         be::put32(&f[200], 0x10001); }, 0, 0, 8},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.what);
    writeFile(path, fido(2, 2, [](int, int) { return 0u; }, r.edit));
    int32_t t = Cineon, ww, hh, cc, cp = 99, oo;
    EXPECT_EQ(IM_InfoGet(path.c_str(), &t, &ww, &hh, &cc, &cp, &oo, 0), r.info);
    if (r.info == 0) {
      EXPECT_EQ(cp, r.compression);
    }
    Planes q(2, 2, 1);
    EXPECT_EQ(IM_Read(path.c_str(), Cineon, &q.image, 0, 0), r.load);
  }
  writeFile(path, fido(2, 2, [](int, int) { return 0u; },
                       [](std::vector<uint8_t>& f) { f[680] = 1; }));
  int32_t detect = -1;
  // With the type given, this file is described with compression -2, but detection does not accept
  // that value and answers 17, as for an unknown file.
  EXPECT_EQ(IM_InfoGet(path.c_str(), &detect, &w, &h, &ch, &comp, &o, 0), 17);
}

// Text fields that fill their whole width are printed no further than the field.
TEST(CineonFormat, DiagnosticsStayInsideTheirFields) {
  const std::string path = tmp("texts.fido");
  writeFile(path, fido(1, 1, [](int, int) { return 0u; }, [](std::vector<uint8_t>& f) {
              // The four fields touch one another, from byte 24 to 156, and none has a terminating
              // zero. Printing one past its end would show the next field's letter before the
              // newline or quote that the checks look for.
              std::memset(&f[24], 'v', 8);
              std::memset(&f[32], 'n', 100);
              std::memset(&f[132], 'd', 12);
              std::memset(&f[144], 't', 12);
            }));
  testing::internal::CaptureStdout();
  int32_t type = Cineon, w, h, ch, comp, o;
  EXPECT_EQ(IM_InfoGet(path.c_str(), &type, &w, &h, &ch, &comp, &o, 1), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Cineon version:\t\t\t" + std::string(8, 'v') + "\n"), std::string::npos);
  EXPECT_NE(out.find("Cineon filename:\t\t\"" + std::string(100, 'n') + "\"\n"),
            std::string::npos);
  EXPECT_NE(out.find("Cineon creation date:\t\t\"" + std::string(12, 'd') + "\"\n"),
            std::string::npos);
  EXPECT_NE(out.find("Cineon creation time:\t\t\"" + std::string(12, 't') + "\"\n"),
            std::string::npos);
  EXPECT_NE(out.find("Cineon bits per channel:\t10\n"), std::string::npos);
  EXPECT_NE(out.find("Cineon interleave format:\tpixel interleave\n"), std::string::npos);
}

// Independent readers see the stored 10-bit codes.
TEST(CineonFormat, IndependentReadersSeeTheStoredCodes) {
  if (!have("oiiotool")) GTEST_SKIP() << "OpenImageIO is not installed";
  Planes src(13, 5, 1);
  paint(src);
  const std::string path = tmp("ours.cin");
  ASSERT_EQ(IM_Write(path.c_str(), Cineon, &src.image), 0);
  auto px = oiioPixels(path);
  ASSERT_EQ(px.size(), size_t(13 * 5 * 3));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 13; ++x)
      for (int c = 0; c < 3; ++c) {
        // OpenImageIO widens the 10-bit code to 16 bits by repeating its high bits.
        const int code = 4 * src.at(x, y, 2 - c);
        // The reader returns the top row first, so y is turned over. A byte of 255 is code 1020
        // and reads as 65280 | 63 = 65343.
        ASSERT_EQ(px[size_t(3 * ((4 - y) * 13 + x) + c)], code << 6 | code >> 4)
            << x << "," << y << " " << c;
      }
  // A plain return, not a skip, since the first reader's checks have already run and count.
  if (!have("convert")) return;
  // ImageMagick, told to take the codes as they are instead of as log exposures.
  const std::string raw = tmp("ours.rgb16");
  ASSERT_EQ(std::system(("convert '" + path + "' -set colorspace sRGB -depth 16 -endian MSB rgb:'" +
                         raw + "'").c_str()),
            0);
  const auto bytes = readFile(raw);
  ASSERT_EQ(bytes.size(), size_t(13 * 5 * 3 * 2));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 13; ++x)
      for (int c = 0; c < 3; ++c) {
        const int v = be::get16(&bytes[size_t(2 * (3 * ((4 - y) * 13 + x) + c))]);
        // Scales 16 bits back to ten with rounding; 32767 is half the divisor. Code 1020 arrives
        // as 65343, and (65343 * 1023 + 32767) / 65535 is 1020 again. The largest product, about
        // 67 million, fits an int.
        ASSERT_EQ((v * 1023 + 32767) / 65535, 4 * src.at(x, y, 2 - c)) << x << "," << y;
      }
}

TEST(CineonFormat, DamagedFilesGiveCodes) {
  Planes src(20, 6, 1);
  paint(src);
  const std::string path = tmp("good.fido"), bad = tmp("bad.fido");
  ASSERT_EQ(IM_Write(path.c_str(), Cineon, &src.image), 0);
  const auto good = readFile(path);
  // A fixed seed makes the same damaged files on every run, so a round that fails can be repeated.
  std::mt19937 rng(9);
  for (int round = 0; round < 400; ++round) {
    auto f = damage(good, rng, 1024, round);
    // Aim at the fields the reader uses.
    const size_t fields[] = {4, 192, 193, 196 + 2, 196 + 4, 196 + 5, 196 + 8, 680, 681};
    // The modulus keeps the index inside a file that is shorter than the field's offset.
    f[fields[rng() % 9] % f.size()] = uint8_t(rng());
    writeFile(bad, f);
    int32_t type = -1, w, h, ch, comp, o;
    IM_InfoGet(bad.c_str(), &type, &w, &h, &ch, &comp, &o, 0);
    Planes p(20, 6, -1);
    const int code = IM_Read(bad.c_str(), Cineon, &p.image, 0, 0);
    // Which code comes back depends on the damage. It must be one of 0 to 19, the range for which
    // IM_ErrorStr has texts.
    EXPECT_TRUE(code >= 0 && code <= 19) << round;
  }
}

}  // namespace
