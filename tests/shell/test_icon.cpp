// Icons: SGI pictures made by an independent tool (ImageMagick, verbatim and RLE) read to
// the same pixels, the nearest 8.8 scaler, and where IconDraw puts the picture and frame.
#include "shell/icon.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "shell/flex.h"
#include "shell/graphics.h"
#include "tests/shell/screen_window.h"

namespace {

const std::string Tmp = ZELKO_TEST_TMP;

// The colour of column x, row y (counted from the top, as the picture tool writes rows).
uint8_t channel(int c, int x, int y) { return uint8_t(37 * x + 71 * y + 101 * c + 13 * x * y); }

// Writes a w x h picture of `channels` (3 or 4) as a PAM file and has `convert` make an SGI
// file of it with the given compression.
std::string makeSgi(const std::string& name, int w, int h, int channels, const char* compress,
                    const char* extra = "") {
  const std::string pam = Tmp + "/" + name + ".pam";
  {
    std::ofstream f(pam, std::ios::binary);
    f << "P7\nWIDTH " << w << "\nHEIGHT " << h << "\nDEPTH " << channels
      << "\nMAXVAL 255\nTUPLTYPE " << (channels == 4 ? "RGB_ALPHA" : "RGB") << "\nENDHDR\n";
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++)
        for (int c = 0; c < channels; c++) f.put(char(channel(c, x, y)));
  }
  const std::string sgi = Tmp + "/" + name + ".sgi";
  const std::string command = "convert " + pam + " " + extra + " -compress " + compress +
                              " sgi:" + sgi + " 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return sgi;
}

void identityRamps() {
  for (int i = 0; i < 256; i++)
    GraphicsGammaRampInverseR[i] = GraphicsGammaRampInverseG[i] = GraphicsGammaRampInverseB[i] =
        int16_t(i);
}

TEST(Icons, PicturesFromAnIndependentToolDecodeToTheSamePixels) {
  // Inverse ramps that differ per channel, so that a swapped channel shows.
  for (int i = 0; i < 256; i++) {
    GraphicsGammaRampInverseR[i] = int16_t(255 - i);
    GraphicsGammaRampInverseG[i] = int16_t(i / 2);
    GraphicsGammaRampInverseB[i] = int16_t(i);
  }
  struct Case {
    const char* name;
    int channels;
    const char* compress;
  };
  const Case cases[] = {
      {"rgb_verbatim", 3, "None"},
      {"rgb_rle", 3, "RLE"},
      {"rgba_verbatim", 4, "None"},
      {"rgba_rle", 4, "RLE"},
  };
  const int w = 7, h = 5;
  for (const Case& c : cases) {
    const std::string path = makeSgi(c.name, w, h, c.channels, c.compress);
    int16_t gw = 0, gh = 0, depth = 0;
    uint32_t* pixels = FlexLoadIcon(path.c_str(), &gw, &gh, &depth);
    ASSERT_NE(pixels, nullptr) << c.name;
    EXPECT_EQ(gw, w);
    EXPECT_EQ(gh, h);
    EXPECT_EQ(depth, c.channels == 4 ? 32 : 24) << c.name;
    int wrong = 0;
    for (int y = 0; y < h; y++) {
      for (int x = 0; x < w; x++) {
        const int top = h - 1 - y;  // icon rows run from the bottom
        uint32_t want = px::pack(uint8_t(255 - channel(0, x, top)), channel(1, x, top) / 2,
                                 channel(2, x, top),
                                 c.channels == 4 ? channel(3, x, top) : 255);
        wrong += pixels[y * w + x] != want;
      }
    }
    EXPECT_EQ(wrong, 0) << c.name;
    free(pixels);
  }
}

TEST(Icons, GreyPicturesAreNotIcons) {
  identityRamps();
  const std::string path = makeSgi("grey", 4, 4, 3, "RLE", "-colorspace Gray -type Grayscale");
  int16_t w, h, d;
  EXPECT_EQ(FlexLoadIcon(path.c_str(), &w, &h, &d), nullptr);
  EXPECT_EQ(FlexLoadIcon((Tmp + "/missing.sgi").c_str(), &w, &h, &d), nullptr);

  std::snprintf(MenuDirectory, sizeof MenuDirectory, "%s", Tmp.c_str());
  std::filesystem::create_directories(Tmp + "/icons");
  std::filesystem::copy_file(path, Tmp + "/icons/" + std::filesystem::path(path).filename().string(),
                             std::filesystem::copy_options::overwrite_existing);
  EXPECT_EQ(IconRead("grey"), nullptr);
  makeSgi("icons/colour", 4, 2, 3, "RLE");
  IconRecord* icon = IconRead("colour");
  ASSERT_NE(icon, nullptr);
  EXPECT_STREQ(icon->name, "colour");
  EXPECT_EQ(icon->width, 4);
  EXPECT_EQ(icon->depth, 24);
  EXPECT_EQ(icon->flag, 1);
  IconDispose(&icon);
  EXPECT_EQ(icon, nullptr);
  IconDispose(&icon);  // a cleared pointer is left alone
}

