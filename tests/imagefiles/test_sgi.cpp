// SGI pictures through the image library: written verbatim and run-length and read back,
// against an independent reader and writer where one is installed, layouts, LUTs, the
// background, the codes of odd and damaged files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "imagefiles/im.h"
#include "imagefiles/sgi.h"
#include "platform/bytes/bigendian.h"

namespace {

const std::string Tmp = ZELKO_TEST_TMP;
constexpr int Sgi = 3;

// Owns the buffers of one picture and the IM_Image that points into them. A pixel takes three
// bytes in both planes: blue, green, red in data, while alpha uses just the third byte of its
// triple. Copying a Planes would leave the copy's image pointing at the first one's buffers.
struct Planes {
  std::vector<uint8_t> data, alpha;
  IM_Image image;
  // The layout is 0 for grey, 1 for RGB, 2 for RGBA; -1 leaves the reader to fill in what the file
  // holds. Both buffers start zeroed and are full size for every layout.
  Planes(int w, int h, int channels, int compression = 0)
      : data(size_t(w * h * 3)), alpha(size_t(w * h * 3)) {
    image = {data.data(), alpha.data(), int16_t(w), int16_t(h), int16_t(channels), compression};
  }
  // Row 0 is the bottom row of the picture. In a picture 4 wide, the red byte of (3, 1) is at 3 *
  // (1 * 4 + 3) + 2 = 23.
  uint8_t& at(int x, int y, int byte) { return data[size_t(3 * (y * image.width + x) + byte)]; }
  uint8_t& a(int x, int y) { return alpha[size_t(3 * (y * image.width + x) + 2)]; }
};

// A picture with runs and noise, so both packet kinds occur.
void paint(Planes& p) {
  // The fixed seed gives the same picture on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (int y = 0; y < p.image.height; ++y)
    for (int x = 0; x < p.image.width; ++x) {
      // Blocks of nine columns alternate and shift with the row: in row 0 columns 0 to 8 are
      // constant and 9 to 17 are noise, in row 1 the other way round.
      bool run = (x / 9 + y) % 2 == 0;
      for (int b = 0; b < 3; ++b) p.at(x, y, b) = run ? uint8_t(40 * b + y) : uint8_t(rng());
      // Alpha changes at every pixel, so its rows hold no runs at all.
      p.a(x, y) = uint8_t(x * 3 + y);
    }
}

// A file that cannot be opened gives an empty vector, which is why callers assert the size before
// indexing.
std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              std::streamsize(bytes.size()));
}

// A verbatim file made byte by byte: `bpc` bytes a value, value(x, y, z).
template <typename F>
std::vector<uint8_t> verbatim(int w, int h, int z, int bpc, F value) {
  // The header is 512 bytes. The storage byte at offset 2 stays 0, for uncompressed data.
  std::vector<uint8_t> f(512, 0);
  be::put16(&f[0], 474);
  f[3] = uint8_t(bpc);
  be::put16(&f[4], 3);
  be::put16(&f[6], uint16_t(w));
  be::put16(&f[8], uint16_t(h));
  be::put16(&f[10], uint16_t(z));
  // Values are stored plane by plane: the whole of channel 0, bottom row first, then channel 1 and
  // so on.
  for (int c = 0; c < z; ++c)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        unsigned v = value(x, y, c);
        // Two-byte values go high byte first: 0x1234 becomes 0x12, 0x34. With one byte a value
        // only the low byte is kept.
        if (bpc == 2) f.push_back(uint8_t(v >> 8));
        f.push_back(uint8_t(v));
      }
  return f;
}

// Asks the shell whether the tool is on the path; the answer decides between running and skipping
// the comparison test.
bool haveMagick() { return std::system("command -v convert >/dev/null 2>&1") == 0; }

