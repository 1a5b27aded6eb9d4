// The DVE's 3D view under a scripted pointer: snapping, the kind of selection, presses the view
// does not take, an axis dragged by its icon, the object's drag against GLU's unprojection of
// the same matrices, pans in both kinds of view, camera moves from a working plane left
// elsewhere, and a camera path's key dragged through the camera.
#include <GL/glu.h>

#include <cmath>

#include "platform/irisgl/device.h"
#include "platform/irisgl/internal.h"
#include "shell/keyboard.h"
#include "tests/dve/dve_fixture.h"

namespace {

// Drives the DVE's 3D view with scripted pen samples and checks what each press changes: channel
// values, keys, motion paths and cameras. A test places parts of the scene through their channels,
// finds where a world point falls on the screen with screenOf, then hands that position to drag,
// which queues a press, moves and a release before it calls the code under test. The results are
// read back from the channel tree and the motion paths. The tests share global state such as the
// camera type, snap mode, held modifier keys and pen script, so SetUp sets its starting values and
// TearDown puts back what could reach the next test.
class DveViewPointerTest : public DveFixture {
 protected:
  void SetUp() override {
    DveFixture::SetUp();
    picks.push_back({30, 30, 30, 0, 0});
    DveSelect();
    // Set after DveSelect and before the camera and axes are set up, so each test starts with the
    // view through the DVE camera, no snapping and no path key picked: -1 lies below the first key
    // index, 0.
    DveCameraType = 0, DveCameraPlane = 0, DveSnapMode = 0;
    DveCurrentPath = 0, DvePathHandle = 0, DvePathKeyIndex = -1;
    DveSetupCamera(1);
    DveComputeAxes();
  }
  // The modifier releases are only queued events, so KeyboardCheckStatus has to follow them. The
  // DVE is ended before the base fixture takes down what it runs on.
  void TearDown() override {
    hold(LEFTALTKEY, false);
    hold(LEFTCTRLKEY, false);
    KeyboardCheckStatus();
    CeSetEditMode(DveEditor, 0);
    DveCameraType = 0, DveSnapMode = 0, DveGridSnapNumeric.Value = 0;
    ScriptedPen::beforeRead = nullptr;
    if (DveActive) DveEnd();
    DveFixture::TearDown();
  }
  static void hold(Device d, bool on) { irisgl::detail::pushEvent(d, on ? 1 : 0); }

