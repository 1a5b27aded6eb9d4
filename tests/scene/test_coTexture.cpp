// The texture node: its record, layer slots, copies and Specifics block, the search for the
// texture a geometry node shows, its loading through the layer services, and the coordinate
// set-up, cylinder coordinates and reset.
#include "scene/coTexture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "scene/coAxis.h"
#include "scene/coSurfaceDraw.h"
#include "tests/scene/kind_fixture.h"

namespace {

// The layer services as the test sets them: what the crop function answers and what the
// consumer reported.
struct Services {
  int32_t newPicture = 0;
  int32_t box[4] = {0, 0, 15, 11};
  std::vector<std::vector<int32_t>> cropCalls, loaded;
  std::vector<int32_t> shadowCalls;
  uint8_t matte[16 * 12] = {};
};
Services* services = nullptr;

std::vector<float> Flat(const MathMatrix m) { return std::vector<float>(&m[0][0], &m[0][0] + 16); }

uint8_t* ShadowBuffer(int32_t layer) {
  services->shadowCalls.push_back(layer);
  return services->matte;
}
int32_t Crop(int32_t layer, int32_t withShadow, int32_t load, int32_t* x0, int32_t* y0, int32_t* x1,
             int32_t* y1) {
  services->cropCalls.push_back({layer, withShadow, load});
  *x0 = services->box[0], *y0 = services->box[1], *x1 = services->box[2], *y1 = services->box[3];
  return services->newPicture;
}
void Loaded(int32_t layer, int32_t shadow) { services->loaded.push_back({layer, shadow}); }

class TextureNodeTest : public drawfix::DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    CoSurfaceInitialize(16, 12, nullptr, nullptr);
    CoTextureTouchDefinition();
    scratch_.assign(16 * 12 * 4, 0);
    CoTextureInit(scratch_.data());
    CoTextureInitializeFor("LINUX", 16, 12);
    services = &services_;
  }
  void TearDown() override {
    services = nullptr;
    CoSurfaceSetShadowBufferCallback(nullptr);
    CoSurfaceGetCropLayerCallback(nullptr, nullptr);
    CoTextureTouchDefinition();
    CoTextureInit(nullptr);
    CoTextureInitializeFor("GL4DVGX-5.0", 720, 486);
    DrawTest::TearDown();
  }
  void install() {
    CoSurfaceSetShadowBufferCallback(ShadowBuffer);
    CoSurfaceGetCropLayerCallback(Crop, Loaded);
  }
  CoNode* texture(const char* name, CoNode* parent, int32_t layer = 0) {
    CoNode* node = CoTextureAllocate(db_, name);
    EXPECT_NE(node, nullptr);
    if (parent) {
      EXPECT_EQ(CoNodeAddChild(parent, node), 1);
    }
    CoTextureGet(node)->layer = layer;
    void* images[1] = {picture_.data()};
    CoNodeSetImages(node, 0, 1, images, nullptr);
    return node;
  }
  CoNode* axis(const char* name, CoNode* parent, float x, float y, float z) {
    CoNode* node = CoAxisAllocate(db_, name);
    EXPECT_NE(node, nullptr);
    if (parent) {
      EXPECT_EQ(CoNodeAddChild(parent, node), 1);
    }
    CoAxis* a = CoAxisGet(node);
    CoAxisSetAttribute(a, CO_AXIS_POSITION_X, x, 0, 0);
    CoAxisSetAttribute(a, CO_AXIS_POSITION_Y, y, 0, 0);
    CoAxisSetAttribute(a, CO_AXIS_POSITION_Z, z, 0, 0);
    return node;
  }
  static void textureMatrix(MathMatrix m) {
    const short saved = short(getmmode());
    mmode(MTEXTURE);
    getmatrix(m);
    mmode(saved);
  }

  Services services_;
  std::vector<uint8_t> scratch_;
  std::vector<uint32_t> picture_ = std::vector<uint32_t>(16 * 12, 0xff0000ffu);
};

