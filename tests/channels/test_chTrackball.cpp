#include "channels/chTrackball.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <vector>

#include "platform/irisgl/gl.h"

namespace {

// A scripted pointer: one (x, y, button) step each time the trackball asks.
struct Step {
  int16_t x, y, button;
};
std::vector<Step> Script;
size_t At = 0;
int Redraws = 0;

void Scripted(int16_t* x, int16_t* y, int16_t* button) {
  const Step& s = Script[At < Script.size() ? At : Script.size() - 1];
  if (At < Script.size()) ++At;
  *x = s.x;
  *y = s.y;
  *button = At >= Script.size() ? 0 : s.button;
}

void Counted(ChTrackballStruct*) { ++Redraws; }

// A 200-pixel view of -100..100 looking down -z at a trackball of radius 50 at the origin.
class Trackball : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");
    unsetenv("ZELKO_EVENTS");
    irisgl::setScreenSize(200, 200);
    prefposition(0, 199, 0, 199);
    noborder();
    gid_ = winopen("trackball");
    ASSERT_GT(gid_, 0);
    camera_ = ChCameraAllocate();
    ChCameraSetViewport(camera_, 0, 199, 0, 199);
    ChCameraSetOrtho(camera_, 0, -100, 100, -100, 100, -1000, 1000);
    tb_ = ChTrackballAllocate();
    ChTrackballSetRadius(tb_, 50);
    ChTrackballSetExposeCallback(tb_, Counted);
    ChTrackballSetPointer(Scripted);
    At = 0;
    Redraws = 0;
  }
  void TearDown() override {
    ChTrackballSetPointer(nullptr);
    ChTrackballDispose(&tb_);
    ChCameraDispose(&camera_);
    winclose(gid_);
  }
  int32_t Drag(std::vector<Step> steps) {
    Script = std::move(steps);
    At = 0;
    return ChTrackballActivate(tb_, camera_);
  }
  int32_t gid_ = 0;
  ChCameraStruct* camera_ = nullptr;
  ChTrackballStruct* tb_ = nullptr;
};

}  // namespace

TEST_F(Trackball, PressOffTheSphereChangesNothing) {
  EXPECT_EQ(Drag({{190, 190, 1}, {150, 150, 1}, {150, 150, 0}}), 0);
  EXPECT_EQ(tb_->activeMode, 0);
  EXPECT_EQ(tb_->rotation[0], 0);
  EXPECT_TRUE(MathMatrixIsIdentity(tb_->rotationMatrix));
  EXPECT_EQ(Redraws, 0);
}

TEST_F(Trackball, StillDragChangesNothing) {
  EXPECT_EQ(Drag({{120, 110, 1}, {120, 110, 1}, {120, 110, 1}, {120, 110, 0}}), 1);
  EXPECT_TRUE(MathMatrixIsIdentity(tb_->rotationMatrix));
  EXPECT_EQ(Redraws, 2);  // the press and the release
  EXPECT_EQ(tb_->activeMode, 0);
}

TEST_F(Trackball, XRingDragTurnsAboutXOnly) {
  // The X ring lies in the plane x = 0: a press on the vertical centre line.
  Script = {{100, 120, 1}};
  At = 0;
  ASSERT_EQ(ChTrackballHit(tb_, camera_), 1);
  EXPECT_EQ(tb_->activeMode, 2);
  EXPECT_EQ(Drag({{100, 120, 1}, {103, 130, 1}, {101, 140, 1}, {101, 140, 0}}), 1);
  EXPECT_GT(std::fabs(tb_->rotation[0]), 5);
  EXPECT_NEAR(tb_->rotation[1], 0, 1e-3f);
  EXPECT_NEAR(tb_->rotation[2], 0, 1e-3f);
  EXPECT_GT(Redraws, 2);
  ChTrackballSetRotation(tb_, 0, 0, 0);
  EXPECT_TRUE(MathMatrixIsIdentity(tb_->rotationMatrix));
}

// A rotation from a channel or a file may be of any size: a drag from it ends, and each angle
// stays within half a turn of where it was.
TEST_F(Trackball, DragFromALargeAngleReturns) {
  const float held[3] = {1e10f, -3e9f, 0};
  ChTrackballSetRotation(tb_, held[0], held[1], held[2]);
  EXPECT_EQ(Drag({{120, 110, 1}, {125, 112, 1}, {130, 115, 1}, {130, 115, 0}}), 1);
  for (int i = 0; i < 3; ++i) {
    const float ulp = std::nextafter(std::fabs(held[i]), INFINITY) - std::fabs(held[i]);
    EXPECT_LE(std::fabs(double(tb_->rotation[i]) - held[i]), 180 + ulp) << i;
  }
}

// Under a father turned 90 degrees about Z, the object's own X axis is the world's Y axis:
// the ring found at world x = 0 is the Y ring, and its drag changes only the Y angle.
TEST_F(Trackball, FatherRotationTurnsAboutTheObjectsOwnAxis) {
  MathMatrix father;
  MathVector z = {0, 0, 1};
  MathMatrixRotation(&z, float(M_PI / 2), father);
  ChTrackballSetFatherRotation(tb_, father);
  Script = {{100, 120, 1}};
  At = 0;
  ASSERT_EQ(ChTrackballHit(tb_, camera_), 1);
  EXPECT_EQ(tb_->activeMode, 3);
  EXPECT_EQ(Drag({{100, 120, 1}, {100, 135, 1}, {100, 135, 0}}), 1);
  EXPECT_GT(std::fabs(tb_->rotation[1]), 5);
  EXPECT_NEAR(tb_->rotation[0], 0, 1e-3f);
  EXPECT_NEAR(tb_->rotation[2], 0, 1e-3f);
}