  // A press at (x, y) read as the menu reads it, moves by each step, then the release; run
  // is what the press reaches.
  template <class Run>
  static void drag(int16_t x, int16_t y, std::initializer_list<std::pair<int16_t, int16_t>> steps, Run run) {
    // Samples left over from an earlier drag would otherwise be read before this press.
    ScriptedPen::script.clear();
    pen({{x, y, 800}});
    // Reads the first sample here, so the pen is already down when run starts. The same position
    // is queued again for the first read inside run.
    PointerRead();
    pen({{x, y, 800}});
    for (const auto& [dx, dy] : steps) {
      // Steps are relative and add up: from (300, 200), the steps {20, 0} and {10, 10} visit (320,
      // 200) and then (330, 210), where the pen is also lifted.
      x = int16_t(x + dx), y = int16_t(y + dy);
      pen({{x, y, 800}, {x, y, 800}, {x, y, 800}});
    }
    // Once the script is empty the scripted pen keeps its last position at zero pressure, so a
    // loop that reads past this sample still finds the pen up.
    pen({{x, y, 0}});
    run();
  }
  // The screen position of a world point through the view camera.
  static std::pair<int16_t, int16_t> screenOf(float x, float y, float z) {
    DveSetupCamera(1);
    pushmatrix();
    // The push and pop keep the camera's matrices from staying on the caller's stack.
    ChCameraSetup(DveCurrentCamera());
    popmatrix();
    const MathVector p = {x, y, z};
    int16_t sx = 0, sy = 0;
    // A fatal assertion cannot be used in a function that returns a value, so a point that fails
    // to project marks the test failed and the drag still runs.
    EXPECT_EQ(ChCameraProjectPoint(DveCurrentCamera(), &p, &sx, &sy), 1);
    return {sx, sy};
  }
  static void group(const char* name, float out[3]) {
    const char* const axes[3] = {"/x", "/y", "/z"};
    for (int i = 0; i < 3; ++i) out[i] = ChGetCurrentValue(channel((std::string(name) + axes[i]).c_str()));
  }
  // Keys on every leaf of the tree.
  static int32_t allKeys() {
    ChannelStruct* root = CeGetChannel(DveEditor);
    int32_t n = 0, depth = 0;
    for (ChannelStruct* c = root; c; c = ChGetNext(root, c, &depth))
      if (!ChIsGroup(c)) n += ChGetSize(c);
    return n;
  }
};

TEST_F(DveViewPointerTest, SnappingRoundsHalvesUpUnderAltToOnesAndWithCtrlToTens) {
  // The expected values follow floor(v / step + 0.5) * step. With step 10, 14.9 gives floor(1.99)
  // = 1, so 10; -15 gives floor(-1) = -1, so -10; -15.1 gives floor(-1.01) = -2, so -20. The row
  // with Alt and a grid of 50 shows that Alt's step of 1 wins over the grid.
  struct Case {
    bool alt, ctrl;
    int32_t grid;
    float in, out;
  } cases[] = {
      {true, false, 0, -0.5f, 0},   {true, false, 0, -0.51f, -1}, {true, false, 0, 2.5f, 3},
      {true, false, 50, 7.4f, 7},   {true, true, 0, 14.9f, 10},   {true, true, 0, -15, -10},
      {true, true, 0, -15.1f, -20}, {false, false, 50, 24, 0},    {false, false, 50, -26, -50},
      {false, false, 0, 7.4f, 7.4f},
  };
  for (const Case& k : cases) {
    hold(LEFTALTKEY, k.alt);
    hold(LEFTCTRLKEY, k.ctrl);
    // A grid of 0 stands for snapping switched off, so the last row must come back unchanged.
    DveSnapMode = k.grid > 0;
    DveGridSnapNumeric.Value = k.grid;
    // The same value in all three coordinates lets one row check that each of them is snapped.
    float p[3] = {k.in, k.in, k.in};
    DveSnapPoint(p);
    for (float v : p) EXPECT_FLOAT_EQ(v, k.out) << k.in << " alt " << k.alt << " ctrl " << k.ctrl << " grid " << k.grid;
  }
}

TEST_F(DveViewPointerTest, TheSelectionKindFollowsTheFirstSelectedPartOfTheScene) {
  // A kind other than 0 takes both a current channel and a selection, as the first two rows show.
  // In the two rows that select two parts of the scene, the current channel lies in the part whose
  // kind is expected.
  struct Case {
    const char* current;
    std::vector<const char*> selected;
    int32_t kind;
  } cases[] = {
      {nullptr, {"object/translate/x"}, 0},
      {"object/translate/x", {}, 0},
      {"object/translate/speed", {"object/translate/speed"}, 1},
      {"camera/position/x", {"camera/position/x"}, 5},
      {"axes/axis2/rotate/y", {"axes/axis2/rotate/y", "object/scale"}, 3},
      {"camera/focal", {"axes/axis1", "camera/focal"}, 5},
      {"lights/light3/enable", {"lights/light3"}, 4},
      {"object/material/blur", {"object/material/blur"}, 2},
  };
  for (const Case& k : cases) {
    // Without this the selections of earlier rows would pile up and change the kind found for
    // later ones.
    ChSetSelected(CeGetChannel(DveEditor), 0);
    for (const char* s : k.selected) ChSetSelected(channel(s), 1);
    CeSetCurrentChannel(DveEditor, k.current ? channel(k.current) : nullptr);
    EXPECT_EQ(DveSelectionKind(), k.kind) << (k.current ? k.current : "no current channel");
  }
  // The last row left only object/material/blur selected, so a selected leaf deep inside a group
  // is enough for that group to count.
  EXPECT_EQ(DveSubtreeSelected(channel("object")), 1);
  EXPECT_EQ(DveSubtreeSelected(channel("lights")), 0);
  ChSetSelected(CeGetChannel(DveEditor), 0);
  CeSetCurrentChannel(DveEditor, nullptr);
}

TEST_F(DveViewPointerTest, APressOutsideTheResultViewIsNeverTaken) {
  for (int32_t mode : {0, 1, 9, 15}) {
    CeSetEditMode(DveEditor, mode);
    DveDisplayMode = 0;
    pen({{200, 200, 800}, {210, 210, 800}});
    EXPECT_EQ(DveViewPointer(), 0) << mode;
    // The scripted pen drops one sample for each read, so a single read would leave 1 here.
    EXPECT_EQ(ScriptedPen::script.size(), 2u) << "the pointer is not read";
    ScriptedPen::script.clear();
  }
  DveDisplayMode = 3;
  EXPECT_EQ(allKeys(), 0);
}

TEST_F(DveViewPointerTest, WithNothingSelectedAPressOnAnAxisIconDragsThatAxis) {
  // Axis 2 near the centre; axes 3 and 4 below it and the object under them far away.
  const std::pair<const char*, float> placed[] = {{"axes/axis2/translate/x", 10}, {"axes/axis2/translate/y", 5},
                                                  {"axes/axis3/translate/y", 400}, {"object/translate/x", 400},
                                                  {"object/translate/y", -400}};
  for (const auto& [name, v] : placed) ChSetValue(channel(name), v);
  DvePathModes[12] = 0;
  // The axes were last computed in SetUp, before the values above were set, so they are computed
  // again before anything is pressed.
  DveComputeAxes();
  // Axis 2 has its translate at (10, 5, 0), which puts this point 20 units along its x arrow.
  const auto [x, y] = screenOf(30, 5, 0);  // on axis 2's x arrow
  float before[3], after[3], object[3];
  group("axes/axis2/translate", before);
  int32_t taken = 0;
  drag(x, y, {{5, 0}, {5, 3}}, [&] { taken = DveViewPointer(); });
  EXPECT_EQ(taken, 1);
  group("axes/axis2/translate", after);
  EXPECT_GT(after[0], before[0] + 1) << "moved right with the pointer";
  EXPECT_GT(after[1], before[1]);
  EXPECT_NEAR(after[2], before[2], 1e-3) << "on the plane facing the camera";
  EXPECT_GT(keys("axes/axis2/translate/x"), 0) << "keyed with its path off";
  group("object/translate", object);
  EXPECT_FLOAT_EQ(object[0], 400);
  // A press on empty space takes nothing.
  drag(5, 5, {{4, 4}}, [&] { taken = DveViewPointer(); });
  EXPECT_EQ(taken, 0);
}

TEST_F(DveViewPointerTest, AnObjectDragMovesTranslateByTheUnprojectedWorldDelta) {
  ChSetValue(channel("object/translate/z"), 50);
  DvePathModes[0] = 0;
  const auto [x0, y0] = screenOf(0, 0, 50);
  // The sum of the two steps below: 10 + 7 = 17 and -4 - 5 = -9. The two must be changed together.
  const int16_t x1 = int16_t(x0 + 17), y1 = int16_t(y0 - 9);
  drag(x0, y0, {{10, -4}, {7, -5}}, [] { DveDragObject(); });
  // The same matrices through GLU: the pointer's rays met with the plane z = 50 that faces the
  // camera.
  DveSetupCamera(1);
  ChCameraStruct* camera = DveCurrentCamera();
  MathMatrix m;
  ChCameraGetMatrix(camera, m);
  double model[16], projection[16];
  // The camera's matrix goes in whole as the projection with an identity model matrix (entries 0,
  // 5, 10 and 15 are 1), because GLU only uses the product of the two.
  for (int i = 0; i < 16; ++i) model[i] = i % 5 == 0 ? 1 : 0, projection[i] = (&m[0][0])[i];
  // The camera's viewport edges are inclusive, hence the + 1: edges 0 and 639 make a width of 640.
  const GLint viewport[4] = {camera->vpLeft, camera->vpBottom, camera->vpRight - camera->vpLeft + 1,
                             camera->vpTop - camera->vpBottom + 1};
  int32_t ox = 0, oy = 0;
  getorigin(&ox, &oy);
  const auto onPlane = [&](int16_t sx, int16_t sy, double out[3]) {
    double n[3], f[3];
    // Pointer positions are on the screen while the viewport is relative to the window, so the
    // window's origin is taken off. Depths 0 and 1 give the ends of the ray on the near and far
    // planes.
    gluUnProject(sx - ox, sy - oy, 0, model, projection, viewport, &n[0], &n[1], &n[2]);
    gluUnProject(sx - ox, sy - oy, 1, model, projection, viewport, &f[0], &f[1], &f[2]);
    // How far along the ray z reaches 50: with ends at z = 250 and z = -150, t = -200 / -400 =
    // 0.5.
    const double t = (50 - n[2]) / (f[2] - n[2]);
    for (int i = 0; i < 3; ++i) out[i] = n[i] + t * (f[i] - n[i]);
  };
  double a[3], b[3];
  onPlane(x0, y0, a);
  onPlane(x1, y1, b);
  float moved[3];
  group("object/translate", moved);
  // The object's x and y start at 0, so the translate itself is the distance moved and compares
  // directly with the difference of the two plane points.
  EXPECT_NEAR(moved[0], b[0] - a[0], 0.05);
  EXPECT_NEAR(moved[1], b[1] - a[1], 0.05);
  EXPECT_NEAR(moved[2], 50, 0.01);
  // Keeps the comparison above from passing on a drag that moved next to nothing.
  EXPECT_GT(std::fabs(moved[0]), 1);
  EXPECT_EQ(keys("object/translate/x"), 1);
}

TEST_F(DveViewPointerTest, PanMovesOnlyTheOrthographicViewButKeysTheDveCamera) {
  CeSetEditMode(DveEditor, 9);
  DveCameraType = 1;
  // A copy, not a reference, since the drag changes the camera's own eye.
  const MathVector viewEye = DveCameras[1]->eye;
  float eye[3], interest[3];
  group("camera/position", eye);
  drag(300, 200, {{20, 0}, {10, 10}}, [] { EXPECT_EQ(DveViewPointer(), 1); });
  EXPECT_NE(DveCameras[1]->eye.x, viewEye.x) << "the view camera moved";
  EXPECT_EQ(allKeys(), 0);
  EXPECT_EQ(ChPathGetSize(DveMotionPaths[1]), 0);
  float after[3];
  group("camera/position", after);
  EXPECT_FLOAT_EQ(after[0], eye[0]);

  DveCameraType = 0;
  group("camera/interest", interest);
  drag(300, 200, {{20, 0}, {10, 10}}, [] { EXPECT_EQ(DveViewPointer(), 1); });
  float eyeAfter[3], interestAfter[3];
  group("camera/position", eyeAfter);
  group("camera/interest", interestAfter);
  EXPECT_LT(eyeAfter[0], eye[0] - 1) << "the scene follows the pointer";
  // Eye and interest must shift by the same amount, or the pan would also turn the camera.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(eyeAfter[i] - eye[i], interestAfter[i] - interest[i], 1e-3) << i;
  // The DVE camera's pan is keyed on its motion paths, 1 for the eye and 2 for the interest, with
  // one key each for the whole drag.
  EXPECT_EQ(ChPathGetSize(DveMotionPaths[1]), 1);
  EXPECT_EQ(ChPathGetSize(DveMotionPaths[2]), 1);
}

// The first small move of a camera drag stays small whatever working plane the camera was left
// with: one measured on a plane other than the one through the interest point throws it.
TEST_F(DveViewPointerTest, ACameraMoveOfTwoPixelsStaysSmallWhereverThePlaneWasLeft) {
  enum Mode { Pan = 9, Dolly = 10, Orbit = 15 };
  struct Case {
    const char* what;
    Mode mode;
    int32_t cameraType;    // 0 through the DVE camera, 1 the front orthographic view
    float objectZ;         // dragged first, leaving the view camera's plane through it
    float interestZ;       // with no object drag: the plane is left at z = 0
  } cases[] = {
      {"pan after an object drag", Pan, 0, -100, 0},
      {"orbit after an object drag", Orbit, 0, -100, 0},
      {"dolly after an object drag", Dolly, 0, -100, 0},
      {"pan with the interest off the plane", Pan, 0, 0, -300},
      {"orbit with the interest off the plane", Orbit, 0, 0, -300},
      {"dolly with the interest off the plane", Dolly, 0, 0, -300},
      {"orthographic pan after an object drag", Pan, 1, -100, 0},
  };
  ChCameraStruct* saved[2] = {ChCameraAllocate(), ChCameraAllocate()};
  // Each case starts from these copies, so a move made in one case does not carry into the next.
  for (int c = 0; c < 2; ++c) ChCameraCopy(DveCameras[c], saved[c]);
  const auto distance = [](const MathVector& a, const MathVector& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    firstSettings();
    for (int c = 0; c < 2; ++c) ChCameraCopy(saved[c], DveCameras[c]);
    DveCameraType = k.cameraType;
    DvePathModes[0] = 0;  // the object's path off: the drag sets translate itself
    ChSetValue(channel("camera/interest/z"), k.interestZ);
    DveSetupCamera(1);
    ChCameraStruct* camera = DveCurrentCamera();
    if (k.objectZ != 0) {
      ChSetValue(channel("object/translate/z"), k.objectZ);
      drag(320, 240, {{3, 0}}, [] { DveDragObject(); });
    } else {
      // The plane z = 0, which misses an interest point at z = -300.
      ChCameraSetWorkingPlane(camera, 0, 0, 1, 0);
    }
    CeSetEditMode(DveEditor, k.mode);
    // Brings the camera up to date before its eye and interest are copied as the baseline.
    DveSetupCamera(1);
    const MathVector eye = camera->eye, interest = camera->interest;
    const float range = distance(eye, interest);
    drag(300, 200, {{2, 0}}, [] { EXPECT_EQ(DveViewPointer(), 1); });
    const MathVector eyeAfter = camera->eye, interestAfter = camera->interest;
    const float moved = distance(eye, eyeAfter);
    EXPECT_GT(moved, 0.01f) << "the camera follows the pointer";
    // The limit scales with the distance from eye to interest: at a range of 1000 the eye may move
    // less than 50.
    EXPECT_LT(moved, 0.05f * range);
    switch (k.mode) {
      case Pan:
        // Across the view only: neither end moves along the view axis.
        EXPECT_NEAR(eyeAfter.z, eye.z, 1e-2);
        EXPECT_NEAR(interestAfter.z, interest.z, 1e-2);
        break;
      // An orbit turns about the interest point, so the radius may differ by no more than a
      // thousandth.
      case Orbit: EXPECT_NEAR(distance(eyeAfter, interestAfter), range, 1e-3f * range); break;
      case Dolly: EXPECT_LT(eyeAfter.z, eye.z) << "the pointer's move to the right goes in"; break;
    }
    CeSetEditMode(DveEditor, 0);
  }
  DveCameraType = 0;
  for (int c = 0; c < 2; ++c) {
    ChCameraCopy(saved[c], DveCameras[c]);
    ChCameraDispose(&saved[c]);
  }
}

TEST_F(DveViewPointerTest, TheEyePathsKeyMovesThroughTheCameraWithoutTheCameraUntilRelease) {
  const float key[3] = {10, 6, 20};
  ChPathAddKey(DveMotionPaths[1], 1, key);
  DveCurrentPath = 1, DvePathHandle = 1, DvePathKeyIndex = 0;
  float eye[3];
  group("camera/position", eye);
  std::vector<float> seen;
  // The camera's x at every read while the pen is still down.
  ScriptedPen::beforeRead = [&] {
    // The hook runs before the sample is taken off the script, so the read that delivers the
    // release is still recorded, while reads after it are not.
    if (!ScriptedPen::script.empty()) seen.push_back(ChGetCurrentValue(channel("camera/position/x")));
  };
  const auto [x, y] = screenOf(10, 6, 20);
  drag(x, y, {{8, 0}, {8, 6}}, [] { DveMovePathKey(1); });
  // The hook refers to the local vector, so it must be gone before the test returns.
  ScriptedPen::beforeRead = nullptr;
  float moved[3];
  ChPathKeyGetPos(DveMotionPaths[1], ChPathGetKeyByIndex(DveMotionPaths[1], 0), moved);
  EXPECT_GT(moved[0], key[0] + 1);
  EXPECT_GT(moved[1], key[1]);
  // With nothing recorded, the loop below would pass without checking anything.
  ASSERT_FALSE(seen.empty());
  for (float v : seen) EXPECT_FLOAT_EQ(v, eye[0]) << "the camera stays while the key moves";
  float after[3];
  group("camera/position", after);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(after[i], moved[i], 1e-3) << "the path drives the camera on release";
}

TEST_F(DveViewPointerTest, ClosingAPathNeedsItsModeOn) {
  for (float f : {1.0f, 5.0f, 9.0f}) {
    // Frames 1, 5 and 9 get the points (10, 1, 0), (50, 5, 0) and (90, 9, 0).
    const float p[3] = {f * 10, f, 0};
    ChPathAddKey(DveMotionPaths[2], f, p);
  }
  DveCurrentPath = 2;
  DveToggleClosePath();
  EXPECT_EQ(DvePathClosed, 1);
  EXPECT_EQ(ChPathGetClosed(DveMotionPaths[2]), 1);
  DvePathModes[2] = 0;
  DveToggleClosePath();
  // With the path's mode off the toggle does nothing; had it acted, the path would be open again
  // and this would read 0.
  EXPECT_EQ(ChPathGetClosed(DveMotionPaths[2]), 1);
}

}  // namespace
