// The shadow node: the request it hands its caster from the scene walk, the caster search,
// picking through the caster, the layers it reports, its attributes, copies and Specifics
// block.
#include "scene/coShadow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "channels/channel.h"
#include "channels/vector.h"
#include "scene/coIntList.h"
#include "scene/coSurfaceDraw.h"
#include "tests/scene/kind_fixture.h"

namespace {

// What a caster's shadow slots received.
struct ShadowCall {
  // The literal "drawShadow" or "renderShadow", given by the slot function that was entered.
  std::string slot;
  std::string node;
  // Copied while the slot runs, because the request arrives as a bare pointer and the tests read
  // it only after the walk has returned.
  CoShadowInfo info;
  MathMatrix matrix;
};
// The slots are plain functions and cannot hold the fixture, so they reach its list through this
// pointer. It is set between SetUp and TearDown only; a recording slot run outside that span has
// no list to write to.
std::vector<ShadowCall>* shadowCalls = nullptr;

void RecordShadow(const char* slot, CoNode* node, const MathMatrix m, void* request) {
  // The cast relies on the caller passing a CoShadowInfo as the request. The matrix is empty at
  // first and filled by MathMatrixCopy on the next line.
  ShadowCall call{slot, CoNodeGetName(node), *static_cast<CoShadowInfo*>(request), {}};
  MathMatrixCopy(m, call.matrix);
  shadowCalls->push_back(call);
}
void DrawShadowSlot(ChCameraStruct*, CoNode* node, const MathMatrix m, int32_t, void* request) {
  RecordShadow("drawShadow", node, m, request);
}
void RenderShadowSlot(ChCameraStruct*, CoNode* node, const MathMatrix m, int32_t, int32_t,
                      void* request) {
  RecordShadow("renderShadow", node, m, request);
}

// Adds to the drawing fixture a log of shadow calls and a tree in which outer, caster, axis and
// shadow1 each hang below the one before.
class ShadowNodeTest : public drawfix::DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    shadowCalls = &calls;
  }
  void TearDown() override {
    shadowCalls = nullptr;
    DrawTest::TearDown();
  }
  // A caster double under another one (the nearer caster must win), an axis double below it
  // (moving 5 right) and the shadow below the axis.
  CoNode* scene(int32_t shadowFlags = 0) {
    // Outer gets the same two slots as caster, so a search that went past the nearest one would
    // show up in the log under the name "outer".
    CoNode* outer = add("outer");
    outer->node3D->drawShadow = DrawShadowSlot;
    outer->node3D->renderShadow = RenderShadowSlot;
    caster = add("caster", outer);
    caster->node3D->drawShadow = DrawShadowSlot;
    caster->node3D->renderShadow = RenderShadowSlot;
    drawfix::doubleOf(caster)->layers[0] = 4;
    drawfix::doubleOf(caster)->layers[1] = 6;
    drawfix::doubleOf(caster)->layerCount = 2;
    CoNode* axis = add("axis", caster);
    // The axis is the only node given a shift, so a 5 in a recorded matrix means the caster was
    // called with the shadow's place and not its own.
    drawfix::Translation(drawfix::doubleOf(axis)->matrix, 5, 0, 0);
    shadow = CoShadowAllocate(db_, "shadow1");
    EXPECT_EQ(CoNodeAddChild(axis, shadow), 1);
    // The flags go on the shadow and not on the caster, since the outline cases depend on the
    // shadow's own state.
    CoNodeFlag(shadow, shadowFlags);
    return shadow;
  }
  std::vector<ShadowCall> calls;
  // Both pointers belong to the tree made by the latest scene() call. A test that replaces db_ has
  // to call scene() again before it uses them.
  CoNode* caster = nullptr;
  CoNode* shadow = nullptr;
};

