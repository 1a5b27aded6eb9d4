// Softimage pictures: written and read back, the header bytes, the mixed and pure coders,
// the name rules, hand-made files of several packets, refused packet lists, OpenImageIO's
// reader, and damaged files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "imagefiles/f_softimage.h"
#include "imagefiles/softpicture.h"
#include "platform/bytes/bigendian.h"
#include "tests/imagefiles/formats.h"

using namespace formats;

namespace {

constexpr int Soft = 4;

struct Packet {
  uint8_t type, mask;
};

// A picture file: header, the packets chained in order, then the scanline bytes as given.
std::vector<uint8_t> pic(int w, int h, const std::vector<Packet>& packets,
                         const std::vector<uint8_t>& data) {
  std::vector<uint8_t> f(104, 0);
  be::put32(&f[0], PictureMagic);
  be::put32(&f[88], PictureId);
  be::put16(&f[92], uint16_t(w));
  be::put16(&f[94], uint16_t(h));
  be::putf32(&f[96], 1.0f);
  for (size_t i = 0; i < packets.size(); ++i)
    f.insert(f.end(), {uint8_t(i + 1 < packets.size()), 8, packets[i].type, packets[i].mask});
  f.insert(f.end(), data.begin(), data.end());
  return f;
}

// Scanline coders over pixels of three channels given as (r, g, b) triples.
std::vector<uint8_t> mixed(const std::vector<std::array<uint8_t, 3>>& px, bool pure = false) {
  std::vector<uint8_t> c[3];
  for (const auto& p : px)
    for (int k = 0; k < 3; ++k) c[k].push_back(p[size_t(k)]);
  const uint8_t* channels[3] = {c[0].data(), c[1].data(), c[2].data()};
  std::vector<uint8_t> out(px.size() * 4 + 8);
  const int32_t w = int32_t(px.size());
  out.resize(size_t(pure ? SoftEncodePure(w, 3, channels, out.data())
                         : SoftEncodeMixed(w, 3, channels, out.data())));
  return out;
}

TEST(SoftimageFormat, MixedAndPureCoders) {
  using Px = std::array<uint8_t, 3>;
  const Px p{1, 2, 3}, q{4, 5, 6};
  auto distinct = [](int n) {
    std::vector<Px> v;
    for (int i = 0; i < n; ++i) v.push_back(Px{uint8_t(i), uint8_t(i >> 8), 7});
    return v;
  };
  std::vector<uint8_t> literal129 = {127};
  for (int i = 0; i < 128; ++i) literal129.insert(literal129.end(), {uint8_t(i), 0, 7});
  literal129.insert(literal129.end(), {0, 128, 0, 7});
  struct Case {
    const char* what;
    std::vector<Px> pixels;
    std::vector<uint8_t> code;
  } cases[] = {
      {"one pixel", {p}, {0, 1, 2, 3}},
      {"127 equal", std::vector<Px>(127, p), {254, 1, 2, 3}},
      {"128 equal", std::vector<Px>(128, p), {128, 0, 128, 1, 2, 3}},
      {"129 distinct", distinct(129), literal129},
      {"two equal, one different", {p, p, q}, {129, 1, 2, 3, 0, 4, 5, 6}},
      {"a literal ending in a repeat", {q, p, p, p}, {0, 4, 5, 6, 130, 1, 2, 3}},
      {"70000 equal", std::vector<Px>(70000, p), {128, 255, 255, 1, 2, 3, 128, 17, 113, 1, 2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(mixed(c.pixels), c.code);
    // The reader gives the pixels back.
    const std::string path = tmp("line.bin");
    writeFile(path, c.code);
    FILE* f = std::fopen(path.c_str(), "rb");
    std::vector<uint8_t> r(c.pixels.size()), g(r.size()), b(r.size());
    uint8_t* channels[3] = {r.data(), g.data(), b.data()};
    EXPECT_EQ(channelsReadMixed(f, int32_t(r.size()), 3, channels), 1);
    std::fclose(f);
    for (size_t i = 0; i < r.size(); ++i) {
      ASSERT_EQ(r[i], c.pixels[i][0]) << i;
      ASSERT_EQ(b[i], c.pixels[i][2]) << i;
    }
  }
  EXPECT_EQ(mixed(std::vector<Px>(600, p), true),
            (std::vector<uint8_t>{255, 1, 2, 3, 255, 1, 2, 3, 90, 1, 2, 3}));
  EXPECT_EQ(mixed({p, q, q}, true), (std::vector<uint8_t>{1, 1, 2, 3, 2, 4, 5, 6}));
  // A group passing the row's end stops the row and leaves the rest of the file unread.
  const std::string path = tmp("over.bin");
  writeFile(path, {131, 9, 9, 9, 0, 1, 1, 1});
  FILE* f = std::fopen(path.c_str(), "rb");
  uint8_t r[3], g[3], b[3];
  uint8_t* channels[3] = {r, g, b};
  EXPECT_EQ(channelsReadMixed(f, 3, 3, channels), 0);
  EXPECT_EQ(std::fgetc(f), EOF);
  std::fclose(f);
}

TEST(SoftimageFormat, RoundTripsWithLutsRectanglesAndTheHeader) {
  Lut out(4, 256, [](int c, int i) { return c == 3 ? i : 255 - i; });
  Lut in(4, 256, [](int c, int i) { return c == 3 ? i : 255 - i; });
  for (int layout : {1, 2})
    for (bool luts : {false, true}) {
      SCOPED_TRACE("layout " + std::to_string(layout) + (luts ? " with LUTs" : ""));
      IM_Write_LUT(luts ? &out.lut : nullptr);
      IM_Read_LUT(luts ? &in.lut : nullptr);
      Planes src(200, 11, layout);
      paint(src);
      const std::string path = tmp("round");
      const IM_Rect rect{6, 2, 190, 7};
      ASSERT_EQ(IM_WriteRect(path.c_str(), Soft, &src.image, &rect), 0);
      EXPECT_EQ(access(path.c_str(), F_OK), -1);
      int32_t type = -1, w, h, ch, comp, o = -5;
      ASSERT_EQ(IM_InfoGet(path.c_str(), &type, &w, &h, &ch, &comp, &o, 0), 0);
      EXPECT_EQ(type, Soft);
      EXPECT_EQ(w, 190);
      EXPECT_EQ(h, 7);
      EXPECT_EQ(ch, layout);
      EXPECT_EQ(comp, -1);
      EXPECT_EQ(o, 2);
      Planes back(190, 7, -1);
      ASSERT_EQ(IM_Read((path + ".pic").c_str(), Soft, &back.image, 0, 0), 0);
      EXPECT_EQ(back.image.channels, layout);
      EXPECT_EQ(back.image.compression, -1);
      for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 190; ++x) {
          for (int b = 0; b < 3; ++b)
            ASSERT_EQ(back.at(x, y, b), src.at(x + 6, y + 2, b)) << x << "," << y << " " << b;
          if (layout == 2) {
            ASSERT_EQ(back.a(x, y), src.a(x + 6, y + 2));
          }
        }
    }
  IM_Write_LUT(nullptr);
  IM_Read_LUT(nullptr);
  // The header of an RGBA picture with an aspect of 0.9.
  IM_SoftSetAspect(0.9f);
  Planes rgba(3, 2, 2);
  const std::string path = tmp("head.pic");
  ASSERT_EQ(IM_Write(path.c_str(), Soft, &rgba.image), 0);
  IM_SoftSetAspect(1.0f);
  auto f = readFile(path);
  ASSERT_GE(f.size(), 112u);
  EXPECT_EQ(be::get32(&f[0]), PictureMagic);
  EXPECT_EQ(be::get32(&f[4]), 0u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[8])), "No comment...");
  for (int i = 8 + 13; i < 88; ++i) ASSERT_EQ(f[size_t(i)], 0) << i;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[88]), 4), "PICT");
  EXPECT_EQ(be::get16(&f[92]), 3);
  EXPECT_EQ(be::get16(&f[94]), 2);
  EXPECT_EQ(be::getf32(&f[96]), 0.9f);
  EXPECT_EQ(be::get16(&f[100]), 3);
  EXPECT_EQ(be::get16(&f[102]), 0);
  EXPECT_EQ(std::vector<uint8_t>(f.begin() + 104, f.begin() + 112),
            (std::vector<uint8_t>{1, 8, 2, 0xE0, 0, 8, 2, 0x10}));
  // Two rows of three black pixels, colour then alpha packet: 130 and the pixel each.
  EXPECT_EQ(std::vector<uint8_t>(f.begin() + 112, f.end()),
            (std::vector<uint8_t>{130, 0, 0, 0, 130, 0, 130, 0, 0, 0, 130, 0}));
  // BW, compression 2; compression 1 writes what 0 writes.
  Planes bw(3, 2, 0);
  EXPECT_EQ(IM_Write(path.c_str(), Soft, &bw.image), 4);
  rgba.image.compression = 2;
  EXPECT_EQ(IM_Write(path.c_str(), Soft, &rgba.image), 5);
  paint(rgba);
  rgba.image.compression = 1;
  ASSERT_EQ(IM_Write(path.c_str(), Soft, &rgba.image), 0);
  const auto one = readFile(path);
  rgba.image.compression = 0;
  ASSERT_EQ(IM_Write(path.c_str(), Soft, &rgba.image), 0);
  EXPECT_EQ(readFile(path), one);
  EXPECT_EQ(IM_Compress(Soft, 1), 0);
}

