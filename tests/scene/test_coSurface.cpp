// The surface node kind: a new surface's record, channels and hooks; type and mode changes and
// which of them dirty the grids; attributes by code; corner pixels to inward percentages and
// back; the copy and dispose hooks; the scene-file block written and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "channels/channel.h"
#include "channels/vector.h"
#include "scene/coNodeIO.h"
#include "scene/coPointerList.h"
#include "tests/scene/surface_fixture.h"

namespace {

// Opens the fixture's node to Filled, which is a free function and takes the test by reference.
class SurfaceKind : public SurfaceTest {
 public:
  CoNode* Node() { return node; }
};

int32_t Shapes(const CoSurface* s) { return CoPointerListGetSize(s->current.shapes); }
// The pointer is borrowed from the surface's own list, so it must not be kept once that surface is
// disposed.
const CoSurfaceShape* ShapeAt(const CoSurface* s, int32_t i) {
  return static_cast<const CoSurfaceShape*>(CoPointerListGet(s->current.shapes, i));
}

TEST_F(SurfaceKind, NewSurfaceIsASquareShowingNoLayer) {
  // Make also leaves the new node in the fixture's member node, which the checks below read.
  CoSurface* s = Make(CO_SURFACE_SQUARE);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(CoNodeGetType(node), CO_NODE_SURFACE);
  EXPECT_TRUE(CoNodeCompareFlag(node, OBJECT));
  EXPECT_EQ(s->type, CO_SURFACE_SQUARE);
  EXPECT_EQ(s->layer, -1);
  EXPECT_EQ(s->shadowLayer, -1);
  EXPECT_EQ(s->displacementLayer, -1);
  // Read as a bit mask, -1 has each reload bit set, so nothing counts as loaded yet.
  EXPECT_EQ(s->imageReload, -1);
  EXPECT_EQ(s->shadowReload, -1);
  // The crop bounds are inclusive, hence the width and height less one.
  EXPECT_EQ(s->cropX1, W - 1);
  EXPECT_EQ(s->cropY1, H - 1);
  EXPECT_EQ(s->rowStep, 1);
  EXPECT_TRUE(MathMatrixIsIdentity(s->matrix));
  EXPECT_TRUE(AllDirty(s));
  EXPECT_EQ(s->quickVertices, nullptr);
  EXPECT_TRUE(ChGetHidden(s->shape));
  EXPECT_TRUE(ChGetHidden(s->offsets));
  // Defaults, and the clipping that keeps percentages in range.
  EXPECT_EQ(CoSurfaceGetAttribute(s, SURFACE_SPECULAR_GREEN), 100.0f);
  EXPECT_EQ(ChGetCurrentValue(ChVectorGetZ(s->diffuse)), 100.0f);
  EXPECT_EQ(CoSurfaceGetAttribute(s, SURFACE_AMBIENT_RED), 0.0f);
  CoSurfaceSetAttribute(s, SURFACE_TRANSPARENCY, 150.0f, 0, 0.0f);
  EXPECT_EQ(CoSurfaceGetAttribute(s, SURFACE_TRANSPARENCY), 100.0f);
  CoSurfaceSetAttribute(s, SURFACE_DISPL_SOFTNESS, 250.0f, 0, 0.0f);
  EXPECT_EQ(CoSurfaceGetAttribute(s, SURFACE_DISPL_SOFTNESS), 200.0f);
  // The drawing slots are left to the drawing; the geometry slots are the kind's.
  ASSERT_NE(node->node3D, nullptr);
  EXPECT_NE(node->node3D->setPositionPart, nullptr);
  EXPECT_EQ(node->node3D->setPosition, nullptr);
  EXPECT_EQ(node->frameHook, nullptr);
  EXPECT_EQ(CoSurfaceGet(nullptr), nullptr);
  // Installing again keeps the record; a node of another kind keeps its own.
  EXPECT_EQ(CoSurfaceInitNode(node), 1);
  EXPECT_EQ(CoSurfaceGet(node), s);
  int other = 0;
  CoNode* axis = CoNodeAllocate(db, "axis1", CO_NODE_AXIS, 1);
  // A record of another kind: the call has to refuse with 0 and leave both the node's type and
  // this pointer as they were.
  axis->kindRecord = &other;
  EXPECT_EQ(CoSurfaceInitNode(axis), 0);
  EXPECT_EQ(CoNodeGetType(axis), CO_NODE_AXIS);
  EXPECT_EQ(axis->kindRecord, &other);
  // The record is a local variable, so it is taken off the node before the database can come to
  // dispose of it.
  axis->kindRecord = nullptr;
}

TEST_F(SurfaceKind, ChannelTreeInFileOrder) {
  Make(CO_SURFACE_SQUARE);
  std::string names;
  int32_t depth = 0;
  // A parent comes before its children, so "specular r g b" is one vector followed by its three
  // parts. The walk starts from the node's own channel, whose name is not in the list.
  for (ChannelStruct* c = ChGetNext(node->channel, node->channel, &depth); c;
       c = ChGetNext(node->channel, c, &depth))
    names += std::string(names.empty() ? "" : " ") + ChGetName(c);
  EXPECT_EQ(names,
            "shape material shininess specular r g b diffuse r g b ambient r g b transparency "
            "flipN offsets upper_left x y upper_right x y lower_left x y lower_right x y offset "
            "x y displacement softness x y z offset");
}

TEST_F(SurfaceKind, TypeShowsItsChannelsAndDirtiesOnlyOnChange) {
  CoSurface* s = Make(CO_SURFACE_SQUARE);
  struct Case {
    int32_t type;
    // Type 1 shows both the shape and the offsets, type 2 the shape alone, and type 0 hides both.
    // Each case differs from the type before it, beginning with the square made above, so the
    // first set is a real change each time.
    bool shapeHidden, offsetsHidden;
  } cases[] = {{1, false, false}, {2, false, true}, {0, true, true}};
  for (const Case& c : cases) {
    Clean(s);
    CoSurfaceSetType(s, c.type);
    EXPECT_TRUE(AllDirty(s)) << c.type;
    EXPECT_EQ(ChGetHidden(s->shape) != 0, c.shapeHidden) << c.type;
    EXPECT_EQ(ChGetHidden(s->offsets) != 0, c.offsetsHidden) << c.type;
    // Setting the same type a second time must leave the grids alone, or they would be computed
    // again for nothing.
    Clean(s);
    CoSurfaceSetType(s, c.type);
    EXPECT_FALSE(AnyDirty(s)) << c.type;
  }
}

TEST_F(SurfaceKind, ModesDirtyTheGridsOnlyWhenTheShapeChanges) {
  CoSurface* s = Make(CO_SURFACE_BILINEAR);
  Clean(s);
  // No displacement mode is on yet, so neither the direction nor an amount can bend the surface.
  // Once mode 2 is set below, the same kinds of change mark the grids.
  CoSurfaceSetDisplacementDir(s, 1);
  EXPECT_EQ(CoSurfaceGetDisplacementDir(s), 1);
  EXPECT_FALSE(AnyDirty(s));
  CoSurfaceSetAttribute(s, SURFACE_DISPL_X, 5.0f, 0, 0.0f);
  EXPECT_FALSE(AnyDirty(s));
  CoSurfaceSetDisplacementMode(s, 2);
  EXPECT_TRUE(AllDirty(s));
  Clean(s);
  // Repeating the mode in force is no change and marks nothing.
  CoSurfaceSetDisplacementMode(s, 2);
  EXPECT_FALSE(AnyDirty(s));
  CoSurfaceSetDisplacementDir(s, 0);
  EXPECT_TRUE(AllDirty(s));
  Clean(s);
  CoSurfaceSetAttribute(s, SURFACE_DISPL_Z_OFFSET, 5.0f, 0, 0.0f);
  EXPECT_TRUE(AllDirty(s));
  Clean(s);
  CoSurfaceSetAttribute(s, SURFACE_UPPER_RIGHT_Y, 5.0f, 0, 0.0f);
  EXPECT_TRUE(AllDirty(s));
  Clean(s);
  // The offset, the shading and the blending do not alter the computed points, so these three sets
  // together must leave the grids clean.
  CoSurfaceSetAttribute(s, SURFACE_OFFSET_X, 5.0f, 0, 0.0f);
  CoSurfaceSetShadingMode(s, 3);
  CoSurfaceSetBlendMode(s, 1);
  EXPECT_FALSE(AnyDirty(s));
  // Flipping changes the normals and so marks the grids. The call also sets a key at frame 4,
  // which is the one key counted below.
  CoSurfaceSetFlipNormals(s, 1, 1, 4.0f);
  EXPECT_TRUE(AllDirty(s));
  EXPECT_EQ(CoSurfaceGetFlipNormals(s), 1);
  EXPECT_EQ(ChGetSize(s->flipN), 1);
  Clean(s);
  CoSurfaceSetFlipNormals(s, 1, 0, 0.0f);
  EXPECT_FALSE(AnyDirty(s));
  // Values without a name in their table would write a block that cannot be read back.
  CoSurfaceSetShadingMode(s, 4);
  CoSurfaceSetDisplacementMode(s, 7);
  CoSurfaceSetDisplacementDir(s, -1);
  EXPECT_EQ(CoSurfaceGetShadingMode(s), 3);
  EXPECT_EQ(CoSurfaceGetDisplacementMode(s), 2);
  EXPECT_EQ(CoSurfaceGetDisplacementDir(s), 0);
}

TEST_F(SurfaceKind, AttributesByCodeReachTheirChannels) {
  CoSurface* s = Make(CO_SURFACE_BILINEAR);
  struct Case {
    int32_t code;
    ChannelStruct* leaf;
  } cases[] = {
      {SURFACE_SHININESS, s->shininess},
      {SURFACE_SPECULAR_BLUE, ChVectorGetZ(s->specular)},
      {SURFACE_AMBIENT_GREEN, ChVectorGetY(s->ambient)},
      {SURFACE_LOWER_LEFT_Y, ChVectorGetY(s->lowerLeft)},
      {SURFACE_LOWER_RIGHT_X, ChVectorGetX(s->lowerRight)},
      {SURFACE_UPPER_LEFT_Y, ChVectorGetY(s->upperLeft)},
      {SURFACE_UPPER_RIGHT_X, ChVectorGetX(s->upperRight)},
      {SURFACE_OFFSET_Y, ChVectorGetY(s->offset)},
      {SURFACE_DISPL_Y, s->displacementY},
      {SURFACE_DISPL_Z_OFFSET, s->displacementOffset},
  };
  float value = 10.0f;
  for (const Case& c : cases) {
    // The value grows by one for each case, from 11 upwards, so a code wired to the wrong channel
    // reads back a number that belongs to another case.
    value += 1.0f;
    CoSurfaceSetAttribute(s, c.code, value, 1, 7.0f);
    EXPECT_EQ(ChGetCurrentValue(c.leaf), value) << c.code;
    EXPECT_EQ(CoSurfaceGetAttribute(s, c.code), value) << c.code;
    // Index 0 at frame 7 means that the set made a key there and that it is the channel's first.
    EXPECT_EQ(ChGetKeyIndexFromFrame(c.leaf, 7.0f), 0) << c.code;
  }
  // One code below the range and one above it. The set is dropped, and the get gives 0 rather than
  // the 3 just passed.
  for (int32_t code : {-1, 23}) {
    CoSurfaceSetAttribute(s, code, 3.0f, 1, 0.0f);
    EXPECT_EQ(CoSurfaceGetAttribute(s, code), 0.0f);
  }
  EXPECT_EQ(CoSurfaceGetAttribute(nullptr, SURFACE_SHININESS), 0.0f);
}

TEST_F(SurfaceKind, CornerPixelsBecomeInwardPercentages) {
  CoSurface* s = Make(CO_SURFACE_BILINEAR);
  struct Case {
    int32_t corner;
    float x, y;
    int32_t codeX, codeY;
    // Percentages are measured from the corner's own place towards the inside. With a frame of 720
    // by 486, the upper right corner at 648, 437.4 gives 72 / 720 = 10 and 48.6 / 486 = 10. The
    // lower left at 180, 243 gives 25 and 50.
    float percentX, percentY;
  } cases[] = {
      {CO_SURFACE_UPPER_LEFT, 0.0f, float(H), SURFACE_UPPER_LEFT_X, SURFACE_UPPER_LEFT_Y, 0, 0},
      {CO_SURFACE_LOWER_RIGHT, float(W), 0.0f, SURFACE_LOWER_RIGHT_X, SURFACE_LOWER_RIGHT_Y, 0, 0},
      {CO_SURFACE_UPPER_RIGHT, 648.0f, 437.4f, SURFACE_UPPER_RIGHT_X, SURFACE_UPPER_RIGHT_Y, 10, 10},
      {CO_SURFACE_LOWER_LEFT, 180.0f, 243.0f, SURFACE_LOWER_LEFT_X, SURFACE_LOWER_LEFT_Y, 25, 50},
  };
  for (const Case& c : cases) {
    // Starts both values at 99, so that an expected 0 must have been written by the call under
    // test.
    CoSurfaceSetAttribute(s, c.codeX, 99.0f, 0, 0.0f);
    CoSurfaceSetAttribute(s, c.codeY, 99.0f, 0, 0.0f);
    CoSurfaceSetOffset(s, c.corner, c.x, c.y, 0, 0.0f);
    EXPECT_NEAR(CoSurfaceGetAttribute(s, c.codeX), c.percentX, 1e-4) << c.corner;
    EXPECT_NEAR(CoSurfaceGetAttribute(s, c.codeY), c.percentY, 1e-4) << c.corner;
    float x = -1, y = -1;
    CoSurfaceGetOffset(s, c.corner, &x, &y);
    EXPECT_NEAR(x, c.x, 1e-3) << c.corner;
    EXPECT_NEAR(y, c.y, 1e-3) << c.corner;
  }
  // With a key, both percentages are keyed; another corner number changes nothing.
  CoSurfaceSetOffset(s, CO_SURFACE_LOWER_LEFT, 72.0f, 48.6f, 1, 3.0f);
  // One key in x and one in y, counted together over the vector.
  EXPECT_EQ(ChGetSize(s->lowerLeft), 2);
  // Corner 4 is refused even with a key asked for, so the 10 percent set before remains.
  CoSurfaceSetOffset(s, 4, 1.0f, 1.0f, 1, 3.0f);
  EXPECT_NEAR(CoSurfaceGetAttribute(s, SURFACE_LOWER_LEFT_X), 10.0f, 1e-4);
  float x = -1, y = -1;
  // For an unknown corner both results are set to 0; they are not left at the caller's -1.
  CoSurfaceGetOffset(s, 4, &x, &y);
  EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(y, 0.0f);
}

TEST_F(SurfaceKind, CopyHasItsOwnShapesAndGrids) {
  CoSurface* s = Make(CO_SURFACE_BICUBIC);
  s->layer = 4;
  s->displacementLayer = 2;
  CoSurfaceSetShadingMode(s, 2);
  CoSurfaceSetDisplacementMode(s, 4);
  CoSurfaceSetAttribute(s, SURFACE_SHININESS, 30.0f, 1, 2.0f);
  CoSurfaceAddShape(s, 0.0f);
  // Changed between the two stored shapes, so shape 1 holds the 12 and shape 0 does not. A copy
  // that mixed them up would be noticed.
  s->current.net.points[7][2] = 12.0f;
  CoSurfaceAddShape(s, 10.0f);
  // The source needs a quick grid of its own, or finding none in the copy would say nothing.
  CoSurfaceComputeQuickGrid(s);
  ASSERT_NE(s->quickVertices, nullptr);

  CoNode* copy = CoNodeCopy(node);
  CoSurface* c = CoSurfaceGet(copy);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c, s);
  EXPECT_EQ(c->type, CO_SURFACE_BICUBIC);
  EXPECT_EQ(c->layer, 4);
  EXPECT_EQ(c->displacementLayer, 2);
  EXPECT_EQ(c->shadingMode, 2);
  EXPECT_EQ(c->displacementMode, 4);
  EXPECT_EQ(CoSurfaceGetAttribute(c, SURFACE_SHININESS), 30.0f);
  EXPECT_EQ(ChGetSize(c->shininess), 1);
  EXPECT_EQ(std::memcmp(&c->current.net, &s->current.net, sizeof(CoPatchControlNet)), 0);
  ASSERT_EQ(Shapes(c), 2);
  for (int32_t i = 0; i < 2; ++i) {
    // The pointers must differ while the contents agree: each surface has its own list and its own
    // shapes.
    EXPECT_NE(ShapeAt(c, i), ShapeAt(s, i));
    EXPECT_EQ(ShapeAt(c, i)->frame, ShapeAt(s, i)->frame);
    EXPECT_EQ(ShapeAt(c, i)->keyIndex, ShapeAt(s, i)->keyIndex);
  }
  EXPECT_EQ(ShapeAt(c, 1)->net.points[7][2], 12.0f);
  // The copy begins without a quick grid and does not point to the one held by the source.
  EXPECT_EQ(c->quickVertices, nullptr);
  // The shape channel has one key for each stored shape, and both come along.
  EXPECT_EQ(ChGetSize(c->shape), 2);
  // The copy's channels call back to the copy, not to the source.
  EXPECT_EQ(ChGetPrivateData(c->shape), c);
  EXPECT_EQ(ChGetClientData(c->shape), copy);
  // Disposing of the source shows that the copy's shapes do not depend on it.
  CoNodeDispose(&node);
  EXPECT_EQ(Shapes(c), 2);
}