TEST(SgiFormat, WritesAndReadsBackBothStorages) {
  for (int layout : {0, 1, 2})
    for (int compression : {0, 1}) {
      SCOPED_TRACE("layout " + std::to_string(layout) + " rle " + std::to_string(compression));
      Planes out(37, 11, layout, compression);
      paint(out);
      std::string path = Tmp + "/round.sgi";
      ASSERT_EQ(IM_Write(path.c_str(), Sgi, &out.image), 0);
      struct stat st {};
      ASSERT_EQ(stat(path.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0644u);
      // A type of -1 asks IM_InfoGet to detect the format from the file.
      int32_t type = -1, w, h, ch, comp, o;
      ASSERT_EQ(IM_InfoGet(path.c_str(), &type, &w, &h, &ch, &comp, &o, 0), 0);
      EXPECT_EQ(type, Sgi);
      EXPECT_EQ(w, 37);
      EXPECT_EQ(h, 11);
      EXPECT_EQ(ch, layout);
      EXPECT_EQ(comp, compression);
      // Opened with layout -1, so the channels and compression checked below must come from the
      // file.
      Planes in(37, 11, -1);
      ASSERT_EQ(IM_Read(path.c_str(), Sgi, &in.image, 0, 0), 0);
      EXPECT_EQ(in.image.channels, layout);
      EXPECT_EQ(in.image.compression, compression);
      for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 37; ++x) {
          ASSERT_EQ(in.at(x, y, 2), out.at(x, y, 2)) << x << "," << y;
          // A grey picture carries just the third byte, so the other two are compared for colour
          // layouts only.
          if (layout > 0) {
            ASSERT_EQ(in.at(x, y, 1), out.at(x, y, 1));
            ASSERT_EQ(in.at(x, y, 0), out.at(x, y, 0));
          }
          if (layout == 2) {
            ASSERT_EQ(in.a(x, y), out.a(x, y));
          }
        }
    }
  // Compression 2 is not one the SGI writer offers. It must be refused before the file is created,
  // hence the check that nothing exists at the path.
  Planes rgba(4, 4, 2, 2);
  std::string never = Tmp + "/never.sgi";
  EXPECT_EQ(IM_Write(never.c_str(), Sgi, &rgba.image), 5);
  EXPECT_NE(access(never.c_str(), F_OK), 0);
}