TEST_F(ShadowNodeTest, NewNodeRecordChannelsFlagsAndSlots) {
  CoNode* node = CoShadowAllocate(db_, "shadow1");
  ASSERT_NE(node, nullptr);
  CoShadow* s = CoShadowGet(node);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(CoNodeGetType(node), CO_NODE_SHADOW);
  // With -1 the shadow names no layer of its own, and the caster's layers are reported unchanged.
  EXPECT_EQ(s->layer, -1);
  EXPECT_EQ(kindfix::LeafNames(CoNodeGetChannel(node)), "color/r color/g color/b transparency");
  EXPECT_EQ(kindfix::CollapsedNames(CoNodeGetChannel(node)), "shadow1 color");
  EXPECT_TRUE(CoNodeCompareFlag(node, OBJECT));
  EXPECT_TRUE(CoNodeCompareFlag(node, SHADOW));
  const CoNode3D* slots = node->node3D;
  EXPECT_EQ(node->frameHook, nullptr);
  // The shadow casts nothing itself: it has no shadow slots and works through those of a node
  // above it.
  EXPECT_EQ(slots->drawShadow, nullptr);
  EXPECT_EQ(slots->renderShadow, nullptr);
  EXPECT_EQ(slots->setImages, nullptr);
  EXPECT_EQ(slots->getMatrix, nullptr);
  EXPECT_EQ(slots->getMotionPath, nullptr);
  CoPickRecord part{0, 0, 0, {0, 0}};
  float x = 1;
  EXPECT_EQ(CoNodeSetPositionPart(node, 1, 2, 3, &part, 1, 0), 0);
  EXPECT_EQ(CoNodeGetPositionPart(node, &x, &x, &x, &part), 0);

  // Codes, clipping, keys; code 4 and null records do nothing.
  const struct { int32_t code; float set, want; } cases[] = {
      {SHADOW_RED, 30, 30}, {SHADOW_GREEN, 150, 100}, {SHADOW_BLUE, -5, 0},
      {SHADOW_TRANSPARENCY, 40, 40}, {4, 70, 0}, {-1, 70, 0}};
  // Each set asks for a key at frame 10. Red 30 stays, green 150 is cut to 100 and blue -5 is
  // raised to 0; codes 4 and -1 reach no channel, so reading them gives 0 and not 70.
  for (const auto& c : cases) {
    CoShadowSetAttribute(s, c.code, c.set, 1, 10);
    EXPECT_FLOAT_EQ(CoShadowGetAttribute(s, c.code), c.want) << "code " << c.code;
  }
  // Still one key after the sets with codes 4 and -1, so a code out of range does not land on the
  // last channel.
  EXPECT_EQ(s->transparency->size, 1);
  CoShadowSetAttribute(nullptr, SHADOW_RED, 1, 1, 0);
  EXPECT_EQ(CoShadowGetAttribute(nullptr, SHADOW_RED), 0.0f);
  EXPECT_EQ(CoShadowGet(nullptr), nullptr);
  EXPECT_EQ(CoShadowGet(add("axis")), nullptr);
}

TEST_F(ShadowNodeTest, TheWalkHandsTheCasterTheRequestByNodeState) {
  const struct {
    int32_t flags;
    // Packed from the high byte as alpha, blue, green, red: black for a plain shadow, white for a
    // selected one and yellow once it is current as well, so CURRENT outranks SELECTED.
    uint32_t outline;
  } cases[] = {{0, 0xff000000}, {SELECTED, 0xffffffff}, {SELECTED | CURRENT, 0xff00ffff}};
  for (const auto& c : cases) {
    CoDatabaseDispose(&db_);
    db_ = CoDatabaseAllocate();
    // A replaced database has to be given the camera again before it is drawn. The layer test
    // below only queries its databases and leaves this out.
    CoDatabaseSetCamera(db_, camera_);
    CoNode* node = scene(c.flags);
    CoShadow* s = CoShadowGet(node);
    CoShadowSetAttribute(s, SHADOW_RED, 100, 0, 0);
    CoShadowSetAttribute(s, SHADOW_GREEN, 50, 0, 0);
    CoShadowSetAttribute(s, SHADOW_TRANSPARENCY, 40, 0, 0);
    calls.clear();
    // The second argument picks the pass: 0 leads to drawShadow, 1 to renderShadow.
    CoDrawConditional(db_, 0, 0, 2, CO_DRAW_SHADOWS);
    CoDrawConditional(db_, 1, 0, 2, CO_DRAW_SHADOWS);
    // One call for each pass, although two nodes above the shadow could answer. The check must
    // stop the test on failure, as calls[0] and calls[1] are indexed next.
    ASSERT_EQ(calls.size(), 2u) << "flags " << c.flags;
    EXPECT_EQ(calls[0].slot, "drawShadow");
    EXPECT_EQ(calls[1].slot, "renderShadow");
    for (const ShadowCall& call : calls) {
      EXPECT_EQ(call.node, "caster");
      // This field holds the transparency, 40 percent as 0.4, while the high byte of the colour
      // holds the opposite, the opacity.
      EXPECT_FLOAT_EQ(call.info.alpha, 0.4f);
      // 100 and 50 percent give 255 and 127; opacity (1 - 0.4) x 255.5 gives 153.
      EXPECT_EQ(call.info.colour, 0x99007fffu);
      EXPECT_EQ(call.info.layer, -1);
      // The shadow's own place: the axis between it and the caster.
      EXPECT_FLOAT_EQ(call.matrix[3][0], 5);
    }
    EXPECT_EQ(calls[0].info.outline, c.outline) << "flags " << c.flags;
    // Only the draw request carries an outline colour; in the render it is 0 even for a selected
    // shadow.
    EXPECT_EQ(calls[1].info.outline, 0u);
  }
}

