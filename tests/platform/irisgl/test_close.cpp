// Closing windows and the screen after drawing that the context still holds queued: lines,
// pop-up outlines and window-coordinate rectangles go through begin/end drawing, whose
// vertices wait for the next flush. Each case runs in a fresh process (death-test style), so
// that a crash in the context's destruction fails the case and not the program.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "platform/irisgl/gl.h"
#include "platform/irisgl/internal.h"

namespace {

using irisgl::detail::Plane;

// Opens a borderless single-buffered RGB window covering a w x h screen, cleared to black.
int32_t openCovering(int w, int h) {
  irisgl::setScreenSize(w, h);
  prefposition(0, w - 1, 0, h - 1);
  noborder();
  int32_t gid = winopen("close");
  RGBmode();
  singlebuffer();
  gconfig();
  cpack(0);
  clear();
  cpack(0xffffffff);
  return gid;
}

void openLine() {
  float a[2] = {2, 2}, b[2] = {20, 9}, c[2] = {5, 15};
  bgnline();
  v2f(a);
  v2f(b);
  v2f(c);
  endline();
}

void closedLine() {
  float a[2] = {2, 2}, b[2] = {20, 9}, c[2] = {5, 15};
  bgnclosedline();
  v2f(a);
  v2f(b);
  v2f(c);
  endclosedline();
}

void popUpOutline() {
  drawmode(PUPDRAW);
  mapcolor(1, 255, 255, 0);
  color(1);
  recti(3, 3, 17, 12);
  drawmode(NORMALDRAW);
}

void filledRectangle() { rectfi(3, 3, 17, 12); }

struct Case {
  const char* name;
  std::function<void()> draw;
};

class ClosingAfterDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    unsetenv("DISPLAY");
    unsetenv("ZELKO_EVENTS");
  }
};

// One window draws and closes; the screen is made again for a window of another size, which
// draws and closes too; the screen closes at the end. A third screen then draws as usual.
TEST_F(ClosingAfterDrawing, LaterWindowsAndTheScreenClose) {
  const Case cases[] = {
      {"an open line", openLine},
      {"a closed line", closedLine},
      {"a pop-up outline", popUpOutline},
      {"a filled rectangle in window coordinates", filledRectangle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          winclose(openCovering(64, 48));  // a window that draws nothing
          int32_t first = openCovering(64, 48);
          c.draw();
          winclose(first);
          int32_t second = openCovering(40, 30);  // the first screen closes here
          std::fprintf(stderr, "[first screen closed]\n");
          c.draw();
          winclose(second);
          irisgl::detail::closeScreen();
          std::fprintf(stderr, "[second screen closed]\n");
          int32_t third = openCovering(32, 24);
          closedLine();
          uint32_t corner = 0;
          irisgl::detail::readPacked(Plane::Front, 2, 2, 1, 1, &corner);
          winclose(third);
          irisgl::detail::closeScreen();
          std::fprintf(stderr, "[third screen drew %08x]\n", corner);
          std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "\\[first screen closed\\].*\\[second screen closed\\].*"
        "\\[third screen drew ffffffff\\]");
  }
}

}  // namespace
