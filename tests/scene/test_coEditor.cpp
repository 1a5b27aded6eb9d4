/*
 * Checks the editor record and the perspective camera it shares with a set of animation channels.
 * The first group of tests covers the settings, the views and their cameras, the viewport, the
 * owner's callbacks and the frame shared with the curve editor. The second follows values from
 * camera attributes into the channels and on to the camera, and back again when a changed camera
 * is stored. The fixture supplies the editor, its database and curve editor, and the list of
 * redraw requests. The current frame and the auto-key setting decide whether a write leaves a key,
 * so tests set them before writing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "channels/chCamera.h"
#include "channels/vector.h"
#include "editor_fixture.h"
#include "scene/coSelection.h"

namespace {

// Walks from the first child along the brother links, so the names come out in the order the
// channels are linked. A group without children gives an empty list.
std::vector<std::string> ChildNames(ChannelStruct* group) {
  std::vector<std::string> names;
  for (ChannelStruct* c = ChGetChild(group); c; c = ChGetBrother(c)) names.push_back(c->name);
  return names;
}

// Restores the global aspect ratio a test changes.
struct AspectRatio {
  explicit AspectRatio(float ratio) { CoEditorSetAspectRatio(ratio); }
  // The destructor sets 1.0 itself rather than a value remembered from before, so that is the
  // ratio in force once the object leaves its scope.
  ~AspectRatio() { CoEditorSetAspectRatio(1.0f); }
};

// Takes half extents because the expected windows are centred on zero. The trace text tells apart
// the calls made for different cameras.
void ExpectWindow(ChCameraStruct* cam, float halfWidth, float halfHeight, const char* what) {
  SCOPED_TRACE(what);
  EXPECT_FLOAT_EQ(cam->winLeft, -halfWidth);
  EXPECT_FLOAT_EQ(cam->winRight, halfWidth);
  EXPECT_FLOAT_EQ(cam->winBottom, -halfHeight);
  EXPECT_FLOAT_EQ(cam->winTop, halfHeight);
}

using CoEditorRecord = EditorTest;

TEST_F(CoEditorRecord, StartsWithItsSettingsAndCameraChannelsAndNoSceneCamera) {
  EXPECT_EQ(CoEditorGetEditMode(editor), CoEditorModeTranslate);
  EXPECT_EQ(CeGetEditMode(Curves()), CeModeMove);
  EXPECT_EQ(editor->view, CoEditorViewPerspective);
  EXPECT_EQ(editor->icons, 1);
  EXPECT_EQ(editor->autoKey, 1);
  EXPECT_EQ(editor->gridMode, 2);
  EXPECT_EQ(editor->gridSize, 2000);
  EXPECT_EQ(editor->gridStep, 50);
  EXPECT_FLOAT_EQ(editor->snapStep, 50.0f);
  int16_t l, r, b, t;
  CoEditorGetViewport(editor, &l, &r, &b, &t);
  // The bounds are inclusive pixel positions: a 1280 x 1024 screen ends at 1279 and 1023.
  // Comparing them as one list shows the four values together on a failure.
  EXPECT_EQ(std::vector<int>({l, r, b, t}), std::vector<int>({0, 1279, 0, 1023}));
  // The drawing traversal draws nothing until the owner picks a view.
  EXPECT_EQ(CoDatabaseGetCamera(Database()), nullptr);
  // The curve editor shows the tree below the root node's channel. The camera group hangs under
  // that same channel, so it can be reached there along with the scene.
  EXPECT_EQ(CeGetTopLevelChannel(Curves()), CoNodeGetChannel(CoEditorGetRoot(editor)));

  // The channel names and their order are part of the owner's setup files.
  ChannelStruct* camera = CoEditorCameraGetChannel(editor);
  // An assertion that ends the test, because the next lines read through the pointer.
  ASSERT_NE(camera, nullptr);
  EXPECT_STREQ(camera->name, "camera");
  EXPECT_EQ(ChGetFather(camera), CoNodeGetChannel(CoEditorGetRoot(editor)));
  EXPECT_EQ(ChildNames(camera),
            (std::vector<std::string>{"position", "interest", "roll", "fov", "near", "far"}));
  EXPECT_EQ(ChildNames(editor->position).size(), 3u);
  EXPECT_TRUE(ChGetCollapsed(camera));
  EXPECT_TRUE(ChGetCollapsed(editor->position));
  EXPECT_FLOAT_EQ(ChGetCurrentValue(editor->fov), 40.0f);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(editor->farChannel), 10000.0f);
  // The perspective camera already mirrors the channels, and keeps the eye it was set up with.
  EXPECT_FLOAT_EQ(ChGetCurrentValue(ChVectorGetZ(editor->position)), 1000.0f);
  EXPECT_FLOAT_EQ(CoEditorCameraGetAttribute(editor, CoEditorCameraPositionZ), 1000.0f);
  EXPECT_FLOAT_EQ(CoEditorCameraGetAttribute(editor, CoEditorCameraInterestZ), 0.0f);
  EXPECT_FLOAT_EQ(CoEditorCameraGetAttribute(editor, CoEditorCameraFov), 40.0f);
  EXPECT_FLOAT_EQ(CoEditorCameraGetAttribute(editor, CoEditorCameraNear), 1.0f);
  // Setting up the camera writes values without keys, although auto-key is already on.
  EXPECT_EQ(KeysBelow(camera), 0);
}

TEST_F(CoEditorRecord, ViewsSelectTheirCameraAndTheSchematicFlag) {
  struct Case {
    int32_t view;
    int32_t expectView;
    int32_t schematic;
  };
  // Views 5 and -1 are out of range and end at 4, the schematic. The cases for 2 and 0 come after
  // them to show that the schematic flag drops back to 0.
  const Case cases[] = {{4, 4, 1}, {5, 4, 1}, {-1, 4, 1}, {2, 2, 0}, {0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view);
    CoEditorSetCamera(editor, c.view);
    EXPECT_EQ(editor->view, c.expectView);
    EXPECT_EQ(Database()->schematic, c.schematic);
    EXPECT_EQ(CoDatabaseGetCamera(Database()), CoEditorGetCamera(editor, c.expectView));
    EXPECT_EQ(CoEditorGetCurrentCamera(editor), CoEditorGetCamera(editor, c.expectView));
  }
  // Asking for a camera does not fall back to the schematic as setting the view does: an index out
  // of range gives null.
  EXPECT_EQ(CoEditorGetCamera(editor, 5), nullptr);
  EXPECT_EQ(CoEditorGetCamera(editor, -1), nullptr);
  // Each view has a camera of its own.
  for (int32_t v = 1; v < CoEditorViewCount; ++v)
    EXPECT_NE(CoEditorGetCamera(editor, v), CoEditorGetCamera(editor, v - 1));
}

TEST_F(CoEditorRecord, EditModesSetTheCurveEditorMode) {
  // Indexed by the editor's edit mode, so it needs one entry for each mode below
  // CoEditorModeCount. Editor mode 4, for example, expects curve editor mode 6.
  const int32_t curveModes[] = {3, 0, 1, 2, 6, 0, 0, 0, 0, 9, 10, 0, 0, 0};
  for (int32_t mode = 0; mode < CoEditorModeCount; ++mode) {
    SCOPED_TRACE(mode);
    // Starting each round from the sketch mode keeps the previous round's result from satisfying
    // the check: modes 5 to 8 expect the same value, 0.
    CeSetEditMode(Curves(), CeModeSketch);
    CoEditorSetEditMode(editor, mode);
    EXPECT_EQ(CoEditorGetEditMode(editor), mode);
    EXPECT_EQ(CeGetEditMode(Curves()), curveModes[mode]);
  }
  // Modes outside the table are stored as given, and the curve editor goes to its move mode.
  for (int32_t mode : {14, 20, -1}) {
    SCOPED_TRACE(mode);
    CeSetEditMode(Curves(), CeModeSketch);
    CoEditorSetEditMode(editor, mode);
    EXPECT_EQ(CoEditorGetEditMode(editor), mode);
    EXPECT_EQ(CeGetEditMode(Curves()), CeModeMove);
  }
}

TEST_F(CoEditorRecord, CamerasAreSetUpAndRefittedToTheViewport) {
  // At creation on the 1280 x 1024 screen: the orthographic views zoomed by 2, the schematic in
  // pixels, every view with its eye on its own axis.
  const float h = 1023 * 0.5f;
  // Half the height is 1023 / 2 = 511.5, and the zoom of 2 makes it 1023. At aspect ratio 1.0 the
  // half width is the same, although the viewport is wider than it is high.
  for (int32_t v = 1; v <= 3; ++v) {
    ChCameraStruct* cam = CoEditorGetCamera(editor, v);
    EXPECT_EQ(cam->projType, 0);
    EXPECT_EQ(cam->orthoType, v - 1);
    ExpectWindow(cam, 2 * h, 2 * h, "created");
  }
  EXPECT_FLOAT_EQ(CoEditorGetCamera(editor, 1)->eye.z, 5000.0f);
  EXPECT_FLOAT_EQ(CoEditorGetCamera(editor, 2)->eye.x, 5000.0f);
  EXPECT_FLOAT_EQ(CoEditorGetCamera(editor, 3)->eye.y, 5000.0f);
  // The schematic counts pixels instead of using the last position: 1280 / 2 = 640 and 1024 / 2 =
  // 512.
  ExpectWindow(CoEditorGetCamera(editor, 4), 640, 512, "schematic created");
  EXPECT_EQ(CoEditorGetCamera(editor, 0)->projType, 1);

  // Has to be set before the viewport changes, because the refit takes up the ratio in force at
  // that moment.
  AspectRatio aspect(1.5f);
  ChCameraStruct* front = CoEditorGetCamera(editor, 1);
  ChCameraStruct* schematic = CoEditorGetCamera(editor, 4);
  // Both eyes are moved off centre first, so that the refit shows which one it keeps: the front
  // view stays at x = 10 and the schematic returns to 0.
  ChCameraSetPosition(front, 10, 20, 5000);
  ChCameraSetPosition(schematic, 7, 8, 5000);
  // A field of view other than the initial 40 shows that the refit keeps the current value instead
  // of restoring the first one.
  CoEditorCameraSetAttribute(editor, CoEditorCameraFov, 30.0f, 0);
  CoEditorSetViewport(editor, 0, 799, 0, 599);

  for (int32_t v = 0; v < CoEditorViewCount; ++v) {
    int16_t l, r, b, t;
    ChCameraGetViewport(CoEditorGetCamera(editor, v), &l, &r, &b, &t);
    EXPECT_EQ(std::vector<int>({l, r, b, t}), std::vector<int>({0, 799, 0, 599})) << v;
  }
  // The zoom is undone, the eye kept; the schematic is set up anew.
  ExpectWindow(front, 299.5f * 1.5f, 299.5f, "front refitted");
  EXPECT_FLOAT_EQ(front->eye.x, 10.0f);
  // 800 / 2 and 600 / 2: the aspect ratio of 1.5 widens the front view but not the schematic.
  ExpectWindow(schematic, 400, 300, "schematic refitted");
  EXPECT_FLOAT_EQ(schematic->eye.x, 0.0f);
  ChCameraStruct* perspective = CoEditorGetCamera(editor, 0);
  EXPECT_FLOAT_EQ(perspective->aspect, 1.5f);
  EXPECT_FLOAT_EQ(perspective->fov, 30.0f);
  EXPECT_FLOAT_EQ(perspective->farClip, 10000.0f);
}

TEST_F(CoEditorRecord, OwnerCallbacksAndNullEditors) {
  // With no callback set the answer is 1. Once one is set, its own return value comes back, here
  // 0.
  EXPECT_EQ(CoEditorCallHierarchyCallback(editor, nullptr, nullptr, 0), 1);
  // Static, so that the lambda can write it without a capture; a lambda that captures does not
  // convert to a plain function pointer.
  static int32_t seenCut;
  CoEditorSetHierarchyCallback(editor, [](CoEditor*, CoNode*, CoNode*, int32_t cut) {
    seenCut = cut;
    return int32_t(0);
  });
  EXPECT_EQ(CoEditorCallHierarchyCallback(editor, nullptr, nullptr, 1), 0);
  EXPECT_EQ(seenCut, 1);

  CoEditorCallExposeCallback(editor, 0, 1);
  EXPECT_EQ(redraws, (std::vector<std::pair<int32_t, int32_t>>{{0, 1}}));

  // A null editor answers with the mode count, which is no valid mode, so it cannot be mistaken
  // for a real setting.
  EXPECT_EQ(CoEditorGetEditMode(nullptr), CoEditorModeCount);
  EXPECT_EQ(CoEditorGetCurrentFrame(nullptr), 0.0f);
  EXPECT_EQ(CoEditorGetCurrentCamera(nullptr), nullptr);
  // Unlike an editor without a callback, which answers 1, a null editor answers 0.
  EXPECT_EQ(CoEditorCallHierarchyCallback(nullptr, nullptr, nullptr, 0), 0);
  EXPECT_EQ(CoEditorCameraGetChannel(nullptr), nullptr);
  // Dispose takes the address of the caller's pointer, so there are two null cases: a pointer that
  // is null, and no address at all. Both must return without effect.
  CoEditor* none = nullptr;
  CoEditorDispose(&none);
  CoEditorDispose(nullptr);
  CoEditorCameraSetAttribute(nullptr, 0, 1.0f, 1);
}

TEST_F(CoEditorRecord, FrameGoesToTheCurveEditorAndBack) {
  CoEditorSetCurrentFrame(editor, 12.5f);
  EXPECT_FLOAT_EQ(CeGetCurrentFrame(Curves()), 12.5f);
  // The curve editor redraws its surroundings with its own frame and the flags swapped.
  CeSetCurrentFrame(Curves(), 30.0f);
  // The arguments (1, 0) reach the owner as the pair (0, 1), and the editor then reports frame 30
  // instead of its earlier 12.5.
  CeCallExposeCallback(Curves(), 1, 0);
  EXPECT_FLOAT_EQ(CoEditorGetCurrentFrame(editor), 30.0f);
  EXPECT_EQ(redraws, (std::vector<std::pair<int32_t, int32_t>>{{0, 1}}));
}

using CoEditorCamera = EditorTest;

TEST_F(CoEditorCamera, AttributesWriteTheirChannelsAndTheCamera) {
  // The channel is given as a function because the channels belong to the fixture's editor, which
  // each row receives when it runs.
  struct Case {
    int32_t code;
    float value;
    ChannelStruct* (*channel)(CoEditor*);
    float expected;  // in channel and camera
  };
  const Case cases[] = {
      {0, 11, [](CoEditor* e) { return ChVectorGetX(e->position); }, 11},
      {1, 12, [](CoEditor* e) { return ChVectorGetY(e->position); }, 12},
      {2, 13, [](CoEditor* e) { return ChVectorGetZ(e->position); }, 13},
      {3, 14, [](CoEditor* e) { return ChVectorGetX(e->interest); }, 14},
      {4, 15, [](CoEditor* e) { return ChVectorGetY(e->interest); }, 15},
      {5, 16, [](CoEditor* e) { return ChVectorGetZ(e->interest); }, 16},
      {6, 17, [](CoEditor* e) { return e->roll; }, 17},
      {7, 200, [](CoEditor* e) { return e->fov; }, 179.5f},  // clipped, and the camera follows
      {9, 0, [](CoEditor* e) { return e->nearChannel; }, 0.001f},
      {10, 5000, [](CoEditor* e) { return e->farChannel; }, 5000},
  };
  // The key flag is 0 here, so the count at the end of the test can expect no keys at all. The
  // channel and the camera must agree even where the value was clipped, as with 200 becoming
  // 179.5.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    CoEditorCameraSetAttribute(editor, c.code, c.value, 0);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(c.channel(editor)), c.expected);
    EXPECT_FLOAT_EQ(CoEditorCameraGetAttribute(editor, c.code), c.expected);
  }
  // Code 8 has no channel: only the camera changes, and it keeps the value.
  CoEditorCameraSetAttribute(editor, ChCameraAspect, 2.0f, 1);
  // This call did pass the key flag, and auto-key is on, but without a channel there is nothing to
  // key.
  EXPECT_FLOAT_EQ(CoEditorCameraGetAttribute(editor, ChCameraAspect), 2.0f);
  EXPECT_EQ(KeysBelow(CoEditorCameraGetChannel(editor)), 0);
}

TEST_F(CoEditorCamera, KeyedChannelsFollowTheirKeysUnlessKeyed) {
  ChannelStruct* fov = editor->fov;
  // ChKey takes the channel's current value, so the value is set before each key: 20 at frame 0
  // and 60 at frame 10.
  ChSetValue(fov, 20.0f);
  ChKey(fov, 0.0f, 1);
  ChSetValue(fov, 60.0f);
  ChKey(fov, 10.0f, 1);
  ChSetInterpType(fov, ChInterpLinear);
  CoEditorSetCurrentFrame(editor, 5.0f);

  // Unkeyed, the 100 gives way to the curve. Linear at frame 5 gives 20 + (60 - 20) * 5 / 10 = 40,
  // in the channel and in the camera.
  CoEditorCameraSetAttribute(editor, CoEditorCameraFov, 100.0f, 0);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(fov), 40.0f);
  EXPECT_FLOAT_EQ(CoEditorCameraGetAttribute(editor, CoEditorCameraFov), 40.0f);

  // The key flag alone is not enough: with auto-key off the channel keeps its two keys.
  CoEditorSetAutoKey(editor, 0);
  CoEditorCameraSetAttribute(editor, CoEditorCameraFov, 100.0f, 1);
  EXPECT_EQ(KeyCount(fov), 2);

  CoEditorSetAutoKey(editor, 1);
  CoEditorCameraSetAttribute(editor, CoEditorCameraFov, 100.0f, 1);
  // Now a third key at frame 5 holds the 100, so interpolation returns it and the camera takes it
  // on.
  EXPECT_EQ(KeyCount(fov), 3);
  EXPECT_FLOAT_EQ(ChGetInterpolatedValue(fov, 5.0f), 100.0f);
  EXPECT_FLOAT_EQ(CoEditorCameraGetAttribute(editor, CoEditorCameraFov), 100.0f);
}

TEST_F(CoEditorCamera, ResetClearsKeysAndPutsTheCameraAtTheDistance) {
  ChannelStruct* camera = CoEditorCameraGetChannel(editor);
  // Keys, another interpolation and opened groups are put in first, so that the reset has
  // something to undo in each respect.
  CoEditorSetCurrentFrame(editor, 3.0f);
  CoEditorCameraSetAttribute(editor, CoEditorCameraPositionX, 50.0f, 1);
  CoEditorCameraSetAttribute(editor, CoEditorCameraRoll, 10.0f, 1);
  ChSetInterpType(camera, ChInterpLinear);
  ChSetCollapsedRec(camera, 0);
  // Without keys here, the count of 0 after the reset would prove nothing.
  ASSERT_GT(KeysBelow(camera), 0);

  CoEditorCameraReset(editor, 1000.0f, 40.0f, 1.0f, 10000.0f);
  EXPECT_EQ(KeysBelow(camera), 0);
  EXPECT_EQ(ChGetInterpType(editor->roll), ChInterpHermite);
  EXPECT_TRUE(ChGetCollapsed(editor->interest));
  // Fetched once and read again after the second reset, which must therefore update this same
  // camera in place.
  ChCameraStruct* cam = CoEditorGetCamera(editor, 0);
  EXPECT_FLOAT_EQ(cam->eye.z, 1000.0f);
  EXPECT_FLOAT_EQ(cam->eye.x, 0.0f);
  EXPECT_FLOAT_EQ(cam->roll, 0.0f);
  EXPECT_FLOAT_EQ(cam->fov, 40.0f);

  // Values the channels refuse are brought into their ranges, not left in channel and camera.
  CoEditorCameraReset(editor, 500.0f, 200.0f, 0.0f, 0.0f);
  // A field of view of 200 is cut to 179.5 and a near distance of 0 rises to 0.001. The far
  // distance of 0 becomes 0.002, so it still lies beyond the near one.
  EXPECT_FLOAT_EQ(ChGetCurrentValue(editor->fov), 179.5f);
  EXPECT_FLOAT_EQ(cam->fov, 179.5f);
  EXPECT_FLOAT_EQ(cam->nearClip, 0.001f);
  EXPECT_FLOAT_EQ(cam->farClip, 0.002f);
  EXPECT_FLOAT_EQ(cam->eye.z, 500.0f);
}

TEST_F(CoEditorCamera, StoreWritesBackOnlyWhatChangedOfThePerspectiveCamera) {
  CoEditorCameraReset(editor, 1000.0f, 40.0f, 1.0f, 10000.0f);
  ChannelStruct* camera = CoEditorCameraGetChannel(editor);
  ChCameraStruct* cam = CoEditorGetCamera(editor, 0);
  CoEditorSetCurrentFrame(editor, 7.0f);

  // Below the tolerance nothing is written or keyed.
  cam->eye.x += 0.00005f;
  // Near 40 a float steps by about 0.000004, so adding 0.00005 does change the camera, and it is
  // the tolerance that holds the write back.
  cam->fov += 0.00005f;
  CoEditorCameraStore(editor, cam);
  EXPECT_EQ(KeysBelow(camera), 0);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(ChVectorGetX(editor->position)), 0.0f);

  // Another view's camera is not the channels' business.
  ChCameraStruct* front = CoEditorGetCamera(editor, 1);
  front->eye.x = 300;
  CoEditorCameraStore(editor, front);
  EXPECT_EQ(KeysBelow(camera), 0);

  // One component of the eye moves: the whole position vector is written and keyed, nothing
  // else.
  cam->eye.y = 25.0f;
  cam->roll = 5.0f;
  CoEditorCameraStore(editor, cam);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(ChVectorGetY(editor->position)), 25.0f);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(editor->roll), 5.0f);
  // One key for each of x, y and z, though y alone moved. Roll, a single channel, gets one key.
  EXPECT_EQ(KeysBelow(editor->position), 3);
  EXPECT_EQ(KeyCount(editor->roll), 1);
  EXPECT_EQ(KeysBelow(editor->interest), 0);
  EXPECT_EQ(KeyCount(editor->fov), 0);
  EXPECT_NE(ChGetKeyFromFrame(editor->roll, 7.0f), nullptr);

  // Without auto-key the values go in unkeyed.
  CoEditorSetAutoKey(editor, 0);
  cam->interest.z = -40.0f;
  CoEditorCameraStore(editor, cam);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(ChVectorGetZ(editor->interest)), -40.0f);
  // The interest had no keys before this store, so 0 shows that the new value went in without one.
  EXPECT_EQ(KeysBelow(editor->interest), 0);
}

TEST_F(CoEditorCamera, ValueDragFollowsThePointerAndKeysTheLeaf) {
  CoEditorSetCurrentFrame(editor, 4.0f);
  CeSetCurrentChannel(Curves(), editor->fov);
  // Pressed at 100, moved to 110 and 130, released (the release point is not taken).
  Script({{100, 0, 1}, {110, 0, 1}, {130, 0, 1}, {125, 0, 0}});
  // The pointer script is set up beforehand because the drag reads its events from it while this
  // call runs. The press at 100 is the reference and the last move is at 130, so the value goes
  // from 40 to 40 + 30 = 70. Two moves still leave a single key at frame 4.
  CeCallValueUpdateCallback(Curves());
  EXPECT_FLOAT_EQ(ChGetCurrentValue(editor->fov), 70.0f);
  EXPECT_EQ(KeyCount(editor->fov), 1);
  EXPECT_FLOAT_EQ(ChGetInterpolatedValue(editor->fov, 4.0f), 70.0f);
  EXPECT_FLOAT_EQ(CoEditorCameraGetAttribute(editor, CoEditorCameraFov), 70.0f);
  for (const auto& r : redraws) EXPECT_EQ(r, (std::pair<int32_t, int32_t>{1, 1}));

  // A group has no value of its own: dragging it changes nothing below it.
  redraws.clear();
  CeSetCurrentChannel(Curves(), editor->position);
  Script({{100, 0, 1}, {150, 0, 1}, {150, 0, 0}});
  CeCallValueUpdateCallback(Curves());
  EXPECT_FLOAT_EQ(ChGetCurrentValue(ChVectorGetX(editor->position)), 0.0f);
  // With nothing changed, the owner is not asked to redraw either.
  EXPECT_TRUE(redraws.empty());
}

}  // namespace
