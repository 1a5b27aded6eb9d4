// The DVE's channel table and the tree built from it, the camera distance and field of view,
// and how motion paths and keys share the position channels.
#include <cfloat>
#include <cmath>
#include <numbers>

#include "tests/dve/dve_fixture.h"

namespace {

// Checks the DVE's channel table against the live tree, then the behaviour that rests on both.
// Channels are looked up by full name under the editor's root, and rowOf leads from a channel back
// to its table row. The later tests set channel values, keys and path modes, move to a frame and
// read what the channels or cameras then hold. Camera, path, tile and trackball settings are
// globals, so several tests put them back once they are done.
class DveChannelsTest : public DveFixture {};

// The row a channel of the tree came from.
const DveChannelDesc& rowOf(const char* fullName) {
  const DveChannelDesc* row = DveChannelRow(ChGetFromFullName(CeGetChannel(DveEditor), fullName));
  // Static, so that the reference stays valid after the return when no row is found. The failure
  // is then reported by EXPECT and the caller goes on with an empty row.
  static const DveChannelDesc none{};
  EXPECT_NE(row, nullptr) << fullName;
  return row ? *row : none;
}

TEST_F(DveChannelsTest, TableRowsCarryTheirValuesPartnersAndPaths) {
  struct Case {
    const char* channel;
    // Default, minimum, maximum and drag step, in that order.
    float d, lo, hi, s;
    char code;
    const char* partner;  // full name, or null
    // Index into DveMotionPaths, or -1 for a channel on no path. 0 is the object's translation, 1
    // the camera's position and 2 its interest; light n has n + 2 and axis n has n + 10, so light3
    // gives 5 and axis4 gives 14.
    int32_t path;
  } cases[] = {
      {"lights/light3", 0, 0, 0, 0, ' ', nullptr, -1},
      {"lights/light3/position/z", 500, -FLT_MAX, FLT_MAX, 1, 'X', nullptr, 5},
      {"lights/light3/position/x", 100, -FLT_MAX, FLT_MAX, 1, 'x', "lights/light3/position/y", 5},
      {"lights/light8/direction/spread", 180, 0, 180, 0.5f, 'x', nullptr, -1},
      {"lights/light8/direction/z", -10, -FLT_MAX, FLT_MAX, 0.1f, 'x', nullptr, -1},
      {"lights/light1/color/g", 100, 0, 100, 1, 'x', nullptr, -1},
      {"axes/axis2/scale", 100, -FLT_MAX, FLT_MAX, 0.5f, ' ', nullptr, -1},
      {"axes/axis2/scale/y", 100, -FLT_MAX, FLT_MAX, 0.5f, 'p', "axes/axis2/scale/x", -1},
      {"axes/axis1/rotate/x", 0, -FLT_MAX, FLT_MAX, 0.5f, 'Y', "axes/axis1/rotate/y", -1},
      {"axes/axis4/translate/z", 0, -FLT_MAX, FLT_MAX, 1, 'x', nullptr, 14},
      {"object/crop/left", 0, 0, FLT_MAX, 1, 'x', "object/crop/bottom", -1},
      {"object/crop/bottom", 0, 0, FLT_MAX, 1, 'y', "object/crop/left", -1},
      {"object/crop/right", 0, 0, FLT_MAX, 1, 'x', "object/crop/top", -1},
      {"object/crop/top", 0, 0, FLT_MAX, 1, 'y', "object/crop/right", -1},
      {"object/translate/speed", 0, -FLT_MAX, FLT_MAX, 1, ' ', nullptr, 0},
      {"object/offset/z", 0, -FLT_MAX, FLT_MAX, 1, 'X', nullptr, -1},
      {"object/shadow/color/b", 0, 0, 100, 0.5f, 'x', nullptr, -1},
      {"object/material/specular/shine", 0, 0, 100, 1, 'x', nullptr, -1},
      {"camera/interest/x", 0, -FLT_MAX, FLT_MAX, 1, 'x', "camera/interest/y", 2},
      {"camera/focal", 35, 7.5f, 2500, 0.5f, 'x', nullptr, -1},
      {"camera/near", 1, 0.001f, FLT_MAX, 1, 'x', nullptr, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.channel);
    const DveChannelDesc& r = rowOf(k.channel);
    EXPECT_EQ(r.defaultValue, k.d);
    EXPECT_EQ(r.minimum, k.lo);
    EXPECT_EQ(r.maximum, k.hi);
    EXPECT_EQ(r.dragStep, k.s);
    EXPECT_EQ(r.dragAxis, int32_t(k.code));
    // A row holds the address of its partner's channel pointer, not the pointer itself, so it is
    // followed once, and only if there is a partner.
    EXPECT_EQ(r.partner ? *r.partner : nullptr, k.partner ? channel(k.partner) : nullptr);
    EXPECT_EQ(r.path, k.path);
    EXPECT_EQ(*r.channel, channel(k.channel));
  }
  // The row just past the counted ones ends the table, with neither a channel nor a parent.
  EXPECT_STREQ(DveChannelTable[DveChannelRows].name, "");
  EXPECT_EQ(DveChannelTable[DveChannelRows].channel, nullptr);
  EXPECT_EQ(DveChannelTable[DveChannelRows].parent, nullptr);
}

TEST_F(DveChannelsTest, TheBuiltTreeHoldsEveryRowWithOnlyTheRootAndTheObjectOpen) {
  ChannelStruct* root = CeGetChannel(DveEditor);
  int32_t depth = 0, count = 0;
  std::vector<std::string> open;
  // The walk begins after the root, so the root is not counted and the total can equal the number
  // of rows.
  for (ChannelStruct* c = ChGetNext(root, root, &depth); c; c = ChGetNext(root, c, &depth)) {
    ++count;
    // Leaves are left out: only a group can count as open here.
    if (ChIsGroup(c) && !ChGetCollapsed(c)) open.push_back(ChGetName(c));
    EXPECT_EQ(ChGetClientData(c), DveChannelTable + (DveChannelRow(c) - DveChannelTable));
  }
  EXPECT_EQ(count, DveChannelRows);
  EXPECT_EQ(open, std::vector<std::string>{"object"});
  EXPECT_FALSE(ChGetCollapsed(root));
  // Top-level groups in order, and the leaves' hermite interpolation and limits.
  std::vector<std::string> top;
  // Follows brothers only, so groups nested deeper do not appear.
  for (ChannelStruct* c = ChGetChild(root); c; c = ChGetBrother(c)) top.push_back(ChGetName(c));
  EXPECT_EQ(top, (std::vector<std::string>{"camera", "lights", "axes", "object"}));
  float lo = 0, hi = 0;
  // The table's row for this crop has FLT_MAX as its maximum; the live channel is limited to the
  // frame instead, at FrameWidth - 1. Top is limited by the height in the same way.
  EXPECT_EQ(ChGetValueClipping(channel("object/crop/right"), &lo, &hi), 1);
  EXPECT_EQ(lo, 0.0f);
  EXPECT_EQ(hi, float(FrameWidth - 1));
  ChGetValueClipping(channel("object/crop/top"), &lo, &hi);
  EXPECT_EQ(hi, float(FrameHeight - 1));
  // The right and top crops start at the last column and row, not at the 0 their rows give as
  // default.
  EXPECT_EQ(ChGetCurrentValue(channel("object/crop/right")), float(FrameWidth - 1));
  EXPECT_EQ(ChGetCurrentValue(channel("object/crop/top")), float(FrameHeight - 1));
  // The start value depends on the frame height, so it is computed and not a fixed number.
  EXPECT_EQ(ChGetCurrentValue(channel("camera/position/z")), DveCameraDistance(FrameHeight));
  EXPECT_EQ(ChGetInterpType(channel("lights/light5/enable")), int32_t(ChInterpHermite));
  EXPECT_EQ(ChGetCurrentValue(channel("object/scale/x")), 100.0f);
  // Each path is timed by its group's speed.
  EXPECT_EQ(ChPathGetTimingChannel(DveMotionPaths[0]), channel("object/translate/speed"));
  // Path 10 is light 8 and path 14 is axis 4, by the numbering of the table's path column.
  EXPECT_EQ(ChPathGetTimingChannel(DveMotionPaths[10]), channel("lights/light8/position/speed"));
  EXPECT_EQ(ChPathGetTimingChannel(DveMotionPaths[14]), channel("axes/axis4/translate/speed"));
  EXPECT_STREQ(DveMotionPaths[3]->name, "light1_pos");
  EXPECT_EQ(ChPathGetSelected(DveMotionPaths[0]), 1);
}

TEST_F(DveChannelsTest, CameraDistanceAndFieldOfViewFollowTheFocal) {
  EXPECT_EQ(std::lround(DveCameraDistance(486)), 722);
  // Half the field of view in radians: 652.05 / 35 is about 18.63 degrees at the default focal.
  const double half = 652.05 / 35 * std::numbers::pi / 180;
  // The distance is (height + 1) / 2 over the tangent of the half angle: 577 / 2 = 288.5 here, and
  // 243.5 / 0.337, about 722, for 486 lines. With Tiles set, the half height grows by another 0.5.
  EXPECT_FLOAT_EQ(DveCameraDistance(576), float(288.5 / std::tan(half)));
  Tiles = 1;
  EXPECT_FLOAT_EQ(DveCameraDistance(576), float(289.0 / std::tan(half)));
  Tiles = 0;

  ChannelStruct* focal = channel("camera/focal");
  struct Case {
    float focal, fov;
  } cases[] = {{7.5f, 173.88f}, {2500, 0.52164f}, {35, 37.26f}};
  for (const Case& k : cases) {
    ChSetValue(focal, k.focal);
    DveSetPerspective(0.25f, -0.5f);
    EXPECT_NEAR(DveCameras[0]->fov, k.fov, k.fov * 1e-4) << k.focal;
    EXPECT_EQ(DveCameras[0]->projType, 1);
    EXPECT_EQ(DveCameras[0]->jitterX, 0.25f);
    EXPECT_EQ(DveCameras[0]->jitterY, -0.5f);
  }
  // Values the channel's limits would refuse still give an angle the projection can take: a
  // longer focal a narrower one, a shorter a wider.
  const Case outside[] = {{7.0f, 179.5f}, {0.5f, 179.5f}, {0.0f, 179.5f}, {-3.0f, 0.5f},
                          {3000, 0.5f},   {1e6f, 0.5f},   {std::nanf(""), 0.5f}};
  for (const Case& k : outside) {
    // Written straight into the field, because the channel's own limits are 7.5 to 2500 and these
    // values lie outside them.
    focal->value = k.focal;
    DveSetPerspective(0, 0);
    EXPECT_EQ(DveCameras[0]->fov, k.fov) << k.focal;
  }
  // The last case left a NaN in the focal.
  ChResetToDefault(focal);
  // The view cameras look along their axes from 5000 units.
  EXPECT_EQ(DveCameras[1]->projType, 0);
  EXPECT_EQ(DveCameras[2]->orthoType, 1);
  EXPECT_EQ(DveCameras[2]->eye.x, 5000.0f);
  EXPECT_EQ(DveCameras[3]->eye.y, 5000.0f);
  DveCameraType = 2;
  EXPECT_EQ(DveCurrentCamera(), DveCameras[2]);
  DveCameraType = 0;
}

TEST_F(DveChannelsTest, PathsDriveThePositionOnlyOnceTheyHaveKeys) {
  ChannelStruct* x = channel("object/translate/x");
  // Keys of 10 at frame 1 and 30 at frame 11 put 20 at frame 6, halfway between them.
  ChSetValue(x, 10);
  ChKey(x, 1, 1);
  ChSetValue(x, 30);
  ChKey(x, 11, 1);
  // Path mode on, no path key: the channel's own keys give the value.
  ASSERT_EQ(DvePathModes[0], 1);
  DveSetFrame(6, 1);
  EXPECT_NEAR(ChGetCurrentValue(x), 20.0f, 1e-3);
  // Speed is the path's timing channel. An update of it must not let a path without keys move the
  // position.
  UpdateCallback(channel("object/translate/speed"), 6);
  EXPECT_NEAR(ChGetCurrentValue(x), 20.0f, 1e-3);

  // A path key makes the path drive x, y and z.
  const float at[3] = {5, 6, 7};
  // A single key holds its position at other frames too: keyed at 3, it is read at 6. It overrides
  // x's own 20 with 5 and drives y and z, which have no keys.
  ChPathAddKey(DveMotionPaths[0], 3, at);
  DveSetFrame(6, 1);
  EXPECT_EQ(ChGetCurrentValue(x), 5.0f);
  EXPECT_EQ(ChGetCurrentValue(channel("object/translate/y")), 6.0f);
  EXPECT_EQ(ChGetCurrentValue(channel("object/translate/z")), 7.0f);
  // With the path off the channel's keys come back.
  DvePathModes[0] = 0;
  // The path still has its key; only the mode has changed, and x's own keys were kept all along.
  DveSetFrame(6, 1);
  EXPECT_NEAR(ChGetCurrentValue(x), 20.0f, 1e-3);
}

TEST_F(DveChannelsTest, KeyingInPathModeAddsAPathKeyAndSpeedIsNeverKeyed) {
  ChSetValue(channel("object/translate/x"), 4);
  ChSetValue(channel("object/translate/y"), -2);
  ChSetValue(channel("object/translate/z"), 9);
  // Only x is named, but the path key takes the current x, y and z together, and x itself gets no
  // key.
  DveKeyChannel(channel("object/translate/x"), 0, 12);
  EXPECT_EQ(keys("object/translate/x"), 0);
  // Stops the test if there is no key, since the next lines read the path's first one.
  ASSERT_EQ(ChPathGetSize(DveMotionPaths[0]), 1);
  float p[3] = {0, 0, 0};
  ChPathKeyGetPos(DveMotionPaths[0], ChPathGetFirstKey(DveMotionPaths[0]), p);
  EXPECT_EQ(p[0], 4.0f);
  EXPECT_EQ(p[1], -2.0f);
  EXPECT_EQ(p[2], 9.0f);

  struct Case {
    const char* channel;
    // `path` is the argument handed to DveKeyChannel. With -1 the channel itself is keyed even
    // while path mode is on, and speed gets no key whatever the path and mode.
    int32_t path, pathMode, channelKeys, pathKeys;
  } cases[] = {
      {"object/translate/speed", 0, 1, 0, 0},
      {"object/translate/speed", -1, 1, 0, 0},
      {"object/translate/speed", 0, 0, 0, 0},
      {"camera/position/y", 1, 0, 1, 0},  // a path that is off keys the channel
      {"camera/position/y", -1, 1, 1, 0},
      {"camera/position/y", 1, 1, 0, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.channel) + " path " + std::to_string(k.path) + " mode " + std::to_string(k.pathMode));
    // Clears the whole tree and both paths, so that the key counts of one case do not run into the
    // next.
    ChClear(CeGetChannel(DveEditor));
    ChPathClear(DveMotionPaths[0]);
    ChPathClear(DveMotionPaths[1]);
    DvePathModes[0] = DvePathModes[1] = k.pathMode;
    DveKeyChannel(channel(k.channel), k.path, 3);
    EXPECT_EQ(keys(k.channel), k.channelKeys);
    // A path of -1 cannot be an index, so path 0 is looked at instead; it must have stayed empty.
    EXPECT_EQ(ChPathGetSize(DveMotionPaths[std::max(k.path, 0)]), k.pathKeys);
  }
  // The Set Key row skips "speed" among the selected leaves and keys the others.
  ChClear(CeGetChannel(DveEditor));
  // With path mode off, the position leaves take keys of their own instead of one path key.
  DvePathModes[0] = 0;
  // Selecting the group brings in its leaves, speed among them.
  ChSetSelected(channel("object/translate"), 1);
  CeSetCurrentFrame(DveEditor, 8);
  DveSetKey();
  EXPECT_EQ(keys("object/translate/speed"), 0);
  EXPECT_EQ(keys("object/translate/x"), 1);
  EXPECT_EQ(keys("object/translate/z"), 1);
  EXPECT_EQ(ChGetKeyFromIndex(channel("object/translate/x"), 0)->frame, 8.0f);
}

