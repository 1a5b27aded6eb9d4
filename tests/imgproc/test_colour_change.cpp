// Colour and luminance change: the buffer and window forms against a double-precision
// evaluation of their formulas, and the screen forms through the graphics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "imgproc/ip.h"
#include "imgproc/ip_colour.h"
#include "tests/imgproc/colour_fixture.h"
#include "tests/imgproc/kernel_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

int ct(double x) { return std::clamp(int(x), 0, 255); }

struct Rgb {
  int r, g, b;
};

Rgb backFromYuv(int y, int u, int v) {
  const int r = ct((v - 128) / 0.713 + y), b = ct((u - 128) / 0.564 + y);
  return {r, ct((y - 0.299 * r - 0.114 * b) / 0.587), b};
}

// The formulas as written, one pixel.
Rgb reference(bool chroma, int mode, uint32_t colour, Rgb p) {
  const int cr = int(colour & 0xFF), cg = int(colour >> 8 & 0xFF), cb = int(colour >> 16 & 0xFF);
  Rgb out{};
  if (mode == 0) {
    int yc, uc, vc;
    RgbToYuv(cr, cg, cb, &yc, &uc, &vc);
    const int y = ct(0.299 * p.r + 0.587 * p.g + 0.114 * p.b);
    if (chroma) return backFromYuv(y, uc, vc);
    const int u = ct((p.b - y) * 0.564 + 128), v = ct((p.r - y) * 0.713 + 128);
    return backFromYuv(ct(yc * y * 0.0078125), u, v);
  }
  int hc, lc, sc, h, l, s;
  RgbToHls(cr, cg, cb, &hc, &lc, &sc);
  RgbToHls(p.r, p.g, p.b, &h, &l, &s);
  if (chroma) HlsToRgb(hc, l, sc, &out.r, &out.g, &out.b);
  else HlsToRgb(h, ct(lc * l * 0.0078125), s, &out.r, &out.g, &out.b);
  return out;
}

Bytes expected(bool chroma, int mode, uint32_t colour, const Bytes& picture) {
  Bytes out = picture;
  for (size_t i = 0; i < out.size(); i += 4) {
    const Rgb c = reference(chroma, mode, colour, {out[i + 3], out[i + 2], out[i + 1]});
    out[i + 1] = uint8_t(c.b), out[i + 2] = uint8_t(c.g), out[i + 3] = uint8_t(c.r);
  }
  return out;
}

const uint32_t Colours[] = {0x00808080, 0x00203040, 0x00FFFFFF, 0x000000FF, 0x0012C8A0, 0xFF4070C8};

TEST(ColourChange, BufferFormsFollowTheFormulas) {
  const int w = 29, h = 7, n = w * h;
  setGeometry(w, h);
  for (int workers : {1, 3, fj_machine_processors()}) {
    Workers pool(workers);
    const Bytes picture = randomBytes(size_t(n * 4), uint32_t(workers + 40));
    for (bool chroma : {true, false})
      for (int mode : {0, 1})
        for (uint32_t colour : Colours) {
          SCOPED_TRACE(std::string(chroma ? "chroma" : "luma") + " mode " + std::to_string(mode) + " colour " +
                       std::to_string(colour) + " workers " + std::to_string(workers));
          Bytes got = picture;
          if (chroma) IP_ChromaBuffer(int32_t(colour), got.data(), mode, n);
          else IP_LumaBuffer(int32_t(colour), got.data(), mode, n);
          EXPECT_EQ(got, expected(chroma, mode, colour, picture));
          // From a source: the same bytes, the source untouched.
          Bytes into(picture.size(), 0xEE);
          if (chroma) IP_ChromaBufferFrom(int32_t(colour), picture.data(), into.data(), mode, n);
          else IP_LumaBufferFrom(int32_t(colour), picture.data(), into.data(), mode, n);
          EXPECT_EQ(into, got);
        }
  }
}

