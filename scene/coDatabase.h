// The store of one scene: every node in creation order (the database order; index 0 is the
// root group "scene"), the camera the scene is looked at through, whether it is shown as a
// schematic, and the scene's selection. Nodes join only through CoDatabaseNewNode and leave
// only through CoNodeDispose; the root is PROTECTED and goes only in CoDatabaseClear.
//
// Every function takes the database first and does nothing, returning 0, null or -1, when it
// is null.
#pragma once

#include <cstdint>

#include "scene/coNode.h"
#include "scene/coPointerList.h"

struct ChCameraStruct;
struct CoSelection;

struct CoDatabase {
  CoNode* root;
  CoPointerList* nodes;     // of CoNode, creation order, root first
  int32_t schematic;        // 1 while shown in the schematic view
  ChCameraStruct* camera;   // of the view now showing the scene, not owned
  CoSelection* selection;   // owned
};

// (source node, copy) pairs of the branch copy running now, so that a node reached through
// two parents is copied once. Created by CoDatabaseInit; empty between copies.
extern CoPointerList* CoCopyPairs;

// Once at start-up, before any database exists; a second call keeps the first list.
void CoDatabaseInit();
// A database holding only its root, or null when memory is exhausted.
CoDatabase* CoDatabaseAllocate();
void CoDatabaseDispose(CoDatabase** database);
CoNode* CoDatabaseGetRoot(const CoDatabase* database);
int32_t CoDatabaseGetSize(const CoDatabase* database);
int32_t CoDatabaseCountNodes(const CoDatabase* database, int32_t type);
CoNode* CoDatabaseGetNode(const CoDatabase* database, int32_t index);
int32_t CoDatabaseGetIndexFromNode(const CoDatabase* database, const CoNode* node);
void CoDatabaseSetSchematic(CoDatabase* database, int32_t schematic);
void CoDatabaseSetCamera(CoDatabase* database, ChCameraStruct* camera);
ChCameraStruct* CoDatabaseGetCamera(const CoDatabase* database);
// Appends the node to the node list and hangs its channel group under the root's.
void CoDatabaseAddNode(CoDatabase* database, CoNode* node);
// Takes the node out of the node list and unhangs its channel group from its parent channel.
void CoDatabaseRemoveNode(CoDatabase* database, CoNode* node);
// Disposes every node, the root last, the node list and the selection.
void CoDatabaseClear(CoDatabase* database);
// A new node record in the database, placed in the schematic below the node last in database
// order and hung under the root; null when memory is exhausted.
CoNode* CoDatabaseNewNode(CoDatabase* database, const char* name, int32_t type, int32_t with3D);
// Places a new node in the schematic, links it under the root and adds it to the node list;
// nothing while the database has no root.
void CoDatabaseInsertNode(CoDatabase* database, CoNode* node);
// Links the child under the parent: appended, or inserted at index when append is 0 and index
// is below the child count. A child hanging only under the root leaves the root. 0 when
// refused: null nodes, a node under itself, a negative index, a child already there, the root
// as child, nodes of another database, no root.
int32_t CoDatabaseLinkChild(CoDatabase* database, CoNode* parent, CoNode* child, int32_t append,
                            int32_t index);
// Nonzero when linking the child under the parent would put the parent inside its own branch;
// links nothing, so the graph and the selection stay as they were.
int32_t CoDatabaseWouldCycle(CoDatabase* database, CoNode* parent, CoNode* child);

// The node's 3D record: a fresh one (mode 1, no picked part, empty slots), or a copy of the
// source's mode and of every slot but GetLayers, SetLayers, SetImages, DrawShadow and
// RenderShadow, with no picked part; null when memory is exhausted or the source is null.
CoNode3D* CoNode3DAllocate();
CoNode3D* CoNode3DCopy(const CoNode3D* source);
// All five words -1 / all five copied.
void CoPickRecordReset(CoPickRecord* record);
void CoPickRecordCopy(const CoPickRecord* record, CoPickRecord* destination);
