// Action's scene nodes: the nodes of each type choice with their names and links, binding a
// node to the current layer, the finders' ways, and the scene-file kinds.
#include <gtest/gtest.h>

#include <string>

#include "scene/coAxis.h"
#include "scene/coLight.h"
#include "scene/coNodeIO.h"
#include "scene/coSurface.h"
#include "scene/coTexture.h"
#include "tests/action/nodes_fixture.h"
#include "tests/support/test_tmp.h"

namespace {

using ActionNodesTest = ActionNodesFixture;

// Every row goes the way the menu does: the choice is put in ActionNodeType and ActionAddNode acts
// on it. The scene is then counted by node type, so a missing node and a surplus one both fail.
TEST_F(ActionNodesTest, EachTypeChoiceCreatesItsNodesAndLinks) {
  struct Case {
    int32_t type;
    int32_t axes, surfaces, lights, textures;
    int32_t surfaceType;  // of the new surface, -1 none
    const char* prefix;   // of the node under the axis
  };
  // A bilinear row, for example, expects one axis and one surface of type 1 named "bilinear" plus
  // a number, with no light or texture. The numbers 7, 8 and -1 are no valid choices and must add
  // nothing.
  const Case cases[] = {
      {ActionNodeSquare, 1, 1, 0, 0, 0, "image"},
      {ActionNodeBilinear, 1, 1, 0, 0, 1, "bilinear"},
      {ActionNodeBicubic, 1, 1, 0, 0, 2, "bicubic"},
      {ActionNodeAxis, 1, 0, 0, 0, -1, nullptr},
      {ActionNodeLight, 0, 0, 1, 0, -1, nullptr},
      {ActionNodeTexture, 1, 0, 0, 1, -1, "texture"},
      {7, 0, 0, 0, 0, -1, nullptr},
      {8, 0, 0, 0, 0, -1, nullptr},
      {-1, 0, 0, 0, 0, -1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // The counts below are absolute and the nodes are picked with [0], so whatever an earlier row
    // made has to go first. Otherwise the second row would find two axes and look at the wrong
    // one.
    CoEditorDoDeleteAll(ActionEditor, 0);
    ActionLayers->CurrentLayer = 1;
    // Validated just before the call, so that the invalid result seen afterwards can only come
    // from ActionAddNode.
    ActionResultValidate();
    ActionNodeType = c.type;
    ActionAddNode();
    // Put back before the first ASSERT, which leaves the function when it fails and would leave
    // this global set for later tests.
    ActionNodeType = 0;
    // This holds for the invalid choices too: they add no node, yet the result is still
    // invalidated.
    EXPECT_FALSE(ActionResultIsValid());
    // ASSERT rather than EXPECT, because the code below indexes the lists by these counts and
    // would read past an empty one.
    ASSERT_EQ(Count(CO_NODE_AXIS), c.axes);
    ASSERT_EQ(Count(CO_NODE_SURFACE), c.surfaces);
    ASSERT_EQ(Count(CO_NODE_LIGHT), c.lights);
    ASSERT_EQ(Count(CO_NODE_TEXTURE), c.textures);
    CoNode* root = CoDatabaseGetRoot(Scene());
    if (c.axes) {
      CoNode* axis = OfType(CO_NODE_AXIS)[0];
      // Only a positive number after the prefix is asked for, since the counter's value here
      // depends on what was named before.
      EXPECT_GT(Numbered(axis, "axis"), 0) << CoNodeGetName(axis);
      EXPECT_EQ(axis->drawSchematicCallback, ActionDrawIcon);
      EXPECT_EQ(CoNodeGetParent(axis, 0), root);
      EXPECT_EQ(CoNodeGetNumChildren(axis), c.surfaces + c.textures);
    }
    // A new surface or texture hangs under its axis and has its icon; a texture shows the
    // current layer.
    if (c.surfaces || c.textures) {
      // No row has both a surface and a texture, so testing the surface count is enough to choose
      // the type.
      CoNode* node = OfType(c.surfaces ? CO_NODE_SURFACE : CO_NODE_TEXTURE)[0];
      EXPECT_GT(Numbered(node, c.prefix), 0) << CoNodeGetName(node);
      EXPECT_EQ(CoNodeGetNumParents(node), 1);
      EXPECT_EQ(CoNodeGetParent(node, 0), OfType(CO_NODE_AXIS)[0]);
      EXPECT_EQ(node->drawSchematicCallback, ActionDrawIcon);
      EXPECT_NE(ActionIconGet(node), nullptr);
      if (c.surfaces) {
        EXPECT_EQ(CoSurfaceGetType(CoSurfaceGet(node)), c.surfaceType);
      } else {
        EXPECT_EQ(CoTextureGet(node)->layer, 1);
      }
    }
    if (c.lights) {
      CoNode* light = OfType(CO_NODE_LIGHT)[0];
      EXPECT_GT(Numbered(light, "light"), 0) << CoNodeGetName(light);
      EXPECT_EQ(CoNodeGetParent(light, 0), root);
      EXPECT_EQ(light->drawSchematicCallback, ActionDrawIcon);
    }
  }
}

// Axes count together whatever their companion; every other kind counts on its own.
TEST_F(ActionNodesTest, GeneratedNamesCountPerKind) {
  // Ten calls give eight axes, because the two lights come without one. They also give five
  // surfaces, three of them "image", and two textures. The kinds are interleaved so that a counter
  // shared between them would leave gaps.
  const int32_t order[] = {ActionNodeSquare, ActionNodeAxis,    ActionNodeBilinear, ActionNodeTexture,
                           ActionNodeSquare, ActionNodeLight,   ActionNodeBicubic,  ActionNodeLight,
                           ActionNodeTexture, ActionNodeSquare};
  for (int32_t type : order) ActionCreateNode(type);
  struct Run {
    int32_t type;
    const char* prefix;
    size_t count;
  };
  const Run runs[] = {{CO_NODE_AXIS, "axis", 8}, {CO_NODE_LIGHT, "light", 2}, {CO_NODE_TEXTURE, "texture", 2}};
  for (const Run& run : runs) {
    const std::vector<CoNode*> nodes = OfType(run.type);
    ASSERT_EQ(nodes.size(), run.count);
    // Numbers are compared with the first node's, not with fixed values: if the first axis were
    // number 4, the eighth would have to be 11. This relies on OfType listing nodes in the order
    // they were made.
    for (size_t i = 1; i < nodes.size(); ++i)
      EXPECT_EQ(Numbered(nodes[i], run.prefix), Numbered(nodes[0], run.prefix) + int(i)) << i;
  }
  // The surfaces share one node type, so the images are told apart by their prefix. The bilinear
  // and bicubic surfaces made between them must not use up an image number.
  std::vector<int> images;
  for (CoNode* surface : OfType(CO_NODE_SURFACE))
    if (Numbered(surface, "image") > 0) images.push_back(Numbered(surface, "image"));
  ASSERT_EQ(images.size(), 3u);
  EXPECT_EQ(images[1], images[0] + 1);
  EXPECT_EQ(images[2], images[0] + 2);
}

TEST_F(ActionNodesTest, ShadowAxisHangsUnderTheSelectedSurfaceElseAtTheTop) {
  ActionCreateNode(ActionNodeSquare);
  ActionCreateNode(ActionNodeSquare);
  // The second of two surfaces is selected, so neither taking the first surface nor falling back
  // on an only one could give the right parent.
  CoNode* surface = OfType(CO_NODE_SURFACE)[1];
  Select(surface);
  ActionCreateNode(ActionNodeShadow);
  // The newest node comes last in the list, which is how each axis just created is picked out
  // here.
  CoNode* axis = OfType(CO_NODE_AXIS).back();
  ASSERT_EQ(CoNodeGetNumParents(axis), 1);
  EXPECT_EQ(CoNodeGetParent(axis, 0), surface);
  CoAxis* record = CoAxisGet(axis);
  EXPECT_FLOAT_EQ(CoAxisGetAttribute(record, CO_AXIS_POSITION_X), -50.0f);
  EXPECT_FLOAT_EQ(CoAxisGetAttribute(record, CO_AXIS_POSITION_Y), -50.0f);
  EXPECT_FLOAT_EQ(CoAxisGetAttribute(record, CO_AXIS_POSITION_Z), -50.0f);

  // Two surfaces and a light selected: no surface is reachable.
  CoNode* light = Node(CO_NODE_LIGHT, "key");
  Select(light);
  ActionCreateNode(ActionNodeShadow);
  EXPECT_EQ(CoNodeGetParent(OfType(CO_NODE_AXIS).back(), 0), CoDatabaseGetRoot(Scene()));

  // Without geometry the texture's axis stays at the top too.
  ActionCreateNode(ActionNodeTexture);
  EXPECT_EQ(CoNodeGetParent(OfType(CO_NODE_AXIS).back(), 0), CoDatabaseGetRoot(Scene()));
  // A bare node of a geometry type is enough to be chosen as parent. The chain then runs from the
  // geometry to the new axis to the texture.
  CoNode* faces = Node(CO_NODE_FACELIST, "faces");
  Select(faces);
  ActionCreateNode(ActionNodeTexture);
  CoNode* textureAxis = OfType(CO_NODE_AXIS).back();
  EXPECT_EQ(CoNodeGetParent(textureAxis, 0), faces);
  EXPECT_EQ(CoNodeGetParent(OfType(CO_NODE_TEXTURE).back(), 0), textureAxis);
}

TEST_F(ActionNodesTest, BindingTakesTheCurrentLayerIntoTheSlot) {
  ActionLayers->CurrentLayer = 3;
  // Both slots start at -1, unbound, so a write to the wrong one shows.
  CoNode* node = Node(CO_NODE_SURFACE, "surf", 2, -1, -1);
  // The second argument is the slot and the third says whether to update the node's pictures.
  ActionNodeSetCurrentLayer(node, 1, 0);
  EXPECT_EQ(slots[node].layers[0], -1);
  EXPECT_EQ(slots[node].layers[1], 3);
  // Layer 0 is a real layer and must be stored as such, not mistaken for an unbound slot.
  ActionLayers->CurrentLayer = 0;
  ActionNodeSetCurrentLayer(node, 0, 1);
  EXPECT_EQ(slots[node].layers[0], 0);
  EXPECT_EQ(slots[node].layers[1], 3);
  // With update the node is handed the pictures of its layers; without, it is not.
  ActionLayer& layer = ActionLayers->Layers[2];
  // A layer needs both its front and its matte clip before ActionLayerGetFromIndex gives it out,
  // so both are bound, although only the front picture is checked.
  layer.Front.ClipPtr = NewClip(5);
  layer.Matte.ClipPtr = NewClip(5);
  layer.Loaded = 1;
  uint8_t picture[16] = {};
  // The picture lives on this test's stack, so the pointer must be taken out of the layer again
  // before the test returns.
  layer.FrontBuffer32 = picture;
  ActionLayers->CurrentLayer = 2;
  ActionNodeSetCurrentLayer(node, 0, 0);
  EXPECT_EQ(slots[node].images[0], nullptr);
  ActionNodeSetCurrentLayer(node, 0, 1);
  EXPECT_EQ(slots[node].images[0], picture);
  EXPECT_EQ(slots[node].images[1], nullptr);  // slot 1 holds layer 3, beyond the usable ones
  layer.FrontBuffer32 = nullptr;
  ActionLayers->CurrentLayer = 0;
  ActionNodeSetCurrentLayer(node, 0, 0);
  // Slots beyond the two are refused.
  ActionNodeSetCurrentLayer(node, 2, 1);
  ActionNodeSetCurrentLayer(node, -1, 1);
  // The current layer is 0 while slot 1 still holds 3, so a refused call that wrote to slot 1
  // after all would be seen here.
  EXPECT_EQ(slots[node].layers[0], 0);
  EXPECT_EQ(slots[node].layers[1], 3);
  // There is nothing to compare afterwards: the call passes by returning without a crash.
  ActionNodeSetCurrentLayer(nullptr, 0, 1);
}

TEST_F(ActionNodesTest, FindersReportHowTheyFoundTheNode) {
  CoNode* axisA = Node(CO_NODE_AXIS, "a");
  CoNode* axisB = Node(CO_NODE_AXIS, "b");
  CoNode* surfaceA = Node(CO_NODE_SURFACE, "sa");
  CoNode* surfaceB = Node(CO_NODE_SURFACE, "sb");
  CoNode* under = Node(CO_NODE_AXIS, "under");
  CoNode* light = Node(CO_NODE_LIGHT, "key");
  // The links give a over sa, and b over both sb and key, with the axis "under" below sb. Three
  // axes and two surfaces rule out finding either as the only one of its type, while the single
  // light can always be found that way.
  ASSERT_TRUE(CoNodeAddChild(axisA, surfaceA));
  ASSERT_TRUE(CoNodeAddChild(axisB, surfaceB));
  ASSERT_TRUE(CoNodeAddChild(surfaceB, under));
  ASSERT_TRUE(CoNodeAddChild(axisB, light));

  struct Case {
    const char* what;
    CoNode* current;  // null: nothing selected
    CoNode* (*find)(int32_t*);
    CoNode* expected;
    int32_t way;
  };
  // From "under" the surface sb is directly above, yet the result is none. From sb there is an
  // axis on either side, and the one above must win. The light hangs under b, so from sa it can be
  // reached only as the only one.
  const Case cases[] = {
      {"the current surface", surfaceA, ActionFindSurfaceNode, surfaceA, ActionFoundCurrent},
      {"the only light, whatever the selection", surfaceA, ActionFindLightNode, light, ActionFoundOnly},
      {"the only light, nothing selected", nullptr, ActionFindLightNode, light, ActionFoundOnly},
      {"the surface's parent axis", surfaceA, ActionFindAxisNode, axisA, ActionFoundAncestor},
      {"the axis's child surface", axisA, ActionFindSurfaceNode, surfaceA, ActionFoundChild},
      {"surfaces are not looked for above", under, ActionFindSurfaceNode, nullptr, ActionFoundNone},
      {"axes are not looked for below", surfaceB, ActionFindAxisNode, axisB, ActionFoundAncestor},
      {"nothing selected, two surfaces", nullptr, ActionFindSurfaceNode, nullptr, ActionFoundNone},
      {"no shadow at all", surfaceA, ActionFindShadowNode, nullptr, ActionFoundNone},
      {"no texture at all", axisA, ActionFindTextureNode, nullptr, ActionFoundNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CoSelectionDeselectAll(Scene());
    if (c.current) Select(c.current);
    // Declared anew for each row, so a finder that does not write it cannot pass on the previous
    // row's value.
    int32_t way = -1;
    EXPECT_EQ(c.find(&way), c.expected);
    EXPECT_EQ(way, c.way);
  }

  // The records come from the found nodes, checked for their kind.
  CoSelectionDeselectAll(Scene());
  EXPECT_EQ(ActionGetSurface(), nullptr);
  Select(under);
  EXPECT_EQ(ActionGetAxis(), nullptr);  // a bare node of axis type carries no axis record
}

TEST_F(ActionNodesTest, GetterGivesTheRecordOfTheFoundKind) {
  ActionCreateNode(ActionNodeSquare);
  ActionCreateNode(ActionNodeLight);
  CoNode* surface = OfType(CO_NODE_SURFACE)[0];
  CoNode* light = OfType(CO_NODE_LIGHT)[0];
  Select(surface);
  EXPECT_EQ(ActionGetSurface(), CoSurfaceGet(surface));
  EXPECT_EQ(ActionGetAxis(), CoAxisGet(CoNodeGetParent(surface, 0)));
  EXPECT_EQ(ActionGetLight(), CoLightGet(light));
  // Asked before any texture exists, because a single texture could be found without being
  // selected.
  EXPECT_EQ(ActionGetTexture(), nullptr);
  ActionCreateNode(ActionNodeTexture);
  EXPECT_EQ(ActionGetTexture(), CoTextureGet(OfType(CO_NODE_TEXTURE)[0]));
}

TEST_F(ActionNodesTest, GeometryFoundTheBetterWayWinsAndATieGoesToThePolyhedra) {
  CoNode* faces = Node(CO_NODE_FACELIST, "faces");
  CoNode* poly = Node(CO_NODE_PHLIST, "poly");
  CoNode* axis = Node(CO_NODE_AXIS, "axis");
  CoSelectionDeselectAll(Scene());
  // With nothing selected, each geometry type has exactly one node, so both are found equally well
  // and the polyhedra decide.
  EXPECT_EQ(ActionFindGeometryNode(), poly);  // both the only ones of their type
  Select(faces);
  EXPECT_EQ(ActionFindGeometryNode(), faces);  // current beats only one
  Select(axis);
  EXPECT_EQ(ActionFindGeometryNode(), poly);
  // A second node of each type takes away the "only one" way, and the axis has no children yet, so
  // nothing is left to find.
  Node(CO_NODE_PHLIST, "poly2");
  Node(CO_NODE_FACELIST, "faces2");
  Select(axis);
  EXPECT_EQ(ActionFindGeometryNode(), nullptr);
  ASSERT_TRUE(CoNodeAddChild(axis, faces));
  Select(axis);
  EXPECT_EQ(ActionFindGeometryNode(), faces);  // a child beats not found
}

// A scene written with the kinds reads back into whatever database the reader fills, the
// nodes named from the file, the surfaces of their types with icons.
TEST_F(ActionNodesTest, SceneFileKindsReadBackIntoTheReadersDatabase) {
  // One of each choice, so that surface types 0, 1 and 2 all pass through the file along with a
  // light and a texture.
  ActionCreateNode(ActionNodeSquare);
  ActionCreateNode(ActionNodeBilinear);
  ActionCreateNode(ActionNodeBicubic);
  ActionCreateNode(ActionNodeLight);
  ActionCreateNode(ActionNodeTexture);
  const std::string path = std::string(ZELKO_TEST_TMP) + "/action_nodes.scene";
  ASSERT_TRUE(CoNodeSaveFile(path.c_str(), CoDatabaseGetRoot(Scene())));
  const int32_t before = CoDatabaseGetSize(Scene());

  CoDatabase* other = CoDatabaseAllocate();
  ASSERT_TRUE(CoNodeReadFile(path.c_str(), other)) << CoNodeReadGetError();
  // The kinds must build into the database being read, not into Action's own scene, which
  // therefore may not grow.
  EXPECT_EQ(CoDatabaseGetSize(Scene()), before);
  ASSERT_EQ(CoDatabaseGetSize(other), before);
  // Nodes are paired by index, so reading must also keep their order; index 0 is passed over.
  for (int32_t i = 1; i < before; ++i) {
    CoNode* mine = CoDatabaseGetNode(Scene(), i);
    CoNode* read = CoDatabaseGetNode(other, i);
    SCOPED_TRACE(CoNodeGetName(mine));
    EXPECT_STREQ(CoNodeGetName(read), CoNodeGetName(mine));
    EXPECT_EQ(CoNodeGetType(read), CoNodeGetType(mine));
    // The callback is a function address in the running program, so the reader's kinds have to set
    // it again on every node.
    EXPECT_EQ(read->drawSchematicCallback, ActionDrawIcon);
    EXPECT_EQ(CoNodeGetNumChildren(read), CoNodeGetNumChildren(mine));
    if (CoNodeGetType(mine) == CO_NODE_SURFACE) {
      EXPECT_EQ(CoSurfaceGetType(CoSurfaceGet(read)), CoSurfaceGetType(CoSurfaceGet(mine)));
    }
    if (CoNodeGetType(mine) == CO_NODE_SURFACE || CoNodeGetType(mine) == CO_NODE_TEXTURE) {
      EXPECT_NE(ActionIconGet(read), nullptr);
    }
  }
  // The test allocated this second database itself, so it also disposes of it.
  CoDatabaseDispose(&other);
}

}  // namespace
