// Action's scene nodes: the node kinds an Action setup's scene file is read with, the nodes
// the "add node" row creates (with generated names and their links), binding a node's layer
// slot to the current layer, and the finders that locate the node the user's selection refers
// to. All of it works on the scene of the module's editor (ActionEditor). Main thread only.
#pragma once

#include <cstdint>

struct CoAxis;
struct CoLight;
struct CoNode;
struct CoSurface;
struct CoTexture;

// How a finder reached its node.
enum : int32_t {
  ActionFoundCurrent = 0,    // the current node
  ActionFoundChild = 1,      // a child of the current node
  ActionFoundAncestor = 2,   // a node above the current one on the selection path
  ActionFoundOnly = 3,       // the only node of the type in the scene
  ActionFoundNone = 4,
};

// What ActionCreateNode makes, by the value of the node type row.
enum : int32_t {
  ActionNodeSquare = 0,      // an axis holding a square surface "image%d"
  ActionNodeBilinear = 1,    // an axis holding a bilinear surface
  ActionNodeBicubic = 2,     // an axis holding a bicubic surface
  ActionNodeAxis = 3,        // an axis alone
  ActionNodeLight = 4,       // a light alone
  ActionNodeShadow = 5,      // an axis under the selected surface, holding a shadow
  ActionNodeTexture = 6,     // an axis under the selected geometry, holding a texture
};

// Registers the node kinds of Action scene files, once per process (later calls do nothing).
void ActionRegisterNodeKinds();

// Creates the nodes of the type choice in the Action scene and binds a new surface or texture
// to the current layer; other values create nothing. The result is marked out of date and
// the channel editor's undo copy taken.
void ActionCreateNode(int32_t type);
// Row ActionAddNode: the nodes of the node type row's value (ActionNodeType).
void ActionAddNode();
// A generated node name: the counter's value in pattern (e.g. "poly%d"), after which the
// 16-bit counter moves on. The counters run for the whole process, so names stay distinct
// across setups.
struct ActionGeneratedName {
  char text[24];
};
ActionGeneratedName ActionNextName(const char* pattern, int16_t& counter);

// A new axis named from the axis counter, drawn as an icon in the schematic.
CoNode* ActionCreateAxis();
// Binds the node's layer slot (0 the image, 1 the displacement) to the current layer.
void ActionNodeSetCurrentLayer(CoNode* node, int32_t slot, int32_t update);

// The node of the type the selection refers to: the current node, else the only one of the
// type in the scene, else (lookInChildren) the current node's first child of the type or (not
// lookInChildren) the nearest ancestor of the type on the current path. way, when given,
// receives how it was found (ActionFound...).
CoNode* ActionFindNodeOfType(int32_t type, int32_t lookInChildren, int32_t* way);
CoNode* ActionFindAxisNode(int32_t* way = nullptr);
CoNode* ActionFindLightNode(int32_t* way = nullptr);
CoNode* ActionFindSurfaceNode(int32_t* way = nullptr);
CoNode* ActionFindShadowNode(int32_t* way = nullptr);
CoNode* ActionFindTextureNode(int32_t* way = nullptr);
// The face list or polyhedra list of the selection, whichever was found the better way (the
// polyhedra list on a tie).
CoNode* ActionFindGeometryNode();

// The records of the found nodes, null when there is none.
CoAxis* ActionGetAxis();
CoLight* ActionGetLight();
CoSurface* ActionGetSurface();
CoTexture* ActionGetTexture();