TEST_F(TextureNodeTest, NewNodeSlotsAndAttributes) {
  CoNode* node = CoTextureAllocate(db_, "texture1");
  CoTexture* t = CoTextureGet(node);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(CoNodeGetType(node), CO_NODE_TEXTURE);
  EXPECT_TRUE(CoNodeCompareFlag(node, OBJECT));
  EXPECT_EQ(t->layer, -1);
  EXPECT_EQ(CoTextureGetCtype(t), CO_TEXTURE_REFLECTION);
  EXPECT_EQ(CoTextureGetCtype(nullptr), CO_TEXTURE_UV);
  EXPECT_EQ(CoTextureGet(CoAxisAllocate(db_, "axis1")), nullptr);
  CoTextureSetAttribute(t, 0, 5, 1, 2);
  EXPECT_EQ(CoTextureGetAttribute(t, 0), 0.0f);

  MathMatrix m, id;
  MathMatrixIdentity(id);
  CoNodeGetMatrix(node, m);
  EXPECT_EQ(Flat(m), Flat(id));
  CoPickRecord part{-1, 0, 0, {0, 0}};
  EXPECT_EQ(CoNodePick(camera_, node, id, 1, &part), 0);
  EXPECT_EQ(CoNodeSetPositionPart(node, 1, 2, 3, &part, 0, 0), 0);

  // setLayers takes slot 0 only; setImages takes the first picture whatever the slot.
  const int32_t layers[2] = {4, 7};
  CoNodeSetLayers(node, 1, 1, layers);
  EXPECT_EQ(t->layer, -1);
  CoNodeSetLayers(node, 0, 2, layers);
  EXPECT_EQ(t->layer, 4);
  int32_t pictures[2];
  void* images[2] = {&pictures[0], &pictures[1]};
  CoNodeSetImages(node, 1, 1, images, nullptr);
  EXPECT_EQ(t->image, &pictures[0]);

  // The layer is reported to a caller that does not ask for visibility only.
  int32_t got[2], visible = 9;
  EXPECT_EQ(CoNodeGetLayers(node, got, &visible), 0);
  EXPECT_EQ(CoNodeGetLayers(node, got, nullptr), 1);
  EXPECT_EQ(got[0], 4);
  EXPECT_EQ(got[1], -1);
}

TEST_F(TextureNodeTest, CopyTakesLayerAndCoordinatesOnly) {
  CoNode* node = texture("texture1", nullptr, 3);
  CoTexture* t = CoTextureGet(node);
  CoTextureSetCtype(t, CO_TEXTURE_PLANE);
  t->imageReload = 5;
  CoNode* copy = CoNodeCopy(node);
  CoTexture* c = CoTextureGet(copy);
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c, t);
  EXPECT_EQ(c->layer, 3);
  EXPECT_EQ(c->ctype, CO_TEXTURE_PLANE);
  EXPECT_EQ(c->image, nullptr);
  EXPECT_EQ(c->imageReload, 0);
  EXPECT_TRUE(CoNodeCompareFlag(copy, OBJECT));
  // The layer slots, which a node copy does not carry, are the kind's again.
  const int32_t layers[2] = {6, 0};
  CoNodeSetLayers(copy, 0, 1, layers);
  EXPECT_EQ(c->layer, 6);
  EXPECT_EQ(t->layer, 3);
}

