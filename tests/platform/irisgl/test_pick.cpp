// Picking: the hit records IRIS GL gives for what is drawn around the cursor, under name
// stacks changed with loadname, pushname and popname.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "tests/platform/irisgl/pick_records.h"

namespace {

class Picking : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    unsetenv("DISPLAY");
    irisgl::setScreenSize(200, 100);
    prefposition(0, 199, 0, 99);
    noborder();
    window_ = winopen("pick");
    RGBmode();
    singlebuffer();
    gconfig();
    frontbuffer(TRUE);
  }
  // The window goes with the suite, so that the screen takes the next suite's size.
  static void TearDownTestSuite() { winclose(window_); }
  static inline int32_t window_ = 0;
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
    return PickRecordsText(buffer, n);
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

// A primitive hits when its filled area, clipped to the view volume, meets the pick region:
// strips and meshes by their triangles, wherever their vertices and edges lie.
TEST_F(Picking, FilledAreasInsideTheViewVolume) {
  struct Case {
    const char* name;
    void (*draw)();
    const char* hits;
  } cases[] = {
      {"inside a quad strip",
       [] {
         static const float v[6][2] = {{20, 0}, {20, 60}, {80, 0}, {80, 60}, {120, 0}, {120, 60}};
         loadname(1), bgnqstrip();
         for (const auto& p : v) v2f(p);
         endqstrip();
       },
       "1:1"},
      {"inside a triangle mesh",
       [] {
         static const float v[5][2] = {{0, 0}, {0, 99}, {90, 0}, {90, 99}, {190, 0}};
         loadname(2), bgntmesh();
         for (const auto& p : v) v2f(p);
         endtmesh();
       },
       "1:2"},
      {"in the arm and the notch of a concave polygon",
       [] {
         static const Coord u[8][2] = {{0, 0}, {99, 0}, {99, 99}, {70, 99},
                                       {70, 20}, {30, 20}, {30, 99}, {0, 99}};
         concave(TRUE);
         loadname(3), polf2(8, u);       // the cursor (50, 50) lies in the notch
         translate(40, 0, 0);
         loadname(4), polf2(8, u);       // now in the left arm
         translate(-40, 0, 0);
         concave(FALSE);
       },
       "1:4"},
      {"off the vertices and edges",
       [] {
         static const Coord tri[3][2] = {{-500, -500}, {700, -500}, {50, 900}};
         loadname(5), polf2(3, tri);
       },
       "1:5"},
      {"in front, behind the eye and past the far plane",
       [] {
         perspective(600, 2, 1, 100);
         auto quad = [](float z) {
           const Coord q[4][3] = {{-30, -30, z}, {30, -30, z}, {30, 30, z}, {-30, 30, z}};
           polf(4, q);
         };
         loadname(6), quad(-20);
         loadname(7), quad(20);
         loadname(8), quad(-150);
         ortho2(-0.5f, 199.5f, -0.5f, 99.5f);
       },
       "1:6"},
      {"lines clipped by the far plane",
       [] {
         ortho(-0.5f, 199.5f, -0.5f, 99.5f, -1, 1);
         loadname(9), move(0, 50, -5), draw(199, 50, -5);
         loadname(10), move(0, 50, 0), draw(199, 50, 0);
         ortho2(-0.5f, 199.5f, -0.5f, 99.5f);
       },
       "1:10"},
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
