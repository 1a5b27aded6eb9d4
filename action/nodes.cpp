// Action's scene nodes: scene-file kinds, node creation, layer binding and the finders.
#include "action/nodes.h"

#include <cstdio>

#include "action/action.h"
#include "action/actionLayer.h"
#include "action/layerDisplay.h"
#include "action/layerImage.h"
#include "action/layerLoad.h"
#include "scene/coAxis.h"
#include "scene/coDatabase.h"
#include "scene/coEditor.h"
#include "scene/coFaceList.h"
#include "scene/coLight.h"
#include "scene/coNode.h"
#include "scene/coNodeIO.h"
#include "scene/coPHedraList.h"
#include "scene/coSelection.h"
#include "scene/coShadow.h"
#include "scene/coSurface.h"
#include "scene/coTexture.h"

namespace {

// The name counters of the kinds this unit makes, each with its pattern.
struct NameCounter {
  // A printf pattern that must take exactly one int, the counter's value.
  const char* pattern;
  // The number the next name will carry; it advances with each name made, whether or not the node
  // is kept.
  int16_t next;
};
// The counters live as long as the program and are not reset here for a new scene. Nodes made for
// the scene reader get an empty name and do not advance them.
NameCounter AxisNames{"axis%d", 1};
NameCounter SquareNames{"image%d", 1};
NameCounter BilinearNames{"bilinear%d", 1};
NameCounter BicubicNames{"bicubic%d", 1};
NameCounter LightNames{"light%d", 1};
NameCounter ShadowNames{"shadow%d", 1};
NameCounter TextureNames{"texture%d", 1};

// The text is inside the returned object. Used as NextName(...).text, it is valid only to the end
// of that full expression, so the pointer must not be stored for a later statement.
ActionGeneratedName NextName(NameCounter& counter) {
  return ActionNextName(counter.pattern, counter.next);
}

CoDatabase* SceneDatabase() { return CoEditorGetDatabase(ActionEditor); }

// A surface of the type (0 square, 1 bilinear, 2 bicubic) with its icon.
CoNode* CreateSurface(CoDatabase* database, int32_t type, const char* name) {
  CoNode* node = CoSurfaceAllocate(database, name);
  // A failed allocation is passed on as null before the type, callback or icon is touched.
  if (!node) return nullptr;
  CoSurfaceSetType(CoSurfaceGet(node), type);
  CoNodeSetDrawSchematicCallback(node, ActionDrawIcon);
  ActionIconCreate(node);
  return node;
}

// ---- scene-file kinds ----

template <int32_t Type>
int32_t IsType(CoNode* node) {
  return node && CoNodeGetType(node) == Type ? 1 : 0;
}

template <int32_t SurfaceType>
int32_t IsSurface(CoNode* node) {
  // Works from the surface data, not the node type, because the three surface kinds share
  // CO_NODE_SURFACE and differ only in their surface type.
  const CoSurface* surface = CoSurfaceGet(node);
  return surface && CoSurfaceGetType(surface) == SurfaceType ? 1 : 0;
}

// The creators make their node in the database the reader is filling, so that a scene read
// into any database keeps its nodes and links together there; the reader names them.
CoNode* CreateAxisKind() {
  CoNode* node = CoAxisAllocate(CoNodeReadGetDatabase(), "");
  CoNodeSetDrawSchematicCallback(node, ActionDrawIcon);
  return node;
}

CoNode* CreateLightKind() {
  CoNode* node = CoLightAllocate(CoNodeReadGetDatabase(), "");
  CoNodeSetDrawSchematicCallback(node, ActionDrawIcon);
  return node;
}

// Shadows, face lists and polyhedra lists, which carry no icon of their own.
template <CoNode* (*Allocate)(CoDatabase*, const char*)>
CoNode* CreatePlainKind() {
  CoNode* node = Allocate(CoNodeReadGetDatabase(), "");
  CoNodeSetDrawSchematicCallback(node, ActionDrawIcon);
  return node;
}

CoNode* CreateTextureKind() {
  CoNode* node = CoTextureAllocate(CoNodeReadGetDatabase(), "");
  CoNodeSetDrawSchematicCallback(node, ActionDrawIcon);
  ActionIconCreate(node);
  return node;
}

template <int32_t SurfaceType>
CoNode* CreateSurfaceKind() {
  return CreateSurface(CoNodeReadGetDatabase(), SurfaceType, "");
}

}  // namespace