// The pixels whose luminance 0.299 R + 0.587 G + 0.114 B is a whole number in exact arithmetic
// (the greys among them): in double the sum may fall just below it, and the truncated
// luminance with it. Each with alpha 0x5A, on a picture whose length ends part-way through a
// vector.
TEST(ColourChange, ChromaOnWholeLuminanceSums) {
  Bytes picture;
  for (int r = 0; r < 256; ++r)
    for (int g = 0; g < 256; ++g)
      for (int b = 0; b < 256; ++b)
        if ((299 * r + 587 * g + 114 * b) % 1000 == 0)
          picture.insert(picture.end(), {0x5A, uint8_t(b), uint8_t(g), uint8_t(r)});
  const int n = int(picture.size() / 4);
  setGeometry(n, 1);
  Workers pool(3);
  for (uint32_t colour : Colours) {
    SCOPED_TRACE("colour " + std::to_string(colour));
    Bytes got = picture, into(picture.size(), 0);
    IP_ChromaBuffer(int32_t(colour), got.data(), 0, n);
    EXPECT_EQ(got, expected(true, 0, colour, picture));
    IP_ChromaBufferFrom(int32_t(colour), picture.data(), into.data(), 0, n);
    EXPECT_EQ(into, got);
  }
}

// Every colour once, in a scrambled order so that neighbouring pixels differ, with alpha
// varying, on a picture whose length ends part-way through a vector: the buffer forms against
// the formula for each pixel's luminance.
TEST(ColourChange, ChromaOnEveryColour) {
  constexpr size_t colours = size_t(1) << 24, n = colours + 13;
  Bytes picture(n * 4);
  std::vector<uint8_t> luminance(n);
  for (size_t i = 0; i < n; ++i) {
    const uint32_t c = uint32_t(i * 2654435761u) & (colours - 1);
    const int r = int(c >> 16), g = int(c >> 8 & 0xFF), b = int(c & 0xFF);
    picture[i * 4] = uint8_t(i * 7), picture[i * 4 + 1] = uint8_t(b), picture[i * 4 + 2] = uint8_t(g),
    picture[i * 4 + 3] = uint8_t(r);
    luminance[i] = uint8_t(ct(0.299 * r + 0.587 * g + 0.114 * b));
  }
  setGeometry(int(n), 1);
  Workers pool(3);
  Bytes into(picture.size());
  for (uint32_t colour : Colours) {
    SCOPED_TRACE("colour " + std::to_string(colour));
    int yc, uc, vc;
    RgbToYuv(int(colour & 0xFF), int(colour >> 8 & 0xFF), int(colour >> 16 & 0xFF), &yc, &uc, &vc);
    Rgb table[256];
    for (int y = 0; y < 256; ++y) table[y] = backFromYuv(y, uc, vc);
    IP_ChromaBufferFrom(int32_t(colour), picture.data(), into.data(), 0, int(n));
    size_t wrong = 0, first = n;
    for (size_t i = 0; i < n; ++i) {
      const Rgb& c = table[luminance[i]];
      if (into[i * 4] != picture[i * 4] || into[i * 4 + 1] != c.b || into[i * 4 + 2] != c.g || into[i * 4 + 3] != c.r)
        first = std::min(first, i), ++wrong;
    }
    EXPECT_EQ(wrong, 0u) << "first at pixel " << first;
    Bytes got = picture;
    IP_ChromaBuffer(int32_t(colour), got.data(), 0, int(n));
    EXPECT_TRUE(got == into);
  }
}

TEST(ColourChange, WindowFormsChangeOnlyTheirRectangle) {
  const int w = 31, h = 12;
  setGeometry(w, h);
  Workers pool(3);
  const Bytes picture = randomBytes(size_t(w * h * 4), 77);
  for (bool chroma : {true, false})
    for (int mode : {0, 1})
      for (const Rect& r : {Rect{4, 3, 20, 10}, Rect{0, 2, w - 1, 5}}) {
        SCOPED_TRACE(std::string(chroma ? "chroma" : "luma") + " mode " + std::to_string(mode));
        const uint32_t colour = 0x0060B030;
        Bytes got = picture;
        FrameBufferRect image;
        setFrameBuffer(&image, got.data(), 0, 0, w - 1, h - 1);
        Rect rect = r;
        if (chroma) IP_ChromaWindow(&image, &rect, int32_t(colour), mode);
        else IP_LumaWindow(&image, &rect, int32_t(colour), mode);
        const Bytes all = expected(chroma, mode, colour, picture);
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            const bool inside = x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1;
            const size_t i = size_t(y * w + x) * 4;
            ASSERT_EQ(Bytes(got.begin() + long(i), got.begin() + long(i) + 4),
                      Bytes((inside ? all : picture).begin() + long(i), (inside ? all : picture).begin() + long(i) + 4))
                << "x " << x << " y " << y;
          }
      }
}