// Our files read by an independent tool, and its files read here, to the same pixels.
TEST(SgiFormat, AgreesWithAnIndependentTool) {
  if (!haveMagick()) GTEST_SKIP() << "no independent SGI tool installed";
  for (int compression : {0, 1}) {
    Planes out(23, 9, 2, compression);
    paint(out);
    std::string ours = Tmp + "/ours.sgi";
    ASSERT_EQ(IM_Write(ours.c_str(), Sgi, &out.image), 0);
    // Raw RGBA from the tool, top row first.
    std::string raw = Tmp + "/ours.rgba";
    ASSERT_EQ(std::system(("convert '" + ours + "' -depth 8 rgba:'" + raw + "'").c_str()), 0);
    auto bytes = readFile(raw);
    ASSERT_EQ(bytes.size(), size_t(23 * 9 * 4));
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 23; ++x) {
        // The tool writes the top row first while row 0 here is the bottom, so y = 0 is looked up
        // in row 8.
        const uint8_t* p = &bytes[size_t(4 * ((8 - y) * 23 + x))];
        ASSERT_EQ(p[0], out.at(x, y, 2)) << x << "," << y;
        ASSERT_EQ(p[1], out.at(x, y, 1));
        ASSERT_EQ(p[2], out.at(x, y, 0));
        ASSERT_EQ(p[3], out.a(x, y));
      }
  }
  // The tool's grey, RGB, RGBA and run-length files, from one raw RGBA picture.
  std::vector<uint8_t> raw(size_t(19 * 7 * 4));
  // A repeatable pattern within 0 to 250, scaled differently by position: for i = 4, 148 % 251 / 2
  // = 74.
  for (size_t i = 0; i < raw.size(); ++i) raw[i] = uint8_t((i * 37) % 251 / (i % 3 + 1));
  writeFile(Tmp + "/src.rgba", raw);
  struct Case {
    const char* name;
    const char* options;
    int layout;
  } cases[] = {{"grey", "-colorspace Gray -type Grayscale -compress None", 0},
               {"rgb", "-alpha off -type TrueColor -compress None", 1},
               {"rgba", "-type TrueColorAlpha -compress None", 2},
               {"rle", "-type TrueColorAlpha -compress RLE", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string sgi = Tmp + "/" + c.name + ".sgi", ref = Tmp + "/" + c.name + ".ref";
    // The tool writes the SGI file and then decodes that same file as the reference. Comparing
    // with src.rgba would fail where the options change pixels, as the grey conversion does.
    std::string make = "convert -size 19x7 -depth 8 rgba:'" + Tmp + "/src.rgba' " + c.options +
                       " 'sgi:" + sgi + "' && convert '" + sgi + "' -depth 8 rgba:'" + ref + "'";
    ASSERT_EQ(std::system(make.c_str()), 0);
    auto want = readFile(ref);
    // The reference is raw RGBA in every case, even for grey, so its size always equals the
    // source's.
    ASSERT_EQ(want.size(), raw.size());
    Planes in(19, 7, -1);
    ASSERT_EQ(IM_Read(sgi.c_str(), Sgi, &in.image, 0, 0), 0);
    EXPECT_EQ(in.image.channels, c.layout);
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 19; ++x) {
        const uint8_t* p = &want[size_t(4 * ((6 - y) * 19 + x))];
        ASSERT_EQ(in.at(x, y, 2), p[0]) << x << "," << y;
        if (c.layout > 0) {
          ASSERT_EQ(in.at(x, y, 1), p[1]);
          ASSERT_EQ(in.at(x, y, 0), p[2]);
        }
        if (c.layout == 2) {
          ASSERT_EQ(in.a(x, y), p[3]);
        }
      }
  }
}

