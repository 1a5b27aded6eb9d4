// TDI pictures: written and read back, a 100 x 70 file field by field, tilings, the packer,
// flags and byte orders, depth and 16-bit files, an output that cannot seek, crafted tiles
// and chunks, bands cut from the bottom, names that are no regular file, OpenImageIO's
// reader, and damaged files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <thread>

#include "imagefiles/f_tdi.h"
#include "platform/bytes/bigendian.h"
#include "platform/tdi/tdi.h"
#include "tests/imagefiles/formats.h"

using namespace formats;

namespace {

constexpr int Tdi = 6;

struct Chunk {
  std::string tag;
  uint32_t size;
  size_t data;
};

// The chunks of a container from `pos` to `end`, padded to 4 bytes. A group whose size was
// never rewritten is entered: its chunks follow it in the list.
std::vector<Chunk> chunks(const std::vector<uint8_t>& f, size_t pos, size_t end) {
  std::vector<Chunk> out;
  while (pos + 8 <= end) {
    Chunk c{std::string(reinterpret_cast<const char*>(&f[pos]), 4), be::get32(&f[pos + 4]), pos + 8};
    out.push_back(c);
    const size_t n = c.size == 0x80000002u ? 4 : c.size >= 0x80000000u ? 0 : c.size;
    pos = c.data + (n + 3) / 4 * 4;
  }
  return out;
}

std::string text(const std::vector<uint8_t>& f, const Chunk& c) {
  return std::string(reinterpret_cast<const char*>(&f[c.data]), c.size);
}

struct Rect {
  int x1, y1, x2, y2;
  bool operator==(const Rect&) const = default;
};

// The tile chunks of a file of ours with their rectangles and pixel data lengths.
struct Parsed {
  std::vector<Chunk> top, bitmap;
  uint32_t width, height, flags, tiles, compression;
  std::vector<Rect> rects;
  std::vector<uint32_t> lengths;
};

Parsed parse(const std::vector<uint8_t>& f) {
  Parsed p{};
  p.top = chunks(f, 12, f.size());
  for (const auto& c : p.top) {
    if (c.tag == "TBHD") {
      p.width = be::get32(&f[c.data]);
      p.height = be::get32(&f[c.data + 4]);
      p.flags = be::get32(&f[c.data + 12]);
      p.tiles = be::get32(&f[c.data + 16]);
      p.compression = be::get32(&f[c.data + 20]);
    }
    if (c.tag == "FOR4" && c.size < 0x80000000u) p.bitmap = chunks(f, c.data + 4, c.data + c.size);
  }
  for (const auto& c : p.bitmap)
    if (c.tag == "RGBA") {
      const uint8_t* q = &f[c.data];
      p.rects.push_back({be::get16(q), be::get16(q + 2), be::get16(q + 4), be::get16(q + 6)});
      p.lengths.push_back(c.size - 8);
    }
  return p;
}

// A hand-made file: TBHD fields, then the bitmap chunks given as tag and data.
std::vector<uint8_t> made(uint32_t w, uint32_t h, uint32_t flags,
                          const std::vector<std::pair<std::string, std::vector<uint8_t>>>& tiles,
                          const char* bitmapType = "TBMP") {
  be::Writer out;
  auto chunk = [](be::Writer& o, const std::string& tag, const std::vector<uint8_t>& data) {
    o.bytes(tag.data(), 4);
    o.u32(uint32_t(data.size()));
    o.bytes(data.data(), data.size());
    o.zeros((4 - data.size() % 4) % 4);
  };
  be::Writer head;
  head.u32(w), head.u32(h), head.u16(1), head.u16(1), head.u32(flags), head.u32(1), head.u32(1);
  be::Writer bitmap;
  bitmap.bytes(bitmapType, 4);
  for (const auto& [tag, data] : tiles) chunk(bitmap, tag, data);
  bitmap.bytes("GEND", 4), bitmap.u32(0x80000000u);
  be::Writer body;
  body.bytes("CIMG", 4);
  chunk(body, "TBHD", head.data());
  chunk(body, "FOR4", bitmap.data());
  body.bytes("GEND", 4), body.u32(0x80000000u);
  chunk(out, "FOR4", body.data());
  return out.take();
}

std::vector<uint8_t> tile(int x1, int y1, int x2, int y2, const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> t(8 + pixels.size());
  be::put16(&t[0], uint16_t(x1));
  be::put16(&t[2], uint16_t(y1));
  be::put16(&t[4], uint16_t(x2));
  be::put16(&t[6], uint16_t(y2));
  std::copy(pixels.begin(), pixels.end(), t.begin() + 8);
  return t;
}

// The pixels of a tile's data (raw or packed) back in interleaved order.
std::vector<uint8_t> interleaved(const std::vector<uint8_t>& f, const Chunk& c, int channels) {
  const size_t n = c.size - 8, pixels = [&] {
    const uint8_t* q = &f[c.data];
    return size_t(be::get16(q + 4) - be::get16(q) + 1) * size_t(be::get16(q + 6) - be::get16(q + 2) + 1);
  }();
  std::vector<uint8_t> planar(pixels * size_t(channels));
  if (n == planar.size()) return std::vector<uint8_t>(f.begin() + long(c.data + 8), f.begin() + long(c.data + 8 + n));
  EXPECT_TRUE(TdiUnpack(&f[c.data + 8], n, planar.data(), planar.size()));
  std::vector<uint8_t> out(planar.size());
  for (size_t i = 0; i < pixels; ++i)
    for (int k = 0; k < channels; ++k) out[i * size_t(channels) + size_t(k)] = planar[size_t(k) * pixels + i];
  return out;
}

TEST(TdiFormat, HundredBySeventyFieldByField) {
  setenv("LOGNAME", "tester", 1);
  Planes src(100, 70, 1);
  paint(src);
  const std::string path = tmp("a.tdi");
  ASSERT_EQ(IM_Write(path.c_str(), Tdi, &src.image), 0);
  const auto f = readFile(path);
  ASSERT_GE(f.size(), 12u);
  EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "FOR4");
  EXPECT_EQ(be::get32(&f[4]), f.size() - 8);
  EXPECT_EQ(std::string(f.begin() + 8, f.begin() + 12), "CIMG");
  const Parsed p = parse(f);
  ASSERT_EQ(p.top.size(), 5u);
  EXPECT_EQ(p.top[0].tag, "AUTH");
  struct utsname u;
  ASSERT_EQ(uname(&u), 0);
  char host[256] = "";
  gethostname(host, sizeof host - 1);
  EXPECT_EQ(text(f, p.top[0]), std::string("tester on ") + host + ", " + u.sysname + " " +
                                   u.release + " " + u.machine);
  EXPECT_EQ(p.top[1].tag, "DATE");
  const std::string date = text(f, p.top[1]);
  ASSERT_EQ(date.size(), 24u) << date;
  EXPECT_EQ(date[3], ' ');
  EXPECT_EQ(date[13], ':');
  EXPECT_EQ(p.top[2].tag, "TBHD");
  EXPECT_EQ(p.top[2].size, 24u);
  EXPECT_EQ(p.width, 100u);
  EXPECT_EQ(p.height, 70u);
  EXPECT_EQ(be::get16(&f[p.top[2].data + 8]), 1);
  EXPECT_EQ(be::get16(&f[p.top[2].data + 10]), 1);
  EXPECT_EQ(p.flags, 1u);
  EXPECT_EQ(p.tiles, 4u);
  EXPECT_EQ(p.compression, 1u);
  EXPECT_EQ(p.top[3].tag, "FOR4");
  EXPECT_EQ(std::string(f.begin() + long(p.top[3].data), f.begin() + long(p.top[3].data + 4)), "TBMP");
  EXPECT_EQ(p.top[4].tag, "GEND");
  EXPECT_EQ(p.top[4].size, 0x80000000u);
  EXPECT_EQ(p.top[4].data, f.size());
  const std::vector<Rect> rects = {{0, 6, 63, 69}, {64, 6, 99, 69}, {0, 0, 63, 5}, {64, 0, 99, 5}};
  EXPECT_EQ(p.rects, rects);
  ASSERT_EQ(p.bitmap.size(), 5u);
  EXPECT_EQ(p.bitmap[4].tag, "GEND");
  EXPECT_EQ(p.bitmap[4].data, p.top[3].data + p.top[3].size);
  // Each tile's pixels from its lowest row up, blue, green, red.
  for (size_t t = 0; t < 4; ++t) {
    const auto px = interleaved(f, p.bitmap[t], 3);
    const Rect& r = rects[t];
    size_t i = 0;
    for (int y = r.y1; y <= r.y2; ++y)
      for (int x = r.x1; x <= r.x2; ++x, i += 3)
        for (int b = 0; b < 3; ++b) ASSERT_EQ(px[i + size_t(b)], src.at(x, y, b)) << t << " " << x << "," << y;
  }
  unsetenv("LOGNAME");
  ASSERT_EQ(IM_Write(path.c_str(), Tdi, &src.image), 0);
  EXPECT_EQ(text(readFile(path), parse(readFile(path)).top[0]).substr(0, 11), "Unknown on ");
}