TEST_F(ShadowNodeTest, WithoutACasterNothingIsDrawnPickedOrReported) {
  CoNode* node = CoShadowAllocate(db_, "shadow1");
  add("other", nullptr)->node3D->drawShadow = nullptr;
  CoNodeAddChild(CoDatabaseGetRoot(db_), node);
  CoDrawConditional(db_, 0, 0, 2, CO_DRAW_SHADOWS);
  CoDrawConditional(db_, 1, 0, 2, CO_DRAW_SHADOWS);
  EXPECT_TRUE(calls.empty());
  kindfix::PointAt(0, 0);
  EXPECT_EQ(CoDrawPickAll(db_, 0, 0, 0, 1), nullptr);
  CoIntList* layers = CoIntListAllocate(5);
  CoDrawGetVisibleLayersAll(db_, layers);
  EXPECT_EQ(CoIntListGetSize(layers), 0);
  CoIntListDispose(&layers);
  // Outside any walk too.
  int32_t l[2], visible = 0;
  // The count is 0 but visible is still raised from 0 to 1, so a caller has to go by the count.
  EXPECT_EQ(CoNodeGetLayers(node, l, &visible), 0);
  EXPECT_EQ(visible, 1);
}

TEST_F(ShadowNodeTest, PickingAsksTheCasterForItsOutline) {
  scene();
  kindfix::PointAt(0, 0);
  // The walk is asked with 7 as its last argument, yet the visit made for the shadow must carry 0:
  // the caster is tested without its handles.
  CoDrawPickAll(db_, 0, 0, 0, 7);
  // The shadow's call is the one made with the shadow deepest on the walk.
  bool fromShadow = false;
  for (const drawfix::Visit& v : visits_) {
    if (v.slot != "pick" || v.stack.empty() || v.stack.back() != "shadow1") continue;
    fromShadow = true;
    EXPECT_EQ(v.node, "caster");
    EXPECT_EQ(v.a, 0);
    EXPECT_FLOAT_EQ(v.matrix[3][0], 5);
  }
  // The loop would also pass if it found no such visit, so the flag makes sure that one was
  // checked.
  EXPECT_TRUE(fromShadow);
  // The double would now answer with a hit, so the 0 below means that it was not asked.
  drawfix::doubleOf(caster)->hit = 1;
  CoPickRecord picked{-1, 0, 0, {0, 0}};
  EXPECT_EQ(CoNodePick(camera_, shadow, drawfix::doubleOf(caster)->matrix, 7, &picked), 0)
      << "outside a walk there is no caster";
}

TEST_F(ShadowNodeTest, LayersByTransparencyAndTheShadowsOwnLayer) {
  const struct {
    float transparency;
    int32_t layer;
    // At 0 percent with layer -1 the caster's 4 and 6 pass through. At 40 with layer 2 the first
    // is replaced, giving 2 and 6. At 100 the shadow is invisible and adds nothing.
    std::vector<int32_t> want;
  } cases[] = {{0, -1, {4, 6}}, {40, 2, {2, 6}}, {100, 2, {}}};
  for (const auto& c : cases) {
    CoDatabaseDispose(&db_);
    db_ = CoDatabaseAllocate();
    CoNode* node = scene();
    // The caster itself is not reported: only the shadow below it.
    drawfix::doubleOf(caster)->layersVisible = 0;
    CoShadowSetAttribute(CoShadowGet(node), SHADOW_TRANSPARENCY, c.transparency, 0, 0);
    const int32_t one[2] = {c.layer, -1};
    CoNodeSetLayers(node, 0, 1, one);
    CoIntList* list = CoIntListAllocate(5);
    CoDrawGetVisibleLayersAll(db_, list);
    std::vector<int32_t> got;
    for (int32_t i = 0; i < CoIntListGetSize(list); ++i) got.push_back(CoIntListGet(list, i));
    CoIntListDispose(&list);
    EXPECT_EQ(got, c.want) << "transparency " << c.transparency;
    // Asked without visibility, the shadow's own layer.
    int32_t l[2] = {9, 9};
    // A null visibility pointer is allowed. The answer is then a single layer whatever the
    // transparency, so the case at 100 percent still gives 2.
    EXPECT_EQ(node->node3D->getLayers(node, l, nullptr), 1);
    EXPECT_EQ(l[0], c.layer);
  }
  // Only slot 0 of a non-empty range sets the layer.
  CoShadow* s = CoShadowGet(shadow);
  const int32_t seven[2] = {7, 7};
  CoNodeSetLayers(shadow, 1, 1, seven);
  CoNodeSetLayers(shadow, 0, 0, seven);
  EXPECT_EQ(s->layer, 2);
}

