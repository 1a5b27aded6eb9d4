// The composite's channel table and tree, evaluating channels at a frame, the layer and camera
// paths, keying, and the camera window.
#include <cfloat>
#include <string>

#include "shell/graphics.h"
#include "tests/dve/composite_fixture.h"
#include "zevezazave/frameGeometry.h"

namespace {

// Checks a channel table row by row against a literal copy, then drives the channels through the
// frame, keying and camera calls and reads back what they hold. The channels, the editor, the
// paths and the frame fields are shared globals, so each step inside a test builds on the values
// and keys that earlier steps left. Most checks first set a channel to a value the call under test
// should replace or leave alone, then make the call, so the order of set, call and read matters.
// The camera test also changes two screen globals and puts them back itself.
class CompositeChannelsTest : public CompositeFixture {};

// The full name of a table row's channel, from its top-level group down.
std::string fullName(ChannelStruct* c) {
  // Walks up the fathers and puts each name in front, so "x" becomes "translate.x" and then
  // "camera.translate.x". The walk stops at the editor's root channel, whose own name is left out.
  std::string name = ChGetName(c);
  for (ChannelStruct* f = ChGetFather(c); f && f != CeGetChannel(CompEditor); f = ChGetFather(f))
    name = std::string(ChGetName(f)) + "." + name;
  return name;
}

// Rows are compared by index, so the literal rows must stand in the table's order. A new table row
// needs its entry at the same place here.
TEST_F(CompositeChannelsTest, TableRowsCarryTheirValuesRangesDragsAndPartners) {
  // Stands for an open end of a range: the clipping check below sets plus and minus FLT_MAX, and
  // such a channel must give them back unchanged.
  constexpr float U = FLT_MAX;
  // The crop limits follow the frame size. For a frame 64 wide, the right edge starts at 63, the
  // last column, and the softness ends at 32.
  const float w = float(FrameWidth), h = float(FrameHeight);
  struct Row {
    const char* name;
    float defaultValue, minimum, maximum, drag;
    char axis;
    const char* partner;
  } rows[CompChannelRows] = {
      {"camera", 0, 0, 0, 0, ' ', ""},
      {"camera.translate", 0, 0, 0, 0, ' ', ""},
      {"camera.translate.x", 0, -U, U, 1, 'x', "camera.translate.y"},
      {"camera.translate.y", 0, -U, U, 1, 'y', "camera.translate.x"},
      {"camera.translate.speed", 0, -U, U, 0, ' ', ""},
      {"camera.zoom", 100, 0.1f, 10000, 0.5f, 'X', ""},
      {"camera.roll", 0, -U, U, 0.5f, 'x', ""},
      {"object", 0, 0, 0, 0, ' ', ""},
      {"object.translate", 0, 0, 0, 0, ' ', ""},
      {"object.translate.x", 0, -U, U, 1, 'x', "object.translate.y"},
      {"object.translate.y", 0, -U, U, 1, 'y', "object.translate.x"},
      {"object.translate.speed", 0, -U, U, 0, ' ', ""},
      {"object.rotate", 0, -U, U, 0.5f, 'x', ""},
      {"object.scale", 0, 0, 0, 0, ' ', ""},
      {"object.scale.x", 100, -U, U, 0.5f, 'x', "object.scale.y"},
      {"object.scale.y", 100, -U, U, 0.5f, 'p', "object.scale.x"},
      {"object.offset", 0, 0, 0, 0, ' ', ""},
      {"object.offset.x", 0, -U, U, 1, 'x', "object.offset.y"},
      {"object.offset.y", 0, -U, U, 1, 'y', "object.offset.x"},
      {"object.shear", 0, 0, 0, 0, ' ', ""},
      {"object.shear.x", 0, -U, U, 0.5f, 'x', "object.shear.y"},
      {"object.shear.y", 0, -U, U, 0.5f, 'p', "object.shear.x"},
      {"object.transparency", 0, 0, 100, 0.5f, 'x', ""},
      {"object.blur", 0, 0, 200, 1, 'x', ""},
      {"object.shadow", 0, 0, 0, 0, ' ', ""},
      {"object.shadow.transparency", 0, 0, 100, 0.5f, 'x', ""},
      {"object.shadow.softness", 0, 0, 200, 1, 'x', ""},
      {"object.shadow.color", 0, 0, 0, 0, ' ', ""},
      {"object.shadow.color.r", 0, 0, 100, 0.5f, 'x', ""},
      {"object.shadow.color.g", 0, 0, 100, 0.5f, 'x', ""},
      {"object.shadow.color.b", 0, 0, 100, 0.5f, 'x', ""},
      {"object.shadow.translate", 0, 0, 0, 0, ' ', ""},
      {"object.shadow.translate.x", 0, -U, U, 1, 'x', "object.shadow.translate.y"},
      {"object.shadow.translate.y", 0, -U, U, 1, 'y', "object.shadow.translate.x"},
      {"object.shadow.rotate", 0, -U, U, 0.5f, 'x', ""},
      {"object.shadow.scale", 0, 0, 0, 0, ' ', ""},
      {"object.shadow.scale.x", 100, -U, U, 0.5f, 'x', "object.shadow.scale.y"},
      {"object.shadow.scale.y", 100, -U, U, 0.5f, 'p', "object.shadow.scale.x"},
      {"object.shadow.shear", 0, 0, 0, 0, ' ', ""},
      {"object.shadow.shear.x", 0, -U, U, 0.5f, 'x', "object.shadow.shear.y"},
      {"object.shadow.shear.y", 0, -U, U, 0.5f, 'p', "object.shadow.shear.x"},
      {"object.crop", 0, 0, 0, 0, ' ', ""},
      {"object.crop.softness", 0, 0, w * 0.5f, 1, 'x', ""},
      {"object.crop.left", 0, 0, w - 1, 1, 'x', "object.crop.bottom"},
      {"object.crop.bottom", 0, 0, h - 1, 1, 'y', "object.crop.left"},
      {"object.crop.right", w - 1, 0, w - 1, 1, 'x', "object.crop.top"},
      {"object.crop.top", h - 1, 0, h - 1, 1, 'y', "object.crop.right"},
      {"trackers", 0, 0, 0, 0, ' ', ""},
      {"trackers.tracker1", 0, 0, 0, 0, ' ', ""},
      {"trackers.tracker1.x", 0, -U, U, 1, 'x', "trackers.tracker1.y"},
      {"trackers.tracker1.y", 0, -U, U, 1, 'y', "trackers.tracker1.x"},
      {"trackers.tracker2", 0, 0, 0, 0, ' ', ""},
      {"trackers.tracker2.x", 0, -U, U, 1, 'x', "trackers.tracker2.y"},
      {"trackers.tracker2.y", 0, -U, U, 1, 'y', "trackers.tracker2.x"},
  };
  // Each channel is left at its maximum when its turn is over, so its default and current values
  // have to be read before the range is tried.
  for (int i = 0; i < CompChannelRows; ++i) {
    const Row& want = rows[i];
    const CompChannelDesc& row = CompChannelTable[i];
    SCOPED_TRACE(want.name);
    // The row holds the address of a channel variable, so both levels are checked before use; a
    // failed ASSERT leaves the whole test, not just this row.
    ASSERT_NE(row.channel, nullptr);
    ChannelStruct* c = *row.channel;
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(fullName(c), want.name);
    // Compares addresses: the channel must point back to this very table row, which is why row is
    // a reference and not a copy.
    EXPECT_EQ(ChGetClientData(c), &row);
    EXPECT_FLOAT_EQ(row.dragFactor, want.drag);
    EXPECT_EQ(row.dragAxis, int32_t(want.axis));
    EXPECT_EQ(row.partner ? fullName(*row.partner) : std::string(), want.partner);
    // Groups are checked for name, drag and partner only; the zeros for value and range in their
    // rows are never compared.
    if (ChIsGroup(c)) continue;
    EXPECT_FLOAT_EQ(ChGetDefaultValue(c), want.defaultValue);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(c), want.defaultValue);
    // The range holds: a value past either end is clipped to it.
    ChSetValue(c, -FLT_MAX);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(c), want.minimum);
    ChSetValue(c, FLT_MAX);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(c), want.maximum);
  }
  // One row past the compared ones closes the table, with an empty name and a null channel.
  EXPECT_STREQ(CompChannelTable[CompChannelRows].name, "");
  EXPECT_EQ(CompChannelTable[CompChannelRows].channel, nullptr);
  // Only the root and the object group are open.
  EXPECT_TRUE(ChGetCollapsed(channel("camera")));
  EXPECT_FALSE(ChGetCollapsed(channel("object")));
  EXPECT_TRUE(ChGetCollapsed(channel("object/shadow")));
}