TEST_F(TextureNodeTest, SpecificsWriteAndRead) {
  CoNode* node = CoTextureAllocate(db_, "texture1");
  EXPECT_EQ(kindfix::WriteSpecifics(node), "Layer 0\nCoordType REFLECTION\n");

  struct Case {
    const char* text;
    int32_t result, layer, ctype;
  } cases[] = {
      {"{\nLayer 3\nCoordType CYLINDER\n}\n", 1, 2, CO_TEXTURE_CYLINDER},
      {"Other 5 Layer 0 CoordType PLANE }", 1, -1, CO_TEXTURE_PLANE},
      {"Layer 3\nCoordType SPHERE\n}\n", 0, 2, CO_TEXTURE_REFLECTION},
      {"CoordType UV\nLayer", 0, -1, CO_TEXTURE_UV},
      {"Layer 2\n", 0, 1, CO_TEXTURE_REFLECTION},  // the block never closes
      // Layers are 16-bit indices: a number beyond them or below none is a bad block.
      {"Layer 32769 CoordType UV }", 0, -1, CO_TEXTURE_REFLECTION},
      {"Layer -3 CoordType UV }", 0, -1, CO_TEXTURE_REFLECTION},
      {"Layer 32768 CoordType UV }", 1, 32767, CO_TEXTURE_UV},
  };
  for (const Case& c : cases) {
    CoNode* back = CoTextureAllocate(db_, "back");
    EXPECT_EQ(kindfix::ReadSpecifics(back, c.text), c.result) << c.text;
    EXPECT_EQ(CoTextureGet(back)->layer, c.layer) << c.text;
    EXPECT_EQ(CoTextureGet(back)->ctype, c.ctype) << c.text;
  }
  CoNode* back = CoTextureAllocate(db_, "round");
  ASSERT_EQ(kindfix::ReadSpecifics(back, "Layer 8 CoordType UV }"), 1);
  EXPECT_EQ(kindfix::WriteSpecifics(back), "Layer 8\nCoordType UV\n");
}

TEST_F(TextureNodeTest, FindOneSkipsHiddenTexturesButSearchesBelowThem) {
  CoNode* geometry = add("geometry");
  CoNode* group = add("group", geometry);
  CoNode* hidden = texture("hidden", group, 1);
  CoNodeFlag(hidden, HIDDEN);
  CoNode* below = texture("below", hidden, 2);
  texture("later", geometry, 3);

  int32_t layers[2] = {-1, -1};
  EXPECT_EQ(CoTextureFindOneGetLayers(geometry, layers), 1);
  EXPECT_EQ(layers[0], 2);
  CoTextureEntry* entry = CoTextureFindOne(geometry, -1, 0, 0, -1);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->key, CoTextureGet(below)->image);
  // The node itself is not searched, and a node with nothing below finds nothing.
  EXPECT_EQ(CoTextureFindOne(below, -1, 0, 0, -1), nullptr);
  EXPECT_EQ(CoTextureFindOneGetLayers(below, layers), 0);
  EXPECT_EQ(CoTextureFindOne(nullptr, -1, 0, 0, -1), nullptr);
}

TEST_F(TextureNodeTest, FindOneTakesTheFrameRelativeToTheGeometry) {
  CoNode* top = axis("top", nullptr, 100, 0, 0);
  CoNode* geometry = add("geometry", top);
  CoNode* place = axis("place", geometry, 4, 6, 0);
  CoNode* node = texture("texture1", place);
  CoTextureSetCtype(CoTextureGet(node), CO_TEXTURE_CYLINDER);
  axis("frame", node, 0, 0, 9);

  CoTextureEntry* entry = CoTextureFindOne(geometry, -1, 0, 0, -1);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->ctype, CO_TEXTURE_CYLINDER);
  EXPECT_EQ(entry->textureMatrixSet, 1);
  EXPECT_EQ(entry->fieldFactor, 1);
  // Only the axes between the geometry and the texture count: the inverse moves back by them.
  EXPECT_FLOAT_EQ(entry->inverseWorld[3][0], -4);
  EXPECT_FLOAT_EQ(entry->inverseWorld[3][1], -6);
  EXPECT_FLOAT_EQ(entry->planeMatrix[3][0], -4 * entry->sScale);
  EXPECT_FLOAT_EQ(entry->planeMatrix[3][1], -6 * entry->tScale);
  EXPECT_FLOAT_EQ(entry->planeMatrix[0][0], entry->sScale);
  EXPECT_EQ(entry->hasCylinderFrame, 1);
  EXPECT_FLOAT_EQ(entry->cylinderFrame[3][2], 9);
}