TEST_F(ShadowNodeTest, CopyKeepsLayerAndChannels) {
  CoNode* node = CoShadowAllocate(db_, "shadow1");
  CoShadow* s = CoShadowGet(node);
  s->layer = 3;
  CoShadowSetAttribute(s, SHADOW_BLUE, 60, 1, 5);
  CoNode* copy = CoNodeCopy(node);
  CoShadow* c = CoShadowGet(copy);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c, s);
  EXPECT_EQ(c->layer, 3);
  EXPECT_FLOAT_EQ(CoShadowGetAttribute(c, SHADOW_BLUE), 60);
  EXPECT_EQ(ChVectorGetZ(c->colour)->size, 1);
  // Changing the copy and then reading the source shows that the two do not share a channel.
  CoShadowSetAttribute(c, SHADOW_BLUE, 10, 0, 0);
  EXPECT_FLOAT_EQ(CoShadowGetAttribute(s, SHADOW_BLUE), 60);
}

TEST_F(ShadowNodeTest, SpecificsWriteAndRead) {
  CoNode* node = CoShadowAllocate(db_, "shadow1");
  CoShadow* s = CoShadowGet(node);
  CoShadowSetAttribute(s, SHADOW_GREEN, 25, 1, 3);
  int32_t result = 0;
  const std::string text = kindfix::WriteSpecifics(node, &result);
  EXPECT_EQ(result, 1);
  // The file holds the layer plus one, so -1 is written as 0.
  EXPECT_EQ(text.rfind("Layer 0\nAnimation\n", 0), 0u) << text;

  CoNode* back = CoShadowAllocate(db_, "shadow1");
  // Moved off its default so that the -1 found later must come from the block.
  CoShadowGet(back)->layer = 5;
  // The writer leaves out the closing brace, and the reader needs it to end the block.
  EXPECT_EQ(kindfix::ReadSpecifics(back, text + "}\n"), 1);
  EXPECT_EQ(CoShadowGet(back)->layer, -1);
  EXPECT_FLOAT_EQ(CoShadowGetAttribute(CoShadowGet(back), SHADOW_GREEN), 25);
  EXPECT_EQ(kindfix::WriteSpecifics(back), text);

  const struct {
    const char* text;
    // "Layer 3" gives 2 and the unknown word after it is skipped. The numbers -1 and 32769 are
    // refused with the layer untouched. Without the brace the read fails, yet "Layer 2" has
    // already been stored as 1: a failed read is not rolled back.
    int32_t result, layer;
  } cases[] = {{"Layer 3\nJunk\n}\n", 1, 2},
               {"Layer -1\n}\n", 0, -1},
               {"Layer 32769\n}\n", 0, -1},
               {"Layer 2\n", 0, 1},
               {"Animation\nChannel\n", 0, -1}};
  for (const auto& c : cases) {
    CoNode* n = CoShadowAllocate(db_, "s");
    EXPECT_EQ(kindfix::ReadSpecifics(n, c.text), c.result) << c.text;
    EXPECT_EQ(CoShadowGet(n)->layer, c.layer) << c.text;
  }
}

TEST_F(ShadowNodeTest, MaterialFromColourAndTransparency) {
  CoNode* node = CoShadowAllocate(db_, "shadow1");
  CoShadow* s = CoShadowGet(node);
  CoShadowSetAttribute(s, SHADOW_RED, 50, 0, 0);
  CoShadowSetAttribute(s, SHADOW_TRANSPARENCY, 25, 0, 0);
  startLog();
  CoShadowDefineMaterial(s);
  CoShadowUndefineMaterial(s);
  stopLog();
  const auto defs = logged("lmdef");
  ASSERT_EQ(defs.size(), 1u);
  // Red at 50 percent becomes a diffuse 0.5, and 25 percent transparency becomes an alpha of 0.75.
  const std::vector<double> want = {DEFMATERIAL, 1, DIFFUSE, 0.5, 0, 0, ALPHA, 0.75};
  ASSERT_EQ(defs[0].size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(defs[0][i], want[i], 1e-6) << i;
  EXPECT_EQ(logged("lmbind"), (std::vector<std::vector<double>>{{MATERIAL, 1}, {MATERIAL, 0}}));
}

}  // namespace