TEST(SoftimageFormat, NameRules) {
  struct Case {
    const char* name;
    const char* used;
  } cases[] = {
      {"a.pic", "a.pic"},   {"pic", "pic.pic"},          {"x.PIC", "x.PIC.pic"},
      {".pic", ".pic.pic"}, {"frame.0001", "frame.0001.pic"},
  };
  for (const auto& c : cases) {
    char out[SoftNameSize];
    ASSERT_TRUE(SoftFileName(c.name, out));
    EXPECT_STREQ(out, c.used);
  }
  char out[SoftNameSize];
  EXPECT_TRUE(SoftFileName(std::string(251, 'n').c_str(), out));
  EXPECT_FALSE(SoftFileName(std::string(252, 'n').c_str(), out));
  EXPECT_TRUE(SoftFileName((std::string(251, 'n') + ".pic").c_str(), out));
  // Info, Load and Save on frame.0001 work on frame.0001.pic.
  Planes p(2, 2, 1);
  const std::string base = tmp("frame.0001");
  ASSERT_EQ(IM_Write(base.c_str(), Soft, &p.image), 0);
  EXPECT_EQ(access((base + ".pic").c_str(), F_OK), 0);
  int32_t type = Soft, w, h, ch, comp, o;
  EXPECT_EQ(IM_InfoGet(base.c_str(), &type, &w, &h, &ch, &comp, &o, 0), 0);
  EXPECT_EQ(IM_Read(base.c_str(), Soft, &p.image, 0, 0), 0);
  EXPECT_EQ(IM_Read(tmp(std::string(300, 'n')).c_str(), Soft, &p.image, 0, 0), 10);
}