TEST(TdiFormat, TilingsPackingAndLayouts) {
  // 5000 wide: tiles of 256 x 64, the last one ending at column 4999.
  Planes wide(5000, 3, 0);
  const std::string path = tmp("t.tdi");
  ASSERT_EQ(IM_Write(path.c_str(), Tdi, &wide.image), 0);
  Parsed p = parse(readFile(path));
  EXPECT_EQ(p.tiles, 20u);
  ASSERT_EQ(p.rects.size(), 20u);
  EXPECT_EQ(p.rects[0], (Rect{0, 0, 255, 2}));
  EXPECT_EQ(p.rects[19], (Rect{4864, 0, 4999, 2}));
  const std::pair<uint32_t, uint32_t> sizes[] = {{1, 64}, {4096, 64}, {4097, 256}, {8192, 256},
                                                 {8193, 1024}, {16384, 1024}, {16385, 2048}};
  for (auto [width, tw] : sizes) {
    uint32_t w, h;
    TdiTileSize(width, &w, &h);
    EXPECT_EQ(w, tw) << width;
    EXPECT_EQ(h, tw == 64 || tw == 256 ? 64u : tw == 1024 ? 32u : 16u);
  }
  // A flat tile is packed into repeat packets of 128; a noise tile is raw.
  Planes flat(128, 64, 1);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 128; ++x)
      for (int b = 0; b < 3; ++b) flat.at(x, y, b) = x < 64 ? uint8_t(10 + b) : uint8_t(std::rand());
  ASSERT_EQ(IM_Write(path.c_str(), Tdi, &flat.image), 0);
  auto f = readFile(path);
  p = parse(f);
  ASSERT_EQ(p.lengths.size(), 2u);
  EXPECT_EQ(p.lengths[0], 3u * 32 * 2);
  const Chunk& packed = p.bitmap[0];
  for (int k = 0; k < 96; ++k) {
    ASSERT_EQ(f[packed.data + 8 + size_t(2 * k)], 0xFF) << k;
    ASSERT_EQ(f[packed.data + 9 + size_t(2 * k)], 10 + k / 32) << k;  // blue, green, red
  }
  EXPECT_EQ(p.lengths[1], 64u * 64 * 3);
  // RGBA: flags 3 and pixel bytes alpha, blue, green, red; grey: flags 0 and one byte.
  Planes rgba(3, 1, 2);
  for (int x = 0; x < 3; ++x)
    rgba.at(x, 0, 0) = uint8_t(1 + x), rgba.at(x, 0, 1) = uint8_t(5 + x),
    rgba.at(x, 0, 2) = uint8_t(9 + x), rgba.a(x, 0) = uint8_t(20 + x);
  ASSERT_EQ(IM_Write(path.c_str(), Tdi, &rgba.image), 0);
  f = readFile(path);
  p = parse(f);
  EXPECT_EQ(p.flags, 3u);
  EXPECT_EQ(interleaved(f, p.bitmap[0], 4), (std::vector<uint8_t>{20, 1, 5, 9, 21, 2, 6, 10, 22, 3, 7, 11}));
  Planes bw(3, 1, 0);
  bw.at(0, 0, 2) = 7, bw.at(1, 0, 2) = 8, bw.at(2, 0, 2) = 9;
  ASSERT_EQ(IM_Write(path.c_str(), Tdi, &bw.image), 0);
  f = readFile(path);
  p = parse(f);
  EXPECT_EQ(p.flags, 0u);
  EXPECT_EQ(interleaved(f, p.bitmap[0], 1), (std::vector<uint8_t>{7, 8, 9}));
  // Compression "none" still packs; 2 is refused.
  flat.image.compression = 0;
  ASSERT_EQ(IM_Write(path.c_str(), Tdi, &flat.image), 0);
  EXPECT_EQ(parse(readFile(path)).lengths[0], 192u);
  flat.image.compression = 2;
  EXPECT_EQ(IM_Write(path.c_str(), Tdi, &flat.image), 5);
  EXPECT_EQ(IM_Compress(Tdi, 1), 0);
}

