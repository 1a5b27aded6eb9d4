// Wavefront RLA files: written and read back, the bytes of a small file and its header texts,
// the run-length coder, hand-made files with active windows and mattes, independent readers,
// crafted lengths, windows and offsets, and damaged files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>

#include "imagefiles/f_wavefront.h"
#include "platform/bytes/bigendian.h"
#include "tests/imagefiles/formats.h"

using namespace formats;

namespace {

constexpr int Wave = 8;

// Describes a file by its fields, right or wrong, so a test can alter one of them and keep the
// rest consistent. The defaults give a 1x1 window, since the window's corners are inclusive: left
// 0 and right 0 hold one column.
struct Made {
  int16_t window[4] = {0, 0, 0, 0};  // left, right, bottom, top
  int16_t active[4] = {0, 0, 0, 0};
  int16_t storage = 0, colours = 3, mattes = 0;
  // Per stored row, per channel: the record's bytes after its length (the length is their
  // count unless `lengths` gives one).
  std::vector<std::vector<std::vector<uint8_t>>> rows;
  // Counted over the records of the whole file, row after row and channel after channel, not per
  // row. A list shorter than that leaves the later records with their true lengths, so {9} spoils
  // only the first.
  std::vector<int> lengths;
  std::vector<int32_t> offsets;  // replaces the table when given
};

// Lays the file out as a 740-byte header, one 32-bit offset per stored row, then the records, each
// behind a 16-bit length. All numbers are big-endian.
std::vector<uint8_t> rla(const Made& m) {
  std::vector<uint8_t> f(740, 0);
  for (int i = 0; i < 4; ++i) {
    be::put16(&f[size_t(2 * i)], uint16_t(m.window[i]));
    be::put16(&f[size_t(8 + 2 * i)], uint16_t(m.active[i]));
  }
  be::put16(&f[18], uint16_t(m.storage));
  be::put16(&f[20], uint16_t(m.colours));
  be::put16(&f[22], uint16_t(m.mattes));
  // The table gets its room before any record is appended, so that the size of f at the start of
  // each row is that row's offset. With two rows the first one starts at 740 + 8 = 748.
  f.resize(740 + 4 * m.rows.size());
  size_t k = 0;
  for (size_t j = 0; j < m.rows.size(); ++j) {
    be::put32(&f[740 + 4 * j], uint32_t(j < m.offsets.size() ? m.offsets[j] : int32_t(f.size())));
    for (const auto& rec : m.rows[j]) {
      const int n = k < m.lengths.size() ? m.lengths[k] : int(rec.size());
      ++k;
      // A negative length goes out as 16-bit two's complement: -3 becomes the bytes FF FD.
      f.push_back(uint8_t(n >> 8));
      f.push_back(uint8_t(n));
      f.insert(f.end(), rec.begin(), rec.end());
    }
  }
  return f;
}

// Two bytes per sample and two more are ample room here, as a literal group adds one count byte to
// at most 127 samples. The result is then cut to the size the coder returns.
std::vector<uint8_t> encode(const std::vector<uint8_t>& raw) {
  std::vector<uint8_t> out(2 * raw.size() + 2);
  out.resize(size_t(IM_encode_RLA(raw.data(), out.data(), int32_t(raw.size()))));
  return out;
}

// A count byte n of 0 to 127 stands for n + 1 copies of the next byte, a negative one for -n
// literals. So 200 nines become 127 + 73 copies, {126, 9, 72, 9}, and 253, which is -3, announces
// three literals. A pair stays literal, while three equal bytes make a run.
TEST(WavefrontFormat, RunLengthCoder) {
  struct Case {
    std::vector<uint8_t> raw, code;
  } cases[] = {
      {std::vector<uint8_t>(200, 9), {126, 9, 72, 9}},
      {{1, 2, 3, 4, 4, 4}, {253, 1, 2, 3, 2, 4}},
      {{5, 5}, {254, 5, 5}},
      {{7}, {255, 7}},
      {{4, 4, 4}, {2, 4}},
      {{1, 1, 2, 2, 2, 2}, {254, 1, 1, 3, 2}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(encode(c.raw), c.code);
    // The output has exactly the raw size, which is also the limit passed to the decoder, so a
    // correct decode must be able to fill its buffer to the last byte.
    std::vector<uint8_t> back(c.raw.size());
    EXPECT_EQ(WaveDecode(c.code.data(), back.data(), int32_t(c.code.size()), int32_t(back.size()),
                         nullptr),
              int32_t(c.raw.size()));
    EXPECT_EQ(back, c.raw);
  }
  // 300 distinct bytes: literal groups of 127, 127 and 46; a bound the callers rely on.
  std::vector<uint8_t> noise(300);
  // Neighbours differ by 7 or 8, so no run can form and the coder has to use literals throughout.
  // The size is then 300 samples and 3 count bytes, with groups starting at 0, 128 and 256.
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t(i * 7 + i / 256);
  const auto code = encode(noise);
  EXPECT_EQ(code.size(), 303u);
  EXPECT_EQ(code[0], 256 - 127);
  EXPECT_EQ(code[128], 256 - 127);
  EXPECT_EQ(code[256], 256 - 46);
  // A count of 0 is one sample; -128 is followed by 128 literals, which only foreign files hold.
  std::vector<uint8_t> minus(129, 3);
  minus[0] = 0x80;
  std::vector<uint8_t> out(200);
  EXPECT_EQ(WaveDecode(minus.data(), out.data(), 129, 200, nullptr), 128);
  const uint8_t zero[2] = {0, 6};
  EXPECT_EQ(WaveDecode(zero, out.data(), 2, 200, nullptr), 1);
  EXPECT_EQ(out[0], 6);
  // Mapped decoding, and data that would pass the samples asked for or end inside a group.
  std::vector<uint16_t> map(256);
  // The entries lie above 255 to show that the decoder keeps their low byte: sample 10 maps to
  // 0x100 + 245 and is stored as 245.
  for (int i = 0; i < 256; ++i) map[size_t(i)] = uint16_t(0x100 + 255 - i);
  const uint8_t run[2] = {3, 10};
  EXPECT_EQ(WaveDecodeMap(run, out.data(), 2, 4, map.data()), 4);
  EXPECT_EQ(out[3], 245);
  // Count 3 means four samples, one more than the three asked for.
  EXPECT_EQ(WaveDecode(run, out.data(), 2, 3, nullptr), -1);
  // 0xFC is -4, a group of four literals, but only two follow. The check after it cuts a run off
  // behind its count byte.
  const uint8_t literal[3] = {0xFC, 1, 2};
  EXPECT_EQ(WaveDecode(literal, out.data(), 3, 10, nullptr), -1);
  EXPECT_EQ(WaveDecode(run, out.data(), 1, 10, nullptr), -1);
}

TEST(WavefrontFormat, RoundTripsEveryLayoutWithLutsAndRectangles) {
  // The two tables undo each other: a colour of 10 is written as 110 and read as (110 + 156) % 256
  // = 10. The fourth channel uses 255 - i both ways, so a matte sent through a colour table would
  // come back wrong.
  Lut out(4, 256, [](int c, int i) { return c == 3 ? 255 - i : (i + 100) % 256; });
  Lut in(4, 256, [](int c, int i) { return c == 3 ? 255 - i : (i + 156) % 256; });
  for (int layout : {0, 1, 2})
    for (bool luts : {false, true}) {
      SCOPED_TRACE("layout " + std::to_string(layout) + (luts ? " with LUTs" : ""));
      IM_Write_LUT(luts ? &out.lut : nullptr);
      IM_Read_LUT(luts ? &in.lut : nullptr);
      Planes src(300, 7, layout);
      paint(src);
      const std::string path = tmp("round.rla");
      // Left, bottom, width and height: pixel (x, y) of the file is pixel (x + 5, y + 1) of the
      // source. At 290 columns a row is longer than one run or literal group can hold.
      const IM_Rect rect{5, 1, 290, 5};
      ASSERT_EQ(IM_WriteRect(path.c_str(), Wave, &src.image, &rect), 0);
      int32_t type = -1, w, h, ch, comp, o = 9;
      ASSERT_EQ(IM_InfoGet(path.c_str(), &type, &w, &h, &ch, &comp, &o, 0), 0);
      EXPECT_EQ(type, Wave);
      EXPECT_EQ(w, 290);
      EXPECT_EQ(h, 5);
      EXPECT_EQ(ch, layout);
      EXPECT_EQ(comp, 1);
      EXPECT_EQ(o, 0);
      // With layout -1 the reader chooses the channels from the file, which the check of
      // back.image.channels relies on.
      Planes back(290, 5, -1);
      ASSERT_EQ(IM_Read(path.c_str(), Wave, &back.image, 0, 0), 0);
      EXPECT_EQ(back.image.channels, layout);
      EXPECT_EQ(back.image.compression, 0);
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 290; ++x) {
          // A BW picture is compared in plane 2 alone, the colour pictures in all three planes.
          for (int b = layout ? 0 : 2; b < 3; ++b)
            ASSERT_EQ(back.at(x, y, b), src.at(x + 5, y + 1, b)) << x << "," << y << " " << b;
          if (layout == 2) {
            ASSERT_EQ(back.a(x, y), src.a(x + 5, y + 1));
          }
        }
    }
  // The LUT settings outlast the calls that use them, so they are cleared before the two tables go
  // out of scope.
  IM_Write_LUT(nullptr);
  IM_Read_LUT(nullptr);
  Planes lzw(3, 3, 1, 2);
  // A file left by an earlier run would make the emptiness check below fail, so it goes first.
  std::remove(tmp("lzw.rla").c_str());
  EXPECT_EQ(IM_Write(tmp("lzw.rla").c_str(), Wave, &lzw.image), 5);
  EXPECT_TRUE(readFile(tmp("lzw.rla")).empty());  // the header and table written before the refusal are dropped
  EXPECT_EQ(IM_Compress(Wave, 0), 1);
}

TEST(WavefrontFormat, SmallFileAndHeaderTexts) {
  // The trailing letters show that the job number is taken from the leading digits: 42 is expected
  // at offset 140.
  setenv("WF_JOB_NUM", "42abc", 1);
  unsetenv("USER");
  Planes one(1, 1, 1);
  one.at(0, 0, 2) = 11, one.at(0, 0, 1) = 22, one.at(0, 0, 0) = 33;
  const std::string path = tmp("one.rla");
  ASSERT_EQ(IM_Write(path.c_str(), Wave, &one.image), 0);
  auto f = readFile(path);
  // 740 header bytes, 4 for the single offset, and three records of 4 bytes each: a 16-bit length
  // of 2, the count 0xFF for one literal, and the sample. Plane 2 is stored first and plane 0
  // last.
  ASSERT_EQ(f.size(), 756u);
  EXPECT_EQ(be::get32(&f[740]), 744u);
  const std::vector<uint8_t> records(f.begin() + 744, f.end());
  EXPECT_EQ(records, (std::vector<uint8_t>{0, 2, 0xFF, 11, 0, 2, 0xFF, 22, 0, 2, 0xFF, 33}));
  for (int at : {0, 2, 4, 6, 8, 10, 12, 14, 18, 22}) EXPECT_EQ(be::get16(&f[size_t(at)]), 0) << at;
  EXPECT_EQ(be::get16(&f[20]), 3);
  // Reads up to the terminating zero. It holds f by reference, so once f is loaded again below it
  // reads the second file's header.
  auto text = [&](int at) { return std::string(reinterpret_cast<const char*>(&f[size_t(at)])); };
  EXPECT_EQ(text(28), "2.2");
  EXPECT_EQ(text(44), "0.670 0.330");
  EXPECT_EQ(text(116), "0.310 0.316");
  EXPECT_EQ(be::get32(&f[140]), 42u);
  char host[256] = "";
  gethostname(host, sizeof host - 1);
  // The host field spans offsets 464 to 495, which leaves 31 characters and a terminator, so a
  // longer name is expected cut.
  EXPECT_EQ(text(464), std::string(host).substr(0, 31));
  EXPECT_EQ(text(496), "");
  const std::string date = text(528);
  ASSERT_EQ(date.size(), 17u) << date;
  EXPECT_EQ(date[3], ' ');
  EXPECT_EQ(date[9], ':');
  EXPECT_EQ(date[12], ' ');
  EXPECT_EQ(text(548), "user defined");
  EXPECT_EQ(text(572), "1.33");
  EXPECT_EQ(text(580), "rgb");
  // Everything else is zero.
  EXPECT_EQ(be::get16(&f[658]), 8);  // bits a channel
  EXPECT_EQ(be::get16(&f[662]), 0);  // bits a matte: none here
  // Half-open ranges between the fields checked above, so stray bytes in the gaps are noticed.
  const std::pair<int, int> zero[] = {{24, 28}, {144, 464}, {585, 658}, {660, 662}, {664, 740}};
  for (auto [from, to] : zero)
    for (int i = from; i < to; ++i) ASSERT_EQ(f[size_t(i)], 0) << i;
  unsetenv("WF_JOB_NUM");
  setenv("USER", "someone", 1);
  Planes rgba(1, 1, 2);
  ASSERT_EQ(IM_Write(path.c_str(), Wave, &rgba.image), 0);
  f = readFile(path);
  EXPECT_EQ(be::get32(&f[140]), 0u);
  EXPECT_EQ(text(496), "someone");
  EXPECT_EQ(text(580), "rgba");
  EXPECT_EQ(be::get16(&f[22]), 1);
  EXPECT_EQ(be::get16(&f[662]), 8);
}

TEST(WavefrontFormat, ActiveWindowMattesAndLayouts) {
  const std::string path = tmp("made.rla");
  // A 6x4 window whose active window is columns 2..3 of rows 1..2; RGBA.
  Made m;
  m.window[1] = 5, m.window[3] = 3;
  m.active[0] = 2, m.active[1] = 3, m.active[2] = 1, m.active[3] = 2;
  m.colours = 3, m.mattes = 1;
  for (int r = 0; r < 2; ++r) {
    std::vector<std::vector<uint8_t>> row;
    // Channel c of stored row r holds 10c + r + 1 and 10c + r + 5. Stored row 0 is picture row y =
    // 1, so the expected values below read 10c + y and 10c + y + 4.
    for (int c = 0; c < 4; ++c) row.push_back(encode({uint8_t(10 * c + r + 1), uint8_t(10 * c + r + 5)}));
    m.rows.push_back(row);
  }
  writeFile(path, rla(m));
  Planes p(6, 4, -1);
  ASSERT_EQ(IM_Read(path.c_str(), Wave, &p.image, 0, 0), 0);
  EXPECT_EQ(p.image.channels, 2);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      const bool inside = y >= 1 && y <= 2 && x >= 2 && x <= 3;
      for (int c = 0; c < 3; ++c)
        EXPECT_EQ(p.at(x, y, 2 - c), inside ? 10 * c + y + (x == 2 ? 0 : 4) : 0) << x << "," << y;
      EXPECT_EQ(p.a(x, y), inside ? 30 + y + (x == 2 ? 0 : 4) : 0);
    }
  // With an input LUT the margins take each channel's map of 0.
  Lut lut(4, 256, [](int c, int i) { return i + c + 1; });
  IM_Read_LUT(&lut.lut);
  ASSERT_EQ(IM_Read(path.c_str(), Wave, &p.image, 0, 0), 0);
  EXPECT_EQ(p.at(0, 0, 2), 1);
  EXPECT_EQ(p.at(5, 1, 1), 2);
  EXPECT_EQ(p.at(2, 1, 0), 3 + 21);
  EXPECT_EQ(p.a(0, 3), 4);
  // Read as BW: the luminance, and the margins' grey zero.
  Planes bw(6, 4, 0);
  ASSERT_EQ(IM_Read(path.c_str(), Wave, &bw.image, 0, 0), 0);
  // The margin's mapped red, green and blue are 1, 2 and 3, giving 1.815, which truncates to 1.
  // The input LUT must therefore stay set until after this read.
  EXPECT_EQ(bw.at(0, 0, 2), uint8_t(0.299f * 1 + 0.587f * 2 + 0.114f * 3));
  IM_Read_LUT(nullptr);
  // RGB read as RGBA: alpha 255 everywhere, the matte never read.
  m.mattes = 0;
  // The matte was the last record of each row; dropping it keeps the data in step with a matte
  // count of 0.
  for (auto& row : m.rows) row.pop_back();
  writeFile(path, rla(m));
  Planes rgba(6, 4, 2);
  ASSERT_EQ(IM_Read(path.c_str(), Wave, &rgba.image, 0, 0), 0);
  EXPECT_EQ(rgba.a(0, 0), 255);
  EXPECT_EQ(rgba.a(3, 2), 255);
  // Storage type 1 passes Info and fails Load with 5; two samples give -1 and 4.
  m.storage = 1;
  writeFile(path, rla(m));
  int32_t type = Wave, w, h, ch, comp, o;
  EXPECT_EQ(IM_InfoGet(path.c_str(), &type, &w, &h, &ch, &comp, &o, 0), 0);
  EXPECT_EQ(comp, 1);
  EXPECT_EQ(IM_Read(path.c_str(), Wave, &rgba.image, 0, 0), 5);
  m.storage = 0, m.colours = 2;
  writeFile(path, rla(m));
  EXPECT_EQ(IM_InfoGet(path.c_str(), &type, &w, &h, &ch, &comp, &o, 0), 0);
  EXPECT_EQ(ch, -1);
  // The call before named the format and passed. With -1 the format has to be recognised from the
  // file, and two samples a pixel are then not accepted.
  type = -1;
  EXPECT_EQ(IM_InfoGet(path.c_str(), &type, &w, &h, &ch, &comp, &o, 0), 17);
  EXPECT_EQ(IM_Read(path.c_str(), Wave, &rgba.image, 0, 0), 4);
}