TEST_F(DveChannelsTest, TheTrackballTurnsTheRotateGroupOfTheCurrentChannel) {
  struct Case {
    const char* current;
    // 3 is the rotate group of axis 3, 5 the object's and 6 the shadow's; 0 means nothing to turn.
    // A leaf such as object/rotate/x gives 0, because only the group itself counts.
    int32_t target;
  } cases[] = {{"axes/axis3/rotate", 3}, {"object/rotate", 5}, {"object/shadow/rotate", 6},
               {"object/rotate/x", 0},   {"camera", 0}};
  for (const Case& k : cases) {
    CeSetCurrentChannel(DveEditor, channel(k.current));
    EXPECT_EQ(DveTrackballSelect(), k.target != 0) << k.current;
    EXPECT_EQ(DveTrackballTarget, k.target) << k.current;
  }
  // With no current channel the answer is 0 as well.
  CeSetCurrentChannel(DveEditor, nullptr);
  EXPECT_EQ(DveTrackballSelect(), 0);

  DveTrackballTarget = 5;
  DveFrameNumeric.Value = 4;
  ChTrackballSetRotation(DveTrackball, 10, 20, 30);
  // Exposing the trackball copies its three angles into the target's rotate group and keys them,
  // with no separate call to set a key.
  DveTrackballExpose(DveTrackball);
  EXPECT_EQ(ChGetCurrentValue(channel("object/rotate/y")), 20.0f);
  EXPECT_EQ(ChGetCurrentValue(channel("object/rotate/z")), 30.0f);
  EXPECT_EQ(keys("object/rotate/x"), 1);
  // The shadow's rotate group is not the target and must get no key.
  EXPECT_EQ(keys("object/shadow/rotate/x"), 0);
  DveTrackballTarget = 0;
}

}  // namespace