// Ties each kind name to a test that recognises such a node and a creator that makes one. The flag
// lets later calls return at once, so no kind is added twice. A new surface type needs its own
// entry here, with the same number in both templates.
void ActionRegisterNodeKinds() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  CoNodeIOAddMethod("Axis", IsType<CO_NODE_AXIS>, CreateAxisKind);
  CoNodeIOAddMethod("Light", IsType<CO_NODE_LIGHT>, CreateLightKind);
  CoNodeIOAddMethod("Shadow", IsType<CO_NODE_SHADOW>, CreatePlainKind<CoShadowAllocate>);
  CoNodeIOAddMethod("Texture", IsType<CO_NODE_TEXTURE>, CreateTextureKind);
  CoNodeIOAddMethod("SurfaceSquare", IsSurface<0>, CreateSurfaceKind<0>);
  CoNodeIOAddMethod("SurfaceBilinear", IsSurface<1>, CreateSurfaceKind<1>);
  CoNodeIOAddMethod("SurfaceBicubic", IsSurface<2>, CreateSurfaceKind<2>);
  CoNodeIOAddMethod("Face", IsType<CO_NODE_FACELIST>, CreatePlainKind<CoFaceListAllocate>);
  CoNodeIOAddMethod("PolyMesh", IsType<CO_NODE_PHLIST>, CreatePlainKind<CoPHListAllocate>);
}

// ---- creation ----

ActionGeneratedName ActionNextName(const char* pattern, int16_t& counter) {
  ActionGeneratedName name;
  std::snprintf(name.text, sizeof name.text, pattern, int(counter));
  // Counting in unsigned avoids signed overflow: after 32767 the counter goes on at -32768, and
  // the names carry the minus sign. Nothing here checks whether the scene already has a node of
  // that name.
  counter = int16_t(uint16_t(counter) + 1u);
  return name;
}

CoNode* ActionCreateAxis() {
  CoNode* node = CoAxisAllocate(SceneDatabase(), NextName(AxisNames).text);
  CoNodeSetDrawSchematicCallback(node, ActionDrawIcon);
  return node;
}

void ActionCreateNode(int32_t type) {
  // Done before the type is looked at, so even an unknown type marks the result out of date.
  ActionResultInvalidate();
  CoDatabase* database = SceneDatabase();
  CoNode* node = nullptr;
  switch (type) {
    case ActionNodeSquare:
    case ActionNodeBilinear:
    case ActionNodeBicubic: {
      // A new surface gets an axis of its own as parent, so one request uses up two names, such as
      // axis1 and image1 in a fresh session.
      CoNode* axis = ActionCreateAxis();
      NameCounter& names =
          type == ActionNodeSquare ? SquareNames : type == ActionNodeBilinear ? BilinearNames : BicubicNames;
      // The creation code is passed straight on as the surface type, so the codes for square,
      // bilinear and bicubic must stay equal to 0, 1 and 2.
      node = CreateSurface(database, type, NextName(names).text);
      CoNodeAddChild(axis, node);
      break;
    }
    case ActionNodeAxis:
      node = ActionCreateAxis();
      break;
    case ActionNodeLight:
      node = CoLightAllocate(database, NextName(LightNames).text);
      CoNodeSetDrawSchematicCallback(node, ActionDrawIcon);
      break;
    case ActionNodeShadow: {
      // The shadow's axis hangs under the surface that casts it.
      CoNode* surface = ActionFindSurfaceNode();
      CoNode* axis = ActionCreateAxis();
      CoAxisSetDefaultPosition(axis, -50.0f, -50.0f, -50.0f);
      node = CoShadowAllocate(database, NextName(ShadowNames).text);
      CoNodeSetDrawSchematicCallback(node, ActionDrawIcon);
      CoNodeAddChild(axis, node);
      // Completes the chain surface, axis, shadow; the axis between them carries the shadow's
      // default offset of -50 in each direction.
      CoNodeAddChild(surface, axis);
      break;
    }
    case ActionNodeTexture: {
      // The texture's axis hangs under the geometry it maps.
      CoNode* geometry = ActionFindGeometryNode();
      CoNode* axis = ActionCreateAxis();
      node = CoTextureAllocate(database, NextName(TextureNames).text);
      CoNodeSetDrawSchematicCallback(node, ActionDrawIcon);
      ActionIconCreate(node);
      CoNodeAddChild(axis, node);
      CoNodeAddChild(geometry, axis);
      break;
    }
    default:
      break;
  }
  // The -1 keeps an unknown type, which made no node, out of the layer step below.
  const int32_t kind = node ? CoNodeGetType(node) : -1;
  if (kind == CO_NODE_SURFACE || kind == CO_NODE_TEXTURE) {
    // New surfaces and textures start with the current layer in their image slot; axes, lights and
    // shadows are given none here.
    ActionNodeSetCurrentLayer(node, 0, 1);
    CoNodeSetDrawSchematicCallback(node, ActionDrawIcon);
    ActionIconCreate(node);
  }
  ActionBackupChannels();
}

void ActionAddNode() { ActionCreateNode(ActionNodeType); }

