// The schematic view of a node database: the scene drawn flat as a graph in the world
// coordinates of the database's camera, one unit per schematic position unit. Every node is a
// disc at (PosX, PosY) with its name, or the picture its draw-schematic callback draws; a line
// with a chevron at its middle runs from each parent to each child. The view also finds the
// node under the pointer and the link that a stroke crosses.
//
// What the view leaves out: a SCHEMATIC_HIDDEN node and the links into it; every node below a
// COLLAPSED one along first parents (links into that part end, dashed, at the folded node).
// A database without camera is neither drawn nor picked.
#pragma once

#include <cstdint>

#include "platform/irisgl/gl.h"

struct CoDatabase;
struct CoNode;

// The font of node names; null draws them in the raster font of the graphics layer.
void CoSchematicSetFontHandle(fmfonthandle font);
// 1 (the start): chevrons point from parent to child; 0: from child to parent.
void CoSchematicSetArrowsDown(int32_t down);

void CoSchematicDraw(CoDatabase* database);
// The node under the pointer, or null. With select set the selection follows the pick: a
// miss clears it (unless keep is set), a hit on a selected node with keep set only makes it
// current, any other hit selects the node; mode is the selection's extend flag.
CoNode* CoSchematicPick(CoDatabase* database, int32_t select, int32_t keep, int32_t mode);
// The first shown parent-to-child link, in database and child order, that the segment a-b
// crosses: its parent and its end (the child, or the folded node the child lies below); both
// null when none is crossed.
void CoSchematicParentIntersect(CoDatabase* database, const float a[2], const float b[2],
                                CoNode** parent, CoNode** child);