TEST(TdiFormat, Packer) {
  std::vector<uint8_t> distinct(129);
  for (int i = 0; i < 129; ++i) distinct[size_t(i)] = uint8_t(i);
  std::vector<uint8_t> literal = {127};
  literal.insert(literal.end(), distinct.begin(), distinct.begin() + 128);
  literal.insert(literal.end(), {0, 128});
  struct Case {
    std::vector<uint8_t> in, out;
  } cases[] = {
      {{5}, {0, 5}},
      {{1, 1}, {0x81, 1}},
      {{1, 1, 2}, {0x81, 1, 0, 2}},
      {{1, 2, 3}, {2, 1, 2, 3}},
      {{1, 2, 2, 2}, {0, 1, 0x82, 2}},
      {{1, 2, 3, 3}, {3, 1, 2, 3, 3}},
      {std::vector<uint8_t>(200, 4), {0xFF, 4, 0xC7, 4}},
      {std::vector<uint8_t>(129, 4), {0xFF, 4, 0, 4}},
      {distinct, literal},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> out(400);
    const int32_t n = TdiPackStream(c.in.data(), int32_t(c.in.size()), out.data(), 400);
    ASSERT_GE(n, 0);
    out.resize(size_t(n));
    EXPECT_EQ(out, c.out);
    std::vector<uint8_t> back(c.in.size());
    EXPECT_TRUE(TdiUnpack(c.out.data(), c.out.size(), back.data(), back.size()));
    EXPECT_EQ(back, c.in);
  }
  uint8_t out[8];
  const uint8_t three[3] = {1, 2, 3};
  EXPECT_EQ(TdiPackStream(three, 3, out, 4), -1);
  EXPECT_EQ(TdiPackStream(three, 3, out, 5), 4);
  // Packets that give more or fewer bytes than asked for, or end inside a packet.
  uint8_t back[4];
  const std::vector<std::vector<uint8_t>> bad = {{0x84, 1}, {3, 1, 2}, {0x81}, {0x80, 1}};
  for (const auto& b : bad) EXPECT_FALSE(TdiUnpack(b.data(), b.size(), back, 4));
}