// The curve runs from 0 at frame 1 to 90 at frame 11, and the value at frame 6 is read from it in
// advance as the reference.
TEST_F(CompositeChannelsTest, OnlyKeyedChannelsFollowTheFrameAndOnlyWhileUpdating) {
  ChannelStruct* rotate = channel("object/rotate");
  ChSetValue(rotate, 0);
  ChKey(rotate, 1, 1);
  ChSetValue(rotate, 90);
  ChKey(rotate, 11, 1);
  ChSetValue(channel("object/blur"), 7);  // dragged, not keyed
  const float at6 = ChGetInterpolatedValue(rotate, 6);
  ASSERT_GT(at6, 1.0f);

  // Update mode off: the cursor moves, the values stay as the user left them.
  ChSetValue(rotate, 33);
  CompUpdateMode = 0;
  CompFrameNumeric.Value = 6;
  CompGoToFrame();
  EXPECT_FLOAT_EQ(CeGetCurrentFrame(CompEditor), 6);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(rotate), 33);
  CompFrameChanged(1);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(rotate), 33);

  // Update mode on: keyed channels take their curve's value; the unkeyed one keeps its own.
  CompUpdateMode = 1;
  // The frame is still 6, so it is the update mode, not a move, that makes the difference from the
  // same call above.
  CompFrameChanged(1);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(rotate), at6);
  EXPECT_FLOAT_EQ(valueOf("object/blur"), 7);
  // Lands exactly on the second key, so the result is the keyed 90 whatever the interpolation
  // between keys.
  CompSetFrame(11, 1);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(rotate), 90);
  EXPECT_FLOAT_EQ(valueOf("object/blur"), 7);
}