// A bicubic surface with a shape, displaced, with a keyed channel: everything the block holds.
CoSurface* Filled(SurfaceKind& t, CoSurface* s) {
  s->layer = 2;
  s->displacementLayer = -1;
  CoSurfaceSetBlendMode(s, 1);
  CoSurfaceSetShadingMode(s, 1);
  CoSurfaceSetDisplacementMode(s, 5);
  CoSurfaceSetDisplacementDir(s, 1);
  CoSurfaceSetAttribute(s, SURFACE_SHININESS, 42.5f, 1, 3.0f);
  // The lower right corner, handle 3, dragged: a bicubic net takes its neighbours along.
  CoPickRecord corner{3, -1, -1, {-1, -1}};
  // The corner goes from 243, -243, 0 to 250, -250, 5, a step of 7, -7, 5. Its neighbours take the
  // same step: 81, -243 becomes 88, -250 and 243, -81 becomes 250, -88, both at height 5.
  CoNodeSetPositionPart(t.Node(), 250.0f, -250.0f, 5.0f, &corner, 0, 0.0f);
  // Stored after the drag, so the shape at frame 6 equals the current net. WrittenBlock relies on
  // this when it expects the same points twice.
  CoSurfaceAddShape(s, 6.0f);
  return s;
}

TEST_F(SurfaceKind, WrittenBlock) {
  CoSurface* s = Filled(*this, Make(CO_SURFACE_BICUBIC));
  const std::string text = Written([&](FILE* f) { EXPECT_EQ(CoNodeWrite(node, f), 1); });
  const std::string head =
      "Blending 1\nShadingMode AMBIENT\nDisplacementLayer 0\nDisplacementMode DISPL_R_Y\n"
      "DisplacementDir DISPL_3D\nLayer 3\nChannel ";
  // Layers are written plus one: layer 2 appears as 3, and the displacement layer -1 as 0.
  EXPECT_EQ(text.substr(0, head.size()), head);
  const size_t end = text.find("ChannelEnd\n");
  ASSERT_NE(end, std::string::npos);
  // A bicubic net writes the twelve points of its border row by row and leaves out the inner four.
  // The round trips below compare whole nets, so the reader has to restore those as well.
  const std::string points =
      "\tPoint -243 -243 0\n\tPoint -81 -243 0\n\tPoint 88 -250 5\n\tPoint 250 -250 5\n"
      "\tPoint -243 -81 0\n\tPoint 250 -88 5\n\tPoint -243 81 0\n\tPoint 243 81 0\n"
      "\tPoint -243 243 0\n\tPoint -81 243 0\n\tPoint 81 243 0\n\tPoint 243 243 0\n";
  std::string shapePoints;
  // A stored shape's points sit one level deeper than those of the current shape, so each line
  // gets one more tab.
  for (size_t i = 0; i < points.size(); ++i) {
    if (i == 0 || points[i - 1] == '\n') shapePoints += '\t';
    shapePoints += points[i];
  }
  // The 11 skips "ChannelEnd" and its line break. The channel text before it is not compared here.
  EXPECT_EQ(text.substr(end + 11), "CurrentShape\n" + points + "Shapes 1\n\tShape 0\n\t\tFrame 6\n"
                                       "\t\tLockedIndex 0\n" + shapePoints);
  // A square or bilinear net writes its four corners only.
  s->current.net.points[12][0] = 3.5f;
  CoSurfaceSetType(s, CO_SURFACE_BILINEAR);
  const std::string four = Written([&](FILE* f) { CoNodeWrite(node, f); });
  EXPECT_NE(four.find("CurrentShape\n\tPoint -243 -243 0\n\tPoint 3.5 -250 5\n\tPoint -243 243 0\n"
                      "\tPoint 243 243 0\nShapes 1\n"),
            std::string::npos);
  // Without a file to write to, the result is 0.
  EXPECT_EQ(CoNodeWrite(node, nullptr), 0);
}