TEST(TdiFormat, RoundTripsWithLutsAndRectangles) {
  Lut out(4, 256, [](int c, int i) { return c == 3 ? 255 - i : (i + 30) % 256; });
  Lut in(4, 256, [](int c, int i) { return c == 3 ? 255 - i : (i + 226) % 256; });
  for (int layout : {0, 1, 2})
    for (bool luts : {false, true}) {
      SCOPED_TRACE("layout " + std::to_string(layout) + (luts ? " with LUTs" : ""));
      IM_Write_LUT(luts ? &out.lut : nullptr);
      IM_Read_LUT(luts ? &in.lut : nullptr);
      Planes src(150, 90, layout);
      paint(src);
      const std::string path = tmp("round.tdi");
      const IM_Rect rect{5, 3, 140, 80};
      ASSERT_EQ(IM_WriteRect(path.c_str(), Tdi, &src.image, &rect), 0);
      int32_t type = -1, w, h, ch, comp, o = -5;
      ASSERT_EQ(IM_InfoGet(path.c_str(), &type, &w, &h, &ch, &comp, &o, 0), 0);
      EXPECT_EQ(type, Tdi);
      EXPECT_EQ(w, 140);
      EXPECT_EQ(h, 80);
      EXPECT_EQ(ch, layout);
      EXPECT_EQ(comp, -1);
      EXPECT_EQ(o, 2);
      Planes back(140, 80, -1);
      ASSERT_EQ(IM_Read(path.c_str(), Tdi, &back.image, 0, 0), 0);
      EXPECT_EQ(back.image.channels, layout);
      EXPECT_EQ(back.image.compression, -1);
      for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 140; ++x) {
          for (int b = layout ? 0 : 2; b < 3; ++b)
            ASSERT_EQ(back.at(x, y, b), src.at(x + 5, y + 3, b)) << x << "," << y << " " << b;
          if (layout == 2) {
            ASSERT_EQ(back.a(x, y), src.a(x + 5, y + 3));
          }
        }
      // A rectangle from the bottom band, and RGB read as RGBA with the constant alpha.
      Planes part(20, 4, layout == 1 ? 2 : layout);
      const IM_Rect low{10, 2, 20, 4};
      ASSERT_EQ(IM_ReadRect(path.c_str(), Tdi, &part.image, 0, 0, &low), 0);
      EXPECT_EQ(part.at(3, 1, 2), back.at(13, 3, 2));
      if (layout == 1) {
        EXPECT_EQ(part.a(3, 1), luts ? 0 : 255);
      }
    }
  IM_Write_LUT(nullptr);
  IM_Read_LUT(nullptr);
}