void ActionNodeSetCurrentLayer(CoNode* node, int32_t slot, int32_t update) {
  // Slots are 0 for the image and 1 for the displacement; anything else would index outside the
  // two-entry array below.
  if (!node || slot < 0 || slot > 1) return;
  const int16_t current = ActionLayerGetCurrent();
  // Comes before the binding, so that the layer has been loaded by the time the node is updated
  // from it.
  ActionLayerLoadLayerIfNecessary(current);
  // The layer is stored at its slot's own index and the other entry stays -1. Binding current
  // layer 4 to slot 1 passes {-1, 4} with a start of 1 and a count of 1.
  int32_t layers[2] = {-1, -1};
  layers[slot] = current;
  CoNodeSetLayers(node, slot, 1, layers);
  if (update) {
    ActionLayerUpdateNode(node, -1);
    // The icon shows the new layer's picture.
    ActionIconMarkRedraw(node);
  }
}

// ---- finders ----

CoNode* ActionFindNodeOfType(int32_t type, int32_t lookInChildren, int32_t* way) {
  // Tries the current node first, then the only node of the type in the scene, then either the
  // children or the ancestors of the current node. The branches exclude each other: a search among
  // children that finds nothing does not go on to the ancestors. Null comes back when nothing is
  // selected and the scene has no such node or several.
  CoDatabase* database = SceneDatabase();
  CoNode* current = CoSelectionGetCurrentNode(database);
  const CoSelectionPath* path = CoSelectionGetCurrentPath(database);
  CoNode* found = nullptr;
  int32_t how = ActionFoundNone;
  if (current && CoNodeGetType(current) == type) {
    // Wins over the single-node test, so the caller is told the match was the selection itself
    // even if it is also the only one.
    found = current, how = ActionFoundCurrent;
  } else if (CoDatabaseCountNodes(database, type) == 1) {
    for (int32_t i = 0, n = CoDatabaseGetSize(database); i < n && !found; ++i) {
      CoNode* node = CoDatabaseGetNode(database, i);
      if (CoNodeGetType(node) == type) found = node, how = ActionFoundOnly;
    }
  } else if (current && lookInChildren) {
    // Looks at direct children only and takes the first match; deeper descendants are not
    // searched.
    for (int32_t i = 0, n = CoNodeGetNumChildren(current); i < n && !found; ++i) {
      CoNode* child = CoNodeGetChild(current, i);
      if (CoNodeGetType(child) == type) found = child, how = ActionFoundChild;
    }
  } else if (current) {
    // The path's last entry is passed over because the current node was already tested. With a
    // path of four entries the search visits 2, 1 and 0, so the nearest matching ancestor wins.
    for (int32_t i = CoSelectionGetPathSize(path) - 2; i >= 0 && !found; --i) {
      CoNode* node = CoSelectionGetNodeFromPath(path, i);
      if (node && CoNodeGetType(node) == type) found = node, how = ActionFoundAncestor;
    }
  }
  if (way) *way = how;
  return found;
}

// Axes are sought upwards, because nodes hang below the axis that places them; the other finders
// here look down among the children.
CoNode* ActionFindAxisNode(int32_t* way) { return ActionFindNodeOfType(CO_NODE_AXIS, 0, way); }
CoNode* ActionFindLightNode(int32_t* way) { return ActionFindNodeOfType(CO_NODE_LIGHT, 1, way); }
CoNode* ActionFindSurfaceNode(int32_t* way) { return ActionFindNodeOfType(CO_NODE_SURFACE, 1, way); }
CoNode* ActionFindShadowNode(int32_t* way) { return ActionFindNodeOfType(CO_NODE_SHADOW, 1, way); }
CoNode* ActionFindTextureNode(int32_t* way) { return ActionFindNodeOfType(CO_NODE_TEXTURE, 1, way); }

CoNode* ActionFindGeometryNode() {
  int32_t polyWay = ActionFoundNone, faceWay = ActionFoundNone;
  CoNode* poly = ActionFindNodeOfType(CO_NODE_PHLIST, 1, &polyWay);
  CoNode* face = ActionFindNodeOfType(CO_NODE_FACELIST, 1, &faceWay);
  // Compares how the two were found, and the smaller code wins. Equal codes go to the polyhedra
  // list, which also covers the case where neither was found and the result is null.
  return faceWay < polyWay ? face : poly;
}

// The getters pass the finder's result straight on, so they follow the same search order and may
// act on a node other than the selected one.
CoAxis* ActionGetAxis() { return CoAxisGet(ActionFindAxisNode()); }
CoLight* ActionGetLight() { return CoLightGet(ActionFindLightNode()); }
CoSurface* ActionGetSurface() { return CoSurfaceGet(ActionFindSurfaceNode()); }
CoTexture* ActionGetTexture() { return CoTextureGet(ActionFindTextureNode()); }