// Lengths, windows and offsets a file may lie about: 12, never a touch outside the buffers.
TEST(WavefrontFormat, CraftedFilesAreRefused) {
  const std::string path = tmp("crafted.rla");
  auto base = [] {
    Made m;
    m.window[1] = 3, m.window[3] = 1;
    m.active[1] = 3, m.active[3] = 1;
    m.colours = 1;
    m.rows = {{encode({1, 2, 3, 4})}, {encode({5, 6, 7, 8})}};
    return m;
  };
  Planes p(4, 2, 0);
  // The unchanged file must read without error first; otherwise the 12 expected from each case
  // below would prove nothing about its change.
  writeFile(path, rla(base()));
  ASSERT_EQ(IM_Read(path.c_str(), Wave, &p.image, 0, 0), 0);
  EXPECT_EQ(p.at(3, 1, 2), 8);
  struct Case {
    const char* what;
    void (*change)(Made&);
  } cases[] = {
      {"record of length 0", [](Made& m) { m.lengths = {0}; }},
      {"length beyond the encoded buffer", [](Made& m) { m.lengths = {9}; }},
      {"negative length", [](Made& m) { m.lengths = {-3}; }},
      {"data past the active width", [](Made& m) { m.rows[0][0] = {9, 1}; }},
      {"literal group past its record", [](Made& m) { m.rows[0][0] = {0xF0, 1, 2}; }},
      {"record ending short of the active width", [](Made& m) { m.rows[1][0] = encode({5, 6}); }},
      {"active window left of the window", [](Made& m) { m.active[0] = -2; }},
      {"active window right of the window", [](Made& m) { m.active[1] = 9; }},
      {"active window above the window", [](Made& m) { m.active[3] = 5; }},
      {"empty active window", [](Made& m) { m.active[0] = 3, m.active[1] = 1; }},
      {"offset past the end", [](Made& m) { m.offsets = {0x7FFFFFF0}; }},
      {"negative offset", [](Made& m) { m.offsets = {-100}; }},
      {"table cut short", [](Made& m) { m.rows.clear(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a new base and spoils one thing. For instance {9, 1} is a run of ten
    // samples for a row of four, and 0xF0 announces 16 literals where two follow.
    Made m = base();
    c.change(m);
    writeFile(path, rla(m));
    EXPECT_EQ(IM_Read(path.c_str(), Wave, &p.image, 0, 0), 12);
  }
  // A row of noise 32,700 wide encodes to more than a 16-bit length can say: refused.
  Planes wide(32700, 1, 0);
  std::mt19937 rng(1);
  // Random bytes stay almost wholly literal, so the row grows to about 32,700 + 258 count bytes =
  // 32,958, above the signed 16-bit limit of 32,767. The flat picture of the same width shows that
  // the width alone is not refused.
  for (auto& v : wide.data) v = uint8_t(rng());
  EXPECT_EQ(IM_Write(path.c_str(), Wave, &wide.image), 13);
  Planes flat(32700, 1, 0);
  EXPECT_EQ(IM_Write(path.c_str(), Wave, &flat.image), 0);
}

TEST(WavefrontFormat, IndependentReadersSeeTheSourcePixels) {
  Planes src(37, 9, 2);
  paint(src);
  const std::string path = tmp("ours.rla");
  ASSERT_EQ(IM_Write(path.c_str(), Wave, &src.image), 0);
  auto check = [&](const std::vector<int>& px, const char* who) {
    SCOPED_TRACE(who);
    // Stops before any indexing if the reader returned another number of values than four per
    // pixel.
    ASSERT_EQ(px.size(), size_t(37 * 9 * 4));
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 37; ++x) {
        // The reader lists the top row first while src counts rows from the bottom, so y = 0 is
        // found in row 8, starting at value 4 * 296.
        const int* q = &px[size_t(4 * ((8 - y) * 37 + x))];
        ASSERT_EQ(q[0], src.at(x, y, 2)) << x << "," << y;
        ASSERT_EQ(q[1], src.at(x, y, 1));
        ASSERT_EQ(q[2], src.at(x, y, 0));
        ASSERT_EQ(q[3], src.a(x, y));
      }
  };
  // ImageMagick's reader of this format refuses these files ("corrupt image"), so only
  // OpenImageIO checks them.
  if (!have("oiiotool")) GTEST_SKIP() << "OpenImageIO is not installed";
  check(oiioPixels(path), "OpenImageIO");
}

TEST(WavefrontFormat, DamagedFilesGiveCodes) {
  Planes src(60, 6, 2);
  paint(src);
  const std::string path = tmp("good.rla"), bad = tmp("bad.rla");
  ASSERT_EQ(IM_Write(path.c_str(), Wave, &src.image), 0);
  const auto good = readFile(path);
  // The fixed seed makes the damage repeat from run to run, so the round number in a failure is
  // enough to find the case again.
  std::mt19937 rng(13);
  for (int round = 0; round < 400; ++round) {
    auto f = damage(good, rng, 36, round);
    // Also aim at the offsets table and the first record lengths.
    f[(740 + rng() % 40) % f.size()] = uint8_t(rng());
    writeFile(bad, f);
    int32_t type = -1, w, h, ch, comp, o;
    IM_InfoGet(bad.c_str(), &type, &w, &h, &ch, &comp, &o, 0);
    Planes p(60, 6, -1);
    const int code = IM_Read(bad.c_str(), Wave, &p.image, 0, 0);
    // Damage may leave a readable file, so success counts as well as an error code; what matters
    // is that the call returns with a code in this range.
    EXPECT_TRUE(code >= 0 && code <= 19) << round;
  }
}

}  // namespace
