// Drawing, rendering and picking the whole scene of a node database through its camera: the
// light set-up, the shadow pass, the walks that hand each node its ancestors' matrix, the
// stack of nodes being visited, the layers that visible nodes use, the scan-line range of one
// video field, and dumps of the graph and the selection on standard output.
//
// Every function does nothing, returning 0 or null, for a null database or node. All of it runs
// in the interactive loop; the walks share the module state and the graphics matrix and
// viewport stacks and must not overlap.
#pragma once

#include <cstdint>

struct CoDatabase;
struct CoIntList;
struct CoNode;

// Two-sided lighting for every lit scene draw: nonzero selects it. 0 at start.
extern int32_t CoDrawTwoSided;

// The light node kind's entry points, which the kind installs when it is set up. A light node
// (type 2) is bound only while both are installed; without them a lit draw binds the default
// light alone.
struct CoDrawLightHooks {
  int32_t (*isActive)(CoNode* light);               // nonzero when the light is switched on
  void (*bind)(CoNode* light, int32_t number);      // defines and binds light source 1 to 8
};
// Installs a copy of the hooks; null removes them.
void CoDrawSetLightHooks(const CoDrawLightHooks* hooks);

// Drawing modes of a scene draw: which nodes are drawn (see CoDrawConditional).
enum : int32_t {
  CO_DRAW_ALL = 0,         // every node but the shadows, after the shadow pass
  CO_DRAW_OBJECTS = 1,     // OBJECT nodes, after the shadow pass
  CO_DRAW_NON_OBJECTS = 2, // the others; no texture traversal
  CO_DRAW_SHADOWS = 3,     // SHADOW nodes only
};

// The schematic in schematic mode; otherwise every node (mode 0). With render set each drawn
// node is rendered with the option and the field parity (-1 the frame, 0 or 1 a field),
// otherwise drawn with the style word; with lighting set the scene's lights are bound for the
// span of the draw and every node carries LIT meanwhile.
void CoDrawAll(CoDatabase* database, int32_t render, int32_t lighting, int32_t style,
               int32_t renderOption, int32_t fieldParity);
// As CoDrawAll in the given mode, with render option 0 and field parity -1. With shadows not
// mixed, modes 0 and 1 draw the SHADOW nodes first and clear the z-buffer after them when any
// was drawn, so that shadows lie under everything else; with shadows mixed every node is drawn
// after its children and no shadow pass runs. HIDDEN nodes are not drawn; their children are.
void CoDrawConditional(CoDatabase* database, int32_t render, int32_t lighting, int32_t style,
                       int32_t mode);
// The node under the pointer, or null. Selected nodes win over unselected ones. With makePath
// set the selection is updated: a hit's path goes to CoSelectionAddPath with the modifier
// (with keep set, a hit on the selected node of the current path only keeps it current); a
// miss clears it unless keep is set.
CoNode* CoDrawPickAll(CoDatabase* database, int32_t makePath, int32_t keep, int32_t modifier,
                      int32_t pickArgument);
// Binds the scene's lights again with the two-sided setting under the camera alone, unless it
// equals the setting applied last (0 once the lights are unbound).
void CoDrawTwoSidedLighting(CoDatabase* database, int32_t twoSided);
void CoDrawSetShadowMix(int32_t mix);

// Adjusts a range of scan lines to one field: parity -1 the whole frame (step 1); 0 the odd
// lines, 1 the even lines (step 2, the ends moved inward onto lines of the field). Any other
// parity is reported on standard error and draws the whole frame.
void CoDrawApplyFieldParity(int32_t parity, int32_t* first, int32_t* last, int32_t* step);

// The nodes of the walk running now, from its starting node down to the node being visited,
// and their number; 0 between walks. Either address may be null. The array stays valid while
// the visited node is drawn.
void CoDrawGetTraverseStack(int32_t* depth, CoNode*** stack);

// Empties the list (keeping its storage) and adds, once each, the layer numbers (0 and up) of
// the branch's nodes that are not HIDDEN and report their layers visible.
void CoDrawGetVisibleLayersNode(CoNode* node, CoIntList* list);
void CoDrawGetVisibleLayersAll(CoDatabase* database, CoIntList* list);

// Debug listings on standard output: the selection's paths and current node; a node, its flags,
// parents and children, then every child's dump in order; the graph from the root.
void CoSelectionDump(CoDatabase* database);
void CoNodeDump(CoNode* node);
void CoDatabaseDump(CoDatabase* database);