// The name with ".pic" added is not the one the library checked: a FIFO there is never opened
// (with no writer the open would wait for ever) by Info, detection or Read. The FIFO holds a
// whole picture and the test keeps both its ends open, so nothing waits either way.
TEST(SoftimageFormat, APictureNameThatIsAFifoIsNotOpened) {
  const std::string base = tmp("fifo-frame"), fifo = base + ".pic";
  const std::vector<uint8_t> bytes = pic(1, 1, {{PacketRaw, 0xE0}}, {10, 20, 30});
  for (int call = 0; call < 3; ++call) {  // Info with the format, detection, Read
    SCOPED_TRACE(call);
    unlink(base.c_str());
    unlink(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int fd = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    Planes p(2, 2, 1);
    int32_t type = call == 0 ? Soft : -1, w, h, ch, comp, o;
    const int code = call == 2 ? IM_Read(base.c_str(), Soft, &p.image, 0, 0)
                               : IM_InfoGet(base.c_str(), &type, &w, &h, &ch, &comp, &o, 0);
    EXPECT_NE(code, 0);
    int left = -1;
    ASSERT_EQ(ioctl(fd, FIONREAD, &left), 0);
    EXPECT_EQ(left, int(bytes.size())) << "the FIFO was read";
    close(fd);
    unlink(fifo.c_str());
  }
}

TEST(SoftimageFormat, PacketLayouts) {
  const std::string path = tmp("made.pic");
  // Red and green raw, blue pure; 3x2, top row first.
  writeFile(path, pic(3, 2, {{0, 0xC0}, {1, 0x20}},
                      {1, 2, 3, 4, 5, 6, 3, 9,   // top row: (1,2) (3,4) (5,6); blue 9
                       7, 7, 7, 7, 7, 7, 2, 8, 1, 5}));
  int32_t type = Soft, w, h, ch, comp, o;
  ASSERT_EQ(IM_InfoGet(path.c_str(), &type, &w, &h, &ch, &comp, &o, 0), 0);
  EXPECT_EQ(ch, 1);
  Planes p(3, 2, 2);
  ASSERT_EQ(IM_Read(path.c_str(), Soft, &p.image, 0, 0), 0);
  EXPECT_EQ(p.at(0, 1, 2), 1);
  EXPECT_EQ(p.at(2, 1, 1), 6);
  EXPECT_EQ(p.at(1, 1, 0), 9);
  EXPECT_EQ(p.at(1, 0, 0), 8);
  EXPECT_EQ(p.at(2, 0, 0), 5);
  EXPECT_EQ(p.a(2, 0), 255);  // no alpha in the file
  // A rectangle at source y 0 reads the bottom rows: the first scanlines are skipped.
  Planes one(3, 1, 1);
  const IM_Rect bottom{0, 0, 3, 1};
  ASSERT_EQ(IM_ReadRect(path.c_str(), Soft, &one.image, 0, 0, &bottom), 0);
  EXPECT_EQ(one.at(0, 0, 2), 7);
  // Only red and green: Info passes with -1, Load refuses with 4.
  writeFile(path, pic(1, 1, {{0, 0xC0}}, {1, 2}));
  EXPECT_EQ(IM_InfoGet(path.c_str(), &type, &w, &h, &ch, &comp, &o, 0), 0);
  EXPECT_EQ(ch, -1);
  EXPECT_EQ(IM_Read(path.c_str(), Soft, &p.image, 0, 0), 4);
  // A channel named twice would fill its one row twice over: refused with 8.
  writeFile(path, pic(3, 1, {{0, 0xE0}, {0, 0x90}, {0, 0x10}}, std::vector<uint8_t>(30, 1)));
  EXPECT_EQ(IM_InfoGet(path.c_str(), &type, &w, &h, &ch, &comp, &o, 0), 8);
  EXPECT_EQ(IM_Read(path.c_str(), Soft, &p.image, 0, 0), 8);
  EXPECT_EQ(pictureReadFile(path.c_str()), nullptr);
  // The file ending inside the packet list, a wrong id or magic: 10.
  auto cut = pic(1, 1, {{0, 0xE0}, {0, 0x10}}, {});
  cut.resize(cut.size() - 2);
  const std::pair<const char*, std::vector<uint8_t>> refused[] = {
      {"packet list cut", cut},
      {"chained to nothing", [] { auto f = pic(1, 1, {{0, 0xE0}, {0, 0x10}}, {}); f.resize(f.size() - 4); return f; }()},
      {"id", [] { auto f = pic(1, 1, {{0, 0xE0}}, {1, 2, 3}); f[88] = 'X'; return f; }()},
      {"magic", [] { auto f = pic(1, 1, {{0, 0xE0}}, {1, 2, 3}); f[0] = 0; return f; }()},
  };
  for (const auto& [what, bytes] : refused) {
    SCOPED_TRACE(what);
    writeFile(path, bytes);
    EXPECT_EQ(IM_InfoGet(path.c_str(), &type, &w, &h, &ch, &comp, &o, 0), 10);
    EXPECT_EQ(IM_Read(path.c_str(), Soft, &p.image, 0, 0), 10);
  }
  // A scanline that does not decode ends the file without failing the read; the rows after
  // it are zero.
  writeFile(path, pic(2, 2, {{2, 0xE0}}, {131, 9, 9, 9, 1, 5, 5, 5, 6, 6, 6}));
  Planes two(2, 2, 1);
  two.at(0, 0, 2) = 44;
  EXPECT_EQ(IM_Read(path.c_str(), Soft, &two.image, 0, 0), 0);
  EXPECT_EQ(two.at(0, 0, 2), 0);
  // A packet of a kind with no data reads its channels as zero, in the first row and after a
  // row that held other values; so does a first scanline cut short or not decodable, whatever
  // an earlier file or the fresh rows held. The whole-picture reader keeps the pixels decoded
  // before the cut (`kept`, -1: not checked) and has zero after them.
  const struct {
    const char* what;
    std::vector<Packet> packets;
    std::vector<uint8_t> data;
    int channels;
    int kept = -1;
  } noData[] = {
      {"colour packet of kind 5", {{5, 0xE0}}, {}, 1, 0},
      {"alpha packet of kind 7 after raw colour", {{0, 0xE0}, {7, 0x10}}, {1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6}, 2},
      {"raw, no data", {{0, 0xE0}}, {}, 1, 0},
      {"raw, cut after a pixel", {{0, 0xE0}}, {1, 2, 3}, 1, 1},
      {"raw, cut inside a pixel", {{0, 0xE0}}, {1, 2, 3, 4}, 1},
      {"pure, no data", {{1, 0xE0}}, {}, 1, 0},
      {"pure, cut after a run", {{1, 0xE0}}, {1, 9, 9, 9}, 1, 1},
      {"mixed, no data", {{2, 0xE0}}, {}, 1, 0},
      {"mixed, repeat past the row", {{2, 0xE0}}, {131, 9, 9, 9}, 1, 0},
      {"mixed, cut inside a literal", {{2, 0xE0}}, {1, 9, 9, 9}, 1, 1},
  };
  const std::vector<uint8_t> earlier(12, 0x66);
  for (const auto& c : noData) {
    SCOPED_TRACE(c.what);
    writeFile(path, pic(2, 2, {{0, 0xE0}}, earlier));
    Planes seen(2, 2, 1);
    ASSERT_EQ(IM_Read(path.c_str(), Soft, &seen.image, 0, 0), 0);
    ASSERT_EQ(seen.at(1, 0, 0), 0x66);
    writeFile(path, pic(2, 2, c.packets, c.data));
    if (c.kept >= 0) {
      Picture* q = pictureReadFile(path.c_str());
      ASSERT_NE(q, nullptr);
      for (int px = c.kept; px < 4; ++px)
        for (int b = 0; b < 3; ++b) EXPECT_EQ(q->planes[b][px], 0) << "whole picture, pixel " << px << " byte " << b;
      pictureDispose(&q);
    }
    Planes q(2, 2, c.channels);
    ASSERT_EQ(IM_Read(path.c_str(), Soft, &q.image, 0, 0), 0);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) {
        if (c.channels == 1)
          for (int b = 0; b < 3; ++b) EXPECT_EQ(q.at(x, y, b), 0) << x << "," << y << " byte " << b;
        else
          EXPECT_EQ(q.a(x, y), 0) << x << "," << y;
      }
  }
  // The whole-picture reader gives every named channel a plane.
  writeFile(path, pic(2, 1, {{0, 0x80}, {1, 0x70}}, {3, 4, 2, 5, 6, 7}));
  Picture* whole = pictureReadFile(path.c_str());
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(whole->planes[0][1], 4);
  EXPECT_EQ(whole->planes[3][1], 7);
  pictureDispose(&whole);
  EXPECT_EQ(whole, nullptr);
}