TEST_F(TextureNodeTest, LoadsFollowTheLayerServicesPerField) {
  install();
  CoNode* geometry = add("geometry");
  CoNode* node = texture("texture1", geometry, 5);
  CoTexture* t = CoTextureGet(node);

  // A new picture sets every reload bit; a load clears the bit of what it loaded only.
  services_.newPicture = 1;
  ASSERT_NE(CoTextureFindOne(geometry, 0, 0, 0, -1), nullptr);
  EXPECT_EQ(t->imageReload, 7 & ~2);
  EXPECT_EQ(services_.cropCalls.back(), (std::vector<int32_t>{5, 0, 1}));
  EXPECT_EQ(services_.loaded.back(), (std::vector<int32_t>{5, 0}));
  services_.newPicture = 0;
  CoTextureEntry* entry = CoTextureFindOne(geometry, 1, 0, 0, -1);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(t->imageReload, 1);
  EXPECT_EQ(entry->fieldFactor, 2);
  EXPECT_EQ(entry->mode, CoTextureModeField);
  EXPECT_NE(CoTextureFindOne(geometry, -1, 0, 0, -1), nullptr);
  EXPECT_EQ(t->imageReload, 0);

  // The shadow matte of the given layer, or of the node's own when it is negative.
  ASSERT_NE(CoTextureFindOne(geometry, -1, 0, 1, 2), nullptr);
  EXPECT_EQ(services_.shadowCalls.back(), 2);
  EXPECT_EQ(services_.cropCalls.back(), (std::vector<int32_t>{2, 1, 1}));
  EXPECT_EQ(services_.loaded.back(), (std::vector<int32_t>{2, 1}));
  ASSERT_NE(CoTextureFindOne(geometry, -1, 0, 1, -1), nullptr);
  EXPECT_EQ(services_.shadowCalls.back(), 5);
  EXPECT_EQ(t->imageReload, 0);

  // Nothing to load: no picture handed over.
  t->image = nullptr;
  const size_t before = services_.loaded.size();
  EXPECT_EQ(CoTextureFindOne(geometry, -1, 0, 0, -1), nullptr);
  EXPECT_EQ(services_.loaded.size(), before);
}

TEST_F(TextureNodeTest, CoordinatesByTypeAndTheTextureMatrixComesBack) {
  CoNode* geometry = add("geometry");
  CoNode* node = texture("texture1", geometry);
  struct Case {
    int32_t ctype;
    int32_t perVertex, cylinder, sphere;
    std::vector<std::vector<double>> texgen, reset;  // (coordinate, mode) calls
  } cases[] = {
      {CO_TEXTURE_PLANE, 0, 0, 0, {{0, 3}, {1, 3}, {0, 1}, {1, 1}}, {{0, 0}, {1, 0}}},
      {CO_TEXTURE_REFLECTION, 0, 0, 1, {{0, 4}, {1, 4}, {0, 1}, {1, 1}}, {{0, 0}, {1, 0}}},
      {CO_TEXTURE_UV, 1, 0, 0, {{0, 3}, {1, 3}}, {}},
      {CO_TEXTURE_CYLINDER, 1, 1, 0, {{0, 3}, {1, 3}}, {}},
  };
  MathMatrix before;
  textureMatrix(before);
  for (const Case& c : cases) {
    CoTextureSetCtype(CoTextureGet(node), c.ctype);
    CoTextureEntry* entry = CoTextureFindOne(geometry, -1, 0, 0, -1);
    ASSERT_NE(entry, nullptr);
    int32_t perVertex = 9, cylinder = 9, sphere = 9;
    startLog();
    CoTextureSetCoordinates(entry, &perVertex, &cylinder, &sphere);
    stopLog();
    EXPECT_EQ(logged("texgen"), c.texgen) << c.ctype;
    EXPECT_EQ(perVertex, c.perVertex) << c.ctype;
    EXPECT_EQ(cylinder, c.cylinder) << c.ctype;
    EXPECT_EQ(sphere, c.sphere) << c.ctype;

    // A pixel's texture coordinate: image pixels, then the coordinate scale, then the offset.
    MathMatrix m;
    textureMatrix(m);
    EXPECT_FLOAT_EQ(m[0][0], c.ctype == CO_TEXTURE_PLANE ? 1.0f : entry->sExtent) << c.ctype;
    EXPECT_FLOAT_EQ(m[3][0], entry->sOffset) << c.ctype;
    EXPECT_FLOAT_EQ(m[3][1], entry->tOffset) << c.ctype;

    startLog();
    CoTextureResetCoordinates(entry);
    stopLog();
    EXPECT_EQ(logged("texgen"), c.reset) << c.ctype;
    textureMatrix(m);
    EXPECT_EQ(Flat(m), Flat(before)) << c.ctype;
  }
  int32_t perVertex = 9, cylinder = 9, sphere = 9;
  CoTextureSetCoordinates(nullptr, &perVertex, &cylinder, &sphere);
  EXPECT_EQ(perVertex + cylinder + sphere, 0);
}