TEST_F(SurfaceKind, BlockReadsBackPerType) {
  for (int32_t type : {CO_SURFACE_SQUARE, CO_SURFACE_BILINEAR, CO_SURFACE_BICUBIC}) {
    CoSurface* s = Filled(*this, Make(type, "source"));
    // Kept under its own name because the second Make moves the member node on to the surface that
    // is read.
    CoNode* source = node;
    // The closing brace is not part of what CoNodeWrite puts out, so it is added for the reader.
    const std::string text = Written([&](FILE* f) { CoNodeWrite(source, f); }) + "}\n";
    CoSurface* r = Make(type, "read");
    FILE* f = Holding(text);
    EXPECT_EQ(CoNodeRead(node, f), 1) << type;
    std::fclose(f);
    EXPECT_EQ(r->layer, 2);
    EXPECT_EQ(r->displacementLayer, -1);
    EXPECT_EQ(r->blendMode, 1);
    EXPECT_EQ(r->shadingMode, 1);
    EXPECT_EQ(r->displacementMode, 5);
    EXPECT_EQ(r->displacementDir, 1);
    EXPECT_EQ(CoSurfaceGetAttribute(r, SURFACE_SHININESS), 42.5f);
    // Compared byte by byte, so the text has to give back exactly the same floats, inner points
    // included.
    EXPECT_EQ(std::memcmp(&r->current.net, &s->current.net, sizeof(CoPatchControlNet)), 0)
        << type;
    // A square brings no stored shape back, the two bent types one each.
    ASSERT_EQ(Shapes(r), type == CO_SURFACE_SQUARE ? 0 : 1) << type;
    if (type != CO_SURFACE_SQUARE) {
      EXPECT_EQ(ShapeAt(r, 0)->frame, 6.0f);
      EXPECT_EQ(ShapeAt(r, 0)->keyIndex, 0);
      if (type == CO_SURFACE_BICUBIC) {
        EXPECT_EQ(std::memcmp(&ShapeAt(r, 0)->net, &ShapeAt(s, 0)->net, sizeof(CoPatchControlNet)), 0);
      }
    }
  }
}