TEST(Icons, NearestScalerReadsEveryEighthColumn) {
  const int sw = 720, sh = 486;
  // Each source pixel holds its own column and row.
  std::vector<uint8_t> frame32(size_t(sw) * sh * 4), frame24(size_t(sw) * sh * 3);
  for (int y = 0; y < sh; y++) {
    for (int x = 0; x < sw; x++) {
      uint32_t v = px::pack(uint8_t(x), uint8_t(x >> 8), uint8_t(y), uint8_t(y >> 8));
      px::store32(&frame32[(size_t(y) * sw + x) * 4], v);
      px::store24(&frame24[(size_t(y) * sw + x) * 3], v & 0xFFFFFF);
    }
  }
  IconRecord* icon = IconAllocate("frame");
  for (int depth : {32, 24}) {
    IconMakeVarSize(icon, depth == 32 ? frame32.data() : frame24.data(), sw, sh, depth, 90, 60);
    ASSERT_NE(icon->pixels, nullptr);
    EXPECT_EQ(icon->depth, 32);
    struct Case {
      int column, row, sourceX, sourceY;
    };
    const Case cases[] = {{0, 0, 0, 0}, {1, 1, 8, 8}, {89, 30, 712, 242}, {45, 59, 360, 477}};
    for (const Case& c : cases) {
      uint32_t p = icon->pixels[c.row * 90 + c.column];
      EXPECT_EQ(int(p & 0xFF) | int((p >> 8) & 0xFF) << 8, c.sourceX) << depth;
      EXPECT_EQ(int((p >> 16) & 0xFF), c.sourceY & 0xFF) << depth;
      EXPECT_EQ(p >> 24, depth == 32 ? uint32_t(c.sourceY >> 8) : 255u) << depth;
    }
  }
  IconMakeVarSize(icon, nullptr, sw, sh, 24, 3, 2);
  EXPECT_EQ(icon->width, 3);
  for (int i = 0; i < 6; i++) EXPECT_EQ(icon->pixels[i], 0xFF000000u) << "opaque black";
  IconMakeVarSize(icon, nullptr, sw, sh, 16, 5, 5);
  EXPECT_EQ(icon->width, 3) << "depth 16 leaves the icon alone";
  IconDispose(&icon);
}

TEST(Icons, DrawCentresTheZoomedPictureAndItsFrame) {
  const int W = 640, H = 480;
  const int32_t gid = OpenScreenWindow("icons", W, H);
  cpack(0xFF000000u);
  clear();

  // 40 x 30, opaque red but for a transparent bottom-left pixel.
  IconRecord* icon = IconAllocate("box");
  IconMakeVarSize(icon, nullptr, 1, 1, 32, 40, 30);
  IconFill(icon, 0xFF0000FFu);
  icon->pixels[0] = 0x00FF0000u;
  IconDraw(icon, 500, 400, 2.0f, 0, 1, 0, 0, 0, nullptr);
  gflush();

  std::vector<uint32_t> raw(size_t(W) * H);
  readsource(SRC_FRONT);
  lrectread(0, 0, W - 1, H - 1, raw.data());
  auto at = [&](int x, int y) {
    return px::load32(reinterpret_cast<const uint8_t*>(&raw[size_t(y) * W + x])) & 0xFFFFFF;
  };
  struct Case {
    int x, y;
    uint32_t colour;
  };
  const Case cases[] = {
      {460, 370, 0xFFFFFF}, {539, 429, 0xFFFFFF}, {539, 370, 0xFFFFFF},  // white frame
      {461, 371, 0x000000},                                             // transparent pixel
      {463, 373, 0x0000FF}, {538, 428, 0x0000FF}, {500, 400, 0x0000FF},  // the picture
      {459, 370, 0x000000}, {540, 429, 0x000000}, {500, 431, 0x000000},  // outside
  };
  for (const Case& c : cases)
    EXPECT_EQ(at(c.x, c.y), c.colour) << c.x << "," << c.y;

  // The shadow is offset by 5 x zoom right and down; under a picture with alpha the box
  // behind it is black.
  cpack(0xFF000000u);
  clear();
  IconDraw(icon, 500, 400, 2.0f, 1, 0, 0, 0, 0, nullptr);
  gflush();
  lrectread(0, 0, W - 1, H - 1, raw.data());
  const Case shadow[] = {
      {545, 365, 0x282828}, {549, 360, 0x282828}, {550, 365, 0x000000}, {545, 359, 0x000000},
      {461, 371, 0x000000}, {470, 380, 0x0000FF},
  };
  for (const Case& c : shadow)
    EXPECT_EQ(at(c.x, c.y), c.colour) << "shadow " << c.x << "," << c.y;
  IconDispose(&icon);
  winclose(gid);
}

}  // namespace
