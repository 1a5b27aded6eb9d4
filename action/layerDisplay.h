// Action's layer list as the menu shows it (drawing, picking and scrolling the rows of the
// layer list row), the icons scene nodes show in the schematic (shared ones by node type,
// a miniature of the layer picture for surfaces and textures) and a dump of the layer list
// for debugging. Main thread only; drawing needs a current window.
#pragma once

#include <cstddef>
#include <cstdint>

struct CoNode;
struct IconRecord;

// Index of the first layer row shown when the list is longer than the rows.
extern int16_t ActionLayerListTop;
constexpr int32_t ActionLayerListRows = 8;
constexpr float ActionLayerListLineHeight = 25.0f;
constexpr int32_t ActionIconHeight = 64;

// Reads the shared icons of axes, lights, face lists, polyhedra lists and shadows.
void ActionLoadIcons();
// Frees them at shut-down.
void ActionUnloadIcons();
// The shared icon of a node type, null for types that have none or when it could not be read.
IconRecord* ActionTypeIcon(int32_t type);

// Gives a surface or texture node an icon of its own named like it, held as the node's
// application data (replacing one made before), and builds its image.
void ActionIconCreate(CoNode* node);
// The node's own icon, null when it has none.
IconRecord* ActionIconGet(const CoNode* node);
// Has the node's own icon image built again before it is next drawn.
void ActionIconMarkRedraw(CoNode* node);
// Builds a marked icon's image from the picture of the node's first layer.
void ActionIconUpdate(CoNode* node);
// The node's schematic label: its name, its layer slots ("(-)" or the layer number from 1)
// and " (hidden)" for a hidden node.
void ActionIconLabel(CoNode* node, char* label, size_t size);
// The schematic draw callback of Action's nodes: the node's icon and label at x, y.
void ActionDrawIcon(CoNode* node, int32_t x, int32_t y);

// The layer list row: drawing in the row's canvas, the layer under the pointer (-1 none) and
// scrolling by four rows (only when the pool holds enough buffers to need it).
void ActionLayerListDisplay();
// The description of a layer row: front clip, its correction and frames, then the matte clip,
// its keyer, correction, animation and frames. 0 (and an empty text) when the slot has no
// recorded clips, so the row shows only its number; *colour becomes red when a clip is not
// bound at present and is otherwise left as the caller set it.
int32_t ActionLayerListDescribe(int16_t i, char* text, size_t size, uint32_t* colour);
int32_t ActionLayerListPick();
void ActionLayerUp();
void ActionLayerDown();
// The layer list's bindings and buffers on the standard output.
void ActionLayerDump();