TEST(SgiFormat, LayoutsChannelsAndLuts) {
  std::string grey = Tmp + "/grey.sgi";
  // Pixel (3, 1) holds 10 * 3 + 1 = 31, which an RGB destination receives in all three bytes.
  writeFile(grey, verbatim(4, 2, 1, 1, [](int x, int y, int) { return 10 * x + y; }));
  Planes rgb(4, 2, 1);
  ASSERT_EQ(IM_Read(grey.c_str(), Sgi, &rgb.image, 0, 0), 0);
  EXPECT_EQ(rgb.at(3, 1, 0), 31);
  EXPECT_EQ(rgb.at(3, 1, 1), 31);
  EXPECT_EQ(rgb.at(3, 1, 2), 31);
  Planes bw(4, 2, 0);
  // A marker in the blue byte, to show that reading into a grey layout leaves it alone.
  bw.at(3, 1, 0) = 5;
  ASSERT_EQ(IM_Read(grey.c_str(), Sgi, &bw.image, 0, 0), 0);
  EXPECT_EQ(bw.at(3, 1, 2), 31);
  EXPECT_EQ(bw.at(3, 1, 0), 5);  // only the grey byte

  // RGB into RGBA: alpha 255, or the fourth table's entry for 255.
  std::string colour = Tmp + "/rgb.sgi";
  // Red is x, green 50 + x and blue 100 + x, so a swapped channel would show.
  writeFile(colour, verbatim(3, 3, 3, 1, [](int x, int, int c) { return 50 * c + x; }));
  Planes rgba(3, 3, 2);
  ASSERT_EQ(IM_Read(colour.c_str(), Sgi, &rgba.image, 0, 0), 0);
  EXPECT_EQ(rgba.a(2, 2), 255);
  std::vector<int16_t> t[4];
  int16_t* tables[4];
  for (int c = 0; c < 4; ++c) {
    t[c].resize(256);
    // The first three tables invert; the fourth gives 77 for any input, which tells a mapped alpha
    // from the plain 255.
    for (int i = 0; i < 256; ++i) t[c][size_t(i)] = int16_t(c == 3 ? 77 : 255 - i);
    tables[c] = t[c].data();
  }
  // Borrows the vectors' memory, so it must not go to IMLutFree, and t and tables have to outlive
  // its use.
  IMLut four{4, 256, tables};
  IM_Read_LUT(&four);
  ASSERT_EQ(IM_Read(colour.c_str(), Sgi, &rgba.image, 0, 0), 0);
  EXPECT_EQ(rgba.a(1, 1), 77);
  EXPECT_EQ(rgba.at(1, 1, 2), 254);  // red 1 mapped
  // Blue at x = 1 is 100 + 1 = 101 before the map.
  EXPECT_EQ(rgba.at(1, 1, 0), 255 - 101);
  IMLut shortLut{4, 128, tables};
  IM_Read_LUT(&shortLut);
  EXPECT_EQ(IM_Read(colour.c_str(), Sgi, &rgba.image, 0, 0), 18);
  // The table of 128 entries is reported with 18, yet the pixels are still stored, unmapped: red
  // is 1 again, not 254.
  EXPECT_EQ(rgba.at(1, 1, 2), 1);
  // Two tables do not suit a picture with four channels, so the write gives 19.
  IMLut two{2, 256, tables};
  IM_Write_LUT(&two);
  EXPECT_EQ(IM_Write((Tmp + "/lut.sgi").c_str(), Sgi, &rgba.image), 19);

  // 16-bit values come down to 8 bits before the maps.
  IM_Read_LUT(&four);
  std::string deep = Tmp + "/deep.sgi";
  writeFile(deep, verbatim(2, 1, 3, 2, [](int x, int, int) { return x ? 0xffff : 0x1234; }));
  Planes d(2, 1, 1);
  ASSERT_EQ(IM_Read(deep.c_str(), Sgi, &d.image, 0, 0), 0);
  // 0x1234 is reduced to its high byte 0x12, or 18, and then inverted to 237.
  EXPECT_EQ(d.at(0, 0, 2), 255 - 0x12);
  EXPECT_EQ(d.at(1, 0, 2), 0);
  // The LUT settings belong to the library, not to one call. They are cleared here because later
  // reads would be mapped too, and the tables are local to this test.
  IM_Read_LUT(nullptr);
  IM_Write_LUT(nullptr);

  // Two channels: 15 after all rows, the background still filled; five read as four.
  std::string twoCh = Tmp + "/two.sgi";
  writeFile(twoCh, verbatim(2, 2, 2, 1, [](int, int, int) { return 9; }));
  Planes p2(2, 4, 1);
  // Row 3 lies above the two rows of the file, so the change from 1 to 200 can come only from the
  // background fill.
  p2.at(0, 3, 2) = 1;
  IM_Read_BackgroundON(200, 0, 0, 0);
  EXPECT_EQ(IM_Read(twoCh.c_str(), Sgi, &p2.image, 0, 0), 15);
  EXPECT_EQ(p2.at(0, 3, 2), 200);
  std::string five = Tmp + "/five.sgi";
  writeFile(five, verbatim(2, 2, 5, 1, [](int, int, int c) { return 10 + c; }));
  Planes p5(2, 2, -1);
  EXPECT_EQ(IM_Read(five.c_str(), Sgi, &p5.image, 0, 0), 0);
  EXPECT_EQ(p5.image.channels, 2);
  // Alpha is channel 3, so 10 + 3 = 13; the fifth channel, 14, is dropped.
  EXPECT_EQ(p5.a(1, 1), 13);
  int32_t type = Sgi, w, h, ch, comp, o;
  EXPECT_EQ(IM_InfoGet(twoCh.c_str(), &type, &w, &h, &ch, &comp, &o, 0), 4);

  // Background split: a picture 2 wide placed at column 1 of planes 4 wide and 3 high.
  Planes bg(4, 3, 1);
  IM_Read_BackgroundON(1, 2, 3, 4);
  ASSERT_EQ(IM_Read(twoCh.c_str(), Sgi, &bg.image, 1, 1), 15);
  // Placed at column 3, row 1, a picture of 3 by 3 overhangs these planes. Only its first column
  // and lowest two rows fit, and the rest is clipped.
  ASSERT_EQ(IM_Read(colour.c_str(), Sgi, &bg.image, 3, 1), 0);
  EXPECT_EQ(bg.at(0, 1, 2), 1);    // left of the picture
  EXPECT_EQ(bg.at(3, 1, 2), 0);    // the picture's first column: red 0
  EXPECT_EQ(bg.at(3, 0, 1), 2);    // the row below
  EXPECT_EQ(bg.at(1, 2, 0), 3);    // a picture row: the column left of it
  IM_Read_BackgroundOFF();
  // A marker outside the picture, which must survive now that the background is off.
  bg.at(0, 1, 2) = 99;
  ASSERT_EQ(IM_Read(colour.c_str(), Sgi, &bg.image, 3, 1), 0);
  EXPECT_EQ(bg.at(0, 1, 2), 99);
  // The background setting also outlasts the call, so it is switched back on with zeros for what
  // runs next.
  IM_Read_BackgroundON(0, 0, 0, 0);
}