TEST(TdiFormat, DepthSixteenBitAndOtherFlags) {
  const std::string path = tmp("flags.tdi");
  Planes p(2, 1, -1);
  int32_t type = Tdi, w, h, ch, comp, o;
  // RGB, alpha and depth: RGBA with the verbose line, loaded without depth.
  writeFile(path, made(2, 1, 7, {{"RGBA", tile(0, 0, 1, 0, {1, 2, 3, 4, 5, 6, 7, 8})},
                                 {"ZBUF", tile(0, 0, 1, 0, std::vector<uint8_t>(8, 9))}}));
  testing::internal::CaptureStderr();
  EXPECT_EQ(IM_InfoGet(path.c_str(), &type, &w, &h, &ch, &comp, &o, 1), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "TDI zsize is 5 (has Z-channel)\n");
  EXPECT_EQ(ch, 2);
  ASSERT_EQ(IM_Read(path.c_str(), Tdi, &p.image, 0, 0), 0);
  EXPECT_EQ(p.image.channels, 2);
  EXPECT_EQ(p.a(1, 0), 5);
  EXPECT_EQ(p.at(1, 0, 2), 8);
  // Grey and alpha: -1 from Info, 4 from Load.
  writeFile(path, made(2, 1, 2, {{"RGBA", tile(0, 0, 1, 0, {1, 2, 3, 4})}}));
  EXPECT_EQ(IM_InfoGet(path.c_str(), &type, &w, &h, &ch, &comp, &o, 0), 0);
  EXPECT_EQ(ch, -1);
  Planes q(2, 1, -1);
  EXPECT_EQ(IM_Read(path.c_str(), Tdi, &q.image, 0, 0), 4);
  // 16-bit samples: high bytes in "RGBA", low bytes in "RGB2"; 8 bits are (high.low) >> 4.
  writeFile(path, made(2, 1, TdiFlag16 | 1,
                       {{"RGBA", tile(0, 0, 1, 0, {0x12, 0xAB, 0xFF, 0, 1, 2})},
                        {"RGB2", tile(0, 0, 1, 0, {0x34, 0xCD, 0xFF, 0x70, 0, 0})}}));
  Planes wide(2, 1, 1);
  ASSERT_EQ(IM_Read(path.c_str(), Tdi, &wide.image, 0, 0), 0);
  EXPECT_EQ(wide.at(0, 0, 0), 0x23);  // blue 0x1234
  EXPECT_EQ(wide.at(0, 0, 1), 0xBC);
  EXPECT_EQ(wide.at(0, 0, 2), 0xFF);
  EXPECT_EQ(wide.at(1, 0, 0), 0x07);
  // Without its low bytes a 16-bit tile is refused.
  writeFile(path, made(2, 1, TdiFlag16 | 1, {{"RGBA", tile(0, 0, 1, 0, {1, 2, 3, 4, 5, 6})}}));
  EXPECT_EQ(IM_Read(path.c_str(), Tdi, &wide.image, 0, 0), 12);
}

