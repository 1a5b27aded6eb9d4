// The render context: what each setter change marks, the values the setters store, the
// render type chosen at creation, and the dirty queries.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "render/render.h"
#include "tests/render/render_fixture.h"

namespace {

// One bit per dirty field, so a case writes its expected marks with | and one comparison catches
// both a missing and a surplus mark. Extent | FrontTexture | ShadowTexture, for instance, is 128 +
// 4 + 8 = 140.
constexpr unsigned
    Front = 1, Matte = 2, FrontTexture = 4, ShadowTexture = 8, TextureDef = 16, Shadow = 32,
    ShadowFilter = 64, Extent = 128, Polygons = 256;

// Folds the separate dirty fields into one mask; a non-zero field counts as set. A dirty field
// added to the context has to be added here and in clearFlags, or the table below cannot notice
// it.
unsigned flagsOf(const RenderContext* c) {
  return (c->frontDirty ? Front : 0) | (c->matteDirty ? Matte : 0) | (c->frontTextureDirty ? FrontTexture : 0) |
         (c->shadowTextureDirty ? ShadowTexture : 0) | (c->textureDefDirty ? TextureDef : 0) |
         (c->shadowDirty ? Shadow : 0) | (c->shadowFilterDirty ? ShadowFilter : 0) |
         (c->extentDirty ? Extent : 0) | (c->polygonsDirty ? Polygons : 0);
}

// Gives a case a clean start: a new context already has frontDirty at 1, and a case's before step
// may leave marks of its own.
void clearFlags(RenderContext* c) {
  c->frontDirty = c->matteDirty = c->frontTextureDirty = c->shadowTextureDirty = c->textureDefDirty = 0;
  c->shadowDirty = c->shadowFilterDirty = c->extentDirty = c->polygonsDirty = 0;
}

using Step = std::function<void(RenderContext*)>;

// Runs each case on its own context, so no case inherits values from the one before it. The marks
// are compared for equality, which makes a setter that marks too much fail as well.
TEST(RenderContextSetters, EachChangeMarksWhatItStales) {
  RenderState state(720, 486, false);
  // Leaves the creation values in place. The "same modes" and "same blur" cases rest on these
  // being 1, 1, 1, 0, 0 and 0: a changed default would turn them into real changes.
  const Step none = [](RenderContext*) {};
  // Builds a step from crop values, so that one call can serve as either before or change. The
  // inner lambda captures by value because it runs long after these parameters are gone.
  const auto crop = [](int32_t mode, int16_t soft, int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
    return Step([=](RenderContext* c) { RenderSetCrop(c, mode, soft, x0, y0, x1, y1); });
  };
  struct Case {
    std::string name;
    Step before, change;
    unsigned marks;
  } cases[] = {
      {"front off", none, [](RenderContext* c) { RenderSetModes(c, 0, 1, 1, 0, 0); }, Front},
      {"back off", none, [](RenderContext* c) { RenderSetModes(c, 1, 0, 1, 0, 0); }, 0},
      {"matte off", none, [](RenderContext* c) { RenderSetModes(c, 1, 1, 0, 0, 0); }, Matte},
      {"matte inverted", none, [](RenderContext* c) { RenderSetModes(c, 1, 1, 1, 1, 0); }, Matte},
      {"shadow on", none, [](RenderContext* c) { RenderSetModes(c, 1, 1, 1, 0, 1); },
       Extent | FrontTexture | ShadowTexture},
      {"same modes", none, [](RenderContext* c) { RenderSetModes(c, 1, 1, 1, 0, 0); }, 0},
      {"blending", none, [](RenderContext* c) { RenderSetBlendingMode(c, 1); }, 0},
      {"wireframe", none, [](RenderContext* c) { RenderSetWireframeMode(c, 1); }, 0},
      {"parent", none, [](RenderContext* c) { RenderSetParentTransform(c, 1, 2, 3, 4, 5); }, 0},
      {"translation", none, [](RenderContext* c) { RenderSetTranslation(c, 5, 6); }, 0},
      {"rotation", none, [](RenderContext* c) { RenderSetRotation(c, 30); }, 0},
      {"scaling", none, [](RenderContext* c) { RenderSetScaling(c, 2, 2); }, 0},
      {"axis offset", none, [](RenderContext* c) { RenderSetAxisOffset(c, 3, 3); }, 0},
      {"shear", none, [](RenderContext* c) { RenderSetShear(c, 0.1f, 0); }, 0},
      {"blur", none, [](RenderContext* c) { RenderSetBlur(c, 3); }, Front | Extent},
      {"same blur", none, [](RenderContext* c) { RenderSetBlur(c, 0); }, 0},
      {"transparency", none, [](RenderContext* c) { RenderSetTransparency(c, 10); }, Front},
      {"transparency by 0.00005", none, [](RenderContext* c) { RenderSetTransparency(c, 0.00005f); }, 0},
      {"transparency of the texture path", [](RenderContext* c) { c->renderType = 1; },
       [](RenderContext* c) { RenderSetTransparency(c, 10); }, 0},
      {"shadow transparency", none, [](RenderContext* c) { RenderSetShadowTransparency(c, 10); }, Shadow},
      {"shadow softness", none, [](RenderContext* c) { RenderSetShadowSoftness(c, 4); },
       ShadowFilter | Shadow | Extent},
      {"shadow colour", none, [](RenderContext* c) { RenderSetShadowColour(c, 0, 0, 9); }, Shadow},
      {"same shadow colour", [](RenderContext* c) { RenderSetShadowColour(c, 1, 2, 3); },
       [](RenderContext* c) { RenderSetShadowColour(c, 1, 2, 3); }, 0},
      {"shadow translation", none, [](RenderContext* c) { RenderSetShadowTranslation(c, 4, 4); }, 0},
      {"shadow rotation", none, [](RenderContext* c) { RenderSetShadowRotation(c, 4); }, 0},
      {"shadow scaling", none, [](RenderContext* c) { RenderSetShadowScaling(c, 4, 4); }, 0},
      {"shadow shear", none, [](RenderContext* c) { RenderSetShadowShear(c, 4, 4); }, 0},
      {"crop softness", none, crop(0, 5, 0, 0, 719, 485), Matte},
      {"crop box, no softness, square", none, crop(1, 0, 10, 10, 100, 100), 0},
      {"crop box under softness", crop(1, 3, 0, 0, 719, 485), crop(1, 3, 10, 10, 100, 100), Matte},
      {"crop mode leaves the extent", crop(2, 0, 0, 0, 719, 485), crop(1, 0, 0, 0, 719, 485), Extent},
      {"crop mode of a disc", [](RenderContext* c) { RenderSetShape(c, 1, 100); }, crop(1, 0, 0, 0, 719, 485),
       Polygons},
      {"crop box of a disc", [](RenderContext* c) { RenderSetShape(c, 2, 100); }, crop(0, 0, 1, 0, 719, 485),
       Polygons},
      {"same crop", crop(1, 2, 5, 6, 50, 60), crop(1, 2, 5, 6, 50, 60), 0},
      {"anti-aliasing", none, [](RenderContext* c) { RenderSetAA(c, 3, 2); }, 0},
      {"resolution", none, [](RenderContext* c) { RenderSetResolution(c, 4); }, 0},
      {"shape", none, [](RenderContext* c) { RenderSetShape(c, 1, 0); }, Polygons},
      {"factor of the square", none, [](RenderContext* c) { RenderSetShape(c, 0, 50); }, 0},
      {"factor of a disc", [](RenderContext* c) { RenderSetShape(c, 1, 100); },
       [](RenderContext* c) { RenderSetShape(c, 1, 50); }, Polygons},
      {"buffers", none, [](RenderContext* c) { RenderSetBuffers(c, 0, 0, 0, 0, 0, 0, 0); }, Front | Matte},
      {"touch texture", none, [](RenderContext* c) { RenderTouchTexture(c); }, FrontTexture | ShadowTexture},
      {"touch texture definition", none, [](RenderContext* c) { RenderTouchTextureDefinition(c); },
       TextureDef | FrontTexture | ShadowTexture},
      {"touch polygons", none, [](RenderContext* c) { RenderTouchPolygons(c); }, Polygons},
  };
  for (const auto& k : cases) {
    RenderContext* c = RenderAllocate();
    ASSERT_NE(c, nullptr);
    // Creation may choose type 1 for a 720 x 486 frame, and under that type a transparency change
    // marks nothing. The type is fixed ahead of k.before because the texture path case sets it to
    // 1 there.
    c->renderType = 0;
    k.before(c);
    // Has to stand between the two steps: cleared earlier, the marks of before would be counted
    // with those of change, and "same crop" would not give 0.
    clearFlags(c);
    k.change(c);
    EXPECT_EQ(flagsOf(c), k.marks) << k.name;
    RenderDispose(&c);
  }
}

TEST(RenderContextSetters, StoreTheirValuesWithTheirFloors) {
  RenderState state(720, 486);
  RenderContext* c = RenderAllocate();
  // Resolutions below 2 are stored as 2, negative ones included: -4 gives 2, while 3 stays 3.
  for (auto [given, stored] : {std::pair<int16_t, int16_t>{0, 2}, {3, 3}, {-4, 2}, {1, 2}}) {
    RenderSetResolution(c, given);
    EXPECT_EQ(c->resolution, stored) << given;
  }
  RenderSetTransparency(c, 0.00005f);
  EXPECT_FLOAT_EQ(c->transparency, 0.00005f);  // stored though it marks nothing

  struct Box {
    int16_t x0, y0, x1, y1;
  };
  // The corners are held to the frame, 0 to 719 and 0 to 485, and a second corner below the first
  // is raised to it rather than swapped. So x 100 to 20 becomes 100 to 100, a box one pixel wide,
  // and x 800 to 900 becomes 719 to 719.
  struct Case {
    const char* name;
    Box given, stored;
  } boxes[] = {
      {"corners reversed", {100, 50, 20, 10}, {100, 50, 100, 50}},
      {"in order", {20, 10, 100, 50}, {20, 10, 100, 50}},
      {"past the frame", {-30, -5, 9000, 700}, {0, 0, 719, 485}},
      {"wholly beyond", {800, 600, 900, 700}, {719, 485, 719, 485}},
  };
  for (const auto& b : boxes) {
    RenderSetCrop(c, 1, 0, b.given.x0, b.given.y0, b.given.x1, b.given.y1);
    EXPECT_EQ(c->cropX0, b.stored.x0) << b.name;
    EXPECT_EQ(c->cropY0, b.stored.y0) << b.name;
    EXPECT_EQ(c->cropX1, b.stored.x1) << b.name;
    EXPECT_EQ(c->cropY1, b.stored.y1) << b.name;
  }
  RenderDispose(&c);
}

TEST(RenderContextCreation, ValuesAndTheSquareMesh) {
  RenderState state(64, 32);
  RenderContext* c = RenderAllocate();
  ASSERT_NE(c, nullptr);
  // Crop and extent corners are inclusive pixel positions, so a frame 64 wide ends at 63.
  EXPECT_EQ(c->cropX1, 63);
  EXPECT_EQ(c->cropY1, 31);
  EXPECT_EQ(c->extentX1, 63);
  EXPECT_EQ(c->extentY1, 31);
  EXPECT_EQ(c->resolution, 8);
  EXPECT_EQ(c->aaLevel, 1);
  EXPECT_EQ(c->frontDirty, 1);
  // The polygons start unmarked because the square mesh is already in place after creation, as the
  // vertices below show; the front picture still has to be prepared.
  EXPECT_EQ(c->polygonsDirty, 0);
  EXPECT_EQ(c->boundsClip, 1);
  for (auto [x, y] : {std::pair{0, 0}, {63, 31}, {17, 5}}) {
    EXPECT_EQ(state.vertex(x, y)[0], float(x));
    EXPECT_EQ(state.vertex(x, y)[1], float(y));
    // The mesh sets x and y and leaves z alone, so z still holds the filler -1.
    EXPECT_EQ(state.vertex(x, y)[2], -1.0f) << "z is not the mesh's";
  }
  RenderDispose(&c);
  // Disposal takes the address of the pointer and clears it, which is what makes the second call
  // harmless. The last call passes no address at all and passes the test by returning.
  EXPECT_EQ(c, nullptr);
  RenderDispose(&c);  // a null context is left alone
  EXPECT_EQ(c, nullptr);
  RenderDispose(nullptr);
}

// Type 1 needs image layers, a width that is not too large and a frame no higher than the texture
// limit. With 4194304 of texture memory the limit is 512: 486 rows fit and give type 1, 576 do not
// and give type 0.
TEST(RenderContextCreation, RenderTypeFromTheImageLayersAndTheTextureLimit) {
  struct Case {
    int w, h, ilBuffers;
    int32_t textureMemory;
    int32_t type, limit;
  } cases[] = {
      {720, 486, 1, 16777216, 1, 1024}, {720, 486, 1, 4194304, 1, 512},
      {720, 576, 1, 16777216, 1, 1024}, {720, 576, 1, 4194304, 0, 512},
      {2048, 1556, 1, 16777216, 0, -1}, {2048, 486, 1, 16777216, 0, -1},
      {720, 486, 0, 16777216, 0, -1},
  };
  for (const auto& k : cases) {
    RenderState state(k.w, k.h, false);
    // The layers and the texture memory must be set before RenderAllocate, since the type is
    // chosen there.
    GraphicsILBuffers = k.ilBuffers;
    irisgl::setTextureMemory(k.textureMemory);
    RenderTextureHeightLimit = -1;  // kept as it was when the width or the layers rule it out
    RenderContext* c = RenderAllocate();
    EXPECT_EQ(RenderGetRenderType(c), k.type) << k.w << " x " << k.h << " " << k.textureMemory;
    EXPECT_EQ(RenderTextureHeightLimit, k.limit) << k.w << " x " << k.h << " " << k.textureMemory;
    RenderDispose(&c);
  }
}

TEST(RenderContextQueries, DirtyOnlyWhileTheirPictureIsOn) {
  RenderState state(32, 16);
  RenderContext* c = RenderAllocate();
  c->frontDirty = c->matteDirty = 1;
  EXPECT_EQ(RenderIsFrontDirty(c), 1);
  EXPECT_EQ(RenderIsMatteDirty(c), 1);
  // Switches off front and matte, the first and third modes. The flags set above are not what
  // changes the answers: a query needs both the flag and its picture to be on.
  RenderSetModes(c, 0, 1, 0, 0, 0);
  EXPECT_EQ(RenderIsFrontDirty(c), 0);
  EXPECT_EQ(RenderIsMatteDirty(c), 0);
  EXPECT_EQ(RenderIsPolygonsDirty(c), 0);
  // The polygon query follows its flag alone here, answering 1 although front and matte are off.
  RenderTouchPolygons(c);
  EXPECT_EQ(RenderIsPolygonsDirty(c), 1);
  // The queries accept a null context and answer 0, so a caller need not test for one first.
  EXPECT_EQ(RenderIsFrontDirty(nullptr), 0);
  EXPECT_EQ(RenderGetRenderType(nullptr), 0);
  RenderSetBlur(nullptr, 3);  // ignored
  RenderDispose(&c);
}

}  // namespace
