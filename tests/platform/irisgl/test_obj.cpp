// Display objects: calls recorded between makeobj and closeobj are drawn by callobj, not
// while they are recorded; objects call objects; deleted objects draw nothing.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <vector>

#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"

namespace {

class Objects : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    unsetenv("DISPLAY");
    irisgl::setScreenSize(100, 50);
    prefposition(0, 99, 0, 49);
    noborder();
    window_ = winopen("objects");
    RGBmode();
    singlebuffer();
    gconfig();
    viewport(0, 99, 0, 49);
    ortho2(-0.5f, 99.5f, -0.5f, 49.5f);
    frontbuffer(TRUE);
    readsource(SRC_FRONT);
  }
  // The window goes with the suite, so that the screen takes the next suite's size.
  static void TearDownTestSuite() { winclose(window_); }
  static inline int32_t window_ = 0;
  static uint32_t at(int x, int y) {
    uint32_t raw = 0;
    pixmode(PM_SIZE, 32);
    lrectread(Screencoord(x), Screencoord(y), Screencoord(x), Screencoord(y), &raw);
    return px::load32(reinterpret_cast<uint8_t*>(&raw)) & 0xFFFFFF;
  }
};

TEST_F(Objects, RecordAndReplay) {
  cpack(0);
  clear();
  Object a = genobj();
  makeobj(a);
  EXPECT_EQ(getopenobj(), a);
  cpack(0x0000FF);
  rectfi(10, 10, 19, 19);
  closeobj();
  EXPECT_EQ(getopenobj(), -1);
  EXPECT_EQ(at(15, 15), 0u) << "recording draws nothing";

  Object b = genobj();
  EXPECT_NE(a, b);
  makeobj(b);
  callobj(a);  // recorded as a call: draws a as it is when b is drawn
  cpack(0x00FF00);
  rectfi(30, 10, 39, 19);
  closeobj();
  EXPECT_TRUE(isobj(a));
  EXPECT_TRUE(isobj(b));

  callobj(b);
  EXPECT_EQ(at(15, 15), 0x0000FFu);
  EXPECT_EQ(at(35, 15), 0x00FF00u);

  // makeobj of an existing object replaces what it held.
  makeobj(a);
  cpack(0xFF0000);
  rectfi(50, 10, 59, 19);
  closeobj();
  cpack(0);
  clear();
  callobj(b);
  EXPECT_EQ(at(15, 15), 0u);
  EXPECT_EQ(at(55, 15), 0xFF0000u);

  delobj(a);
  EXPECT_FALSE(isobj(a));
  cpack(0);
  clear();
  callobj(b);
  callobj(a);
  EXPECT_EQ(at(55, 15), 0u);
  EXPECT_EQ(at(35, 15), 0x00FF00u);

  // An object that calls itself stops.
  Object c = genobj();
  makeobj(c);
  cpack(0x00FFFF);
  rectfi(70, 10, 79, 19);
  callobj(c);
  closeobj();
  callobj(c);
  EXPECT_EQ(at(75, 15), 0x00FFFFu);
  delobj(b);
  delobj(c);
}

}  // namespace
