// Pictures of the 3D widgets, drawn off-screen and compared with small golden pictures:
// grid, cube, axis icon, a motion path with its handles and the trackball rings.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <string>

#include "channels/chPathDisplay.h"
#include "channels/chTrackball.h"
#include "channels/chUtils.h"
#include "platform/irisgl/gl.h"
#include "tests/support/png.h"

namespace {

// Draws into a 96 x 96 window under an orthographic camera of -48..48 looking down a slanted
// axis, and returns the picture's name in the scratch folder.
std::string Picture(const char* name, const std::function<void(ChCameraStruct*)>& draw) {
  unsetenv("DISPLAY");
  unsetenv("ZELKO_EVENTS");
  irisgl::setScreenSize(96, 96);
  // The bounds are inclusive, so 0 to 95 is 96 pixels. Position and border requests apply to the
  // next winopen and must come before it.
  prefposition(0, 95, 0, 95);
  noborder();
  int32_t gid = winopen(name);
  RGBmode();
  singlebuffer();
  gconfig();
  frontbuffer(TRUE);
  // The background is opaque black, so its colour bits are zero and the test can count drawn
  // pixels. White is set before draw for widgets that choose no colour of their own.
  cpack(0xff000000);
  clear();
  ChCameraStruct* cam = ChCameraAllocate();
  ChCameraSetViewport(cam, 0, 95, 0, 95);
  ChCameraSetOrtho(cam, 0, -48, 48, -48, 48, -1000, 1000);
  ChCameraSetPosition(cam, 200, 150, 400);
  ChCameraViewport(cam);
  ChCameraSetup(cam);
  cpack(0xffffffff);
  draw(cam);
  // Pending drawing is flushed before the screenshot, and the window must stay open until the
  // picture has been saved.
  gflush();
  std::string path = std::string(ZELKO_TEST_TMP) + "/" + name + ".png";
  irisgl::screenshot(path.c_str());
  ChCameraDispose(&cam);
  winclose(gid);
  return path;
}

}  // namespace

TEST(WidgetPictures, MatchGoldenPictures) {
  struct Case {
    const char* name;
    std::function<void(ChCameraStruct*)> draw;
  } cases[] = {
      {"grid", [](ChCameraStruct*) { ChDrawGrid(40, 10, 'y'); }},
      {"cube",
       [](ChCameraStruct*) {
         const float c[3] = {0, 0, 0}, h[3] = {30, 20, 10};
         ChDrawCube(c, h, 0);
       }},
      {"axis",
       [](ChCameraStruct*) {
         scale(35, 35, 35);
         ChDrawAxis();
       }},
      {"path",
       [](ChCameraStruct* cam) {
         // The path is given this channel but the caller still disposes of it, after the path that
         // uses it.
         ChannelStruct* timing = ChAllocate("timing");
         ChPathStruct* path = ChPathAllocate("p", 3, timing, nullptr);
         const float keys[3][3] = {{-40, 0, -20}, {0, 30, 0}, {40, -10, 20}};
         for (int i = 0; i < 3; ++i) ChPathAddKey(path, float(i * 10), keys[i]);
         ChPathKeySetSelected(path, ChPathGetKeyByIndex(path, 1), 1);
         ChPathDraw(path, cam, 0, 1);
         ChPathDispose(&path);
         ChDispose(&timing);
       }},
      {"trackball",
       [](ChCameraStruct*) {
         ChTrackballStruct* tb = ChTrackballAllocate();
         ChTrackballSetRadius(tb, 40);
         tb->activeMode = 3;
         ChTrackballSetColour(tb, 0xff808080);
         ChTrackballDraw(tb);
         ChTrackballDispose(&tb);
       }},
  };
  for (const Case& c : cases) {
    std::string got = Picture(c.name, c.draw);
    std::string golden =
        std::string(ZELKO_SOURCE_DIR) + "/tests/channels/fixtures/" + c.name + ".png";
    std::vector<uint32_t> a = ReadPngPacked(got), b = ReadPngPacked(golden);
    // Without this check two unreadable files would give two empty vectors and compare as equal.
    ASSERT_FALSE(a.empty()) << c.name;
    EXPECT_EQ(a, b) << c.name << ": " << got << " differs from " << golden;
    // A blank picture would still match a blank golden one, so over 50 pixels must be lit. The
    // mask drops the top byte, which is set even for the black background.
    int lit = 0;
    for (uint32_t p : a) lit += (p & 0xffffff) != 0;
    EXPECT_GT(lit, 50) << c.name << " draws something";
  }
}
