// The Action menu's node rows.
#include "action/nodeRows.h"

#include "action/action.h"
#include "action/layerDisplay.h"
#include "action/layerImage.h"
#include "action/nodes.h"
#include "action/panels.h"
#include "base/error.h"
#include "scene/coDatabase.h"
#include "scene/coEditor.h"
#include "scene/coNode.h"
#include "scene/coSelection.h"
#include "scene/coTexture.h"

// Turns the node rows into calls on the scene editor and marks the Action result out of date
// around them. Stepping translates the open panel and surface sub-panel into a node type and moves
// the selection along that type. The two layer rows choose a node from the selection or through
// the finders, let an axis pass the request to a child, and hand the result to
// ActionNodeSetCurrentLayer. Copying also repairs callbacks and icons across the whole database.
int32_t ActionSurfaceSubMenu = 3;

namespace {

constexpr int ErrorNoLayeredNode = 456;

// The panels of row ActionSetMenu whose kind the node steps keep to.
constexpr int32_t SurfacePanels = 3, AxisPanel = 4, LightPanel = 5;

CoDatabase* SceneDatabase() { return CoEditorGetDatabase(ActionEditor); }

// Expects at most two layers, matching the image and displacement slots; a null node counts as
// having none.
int32_t HasLayers(CoNode* node) {
  int32_t layers[2];
  return node && CoNodeGetLayers(node, layers, nullptr) > 0 ? 1 : 0;
}

void Step(bool forwards) {
  ActionResultInvalidate();
  const int32_t type = ActionStepType(ActionSubMenu, ActionSurfaceSubMenu);
  // Tested before the any-node case because both codes are negative and neither may reach the
  // editor as a node type.
  if (type == ActionStepNothing) return;
  if (type == ActionStepAnyNode) {
    forwards ? CoEditorDoSelectNext(ActionEditor) : CoEditorDoSelectPrevious(ActionEditor);
  } else {
    forwards ? CoEditorDoSelectNextType(ActionEditor, type)
             : CoEditorDoSelectPreviousType(ActionEditor, type);
  }
}

// The binding of a layer row: the node found, an axis handing on to its first child that
// qualifies, then the layer of the slot or error 456.
void ChangeLayer(CoNode* node, int32_t slot, bool (*qualifies)(CoNode*)) {
  CoNode* target = node;
  if (CoNodeGetType(node) == CO_NODE_AXIS) {
    // Cleared so that an axis without a suitable child ends in the error instead of being bound
    // itself. With the children light, surface A and surface B, the displacement row takes A and
    // never looks at B.
    target = nullptr;
    for (int32_t i = 0, n = CoNodeGetNumChildren(node); i < n && !target; ++i)
      if (qualifies(CoNodeGetChild(node, i))) target = CoNodeGetChild(node, i);
  }
  // Applies to a child found through an axis too: a surface accepted by type alone still needs a
  // layer here.
  if (!HasLayers(target)) Error(ErrorNoLayeredNode);
  ActionNodeSetCurrentLayer(target, slot, 1);
  ActionResultInvalidate();
}

}  // namespace

int32_t ActionStepType(int32_t panel, int32_t surfaceSubPanel) {
  switch (panel) {
    case AxisPanel: return CO_NODE_AXIS;
    case LightPanel: return CO_NODE_LIGHT;
    case SurfacePanels:
      switch (surfaceSubPanel) {
        case 0: return CO_NODE_TEXTURE;
        case 1: return ActionStepAnyNode;
        case 2: return CO_NODE_SHADOW;
        case 3: return CO_NODE_SURFACE;
        default: return ActionStepNothing;
      }
    default: return ActionStepAnyNode;
  }
}

void ActionPrevNode() { Step(false); }
void ActionNextNode() { Step(true); }

void ActionPopNode() {
  ActionResultInvalidate();
  CoEditorDoPop(ActionEditor);
}

void ActionPushNode() {
  ActionResultInvalidate();
  CoEditorDoPush(ActionEditor);
}

void ActionResetNode() {
  ActionResultInvalidate();
  CoEditorDoReset(ActionEditor);
}

void ActionCopyNode() {
  ActionResultInvalidate();
  // Mode 2 copies nothing, but the steps below still run.
  if (ActionSelectionMode == 0 || ActionSelectionMode == 1) CoEditorDoCopy(ActionEditor, ActionSelectionMode);
  CoDatabase* database = SceneDatabase();
  // The size is read after the copy, so the walk includes the new nodes. The app data test leaves
  // existing icons alone and gives one only to surfaces and textures without.
  for (int32_t i = 0, n = CoDatabaseGetSize(database); i < n; ++i) {
    CoNode* node = CoDatabaseGetNode(database, i);
    CoNodeSetDrawSchematicCallback(node, ActionDrawIcon);
    const int32_t type = CoNodeGetType(node);
    if ((type == CO_NODE_SURFACE || type == CO_NODE_TEXTURE) && !CoNodeGetAppData(node))
      ActionIconCreate(node);
  }
  ActionLayerUpdateNodes(database, -1);
  CoSelectionDeselectAll(database);
  ActionBackupChannels();
}

void ActionToggleHideNode() {
  CoNode* current = CoSelectionGetCurrentNode(SceneDatabase());
  ActionResultInvalidate();
  switch (ActionSelectionMode) {
    case 0: CoEditorToggleHide(ActionEditor, current, 0); break;
    case 1: CoEditorToggleHide(ActionEditor, current, 1); break;
    case 2: CoEditorToggleHide(ActionEditor, CoDatabaseGetRoot(SceneDatabase()), 1); break;
    default: break;
  }
}

void ActionChangeSurfaceLayer() {
  CoNode* node = CoSelectionGetCurrentNode(SceneDatabase());
  // Without a selection the finders succeed only for a kind that occurs exactly once in the scene.
  // With two surfaces and one shadow, for example, the surface finder gives null and the shadow is
  // used.
  if (!node) node = ActionFindSurfaceNode();
  if (!node) node = ActionFindShadowNode();
  if (!node) node = ActionFindTextureNode();
  ChangeLayer(node, 0, [](CoNode* child) { return HasLayers(child) != 0; });
}

void ActionChangeDisplacementLayer() {
  CoNode* node = CoSelectionGetCurrentNode(SceneDatabase());
  // Displacement falls back on a surface alone; shadows and textures are not tried.
  if (!node) node = ActionFindSurfaceNode();
  ChangeLayer(node, 1, [](CoNode* child) { return CoNodeGetType(child) == CO_NODE_SURFACE; });
}

void ActionTextureCtypeChange() {
  CoTexture* texture = ActionGetTexture();
  if (!texture) return;
  ActionResultInvalidate();
  CoTextureSetCtype(texture, ActionTextureCtype);
}