TEST_F(TextureNodeTest, MaterialIsWhiteAndBoundUntilReleased) {
  CoTexture* t = CoTextureGet(CoTextureAllocate(db_, "texture1"));
  startLog();
  CoTextureDefineMaterial(t);
  stopLog();
  EXPECT_EQ(logged("lmcolor"), (std::vector<std::vector<double>>{{LMC_NULL}}));
  EXPECT_EQ(logged("lmdef"),
            (std::vector<std::vector<double>>{{DEFMATERIAL, 1, DIFFUSE, 1, 1, 1, ALPHA, 1}}));
  // The material just defined is the one bound.
  EXPECT_EQ(logged("lmbind"), (std::vector<std::vector<double>>{{MATERIAL, 1}}));
  startLog();
  CoTextureUndefineMaterial(t);
  stopLog();
  EXPECT_EQ(logged("lmbind"), (std::vector<std::vector<double>>{{MATERIAL, 0}}));
}

TEST_F(TextureNodeTest, CylinderCoordinates) {
  CoTextureEntry entry{};
  entry.ctype = CO_TEXTURE_CYLINDER;
  entry.tScale = 0.5f;
  const float vertices[3][3] = {{1, 0, 0}, {0, 0, 1}, {0, 4, -1}};
  float(*coords)[2] = nullptr;
  int32_t capacity = 0, valid = 0;
  MathMatrix matrix;
  MathMatrixIdentity(matrix);
  CoTextureGenCoordinates(&entry, vertices, 3, &coords, &capacity, &valid, matrix);
  ASSERT_EQ(valid, 1);
  EXPECT_EQ(capacity, 3);
  EXPECT_FLOAT_EQ(coords[0][0], 0.5f);
  EXPECT_FLOAT_EQ(coords[1][0], 0.75f);
  EXPECT_FLOAT_EQ(coords[2][0], 0.25f);
  EXPECT_FLOAT_EQ(coords[2][1], 2.0f);
  EXPECT_EQ(matrix[3][0], 0.0f);

  // Through a cylinder frame that moves the vertices 1 along -X, which is copied out.
  entry.hasCylinderFrame = 1;
  MathMatrixIdentity(entry.cylinderFrame);
  entry.cylinderFrame[3][0] = -1;
  CoTextureGenCoordinates(&entry, vertices + 1, 1, &coords, &capacity, &valid, matrix);
  EXPECT_EQ(capacity, 3);
  EXPECT_FLOAT_EQ(coords[0][0], float(std::atan2(1.0, -1.0) / (2 * M_PI) + 0.5));
  EXPECT_EQ(matrix[3][0], -1.0f);

  // Other types, and no vertices, leave everything alone.
  entry.ctype = CO_TEXTURE_UV;
  valid = 7;
  CoTextureGenCoordinates(&entry, vertices, 3, &coords, &capacity, &valid, matrix);
  EXPECT_EQ(valid, 7);
  std::free(coords);
}

}  // namespace
