// The schematic icons and labels of Action's nodes, the layer list row (descriptions,
// picking, scrolling) and the layer dump.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "colour/corr.h"
#include "keyer/keyInstance.h"
#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "shell/flex.h"
#include "shell/icon.h"
#include "shell/menu_draw.h"
#include "shell/viewer.h"
#include "tests/action/nodes_fixture.h"

namespace {

class ActionLayerDisplayTest : public ActionNodesFixture {
 protected:
  std::vector<uint8_t> picture;

  // A present layer whose picture is one colour (A, B, G, R bytes).
  ActionLayer& Present(int16_t i, uint8_t r, uint8_t g, uint8_t b) {
    ActionLayer& layer = ActionLayers->Layers[i];
    layer.Front.ClipPtr = NewClip(30);
    layer.Matte.ClipPtr = NewClip(20);
    picture.resize(size_t(FrameWidth) * FrameHeight * 4);
    for (size_t p = 0; p < picture.size(); p += 4) {
      picture[p] = 0xFF, picture[p + 1] = b, picture[p + 2] = g, picture[p + 3] = r;
    }
    layer.FrontBuffer32 = picture.data();
    return layer;
  }

  void TearDown() override {
    for (ActionLayer& layer : ActionLayers->Layers) layer.FrontBuffer32 = nullptr;
    ActionLayerListTop = 0;
    ActionNodesFixture::TearDown();
  }
};

TEST_F(ActionLayerDisplayTest, LabelsShowNameLayersAndHiding) {
  struct Case {
    int32_t type;
    const char* name;
    int32_t slots, a, b;
    bool hidden;
    const char* label;
  };
  const Case cases[] = {
      {CO_NODE_SURFACE, "surf1", 2, 2, 3, false, "surf1 (3)(4)"},
      {CO_NODE_SURFACE, "surf2", 2, 0, -1, false, "surf2 (1)(-)"},
      {CO_NODE_TEXTURE, "tex", 1, -1, -1, false, "tex (-)"},
      {CO_NODE_SURFACE, "flat", 1, 9, -1, true, "flat (10) (hidden)"},
      {CO_NODE_LIGHT, "key", 0, -1, -1, true, "key (hidden)"},
      {CO_NODE_AXIS, "axis7", 0, -1, -1, false, "axis7"},
  };
  for (const Case& c : cases) {
    CoNode* node = Node(c.type, c.name, c.slots, c.a, c.b);
    if (c.hidden) CoNodeFlag(node, HIDDEN);
    char label[64];
    ActionIconLabel(node, label, sizeof label);
    EXPECT_STREQ(label, c.label);
  }
  char label[8] = "x";
  ActionIconLabel(nullptr, label, sizeof label);
  EXPECT_STREQ(label, "");
  CoNode* longName = Node(CO_NODE_SURFACE, "averyveryverylongname", 2, 1, 2);
  ActionIconLabel(longName, label, sizeof label);  // cut, never overrun
  EXPECT_STREQ(label, "averyve");
}

TEST_F(ActionLayerDisplayTest, SharedIconsAreReadByNodeType) {
  char saved[FlexPathSize];
  std::snprintf(saved, sizeof saved, "%s", MenuDirectory);
  std::snprintf(MenuDirectory, sizeof MenuDirectory, "%s", ZELKO_SOURCE_PATH("/home/menu"));
  ActionLoadIcons();
  struct Case {
    int32_t type;
    const char* name;  // null: no shared icon
  };
  const Case cases[] = {{CO_NODE_AXIS, "ActionAxis"},       {CO_NODE_LIGHT, "ActionLight"},
                        {CO_NODE_FACELIST, "ActionFace"},   {CO_NODE_PHLIST, "ActionPoly"},
                        {CO_NODE_SHADOW, "ActionShadow"},   {CO_NODE_SURFACE, nullptr},
                        {CO_NODE_TEXTURE, nullptr},         {CO_NODE_GROUP, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    IconRecord* icon = ActionTypeIcon(c.type);
    if (!c.name) {
      EXPECT_EQ(icon, nullptr);
      continue;
    }
    ASSERT_NE(icon, nullptr);
    EXPECT_STREQ(icon->name, c.name);
    EXPECT_EQ(icon->width, 48);
    EXPECT_EQ(icon->depth, 32);
  }
  ActionUnloadIcons();
  EXPECT_EQ(ActionTypeIcon(CO_NODE_AXIS), nullptr);
  // Read again from a directory without them, the table holds none.
  ActionLoadIcons();
  std::snprintf(MenuDirectory, sizeof MenuDirectory, "%s", ZELKO_TEST_TMP);
  ActionLoadIcons();
  EXPECT_EQ(ActionTypeIcon(CO_NODE_AXIS), nullptr);
  std::snprintf(MenuDirectory, sizeof MenuDirectory, "%s", saved);
}

TEST_F(ActionLayerDisplayTest, IconShowsTheFirstLayersPictureOnceMarkedForRedrawing) {
  Present(2, 0xFF, 0x00, 0x00);
  CoNode* node = Node(CO_NODE_SURFACE, "surf", 2, 2, -1);
  ActionIconCreate(node);
  IconRecord* icon = ActionIconGet(node);
  ASSERT_NE(icon, nullptr);
  EXPECT_STREQ(icon->name, "surf");
  EXPECT_EQ(icon->width, 64 * 64 / 48);  // FrameWidth x 64 / FrameHeight, truncated
  EXPECT_EQ(icon->height, 64);
  EXPECT_EQ(icon->pixels[0], 0xFF0000FFu);

  // A new picture shows only after the icon is marked.
  Present(2, 0x00, 0xFF, 0x00);
  ActionIconUpdate(node);
  EXPECT_EQ(icon->pixels[0], 0xFF0000FFu);
  ActionIconMarkRedraw(node);
  ActionIconUpdate(node);
  EXPECT_EQ(icon->pixels[0], 0xFF00FF00u);

  // No layer: the icon is made without a picture.
  CoNode* texture = Node(CO_NODE_TEXTURE, "tex", 1, -1, -1);
  ActionIconCreate(texture);
  ASSERT_NE(ActionIconGet(texture), nullptr);
  EXPECT_EQ(ActionIconGet(texture)->pixels[0], 0xFF000000u);
  // The same for a layer slot on an absent layer.
  CoNode* absent = Node(CO_NODE_SURFACE, "absent", 1, 5, -1);
  ActionIconCreate(absent);
  EXPECT_EQ(ActionIconGet(absent)->pixels[0], 0xFF000000u);
}

// Icons are the node's own: making one again replaces it, a copy gets none, and each is
// freed with its node (checked by the leak and address sanitizers).
TEST_F(ActionLayerDisplayTest, IconsBelongToTheirNode) {
  CoNode* node = Node(CO_NODE_SURFACE, "surf", 1, -1, -1);
  ActionIconCreate(node);
  ASSERT_NE(ActionIconGet(node), nullptr);
  // Made again, the icon replaces the first, which is freed: the allocator may hand its place
  // to the new one, so only the leak sanitizer can tell one left behind.
  ActionIconCreate(node);
  EXPECT_NE(ActionIconGet(node), nullptr);
  CoNode* copy = CoNodeCopy(node);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(ActionIconGet(copy), nullptr);
  EXPECT_EQ(CoNodeGetAppData(copy), nullptr);
  CoNodeDispose(&copy);
  CoNodeDispose(&node);
  // Marking a node without an icon of its own does nothing.
  CoNode* axis = Node(CO_NODE_AXIS, "axis");
  ActionIconMarkRedraw(axis);
  ActionIconUpdate(axis);
  EXPECT_EQ(ActionIconGet(axis), nullptr);
}

TEST_F(ActionLayerDisplayTest, DrawingAnIconPutsItAtThePosition) {
  Present(0, 0xFF, 0x00, 0x00);
  CoNode* surface = Node(CO_NODE_SURFACE, "surf", 1, 0, -1);
  ActionIconCreate(surface);
  CoNode* group = Node(CO_NODE_GROUP, "group");
  ActionIconCreate(group);  // not a kind that draws an icon
  // The middle of the viewer's frame area, which the icons are kept to.
  const int x = (ViewingFrameBufferX + ViewingFrameBufferXX) / 2;
  const int y = (ViewingFrameBufferY + ViewingFrameBufferYY) / 2;
  auto at = [](int column, int row) {
    gflush();
    readsource(SRC_FRONT);
    uint32_t pixel = 0;
    lrectread(Screencoord(column), Screencoord(row), Screencoord(column), Screencoord(row), &pixel);
    return px::load32(reinterpret_cast<const uint8_t*>(&pixel)) & 0xFFFFFFu;
  };
  frontbuffer(1);
  cpack(0xFF000000u);
  clear();
  ActionDrawIcon(group, x, y);
  ActionDrawIcon(nullptr, x, y);
  EXPECT_EQ(at(x, y), 0u);
  ActionDrawIcon(surface, x, y);
  EXPECT_EQ(at(x, y), 0x0000FFu);
  frontbuffer(0);
}

TEST_F(ActionLayerDisplayTest, RowDescriptionsFollowTheBindingsOfTheSlot) {
  ActionLayer& bound = Present(0, 1, 2, 3);
  bound.Front.ClipID = {7, 1, 1};
  bound.Matte.ClipID = {7, 1, 2};
  std::snprintf(bound.Front.ClipName, ActionLayerClipNameSize, "%s", "shot");
  ActionLayer& gone = ActionLayers->Layers[1];
  gone.Front.ClipID = {7, 2, 1};
  gone.Matte.ClipID = {7, 2, 2};
  std::snprintf(gone.Front.ClipName, ActionLayerClipNameSize, "%s", "lost");
  std::snprintf(gone.Matte.ClipName, ActionLayerClipNameSize, "%s", "mask");

  char text[256];
  uint32_t colour = 0x0A0A0A;
  EXPECT_EQ(ActionLayerListDescribe(0, text, sizeof text, &colour), 1);
  EXPECT_STREQ(text, "shot (30) / Untitled (20)");
  EXPECT_EQ(colour, 0x0A0A0Au);
  EXPECT_EQ(ActionLayerListDescribe(1, text, sizeof text, &colour), 1);
  EXPECT_STREQ(text, "lost / mask");  // not on the desktop: red, no frame counts
  EXPECT_EQ(colour, 0x2D2DD9u);
  // Only one identity recorded, or none: the row shows its number alone.
  ActionLayers->Layers[2].Front.ClipID = {7, 3, 1};
  for (int16_t i : {int16_t(2), int16_t(3), int16_t(-1), int16_t(100)}) {
    EXPECT_EQ(ActionLayerListDescribe(i, text, sizeof text, nullptr), 0) << i;
    EXPECT_STREQ(text, "");
  }

  bound.FrontCorrection = CorrAllocate("ActionFront");
  bound.MatteCorrection = CorrAllocate("ActionMatte");
  bound.Keyer = KeyOpen();
  ChSetValue(bound.cropLeaf[0], 10.0f);
  ChKey(bound.cropLeaf[0], 3.0f, 1);
  EXPECT_EQ(ActionLayerListDescribe(0, text, sizeof text, nullptr), 1);
  EXPECT_STREQ(text, "shot (C) (30) / Untitled (K) (C) (A) (20)");
  ChReset(bound.channel);
  CorrDispose(&bound.FrontCorrection);
  CorrDispose(&bound.MatteCorrection);
  KeyClose(&bound.Keyer);
}

TEST_F(ActionLayerDisplayTest, ScrollingMovesTheTopByFourWithinTheLayers) {
  struct Case {
    int16_t buffers, maxLayers, top;
    bool down;
    int16_t after;
  };
  const Case cases[] = {
      {20, 20, 18, true, 20}, {20, 20, 8, true, 12}, {20, 20, 2, false, 0},
      {20, 20, 9, false, 5},  {17, 20, 8, true, 8},  {17, 20, 8, false, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.top << (c.down ? " down" : " up") << " with " << c.buffers);
    MemoryTotalBuffers = c.buffers;
    ActionLayers->MaxLayers = c.maxLayers;
    ActionLayerListTop = c.top;
    c.down ? ActionLayerDown() : ActionLayerUp();
    EXPECT_EQ(ActionLayerListTop, c.after);
  }
  ActionLayersInit(ActionLayers, 1);
}

TEST_F(ActionLayerDisplayTest, PickGivesTheLayerOfTheRowUnderThePointer) {
  const int16_t canvas[4] = {ButtonCanvasLeft, ButtonCanvasRight, ButtonCanvasBottom, ButtonCanvasTop};
  const int32_t pointer[2] = {getvaluator(MOUSEX), getvaluator(MOUSEY)};
  ButtonCanvasLeft = 10, ButtonCanvasRight = 310, ButtonCanvasBottom = 20, ButtonCanvasTop = 270;
  ActionLayerListDisplay();
  // Row r has its baseline at height - 30 - 25 r and is picked up to 20 units above it.
  auto pickRow = [](int r) {
    setvaluator(MOUSEX, 100, 0, 639);
    setvaluator(MOUSEY, short(20 + 250 - 30 - 25 * r + 10), 0, 479);
    return ActionLayerListPick();
  };
  struct Case {
    int16_t maxLayers, top;
    int row;
    int32_t layer;
  };
  const Case cases[] = {
      {3, 4, 0, 0},  {3, 4, 2, 2},   {3, 4, 3, -1},  // a short list always starts at layer 0
      {20, 4, 0, 4}, {20, 4, 7, 11}, {20, 4, 8, -1}, // at most eight rows
      {20, 20, 0, -1},                               // scrolled past the end: no rows
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.maxLayers << " layers, top " << c.top << ", row " << c.row);
    ActionLayers->MaxLayers = c.maxLayers;
    ActionLayerListTop = c.top;
    EXPECT_EQ(pickRow(c.row), c.layer);
  }
  ActionLayersInit(ActionLayers, 1);
  ButtonCanvasLeft = canvas[0], ButtonCanvasRight = canvas[1];
  ButtonCanvasBottom = canvas[2], ButtonCanvasTop = canvas[3];
  setvaluator(MOUSEX, short(pointer[0]), -32768, 32767);
  setvaluator(MOUSEY, short(pointer[1]), -32768, 32767);
}

TEST_F(ActionLayerDisplayTest, DumpPrintsEveryUsableLayer) {
  ActionLayers->MaxLayers = 1;
  ActionLayers->CurrentLayer = 0;
  ActionLayer& layer = ActionLayers->Layers[0];
  ActionLayerClip* clips[] = {&layer.Front, &layer.Matte, &ActionLayers->Back};
  for (ActionLayerClip* clip : clips) {
    clip->ClipPtr = nullptr;
    clip->ClipID = {0, 0, 0};
    clip->ClipName[0] = '\0';
    clip->Buffer = nullptr;
    clip->Dirty = 0;
  }
  layer.Front.ClipID = {1, 2, 3};
  std::snprintf(layer.Front.ClipName, ActionLayerClipNameSize, "%s", "shot");
  layer.Front.CurrentFrame = 4;
  layer.Matte.CurrentFrame = -1;
  layer.FrontBuffer32 = nullptr;
  layer.FrontMode = 1;
  layer.MatteMode = 2;
  ActionLayers->Back.CurrentFrame = 9;
  testing::internal::CaptureStdout();
  ActionLayerDump();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "ActionLayerDump\n Max layers: 1\n Current layer: 0\n Layer 0\n"
            "   FrontClipPtr = 0\n   FrontClipID = 1 2 3\n   FrontClipName = shot\n"
            "   FrontCurrentFrame = 4\n   FrontDirty = 0\n"
            "   MatteClipPtr = 0\n   MatteClipID = 0 0 0\n   MatteClipName = \n"
            "   MatteCurrentFrame = -1\n   MatteDirty = 0\n"
            "   FrontBuffer = 0\n   MatteBuffer = 0\n   FrontBuffer32 = 0\n"
            "   FrontMode = 1\n   MatteMode = 2\n\n"
            "   BackClipPtr = 0\n   BackClipID = 0 0 0\n   BackClipName = \n"
            "   BackCurrentFrame = 9\n   BackDirty = 0\n\n");
  ActionLayersInit(ActionLayers, 1);
}

}  // namespace