TEST_F(CompositeChannelsTest, APathOfOneKeyFixesTheTranslationAndKeyingInPathModeKeysThePath) {
  ChannelStruct* x = channel("object/translate/x");
  ChannelStruct* y = channel("object/translate/y");
  // Without path keys the channels keep their values.
  ChSetValue(x, 4), ChSetValue(y, 5);
  CompSetFrame(3, 1);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(x), 4);

  // Both axes are set before x is keyed, because the one path key takes the pair: x and y gain no
  // keys of their own, yet both come back below.
  ChSetValue(x, 12), ChSetValue(y, -7);
  CompKeyChannel(x, 5);
  EXPECT_EQ(ChPathGetSize(CompPaths[0]), 1);
  EXPECT_EQ(ChGetSize(x), 0);
  EXPECT_EQ(ChGetSize(y), 0);
  for (float f : {1.0f, 5.0f, 40.0f, 99.5f}) {
    SCOPED_TRACE(f);
    // Zeroed before every move, so 12 and -7 can only come from the path. The frames lie before,
    // on and after the key at 5, one of them between whole frames.
    ChSetValue(x, 0), ChSetValue(y, 0);
    CompSetFrame(f, 1);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(x), 12);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(y), -7);
  }
  // A path switched off neither drives nor takes keys.
  CompPathModes[0] = 0;
  // With the path still driving, x would return to 12; staying at 1 shows that it is off.
  ChSetValue(x, 1);
  CompSetFrame(2, 1);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(x), 1);
  // The key now goes to x's own curve, and the path keeps the single key it had.
  CompKeyChannel(x, 2);
  EXPECT_EQ(ChGetSize(x), 1);
  EXPECT_EQ(ChPathGetSize(CompPaths[0]), 1);

  // The camera path keys the camera's position; speed channels are never keyed.
  ChSetValue(channel("camera/translate/x"), 30);
  // Keying y alone is enough to key the camera path, and y's own curve stays empty.
  CompKeyChannel(channel("camera/translate/y"), 4);
  EXPECT_EQ(ChPathGetSize(CompPaths[1]), 1);
  EXPECT_EQ(keys("camera/translate/y"), 0);
  // (the paths keep their timing channels in step themselves).
  const int32_t speedKeys[2] = {keys("object/translate/speed"), keys("camera/translate/speed")};
  // Frame 9 has not been keyed before in this test, so a key wrongly taken here would show as a
  // higher count.
  CompKeyChannel(channel("object/translate/speed"), 9);
  CompKeyChannel(channel("camera/translate/speed"), 9);
  EXPECT_EQ(keys("object/translate/speed"), speedKeys[0]);
  EXPECT_EQ(keys("camera/translate/speed"), speedKeys[1]);
  // Any other channel takes an ordinary key.
  CompKeyChannel(channel("object/rotate"), 4);
  EXPECT_EQ(keys("object/rotate"), 1);
}

