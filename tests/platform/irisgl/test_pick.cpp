// Picking: the hit records IRIS GL gives for what is drawn around the cursor, under name
// stacks changed with loadname, pushname and popname.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"

namespace {

class Picking : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    unsetenv("DISPLAY");
    irisgl::setScreenSize(200, 100);
    prefposition(0, 199, 0, 99);
    noborder();
    winopen("pick");
    RGBmode();
    singlebuffer();
    gconfig();
    frontbuffer(TRUE);
  }
  void SetUp() override {
    setvaluator(MOUSEX, 50, 0, 199);
    setvaluator(MOUSEY, 50, 0, 99);
    picksize(1, 1);
  }
  // Picks what `draw` draws under the pixel-exact projection; the records come back as
  // "n:a,b n:c" text.
  static std::string pickText(void (*draw)(), int32_t size = 100, int32_t* hits = nullptr) {
    std::vector<short> buffer(size_t(size) + 8, -7);
    viewport(0, 199, 0, 99);
    pick(buffer.data(), size);
    ortho2(-0.5f, 199.5f, -0.5f, 99.5f);
    initnames();
    draw();
    int32_t n = endpick(buffer.data());
    if (hits) *hits = n;
    std::string out;
    size_t at = 0;
    for (int32_t h = 0; h < (n < 0 ? -n : n); ++h) {
      int depth = buffer[at++];
      out += (out.empty() ? "" : " ") + std::to_string(depth) + ":";
      for (int i = 0; i < depth; ++i) out += (i ? "," : "") + std::to_string(buffer[at++]);
    }
    return out;
  }
};

TEST_F(Picking, HitsAsIrisGlRecordsThem) {
  struct Case {
    const char* name;
    void (*draw)();
    const char* hits;
  } cases[] = {
      {"last drawn is the last record",
       [] {
         loadname(1), rectfi(40, 40, 60, 60);
         loadname(2), rectfi(0, 0, 10, 10);
         loadname(3), rectfi(45, 45, 55, 55);
       },
       "1:1 1:3"},
      {"nested names",
       [] {
         pushname(7), pushname(8), rectfi(50, 50, 50, 50), popname();
         pushname(9), circfi(52, 50, 3), popname(), popname();
         pushname(4), rectfi(90, 90, 95, 95), popname();
       },
       "2:7,8 2:7,9"},
      {"one record for several primitives under one name",
       [] { loadname(5), rectfi(49, 49, 51, 51), circfi(50, 50, 2), rectfi(50, 50, 60, 60); },
       "1:5"},
      {"nothing under the cursor", [] { loadname(1), rectfi(60, 60, 70, 70); }, ""},
      {"edges of the pick pixel",
       [] {
         loadname(1), rectfi(51, 40, 60, 60);   // starts right of the cursor pixel
         loadname(2), rectfi(40, 40, 50, 50);   // ends on it
         loadname(3), rectfi(40, 51, 60, 60);   // starts above it
       },
       "1:2"},
      {"outlines and lines",
       [] {
         loadname(1), recti(40, 40, 60, 60);     // an outline around the cursor misses
         loadname(2), move2i(0, 0), draw2i(100, 100);
         loadname(3), recti(50, 45, 70, 55);     // its left edge crosses the cursor
         loadname(4), circi(50, 50, 10);
       },
       "1:2 1:3"},
      {"a polygon holding the whole region",
       [] {
         Icoord tri[3][2] = {{0, 0}, {199, 0}, {100, 99}};
         loadname(6), polf2i(3, tri);
       },
       "1:6"},
      {"a hit with no name",
       [] { rectfi(40, 40, 60, 60); },
       "0:"},
  };
  for (const auto& c : cases) EXPECT_EQ(pickText(c.draw), c.hits) << c.name;
}

TEST_F(Picking, RegionSizeAndOverflow) {
  picksize(6, 6);  // pixels 47..52 around the cursor
  EXPECT_EQ(pickText([] {
              loadname(1), rectfi(53, 53, 60, 60);
              loadname(2), rectfi(52, 40, 60, 46);
              loadname(3), rectfi(52, 46, 60, 60);
            }),
            "1:3");
  picksize(1, 1);

  // Two records of two shorts do not fit in three: the count is negative.
  int32_t hits = 0;
  pickText([] { loadname(1), rectfi(40, 40, 60, 60), loadname(2), rectfi(40, 40, 60, 60); }, 3,
           &hits);
  EXPECT_EQ(hits, -1);
}

TEST_F(Picking, DrawsNothing) {
  cpack(0x00112233);
  clear();
  pickText([] { cpack(0x00FFFFFF), loadname(1), rectfi(0, 0, 199, 99); });
  std::vector<uint32_t> raw(200 * 100);
  readsource(SRC_FRONT);
  pixmode(PM_SIZE, 32);
  lrectread(0, 0, 199, 99, raw.data());
  int changed = 0;
  for (uint32_t v : raw)
    changed += (px::load32(reinterpret_cast<uint8_t*>(&v)) & 0xFFFFFF) != 0x00112233;
  EXPECT_EQ(changed, 0);
}

}  // namespace