// A pipe cannot seek: sizes keep the placeholder 0x80000002, an "EOVC" mark follows each
// group, the header says compression 0 and tiles are raw; the file still reads back.
TEST(TdiFormat, OutputThatCannotSeek) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::vector<uint8_t> got;
  std::thread drain([&] {
    uint8_t buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) got.insert(got.end(), buf, buf + n);
  });
  const int h = OpenImageWrite(fds[1], 70, 2, 1);
  ASSERT_GE(h, 0);
  std::vector<uint8_t> row(70, 42);
  EXPECT_EQ(WriteScanLine(h, row.data(), nullptr, nullptr, nullptr), 0);
  row[3] = 1;
  EXPECT_EQ(WriteScanLine(h, row.data(), nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(CloseImage(h), 0);
  drain.join();
  close(fds[0]);
  ASSERT_GT(got.size(), 16u);
  EXPECT_EQ(be::get32(&got[4]), 0x80000002u);
  std::vector<std::string> tags;
  for (const auto& c : chunks(got, 12, got.size())) {
    tags.push_back(c.tag);
    if (c.tag == "TBHD") {
      EXPECT_EQ(be::get32(&got[c.data + 20]), 0u);
    }
    if (c.tag == "FOR4") {
      EXPECT_EQ(c.size, 0x80000002u);
    }
    if (c.tag == "RGBA") {
      EXPECT_EQ(c.size, 8u + (be::get16(&got[c.data]) == 0 ? 64 * 2 : 6 * 2));
    }
    if (c.tag == "GEND" || c.tag == "EOVC") {
      EXPECT_EQ(c.size, 0x80000000u);
    }
  }
  EXPECT_EQ(tags, (std::vector<std::string>{"AUTH", "DATE", "TBHD", "FOR4", "RGBA", "RGBA", "GEND",
                                            "EOVC", "GEND", "EOVC"}));
  const std::string path = tmp("pipe.tdi");
  writeFile(path, got);
  Planes back(70, 2, -1);
  ASSERT_EQ(IM_Read(path.c_str(), Tdi, &back.image, 0, 0), 0);
  EXPECT_EQ(back.at(3, 1, 2), 42);
  EXPECT_EQ(back.at(3, 0, 2), 1);
}

// Tiles outside the picture or taller than a band, tile data longer than raw or packed past
// the tile, chunk sizes past their group or file, foreign groups and older layouts.
TEST(TdiFormat, CraftedFilesAreRefused) {
  const std::string path = tmp("crafted.tdi");
  const std::vector<uint8_t> six = {1, 2, 3, 4, 5, 6};
  writeFile(path, made(2, 1, 1, {{"RGBA", tile(0, 0, 1, 0, six)}}));
  Planes p(2, 1, 1);
  ASSERT_EQ(IM_Read(path.c_str(), Tdi, &p.image, 0, 0), 0);
  EXPECT_EQ(p.at(1, 0, 0), 4);
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    int code;
  } cases[] = {
      {"tile right of the picture", made(2, 1, 1, {{"RGBA", tile(1, 0, 2, 0, six)}}), 12},
      {"tile above the picture", made(2, 1, 1, {{"RGBA", tile(0, 1, 1, 1, six)}}), 12},
      {"corners swapped", made(2, 1, 1, {{"RGBA", tile(1, 0, 0, 0, six)}}), 12},
      {"tile taller than a band", made(2, 70, 1, {{"RGBA", tile(0, 0, 1, 64, std::vector<uint8_t>(390, 1))}}), 12},
      {"data longer than raw", made(2, 1, 1, {{"RGBA", tile(0, 0, 1, 0, {1, 2, 3, 4, 5, 6, 7})}}), 12},
      {"packets past the tile", made(2, 1, 1, {{"RGBA", tile(0, 0, 1, 0, {0x87, 1})}}), 12},
      {"packets short of the tile", made(2, 1, 1, {{"RGBA", tile(0, 0, 1, 0, {0x81, 1})}}), 12},
      {"tile chunk too short", made(2, 1, 1, {{"RGBA", {0, 0, 0}}}), 12},
      {"another group before the bitmap", made(2, 1, 1, {{"RGBA", tile(0, 0, 1, 0, six)}}, "XBMP"), 10},
      {"older tiled layout", {0x87, 0xCF, 0x03, 0x2B, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}, 10},
      {"record layout", {0x02, 0x4A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(path, c.file);
    EXPECT_EQ(IM_Read(path.c_str(), Tdi, &p.image, 0, 0), c.code);
  }
  // Sizes: a tile chunk passing its group, the group passing the file, the file cut short.
  auto good = made(2, 1, 1, {{"RGBA", tile(0, 0, 1, 0, six)}});
  for (size_t at = 0; at + 4 <= good.size(); ++at) {
    if (std::string(good.begin() + long(at), good.begin() + long(at + 4)) != "RGBA") continue;
    auto f = good;
    be::put32(&f[at + 4], 400);
    writeFile(path, f);
    EXPECT_EQ(IM_Read(path.c_str(), Tdi, &p.image, 0, 0), 10);
  }
  auto big = good;
  be::put32(&big[4], uint32_t(good.size()));
  writeFile(path, big);
  EXPECT_EQ(IM_Read(path.c_str(), Tdi, &p.image, 0, 0), 10);
  good.resize(good.size() - 20);
  writeFile(path, good);
  int32_t type = -1, w, h, ch, comp, o;
  EXPECT_EQ(IM_InfoGet(path.c_str(), &type, &w, &h, &ch, &comp, &o, 0), 17);
  EXPECT_EQ(IM_Read(path.c_str(), Tdi, &p.image, 0, 0), 10);
  // A band whose second tile is packed short of the tile fails on every read of its row, not
  // only the first: the half-decoded band is never taken as read.
  writeFile(path, made(128, 64, 0, {{"RGBA", tile(0, 0, 63, 63, std::vector<uint8_t>(4096, 7))},
                                    {"RGBA", tile(64, 0, 127, 63, {0xFF, 9})}}));
  int32_t planes;
  const int handle = OpenImageRead(path.c_str(), &w, &h, &planes);
  ASSERT_GE(handle, 0);
  std::vector<uint8_t> row(128);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(ReadScanLine(handle, row.data(), nullptr, nullptr, nullptr), -1) << k;
  EXPECT_EQ(CloseImage(handle), 0);
}

// Tiles may lie anywhere inside the picture: bands cut from the bottom (rows 0 to 63, then 64
// to 69) and a tile across two of our bands read as well as our own file, cut from the top.
TEST(TdiFormat, TilesAcrossBandsRead) {
  const std::string path = tmp("bands.tdi");
  auto value = [](int x, int y, int c) { return uint8_t(c == 0 ? x + y : c == 1 ? x ^ y : 3 * x + y); };
  // Pixel bytes blue, green, red.
  auto rgbTile = [&](int x1, int y1, int x2, int y2) {
    std::vector<uint8_t> px;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x)
        for (int c : {2, 1, 0}) px.push_back(value(x, y, c));
    return tile(x1, y1, x2, y2, px);
  };
  const auto fromBottom = made(100, 70, 1, {{"RGBA", rgbTile(0, 0, 63, 63)}, {"RGBA", rgbTile(64, 0, 99, 63)},
                                             {"RGBA", rgbTile(0, 64, 63, 69)}, {"RGBA", rgbTile(64, 64, 99, 69)}});
  const auto ours = [&] {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    const int h = OpenImageWrite(fd, 100, 70, 3);
    EXPECT_GE(h, 0);
    std::vector<uint8_t> rows[3];
    for (int y = 69; y >= 0; --y) {
      for (int c = 0; c < 3; ++c) {
        rows[c].resize(100);
        for (int x = 0; x < 100; ++x) rows[c][size_t(x)] = value(x, y, c);
      }
      EXPECT_EQ(WriteScanLine(h, rows[0].data(), rows[1].data(), rows[2].data(), nullptr), 0);
    }
    EXPECT_EQ(CloseImage(h), 0);
    return readFile(path);
  }();
  // One tile (rows 5 and 6) across our bands 69 to 6 and 5 to 0; the other rows are zero.
  const auto across = made(100, 70, 1, {{"RGBA", rgbTile(10, 5, 19, 6)}});
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    bool whole;
  } cases[] = {{"bands cut from the bottom", fromBottom, true},
               {"bands cut from the top", ours, true},
               {"one tile across two bands", across, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(path, c.file);
    int32_t w, h, planes;
    const int handle = OpenImageRead(path.c_str(), &w, &h, &planes);
    ASSERT_GE(handle, 0);
    ASSERT_EQ(w, 100);
    ASSERT_EQ(h, 70);
    ASSERT_EQ(planes, 3);
    std::vector<uint8_t> rows[3];
    for (auto& r : rows) r.resize(100);
    for (int y = 69; y >= 0; --y) {
      ASSERT_EQ(ReadScanLine(handle, rows[0].data(), rows[1].data(), rows[2].data(), nullptr), 0) << y;
      for (int x = 0; x < 100; ++x)
        for (int k = 0; k < 3; ++k) {
          const bool set = c.whole || (x >= 10 && x <= 19 && (y == 5 || y == 6));
          ASSERT_EQ(rows[k][size_t(x)], set ? value(x, y, k) : 0) << x << "," << y << " " << k;
        }
    }
    EXPECT_EQ(ReadScanLine(handle, rows[0].data(), rows[1].data(), rows[2].data(), nullptr), -1);
    EXPECT_EQ(CloseImage(handle), 0);
  }
}

// A FIFO, a directory and a device are no TDI image, and a FIFO without a writer is refused at
// once rather than waited on.
TEST(TdiFormat, RefusesWhatIsNotARegularFile) {
  const std::string fifo = tmp("fifo.tdi");
  unlink(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // False when `call` has not returned within a minute (it returns at once unless it blocks on
  // the FIFO); a writer then opens the FIFO to let it go.
  auto atOnce = [&](const std::function<int()>& call, int* result) {
    std::future<int> done = std::async(std::launch::async, call);
    const bool quick = done.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    if (!quick) close(open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
    *result = done.get();
    return quick;
  };
  for (const std::string& path : {fifo, std::string(ZELKO_TEST_TMP), std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    int32_t w = -1, h = -1, planes = -1;
    int got = -1;
    EXPECT_TRUE(atOnce([&] { return ZIsImage(path.c_str(), &w, &h, &planes); }, &got));
    EXPECT_EQ(got, 0);
    EXPECT_TRUE(atOnce([&] { return OpenImageRead(path.c_str(), &w, &h, &planes); }, &got));
    EXPECT_LT(got, 0);
  }
  unlink(fifo.c_str());
}

TEST(TdiFormat, OutputFile) {
  const std::string target = tmp("target"), link = tmp("link.tdi");
  writeFile(target, {1, 2, 3});
  unlink(link.c_str());
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  Planes p(3, 2, 1);
  EXPECT_EQ(IM_Write(link.c_str(), Tdi, &p.image), 10);
  EXPECT_EQ(readFile(target), (std::vector<uint8_t>{1, 2, 3}));
  const std::string path = tmp("mode.tdi");
  const mode_t mask = umask(0);
  ASSERT_EQ(IM_Write(path.c_str(), Tdi, &p.image), 0);
  umask(mask);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(TdiFormat, OpenImageIOReadsOurFiles) {
  if (!have("oiiotool")) GTEST_SKIP() << "OpenImageIO is not installed";
  for (int layout : {1, 2}) {
    SCOPED_TRACE(layout);
    Planes src(100, 70, layout);
    paint(src);
    const std::string path = tmp("ours.iff");
    ASSERT_EQ(IM_Write(path.c_str(), Tdi, &src.image), 0);
    const auto px = oiioPixels(path);
    const int n = layout == 2 ? 4 : 3;
    ASSERT_EQ(px.size(), size_t(100 * 70 * n));
    for (int y = 0; y < 70; ++y)
      for (int x = 0; x < 100; ++x) {
        const int* q = &px[size_t(n * ((69 - y) * 100 + x))];
        ASSERT_EQ(q[0], src.at(x, y, 2)) << x << "," << y;
        ASSERT_EQ(q[1], src.at(x, y, 1));
        ASSERT_EQ(q[2], src.at(x, y, 0));
        if (n == 4) {
          ASSERT_EQ(q[3], src.a(x, y));
        }
      }
  }
}

TEST(TdiFormat, DamagedFilesGiveCodes) {
  Planes src(90, 70, 2);
  paint(src);
  const std::string path = tmp("good.tdi"), bad = tmp("bad.tdi");
  ASSERT_EQ(IM_Write(path.c_str(), Tdi, &src.image), 0);
  const auto good = readFile(path);
  std::mt19937 rng(29);
  for (int round = 0; round < 300; ++round) {
    writeFile(bad, damage(good, rng, 200, round));
    int32_t type = -1, w, h, ch, comp, o;
    IM_InfoGet(bad.c_str(), &type, &w, &h, &ch, &comp, &o, 0);
    Planes p(90, 70, -1);
    const int code = IM_Read(bad.c_str(), Tdi, &p.image, 0, 0);
    EXPECT_TRUE(code >= 0 && code <= 19) << round;
  }
}

}  // namespace