// The checks between saving and restoring the globals are all EXPECT, which carry on after a
// failure. An ASSERT there would return early and leave the changed aspect and tiles to later
// tests.
TEST_F(CompositeChannelsTest, TheCameraWindowIsShiftedByHalfAPixelAndTheZoomStaysInItsRange) {
  const float aspect = GraphicsScreenAspectRatio;
  const int32_t tiles = Tiles;
  GraphicsScreenAspectRatio = 1.5f;
  // Half sizes, with both edges of the area counted: rows 100 to 147 are 48 rows, so h is 24 and w
  // is 36.
  const float h = float(FrameBufferYY - FrameBufferY + 1) * 0.5f, w = h * 1.5f;
  struct Case {
    const char* name;
    int32_t tiles;
    float zoom, wantZoom, half, halfWidth;
  } cases[] = {
      {"frame area", 0, 100, 100, h, w},
      {"tiled: the whole height", 1, 100, 100, 2 * h, 2 * w},
      {"zoomed by 200 percent", 0, 200, 200, h, w},
      {"zoom below the range", 0, 0.001f, 0.1f, h, w},
      {"zoom above the range", 0, 1e6f, 10000, h, w},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Tiles = k.tiles;
    ChSetValue(channel("camera/zoom"), k.zoom);
    EXPECT_FLOAT_EQ(valueOf("camera/zoom"), k.wantZoom);
    ChSetValue(channel("camera/translate/x"), 6);
    ChSetValue(channel("camera/roll"), 15);
    CompCameraSetup(0);
    // Uses the clipped zoom: a request for 0.001 is held at 0.1 percent, a factor of 0.001.
    const float z = k.wantZoom * 0.01f;
    // The half pixel is scaled along with the window. With a half width of 36 at 200 percent, left
    // is -73 and right is 71, still 144 across.
    EXPECT_FLOAT_EQ(CompCamera->winLeft, (-k.halfWidth - 0.5f) * z);
    EXPECT_FLOAT_EQ(CompCamera->winRight, (k.halfWidth - 0.5f) * z);
    EXPECT_FLOAT_EQ(CompCamera->winBottom, (-k.half - 0.5f) * z);
    EXPECT_FLOAT_EQ(CompCamera->winTop, (k.half - 0.5f) * z);
    EXPECT_EQ(CompCamera->vpLeft, FrameBufferX);
    EXPECT_EQ(CompCamera->vpTop, FrameBufferYY);
    // Eye and interest move together, so a translation shifts the view without turning it.
    EXPECT_FLOAT_EQ(CompCamera->eye.x, 6);
    EXPECT_FLOAT_EQ(CompCamera->interest.x, 6);
    EXPECT_FLOAT_EQ(CompCamera->roll, 15);
    EXPECT_EQ(CompCamera->usePostMatrix, 0);
  }
  Tiles = tiles;
  GraphicsScreenAspectRatio = aspect;
}

}  // namespace