TEST_F(SurfaceKind, BlockWordsOfOldFilesAndFaults) {
  // One stored shape of a bilinear surface, keyed at the given frame word.
  const auto shape = [](int32_t number, const char* frame) {
    // The words are parted by blanks instead of line breaks, so the reader must go by words and
    // not by lines. The four points are what a bilinear net needs.
    return "Shape " + std::to_string(number) + " Frame " + frame + " LockedIndex " +
           std::to_string(number) + " Point 0 0 0 Point 1 0 0 Point 0 1 0 Point 1 1 0 ";
  };
  struct Case {
    std::string text;
    int32_t result;
    // The number in the file less one. Reading stores as it goes, so "Layer 2 ShadingMode UNKNOWN"
    // fails but leaves 1 behind, while a layer that is refused leaves the -1 of a new surface.
    int32_t layer;
    // With frames 1 and then 0.5 or 1, the second shape is refused and the first stays, hence a
    // count of 1. The shape numbers must count up from 0, so a list that opens with "Shape 1"
    // stores nothing.
    int32_t shapes;  // stored shapes once the block is read; a refused block keeps those before
  } cases[] = {
      {"Layer 0 DisplacementLayer 0 }", 1, -1, 0},
      {"AmbientOn yes Layer 5 }", 1, 4, 0},
      {"Shape 3 Frame 2 LockedIndex 9 Layer 2 }", 1, 1, 0},  // outside Shapes: ignored
      {"Unknown words 12 Layer 3 }", 1, 2, 0},
      {"Layer 32769 }", 0, -1, 0},
      {"Layer -4 }", 0, -1, 0},
      {"Layer 2 ShadingMode UNKNOWN }", 0, 1, 0},
      {"Layer 2 Shapes 1 Shape 1 Frame 0 LockedIndex 0 }", 0, 1, 0},
      {"Layer 2 Shapes -1 }", 0, 1, 0},
      {"Layer 2 Shapes 1 Shape 0 Frame 0 LockedIndex 0 Point 1 2 3 }", 0, 1, 0},
      {"Layer 2", 0, 1, 0},  // no end of block
      // Shape frames must be finite and ascending, or a shape keyed later has no place.
      {"Layer 2 Shapes 2 " + shape(0, "1") + shape(1, "30") + "}", 1, 1, 2},
      {"Layer 2 Shapes 2 " + shape(0, "1") + shape(1, "nan") + "}", 0, 1, 1},
      {"Layer 2 Shapes 1 " + shape(0, "inf") + "}", 0, 1, 0},
      {"Layer 2 Shapes 2 " + shape(0, "1") + shape(1, "0.5") + "}", 0, 1, 1},
      {"Layer 2 Shapes 2 " + shape(0, "1") + shape(1, "1") + "}", 0, 1, 1},
      // A second list goes after the shapes already stored.
      {"Layer 2 Shapes 1 " + shape(0, "5") + "Shapes 1 " + shape(0, "2") + "}", 0, 1, 1},
  };
  for (const Case& c : cases) {
    // Each case gets a new surface, so a layer or shape left by a refused block cannot reach the
    // next one.
    CoSurface* s = Make(CO_SURFACE_BILINEAR);
    FILE* f = Holding(c.text);
    EXPECT_EQ(CoNodeRead(node, f), c.result) << c.text;
    std::fclose(f);
    EXPECT_EQ(s->layer, c.layer) << c.text;
    EXPECT_EQ(Shapes(s), c.shapes) << c.text;
    // No case gives a displacement layer other than 0, which stands for none, so this must hold
    // after failed reads too.
    EXPECT_EQ(s->displacementLayer, -1) << c.text;
  }
}