TEST(SoftimageFormat, OpenImageIOReadsOurFiles) {
  if (!have("oiiotool")) GTEST_SKIP() << "OpenImageIO is not installed";
  Planes src(150, 9, 2);
  paint(src);
  const std::string path = tmp("ours.pic");
  ASSERT_EQ(IM_Write(path.c_str(), Soft, &src.image), 0);
  const auto px = oiioPixels(path);
  ASSERT_EQ(px.size(), size_t(150 * 9 * 4));
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 150; ++x) {
      const int* q = &px[size_t(4 * ((8 - y) * 150 + x))];
      ASSERT_EQ(q[0], src.at(x, y, 2)) << x << "," << y;
      ASSERT_EQ(q[1], src.at(x, y, 1));
      ASSERT_EQ(q[2], src.at(x, y, 0));
      ASSERT_EQ(q[3], src.a(x, y));
    }
}

TEST(SoftimageFormat, DamagedFilesGiveCodes) {
  Planes src(60, 6, 2);
  paint(src);
  const std::string path = tmp("good.pic"), bad = tmp("bad.pic");
  ASSERT_EQ(IM_Write(path.c_str(), Soft, &src.image), 0);
  const auto good = readFile(path);
  std::mt19937 rng(19);
  for (int round = 0; round < 300; ++round) {
    auto f = damage(good, rng, 112, round);
    writeFile(bad, f);
    int32_t type = -1, w, h, ch, comp, o;
    IM_InfoGet(bad.c_str(), &type, &w, &h, &ch, &comp, &o, 0);
    Planes p(60, 6, -1);
    const int code = IM_Read(bad.c_str(), Soft, &p.image, 0, 0);
    EXPECT_TRUE(code >= 0 && code <= 19) << round;
    if (Picture* q = pictureReadFile(bad.c_str())) pictureDispose(&q);
  }
}

}  // namespace