TEST(SgiFormat, DamagedFilesGiveCodes) {
  // Compression 1 matters here: only run-length files have the table of row offsets that is
  // damaged next.
  Planes out(40, 6, 1, 1);
  paint(out);
  std::string good = Tmp + "/good.sgi";
  ASSERT_EQ(IM_Write(good.c_str(), Sgi, &out.image), 0);
  const auto bytes = readFile(good);
  std::string bad = Tmp + "/bad.sgi";
  auto lying = bytes;
  // The offset table follows the 512-byte header with 4 bytes a row, so entry 3 is row 3 of
  // channel 0, the row and channel the supplemental text must name.
  be::put32(&lying[512 + 4 * 3], 0xfffffff0);  // a row offset past the end
  writeFile(bad, lying);
  Planes in(40, 6, 1);
  EXPECT_EQ(IM_Read(bad.c_str(), Sgi, &in.image, 0, 0), 12);
  EXPECT_STREQ(IM_ErrorSupplemental(), "Could not read line 3 of channel 0.");
  EXPECT_EQ(IM_Read((Tmp + "/missing.sgi").c_str(), Sgi, &in.image, 0, 0), 10);

  // Random damage anywhere: codes, never a read or write out of bounds.
  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round) {
    auto f = bytes;
    int hits = 1 + int(rng() % 8);
    for (int k = 0; k < hits; ++k) {
      // Odd rounds aim at the first 700 bytes: the header, the offset and length tables (2 * 6 * 3
      // * 4 = 144 bytes, ending at 656) and the first packets. Even rounds hit anywhere.
      size_t at = rng() % (round % 2 ? 700 : f.size());
      f[at] = uint8_t(rng());
    }
    // Every seventh round, starting with round 0, also cuts the file to a random length, possibly
    // to nothing.
    if (round % 7 == 0) f.resize(rng() % f.size());
    writeFile(bad, f);
    int32_t type = -1, w, h, ch, comp, o;
    // The result is ignored: detection may accept or refuse the damaged file, it just has to
    // return.
    IM_InfoGet(bad.c_str(), &type, &w, &h, &ch, &comp, &o, 0);
    Planes p(40, 6, -1);
    int code = IM_Read(bad.c_str(), Sgi, &p.image, 0, 0);
    // 0 is allowed, since damage may hit only pixel values or write the byte that was already
    // there.
    EXPECT_TRUE(code >= 0 && code <= 19) << round;
  }
}

}  // namespace