// The block inside a whole scene file: the frame's braces and indentation around it, and a
// surface read back by the scene reader.
TEST_F(SurfaceKind, SceneFileRoundTrip) {
  // Registers the kind under its word in the file, with a test that tells whether a node belongs
  // to it and a maker for the reader to call.
  CoNodeIOAddMethod(
      "SurfaceBicubic",
      [](CoNode* n) -> int32_t { return CoSurfaceGetType(CoSurfaceGet(n)) == CO_SURFACE_BICUBIC; },
      []() -> CoNode* {
        CoNode* n = CoSurfaceAllocate(CoNodeReadGetDatabase(), "new");
        // The block itself does not name the type, so the maker must set it before the block is
        // read: it decides whether a net has four points or twelve.
        CoSurfaceSetType(CoSurfaceGet(n), CO_SURFACE_BICUBIC);
        return n;
      });
  CoSurface* s = Filled(*this, Make(CO_SURFACE_BICUBIC));
  // Frame 12 comes after the 6 that Filled stored. The reader refuses frames that do not ascend.
  CoSurfaceAddShape(s, 12.0f);
  const std::string text = Written([&](FILE* f) {
    CoNodeSaveHeader(f);
    EXPECT_EQ(CoNodeSaveFileOne(f, node), 1);
  });
  // The two tabs are added by the scene writer around the block; the block written alone starts
  // its lines without them.
  EXPECT_NE(text.find("\t\tBlending 1\n"), std::string::npos);
  CoDatabase* other = CoDatabaseAllocate();
  FILE* f = Holding(text);
  float version = 0;
  // The header has to be consumed first, as the node is read from where it ends.
  ASSERT_EQ(CoNodeReadHeader(f, &version), 1);
  EXPECT_EQ(CoNodeReadFileOne(f, other), 1) << CoNodeReadGetError();
  std::fclose(f);
  // The database's root and the node just read, which is at index 1.
  ASSERT_EQ(CoDatabaseGetSize(other), 2);
  const CoSurface* r = CoSurfaceGet(CoDatabaseGetNode(other, 1));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->layer, 2);
  EXPECT_EQ(r->displacementMode, 5);
  EXPECT_EQ(std::memcmp(&r->current.net, &s->current.net, sizeof(CoPatchControlNet)), 0);
  ASSERT_EQ(Shapes(r), 2);
  EXPECT_EQ(ShapeAt(r, 1)->frame, 12.0f);
  // Two keys for two stored shapes: the shape channel has to agree with the list after reading.
  EXPECT_EQ(ChGetSize(r->shape), 2);
  EXPECT_EQ(CoSurfaceGetAttribute(r, SURFACE_SHININESS), 42.5f);
  CoDatabaseDispose(&other);
}

}  // namespace
