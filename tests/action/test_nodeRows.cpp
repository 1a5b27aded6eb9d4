// The Action menu's node rows: typed stepping by panel, copying and hiding by selection mode,
// and binding the selected node's image or displacement layer.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "action/nodeRows.h"
#include "action/panels.h"
#include "base/error.h"
#include "scene/coEditor.h"
#include "scene/coTexture.h"
#include "tests/action/nodes_fixture.h"

namespace {

class ActionNodeRowsTest : public ActionNodesFixture {
 protected:
  void TearDown() override {
    ActionSubMenu = 1;
    ActionSurfaceSubMenu = 3;
    ActionSelectionMode = 0;
    ActionNodesFixture::TearDown();
  }

  static int32_t ErrorOf(void (*row)()) {
    try {
      row();
    } catch (const ErrorUnwind& e) {
      return e.number;
    }
    return 0;
  }
};

TEST_F(ActionNodeRowsTest, StepsKeepToTheKindOfTheOpenPanel) {
  // Database order: axis, surface, light, texture, surface, texture.
  Node(CO_NODE_AXIS, "axis");
  CoNode* first = Node(CO_NODE_SURFACE, "s1");
  Node(CO_NODE_LIGHT, "light");
  Node(CO_NODE_TEXTURE, "t1");
  Node(CO_NODE_SURFACE, "s2");
  Node(CO_NODE_TEXTURE, "t2");
  struct Case {
    int32_t panel, subPanel;
    std::set<int32_t> reached;  // the types the current node takes over eight steps
  };
  const Case cases[] = {
      {3, 0, {CO_NODE_TEXTURE}},
      {3, 3, {CO_NODE_SURFACE}},
      {3, 1, {CO_NODE_AXIS, CO_NODE_SURFACE, CO_NODE_LIGHT, CO_NODE_TEXTURE}},
      {5, 0, {CO_NODE_LIGHT}},
      {2, 3, {CO_NODE_AXIS, CO_NODE_SURFACE, CO_NODE_LIGHT, CO_NODE_TEXTURE}},
      {3, 7, {CO_NODE_SURFACE}},  // no sub-panel: the selection stays on s1
      {3, 2, {CO_NODE_SURFACE}},  // no shadow in the scene: it stays too
      {4, 0, {CO_NODE_AXIS}},
  };
  for (void (*row)() : {ActionNextNode, ActionPrevNode}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "panel " << c.panel << "." << c.subPanel
                                      << (row == ActionNextNode ? " next" : " previous"));
      ActionSubMenu = c.panel;
      ActionSurfaceSubMenu = c.subPanel;
      CoSelectionDeselectAll(Scene());
      Select(first);
      std::set<int32_t> reached;
      for (int i = 0; i < 8; ++i) {
        ActionResultValidate();
        row();
        EXPECT_FALSE(ActionResultIsValid());
        reached.insert(CoNodeGetType(CoSelectionGetCurrentNode(Scene())));
      }
      EXPECT_EQ(reached, c.reached);
    }
  }
}

