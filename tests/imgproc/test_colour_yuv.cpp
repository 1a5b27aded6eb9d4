// The YUV and 4:2:2 conversions: their tables against the formulas in double precision, the
// documented colours, whole buffers against the pixel function, and the screen forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "imgproc/ip.h"
#include "imgproc/ip_colour.h"
#include "tests/imgproc/colour_fixture.h"
#include "tests/imgproc/kernel_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One lookup table and its rule: entry reads the table and widens the value to int32_t, so one
// loop can check every table; formula gives the expected value, already rounded, as a double.
struct TableCase {
  const char* name;
  std::function<int32_t(int)> entry;
  std::function<double(int)> formula;
};

// Cuts towards zero, which differs from floor below zero: -128 / 0.564 is -226.95 and becomes
// -226, not -227.
double tr(double x) { return std::trunc(x); }
double ri(double x) { return std::rint(x); }
// K219 and K223 shrink the 0..255 range to spans of 219 and 223 steps, I219 and I223 stretch it
// back. With the offset 16, full luma is 255 * K219 + 16 = 235.
constexpr double K219 = 219.0 / 255, K223 = 223.0 / 255, I219 = 255.0 / 219, I223 = 255.0 / 223;

TEST(YuvTables, EqualTheirFormulas) {
  IP_Init();
  // The Ccir entries are fixed point, scaled by 256 or 128. In each sum of three tables only the R
  // table carries the offset (16 or 128) and half a unit for rounding, so adding either to a
  // second table would count it twice. For white the luma entries are 20987 + 32910 + 6391 =
  // 60288, and 60288 / 256 = 235.5, whose whole part is the 235 expected of packed white below.
  const TableCase cases[] = {
      {"LumaTabR", [](int i) { return IP_LumaTabR[i]; }, [](int i) { return tr(i * 0.299 * 256); }},
      {"LumaTabG", [](int i) { return IP_LumaTabG[i]; }, [](int i) { return tr(i * 0.587 * 256); }},
      {"LumaTabB", [](int i) { return IP_LumaTabB[i]; }, [](int i) { return tr(i * 0.114 * 256); }},
      {"GreenTab", [](int i) { return IP_GreenTab[i]; }, [](int i) { return std::min(tr(i / 0.587), 255.0); }},
      {"BlueFromU", [](int i) { return IP_BlueFromU[i]; }, [](int i) { return tr((i - 128) / 0.564); }},
      {"RedFromV", [](int i) { return IP_RedFromV[i]; }, [](int i) { return tr((i - 128) / 0.713); }},
      {"CcirLumaR", [](int i) { return IP_CcirLumaR[i]; }, [](int i) { return ri((i * 0.299 * K219 + 16) * 256) + 128; }},
      {"CcirLumaG", [](int i) { return IP_CcirLumaG[i]; }, [](int i) { return ri(i * 0.587 * K219 * 256); }},
      {"CcirLumaB", [](int i) { return IP_CcirLumaB[i]; }, [](int i) { return ri(i * 0.114 * K219 * 256); }},
      {"CcirCbR", [](int i) { return IP_CcirCbR[i]; }, [](int i) { return ri((i * -0.1686 * K223 + 128) * 128) + 64; }},
      {"CcirCbG", [](int i) { return IP_CcirCbG[i]; }, [](int i) { return ri(i * -0.3311 * K223 * 128); }},
      {"CcirCbB", [](int i) { return IP_CcirCbB[i]; }, [](int i) { return ri(i * 0.4997 * K223 * 128); }},
      {"CcirCrR", [](int i) { return IP_CcirCrR[i]; }, [](int i) { return ri((i * 0.4998 * K223 + 128) * 128) + 64; }},
      {"CcirCrG", [](int i) { return IP_CcirCrG[i]; }, [](int i) { return ri(i * -0.4185 * K223 * 128); }},
      {"CcirCrB", [](int i) { return IP_CcirCrB[i]; }, [](int i) { return ri(i * -0.0813 * K223 * 128); }},
      {"CcirLumaInv", [](int i) { return IP_CcirLumaInv[i]; }, [](int i) { return ri((i - 16) * I219 * 256) + 128; }},
      {"CcirRedFromCr", [](int i) { return IP_CcirRedFromCr[i]; }, [](int i) { return ri((i - 128) * 1.402581 * I223 * 256); }},
      {"CcirGreenFromCb", [](int i) { return IP_CcirGreenFromCb[i]; },
       [](int i) { return ri((i - 128) * -0.344369 * I223 * 256); }},
      {"CcirGreenFromCr", [](int i) { return IP_CcirGreenFromCr[i]; },
       [](int i) { return ri((i - 128) * -0.714407 * I223 * 256); }},
      {"CcirBlueFromCb", [](int i) { return IP_CcirBlueFromCb[i]; }, [](int i) { return ri((i - 128) * 1.773043 * I223 * 256); }},
  };
  // The formulas end in a whole number, so the cast to int32_t loses nothing and the comparison is
  // exact.
  for (const auto& c : cases)
    for (int i = 0; i < 256; ++i) ASSERT_EQ(c.entry(i), int32_t(c.formula(i))) << c.name << "[" << i << "]";
  // The ends of the two signed tables as plain numbers, independent of the helpers above: 127 /
  // 0.564 = 225.18 gives 225 and -128 / 0.713 = -179.52 gives -179.
  EXPECT_EQ(IP_BlueFromU[0], -226);
  EXPECT_EQ(IP_BlueFromU[255], 225);
  EXPECT_EQ(IP_RedFromV[0], -179);
  EXPECT_EQ(IP_RedFromV[255], 178);
}