// Mode 2 changes nothing (and the forms from a source copy it); a colour of U and V 128 gives every pixel red and blue equal to its
// own luminance.
TEST(ColourChange, DocumentedCases) {
  setGeometry(8, 4);
  Workers pool(2);
  const Bytes picture = randomBytes(8 * 4 * 4, 5);
  Bytes got = picture;
  FrameBufferRect image;
  setFrameBuffer(&image, got.data(), 0, 0, 7, 3);
  Rect rect{0, 0, 7, 3};
  IP_ChromaBuffer(0x203040, got.data(), 2, 32);
  IP_LumaBuffer(0x203040, got.data(), 2, 32);
  IP_ChromaWindow(&image, &rect, 0x203040, 2);
  IP_LumaWindow(&image, &rect, 0x203040, 2);
  EXPECT_EQ(got, picture);
  Bytes copied(picture.size(), 0);
  IP_ChromaBufferFrom(0x203040, picture.data(), copied.data(), 2, 32);
  EXPECT_EQ(copied, picture);
  copied.assign(picture.size(), 0);
  IP_LumaBufferFrom(0x203040, picture.data(), copied.data(), 2, 32);
  EXPECT_EQ(copied, picture);
  for (size_t i = 0; i < got.size(); i += 4) {
    const int y = ct(0.299 * got[i + 3] + 0.587 * got[i + 2] + 0.114 * got[i + 1]);
    Bytes one(got.begin() + long(i), got.begin() + long(i) + 4);
    IP_ChromaBuffer(0x808080, one.data(), 0, 1);
    EXPECT_EQ(one[3], y);
    EXPECT_EQ(one[1], y);
  }
}

// On screen the picture goes through the table-driven YUV conversion: the colour change sets U
// and V to the colour's, the luminance change scales Y in the accumulation buffer (rounded);
// the pixels outside the frame area stay.
TEST(ColourChange, ScreenFormsWorkInTheFrameArea) {
  IP_Init();
  const int fw = 24, fh = 10, x0 = 6, y0 = 4, sw = 40, sh = 20;
  const FrameWindow window(sw, sh, x0, y0, fw, fh);
  setGeometry(fw, fh);
  Bytes ipBuffer(static_cast<size_t>(FrameBufferSize));
  IP_Buffer = ipBuffer.data();
  const Bytes screen = randomBytes(size_t(sw * sh * 4), 31);
  const uint32_t colour = 0x0050A0E0;
  int yc, uc, vc;
  RgbToYuv(0xE0, 0xA0, 0x50, &yc, &uc, &vc);
  for (bool chroma : {true, false}) {
    SCOPED_TRACE(chroma ? "chroma" : "luma");
    putPicture(screen, 0, 0, sw, sh);
    if (chroma) IP_ChromaChange(int32_t(colour), 0);
    else IP_LumaChange(int32_t(colour), 0);
    const Bytes got = getPicture(0, 0, sw, sh);
    for (int y = 0; y < sh; ++y)
      for (int x = 0; x < sw; ++x) {
        const uint8_t* s = &screen[size_t(y * sw + x) * 4];
        const uint8_t* g = &got[size_t(y * sw + x) * 4];
        Bytes want{s[1], s[2], s[3]};
        if (x >= x0 && x < x0 + fw && y >= y0 && y < y0 + fh) {
          int32_t yy, u, v, r, gg, b;
          IP_RGB_to_YUV_Pixel(s[3], s[2], s[1], &yy, &u, &v);
          if (chroma) u = uc, v = vc;
          else yy = std::min(255, int(std::floor(float(yy) * float(yc * 0.0078125) + 0.5f)));
          IP_YUV_to_RGB_Pixel(yy, u, v, &r, &gg, &b);
          want = {uint8_t(b), uint8_t(gg), uint8_t(r)};
        }
        ASSERT_EQ(Bytes(g + 1, g + 4), want) << "x " << x << " y " << y;
      }
  }
  IP_Buffer = nullptr;
}

}  // namespace