TEST_F(ActionNodeRowsTest, CopyingFollowsTheSelectionModeAndRefreshesEveryNode) {
  struct Case {
    int32_t mode;
    int32_t added;
  };
  const Case cases[] = {{0, 1}, {1, 2}, {2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    CoEditorDoDeleteAll(ActionEditor, 0);
    ActionCreateNode(ActionNodeSquare);
    CoNode* axis = OfType(CO_NODE_AXIS)[0];
    CoNode* bare = Node(CO_NODE_TEXTURE, "bare");  // made without icon or callback
    Select(axis);
    ActionSelectionMode = c.mode;
    const int32_t before = CoDatabaseGetSize(Scene());
    ActionResultValidate();
    ActionCopyNode();
    EXPECT_FALSE(ActionResultIsValid());
    EXPECT_EQ(CoDatabaseGetSize(Scene()), before + c.added);
    EXPECT_EQ(CoSelectionGetNum(Scene()), 0);
    for (int32_t i = 0; i < CoDatabaseGetSize(Scene()); ++i) {
      CoNode* node = CoDatabaseGetNode(Scene(), i);
      SCOPED_TRACE(CoNodeGetName(node));
      EXPECT_EQ(node->drawSchematicCallback, ActionDrawIcon);
      const int32_t type = CoNodeGetType(node);
      if (type == CO_NODE_SURFACE || type == CO_NODE_TEXTURE) {
        EXPECT_NE(ActionIconGet(node), nullptr);
      }
    }
    EXPECT_NE(ActionIconGet(bare), nullptr);
  }
}

TEST_F(ActionNodeRowsTest, HidingFollowsTheSelectionMode) {
  CoNode* axis = Node(CO_NODE_AXIS, "axis");
  CoNode* surface = Node(CO_NODE_SURFACE, "surface");
  CoNode* light = Node(CO_NODE_LIGHT, "light");
  ASSERT_TRUE(CoNodeAddChild(axis, surface));
  CoNodeFlag(light, HIDDEN);  // the whole scene follows the root, whatever it was
  auto hidden = [](CoNode* node) { return CoNodeCompareFlag(node, HIDDEN) != 0; };

  Select(axis);
  ActionSelectionMode = 0;
  ActionToggleHideNode();
  EXPECT_TRUE(hidden(axis));
  EXPECT_FALSE(hidden(surface));
  ActionToggleHideNode();
  ActionSelectionMode = 1;
  ActionToggleHideNode();
  EXPECT_TRUE(hidden(axis));
  EXPECT_TRUE(hidden(surface));
  EXPECT_TRUE(hidden(light));

  ActionSelectionMode = 2;
  CoNode* root = CoDatabaseGetRoot(Scene());
  ActionToggleHideNode();
  for (int32_t i = 0; i < CoDatabaseGetSize(Scene()); ++i)
    EXPECT_EQ(hidden(CoDatabaseGetNode(Scene(), i)), hidden(root)) << i;
  ActionToggleHideNode();
  for (int32_t i = 0; i < CoDatabaseGetSize(Scene()); ++i)
    EXPECT_EQ(hidden(CoDatabaseGetNode(Scene(), i)), hidden(root)) << i;
}

TEST_F(ActionNodeRowsTest, LayerRowsBindTheNodeThatCanTakeTheLayer) {
  ActionLayers->CurrentLayer = 1;
  CoNode* axis = Node(CO_NODE_AXIS, "axis");
  CoNode* light = Node(CO_NODE_LIGHT, "light");
  CoNode* surface = Node(CO_NODE_SURFACE, "surface", 2, -1, -1);
  ASSERT_TRUE(CoNodeAddChild(axis, light));
  ASSERT_TRUE(CoNodeAddChild(axis, surface));

  // An axis hands on to its first child with layers, passing the light.
  Select(axis);
  ActionResultValidate();
  EXPECT_EQ(ErrorOf(ActionChangeSurfaceLayer), 0);
  EXPECT_FALSE(ActionResultIsValid());
  EXPECT_EQ(slots[surface].layers[0], 1);
  ActionLayers->CurrentLayer = 0;
  EXPECT_EQ(ErrorOf(ActionChangeDisplacementLayer), 0);
  EXPECT_EQ(slots[surface].layers[1], 0);

  // A shadow as current node: its slot 1 when it reports layers, else error 456 and nothing
  // bound.
  CoNode* shadow = Node(CO_NODE_SHADOW, "shadow", 1, 4, -1);
  Select(shadow);
  EXPECT_EQ(ErrorOf(ActionChangeDisplacementLayer), 0);
  EXPECT_EQ(slots[shadow].layers[1], 0);
  CoNode* mute = Node(CO_NODE_SHADOW, "mute");
  Select(mute);
  ActionResultValidate();
  EXPECT_EQ(ErrorOf(ActionChangeDisplacementLayer), 456);
  EXPECT_EQ(ErrorOf(ActionChangeSurfaceLayer), 456);
  EXPECT_TRUE(ActionResultIsValid());

  // Under an axis the displacement goes only to a surface.
  CoNode* lone = Node(CO_NODE_AXIS, "lone");
  CoNode* texture = Node(CO_NODE_TEXTURE, "texture", 1, -1, -1);
  ASSERT_TRUE(CoNodeAddChild(lone, texture));
  Select(lone);
  EXPECT_EQ(ErrorOf(ActionChangeDisplacementLayer), 456);
  EXPECT_EQ(ErrorOf(ActionChangeSurfaceLayer), 0);
  EXPECT_EQ(slots[texture].layers[0], 0);

  // Nothing selected: the surface the selection refers to, the only one.
  CoSelectionDeselectAll(Scene());
  ActionLayers->CurrentLayer = 2;
  EXPECT_EQ(ErrorOf(ActionChangeSurfaceLayer), 0);
  EXPECT_EQ(slots[surface].layers[0], 2);
}

// The menu's binding rows: each binds its own slot of the selected surface to the current
// layer and leaves the other.
TEST_F(ActionNodeRowsTest, TheMenuRowsBindTheirSlotToTheCurrentLayer) {
  const struct {
    const char* name;
    int slot;
  } cases[] = {{"ActionChangeSurfaceLayer", 0}, {"ActionChangeDisplacementLayer", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const MenuFunctionRecord* row = ActionMenuFunctions;
    while (row->Kind != MENU_END && std::strcmp(row->Name, c.name) != 0) ++row;
    ASSERT_NE(row->Kind, MENU_END);
    CoNode* surface = Node(CO_NODE_SURFACE, c.name, 2, -1, -1);
    Select(surface);
    ActionLayers->CurrentLayer = 2;
    row->Action();
    EXPECT_EQ(slots[surface].layers[c.slot], 2);
    EXPECT_EQ(slots[surface].layers[1 - c.slot], -1);
  }
}

// The coordinates button cycles the row's value; the change gives it to the selected texture.
TEST_F(ActionNodeRowsTest, CoordinateTypeRowsSetTheSelectedTexture) {
  ActionTextureCtype = CO_TEXTURE_CYLINDER;
  ActionResultValidate();
  ActionTextureCtypeChange();  // no texture: nothing, not even the result
  EXPECT_TRUE(ActionResultIsValid());

  ActionCreateNode(ActionNodeTexture);
  CoTexture* texture = CoTextureGet(OfType(CO_NODE_TEXTURE)[0]);
  ASSERT_NE(texture, nullptr);
  ActionResultValidate();
  ActionTextureCtypeChange();
  EXPECT_FALSE(ActionResultIsValid());
  EXPECT_EQ(CoTextureGetCtype(texture), CO_TEXTURE_CYLINDER);
  ActionTextureCtype = CO_TEXTURE_PLANE;
  ActionTextureCtypeChange();
  EXPECT_EQ(CoTextureGetCtype(texture), CO_TEXTURE_PLANE);
}

}  // namespace