// A colour, its expected y, u, v and the colour expected on the way back. A negative r2 means that
// the way back is not checked; only r2 is tested for this, so the three are set to -1 together.
struct PixelCase {
  const char* name;
  int r, g, b;
  int y, u, v;
  int r2, g2, b2;  // back from y, u, v
};

TEST(YuvPixels, GiveTheDocumentedValuesBothWays) {
  IP_Init();
  // White reaches 254 and not 255 because each luma entry is truncated: 19518 + 38319 + 7441 =
  // 65278, and 65278 / 256 = 254.99. Grey 128 becomes 127 in the same way, from 32766 / 256.
  const PixelCase cases[] = {
      {"white", 255, 255, 255, 254, 128, 128, 254, 255, 254},
      {"black", 0, 0, 0, 0, 128, 128, 0, 0, 0},
      {"grey", 128, 128, 128, 127, 128, 128, 127, 127, 127},
      {"red", 255, 0, 0, 76, 85, 255, -1, -1, -1},
      {"blue", 0, 0, 255, 29, 255, 107, -1, -1, -1},
      {"green", 0, 255, 0, 149, 44, 22, -1, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t y, u, v, r, g, b;
    IP_RGB_to_YUV_Pixel(int16_t(c.r), int16_t(c.g), int16_t(c.b), &y, &u, &v);
    EXPECT_EQ((std::vector<int32_t>{y, u, v}), (std::vector<int32_t>{c.y, c.u, c.v}));
    if (c.r2 < 0) continue;
    // Starts from the values just computed, not from the expected ones, so an error on the way in
    // can also show up here.
    IP_YUV_to_RGB_Pixel(y, u, v, &r, &g, &b);
    EXPECT_EQ((std::vector<int32_t>{r, g, b}), (std::vector<int32_t>{c.r2, c.g2, c.b2}));
  }
}

// Every pixel of a random frame through the buffer forms, in place and into another buffer,
// against the pixel functions; alpha copied on the way in and left alone on the way back.
TEST(YuvBuffers, ConvertEveryPixelAsThePixelFunctionsDo) {
  IP_Init();
  // 37 x 11 is 407 pixels: neither a row nor the whole frame divides into groups of 2, 4 or 8, so
  // leftover pixels are covered too.
  const int w = 37, h = 11, n = w * h;
  // The buffer calls below take no width or height; the frame size has to be set before them.
  setGeometry(w, h);
  for (int workers : workerCounts()) {
    Workers pool(workers);
    for (int bits : {24, 32}) {
      SCOPED_TRACE(std::to_string(workers) + " workers, " + std::to_string(bits) + " bits");
      // c is the offset of the first colour byte in a pixel: 0 at 24 bits, 1 at 32 bits, where
      // byte 0 is alpha.
      const int bytes = bits / 8, c = bytes - 3;
      const Bytes source = randomBytes(size_t(n * bytes), uint32_t(bits + workers));
      // The fill makes bytes that the conversion leaves out visible: the in-place copy would still
      // hold the source's byte there, the other buffer 0x5A.
      Bytes yuv(source.size(), 0x5A), inPlace = source;
      if (bits == 24) IP_RGB_to_YUV_Buffer(source.data(), yuv.data()), IP_YUV_Buffer(inPlace.data(), inPlace.data());
      else IP_RGB_to_YUV_Buffer32(source.data(), yuv.data()), IP_YUV_Buffer32(inPlace.data(), inPlace.data());
      EXPECT_EQ(inPlace, yuv);
      Bytes rgb(source.size(), 0x77), back = yuv;
      IP_YUV_to_RGB_Buffer(yuv.data(), rgb.data(), int16_t(bits));
      IP_RGB_Buffer(back.data(), back.data(), int16_t(bits));
      for (int i = 0; i < n; ++i) {
        const uint8_t* s = &source[size_t(i * bytes)];
        int32_t y, u, v, r, g, b;
        IP_RGB_to_YUV_Pixel(s[c + 2], s[c + 1], s[c], &y, &u, &v);
        const uint8_t* p = &yuv[size_t(i * bytes)];
        // U takes the place of blue, Y that of green and V that of red.
        ASSERT_EQ((std::vector<int>{p[c], p[c + 1], p[c + 2]}), (std::vector<int>{u, y, v})) << "pixel " << i;
        if (bits == 32) { ASSERT_EQ(p[0], s[0]) << "alpha copied, pixel " << i; }
        IP_YUV_to_RGB_Pixel(p[c + 1], p[c], p[c + 2], &r, &g, &b);
        const uint8_t* q = &rgb[size_t(i * bytes)];
        ASSERT_EQ((std::vector<int>{q[c], q[c + 1], q[c + 2]}), (std::vector<int>{b, g, r})) << "pixel " << i;
        if (bits == 32) { ASSERT_EQ(q[0], 0x77) << "destination alpha kept, pixel " << i; }
      }
      // Each result kept the alpha of its own destination, 0x77 in rgb and the source's in back.
      // Alpha is levelled here so that the comparison below is about colours alone.
      if (bits == 32) {
        for (int i = 0; i < n; ++i) rgb[size_t(i * 4)] = back[size_t(i * 4)];
      }
      EXPECT_EQ(back, rgb);
    }
  }
  Bytes frame = randomBytes(size_t(n * 4), 3), before = frame;
  IP_YUV_to_RGB_Buffer(frame.data(), frame.data(), 8);
  EXPECT_EQ(frame, before) << "8-bit pixels are not converted";
}

// Packs a 24-bit frame into two bytes a pixel. With h = 1 there is no line order to reverse, which
// lets the tests use it as the reference for a single line.
Bytes pack(const Bytes& frame, int w, int h) {
  Bytes video(size_t(w * h * 2));
  IP_RGB_to_UYVY_Buffer(w, h, frame.data(), video.data());
  return video;
}

TEST(Video422, PacksAndUnpacksTheDocumentedPairs) {
  IP_Init();
  struct Case {
    const char* name;
    Bytes pair;   // two 24-bit pixels: B, G, R, B, G, R
    // Each pixel has its own Y, but the pair shares one U and one V. For red and blue the table
    // formulas give U 90.4 and 239.4, whose mean of 164.9 appears as 165, while Y stays 81 and 41.
    Bytes video;  // U, Y0, V, Y1
    // Rounding to bytes can cost a step: red returns as 65 * 255 / 219 = 75.7 plus 111 * 1.402581
    // * 255 / 223 = 178.0, together 253.7, hence 254.
    Bytes back;   // unpacked; empty when not documented
  } cases[] = {
      {"white", {255, 255, 255, 255, 255, 255}, {128, 235, 128, 235}, {255, 255, 255, 255, 255, 255}},
      {"black", {0, 0, 0, 0, 0, 0}, {128, 16, 128, 16}, {0, 0, 0, 0, 0, 0}},
      {"grey", {128, 128, 128, 128, 128, 128}, {128, 126, 128, 126}, {128, 128, 128, 128, 128, 128}},
      {"red", {0, 0, 255, 0, 0, 255}, {90, 81, 239, 81}, {0, 0, 254, 0, 0, 254}},
      {"red and blue", {0, 0, 255, 255, 0, 0}, {165, 81, 175, 41}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pack(c.pair, 2, 1), c.video);
    if (c.back.empty()) continue;
    Bytes frame(6);
    IP_UYVY_to_RGB_Buffer(2, 1, c.video.data(), frame.data());
    EXPECT_EQ(frame, c.back);
  }
}

// Line k of a frame buffer is line h - 1 - k of the video, both ways; the _A forms add a
// 32-bit copy (alpha 0) of the frame's pixels in frame order.
TEST(Video422, ReversesTheLineOrderAndWritesTheCopies) {
  IP_Init();
  const int w = 4, h = 3;
  Bytes frame(size_t(w * h * 3), 0);
  for (int k = 0; k < h; ++k)
    for (int i = 0; i < w * 3; ++i) frame[size_t(k * w * 3 + i)] = uint8_t(k * 100);  // grey line k
  // The copy starts as 0xEE so that an alpha of 0 can only come from the call.
  Bytes video(size_t(w * h * 2)), copy(size_t(w * h * 4), 0xEE);
  IP_RGB_to_UYVY_Buffer_A(w, h, frame.data(), copy.data(), video.data());
  for (int k = 0; k < h; ++k) {
    const Bytes line(video.begin() + (h - 1 - k) * w * 2, video.begin() + (h - k) * w * 2);
    EXPECT_EQ(line, pack(Bytes(frame.begin() + k * w * 3, frame.begin() + (k + 1) * w * 3), w, 1)) << "line " << k;
  }
  for (int i = 0; i < w * h; ++i) {
    const Bytes want{0, frame[size_t(i * 3)], frame[size_t(i * 3 + 1)], frame[size_t(i * 3 + 2)]};
    EXPECT_EQ(Bytes(copy.begin() + i * 4, copy.begin() + i * 4 + 4), want) << "pixel " << i;
  }
  Bytes back(frame.size()), back32(copy.size(), 0xEE);
  IP_UYVY_to_RGB_Buffer_A(w, h, video.data(), back.data(), back32.data());
  // For 100, luma is 16 + 100 * 219 / 255 = 101.9, stored as 102, and (102 - 16) * 255 / 219 =
  // 100.1 returns to 100.
  EXPECT_EQ(back, frame) << "greys 0, 100 and 200 come back exactly";
  for (int i = 0; i < w * h; ++i) {
    const Bytes want{0, back[size_t(i * 3)], back[size_t(i * 3 + 1)], back[size_t(i * 3 + 2)]};
    EXPECT_EQ(Bytes(back32.begin() + i * 4, back32.begin() + i * 4 + 4), want) << "pixel " << i;
  }
  // 16 bytes hold a full line of either form at width 4 (8 bytes packed, 12 unpacked), so a line
  // written by mistake would show.
  Bytes untouched(16, 0xEE);
  IP_RGB_to_UYVY_Buffer(w, 0, frame.data(), untouched.data());
  IP_UYVY_to_RGB_Buffer(w, 0, video.data(), untouched.data());
  EXPECT_EQ(untouched, Bytes(16, 0xEE)) << "a frame of height 0 writes nothing";
}

// The screen forms convert the rectangle of the screen mask as the buffer forms convert a
// frame; a mask larger than IP_Buffer is cut to what it holds, from the top.
TEST(YuvScreen, ConvertsTheScreenMaskThroughIpBuffer) {
  IP_Init();
  const int fw = 30, fh = 20, x0 = 5, y0 = 7;
  const FrameWindow window(64, 48, x0, y0, fw, fh);
  setGeometry(fw, fh);
  Bytes ipBuffer(static_cast<size_t>(FrameBufferSize));
  // The global only borrows this vector's memory, which ends with the test; that is why it is set
  // back to null at the end.
  IP_Buffer = ipBuffer.data();

  Bytes picture = randomBytes(size_t(fw * fh * 4), 9);
  // Alpha is left out of the screen comparisons: it is 0xFF in the picture, carried into want by
  // the conversion, and forced to 0xFF in what is read back.
  for (size_t i = 0; i < picture.size(); i += 4) picture[i] = 0xFF;
  // The frame's pixels as the buffer forms convert them, 32 bits with alpha kept.
  Bytes want = picture;
  IP_YUV_Buffer32(want.data(), want.data());

  putPicture(picture, x0, y0, fw, fh);
  // The mask limits are inclusive, hence the - 1 on the right and top edges.
  scrmask(Screencoord(x0), Screencoord(x0 + fw - 1), Screencoord(y0), Screencoord(y0 + fh - 1));
  IP_YUV_Screen();
  Bytes got = getPicture(x0, y0, fw, fh);
  for (size_t i = 0; i < got.size(); i += 4) got[i] = 0xFF;
  EXPECT_EQ(got, want);

  Bytes back = want;
  IP_RGB_Buffer(back.data(), back.data(), 32);
  scrmask(Screencoord(x0), Screencoord(x0 + fw - 1), Screencoord(y0), Screencoord(y0 + fh - 1));
  // Works on the YUV pixels that the first conversion left on the screen; the picture is not drawn
  // again, so the two steps depend on their order.
  IP_RGB_Screen();
  got = getPicture(x0, y0, fw, fh);
  for (size_t i = 0; i < got.size(); i += 4) got[i] = 0xFF;
  EXPECT_EQ(got, back);

  // A mask of 60 x 40 holds 2,400 pixels, twice what IP_Buffer does: the rows above what fits
  // are left as they were.
  const int mw = 60, mh = 40;
  Bytes large = randomBytes(size_t(mw * mh * 4), 11);
  putPicture(large, 0, 0, mw, mh);
  scrmask(0, Screencoord(mw - 1), 0, Screencoord(mh - 1));
  IP_YUV_Screen();
  got = getPicture(0, 0, mw, mh);
  // A row takes three bytes a pixel, rounded up to a multiple of 4: 180 for 60 pixels, while 61
  // would need 184 rather than 183. The division drops a partial row, so a row is expected either
  // wholly converted or wholly kept.
  const int rows = FrameBufferSize / int(((mw * 3) + 3) & ~3);
  for (int y = 0; y < mh; ++y)
    for (int x = 0; x < mw; ++x) {
      // Row 0 is the bottom of the screen, so the rows below the limit are the ones converted.
      // Byte 0 of each pixel is alpha and is skipped; blue, green and red follow.
      const uint8_t* s = &large[size_t(y * mw + x) * 4];
      const uint8_t* g = &got[size_t(y * mw + x) * 4];
      int32_t yy, u, v;
      IP_RGB_to_YUV_Pixel(s[3], s[2], s[1], &yy, &u, &v);
      const Bytes converted{uint8_t(u), uint8_t(yy), uint8_t(v)}, kept{s[1], s[2], s[3]};
      ASSERT_EQ(Bytes(g + 1, g + 4), y < rows ? converted : kept) << "x " << x << " y " << y;
    }
  IP_Buffer = nullptr;
}

}  // namespace
