// The Action menu's node rows: stepping the selection through the scene (by the kind the open
// attribute panel is about), climbing and descending the selection path, resetting, copying
// and hiding nodes, and binding a node's image or displacement layer to the current layer.
// Each row works on the module's editor (ActionEditor) and marks the result out of date.
#pragma once

#include <cstdint>

// The surface sub-panel shown while the surface panels are open (row ActionSetSurfaceSubMenu):
// 0 texture, 1 geometry (face and polyhedra lists), 2 shadow, 3 surface.
extern int32_t ActionSurfaceSubMenu;

// The node type ActionPrevNode and ActionNextNode step through for a panel (row ActionSetMenu)
// and surface sub-panel: a CoNodeType, ActionStepAnyNode or ActionStepNothing.
constexpr int32_t ActionStepAnyNode = -1;
constexpr int32_t ActionStepNothing = -2;
int32_t ActionStepType(int32_t panel, int32_t surfaceSubPanel);

void ActionPrevNode();
void ActionNextNode();
void ActionPopNode();
void ActionPushNode();
void ActionResetNode();
// Copies by selection mode (0 the current node, 1 its branch, 2 nothing), then gives every
// node its icon callback (and surfaces and textures an icon when they have none), clears the
// selection and takes the channel editor's undo copy.
void ActionCopyNode();
// Toggles hiding by selection mode: 0 the current node, 1 it and its branch, 2 the whole scene.
void ActionToggleHideNode();
// Bind the image layer (slot 0) or the displacement layer (slot 1) of the selected node to
// the current layer; an axis hands the binding to its first child that can take it. Error
// 456 when no such node is found.
void ActionChangeSurfaceLayer();
void ActionChangeDisplacementLayer();
// The texture coordinate type rows: the picked row's value becomes the coordinate type of the
// texture the selection refers to; without one nothing happens.
void ActionTextureCtypeChange();
