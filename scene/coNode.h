// The node of the scene graph. Nodes live in a CoDatabase that owns one root group "scene";
// they form a directed acyclic graph in which a node may have several parents and keeps its
// children in order. Every node but the root has a parent, the root when nothing else holds
// it. The node is generic: a node kind fills the kind record, the hooks and, for nodes drawn in
// 3D, the operation slots of the node's CoNode3D record.
//
// Every operation takes the node (the drawing operations the camera, the database-wide ones
// the database) first and does nothing, returning 0, null or -1, when it is null. Refusal is a
// 0 result. Single-threaded: the MARKED walks and the branch copy must not nest.
#pragma once

#include <cstdint>
#include <cstdio>

#include "channels/chIO.h"
#include "channels/math.h"

struct ChannelStruct;
struct ChCameraStruct;
struct ChPathStruct;
struct CoDatabase;
struct CoNode;
struct CoPointerList;
struct CoSelectionPath;

// Node kinds.
enum CoNodeType : int32_t {
  CO_NODE_GROUP = 0,  // the root "scene" is a group
  CO_NODE_AXIS = 1,
  CO_NODE_LIGHT = 2,
  CO_NODE_SURFACE = 3,
  CO_NODE_PHLIST = 4,     // polyhedra list
  CO_NODE_FACELIST = 5,
  CO_NODE_BATCH = 7,
  CO_NODE_SHADOW = 8,
  CO_NODE_TEXTURE = 9,
};

// Node flag bits. 0x80 and 0x200 belong to the application, which sets and reads them.
constexpr int32_t SELECTED = 0x1;      // last node of a selection path
constexpr int32_t MARKED = 0x2;        // scratch mark of walks that visit a node once
constexpr int32_t HIDDEN = 0x4;        // not drawn, picked or asked for layers; children are
constexpr int32_t PROTECTED = 0x8;     // CoNodeDispose refuses the node (the root)
constexpr int32_t COLLAPSED = 0x10;    // the schematic folds the subtree
constexpr int32_t HANDLES = 0x20;      // kinds draw their parts and make them pickable
constexpr int32_t CURRENT = 0x40;      // last node of the current selection path
constexpr int32_t LIT = 0x100;         // the scene's lights are bound
constexpr int32_t CLEAR_DEPTH = 0x400; // the z-buffer is cleared before the node is drawn
constexpr int32_t OBJECT = 0x800;      // image-carrying kinds, selected by drawing modes 1, 2
constexpr int32_t NO_ICON = 0x1000;    // kinds leave out icons and editing outlines
constexpr int32_t SHADOW = 0x2000;     // drawn only in the shadow pass unless mixed
constexpr int32_t SCHEMATIC_HIDDEN = 0x4000;  // not shown in the schematic

// The flags a scene file keeps, by name: HIDDEN, SCHEMATIC_HIDDEN, then the END_OF_TABLE row.
extern const ChFlagTableEntry CoNodeFlagNames[3];

// A picked part: the part code (-1 none, the kind defines the others) and four words that
// locate it inside the kind.
struct CoPickRecord {
  int32_t part;
  int32_t handle;
  int32_t key;
  int32_t data[2];
};

// Node hooks, filled by the kind.
using CoNodeDisposeFunction = void (*)(CoNode* node);
using CoNodeCopyFunction = void (*)(CoNode* source, CoNode* copy);
using CoNodeFrameFunction = void (*)(CoNode* node, float frame);
using CoNodeReadFunction = int32_t (*)(CoNode* node, FILE* reader);
using CoNodeWriteFunction = int32_t (*)(CoNode* node, FILE* writer);
using CoNodeDrawSchematicFunction = void (*)(CoNode* node, int32_t x, int32_t y);
// Application hooks.
using CoNodeAppCopyFunction = void (*)(CoNode* source, CoNode* copy);
using CoNodeAppDisposeFunction = void (*)(CoNode* node);

// Operation slots of the 3D record.
using CoNodeGetLayersFunction = int32_t (*)(CoNode* node, int32_t layers[2], int32_t* visible);
using CoNodeSetLayersFunction = void (*)(CoNode* node, int32_t first, int32_t count,
                                         const int32_t* layers);
using CoNodeSetImagesFunction = void (*)(CoNode* node, int32_t first, int32_t count,
                                         void** images, const int32_t* alphaFlags);
using CoNodeGetMatrixFunction = void (*)(CoNode* node, MathMatrix matrix);
using CoNodeReservedFunction = void (*)(CoNode* node);
using CoNodeDrawFunction = void (*)(ChCameraStruct* camera, CoNode* node, const MathMatrix matrix,
                                    int32_t style);
using CoNodeRenderFunction = void (*)(ChCameraStruct* camera, CoNode* node,
                                      const MathMatrix matrix, int32_t option, int32_t field);
using CoNodeDrawShadowFunction = void (*)(ChCameraStruct* camera, CoNode* node,
                                          const MathMatrix matrix, int32_t mode, void* request);
using CoNodeRenderShadowFunction = void (*)(ChCameraStruct* camera, CoNode* node,
                                            const MathMatrix matrix, int32_t quick,
                                            int32_t field, void* request);
using CoNodePickFunction = int32_t (*)(ChCameraStruct* camera, CoNode* node,
                                       const MathMatrix matrix, int32_t pickArgument,
                                       CoPickRecord* picked);
using CoNodeSetPositionFunction = void (*)(CoNode* node, float x, float y, float z,
                                           int32_t setKey, float frame);
using CoNodeGetPositionFunction = void (*)(CoNode* node, float* x, float* y, float* z);
using CoNodeSetRotationFunction = void (*)(CoNode* node, float x, float y, float z,
                                           int32_t setKey, float frame);
using CoNodeGetRotationFunction = void (*)(CoNode* node, float* x, float* y, float* z);
using CoNodeSetPositionPartFunction = int32_t (*)(CoNode* node, float x, float y, float z,
                                                  const CoPickRecord* part, int32_t setKey,
                                                  float frame);
using CoNodeGetPositionPartFunction = int32_t (*)(CoNode* node, float* x, float* y, float* z,
                                                  const CoPickRecord* part);
using CoNodeDeletePartFunction = int32_t (*)(CoNode* node, const CoPickRecord* part, int32_t a,
                                             int32_t b);
using CoNodeGetMotionPathFunction = int32_t (*)(CoNode* node, const CoPickRecord* part,
                                                ChPathStruct** path, int32_t* handle,
                                                int32_t* keyIndex);
using CoNodeScaleAnimationFunction = void (*)(CoNode* node, float x, float y, float z);

// The 3D record: motion-path mode (nonzero: the position runs along a motion path, 0: through
// separate X, Y, Z channels), the part picked last and the 19 operation slots.
struct CoNode3D {
  int32_t motionPathMode = 1;
  CoPickRecord lastPicked{-1, -1, -1, {-1, -1}};  // no picked part
  CoNodeGetLayersFunction getLayers = nullptr;
  CoNodeSetLayersFunction setLayers = nullptr;
  CoNodeSetImagesFunction setImages = nullptr;
  CoNodeGetMatrixFunction getMatrix = nullptr;
  CoNodeReservedFunction reserved = nullptr;  // no operation calls it
  CoNodeDrawFunction draw = nullptr;
  CoNodeRenderFunction render = nullptr;
  CoNodeDrawShadowFunction drawShadow = nullptr;
  CoNodeRenderShadowFunction renderShadow = nullptr;
  CoNodePickFunction pick = nullptr;
  CoNodeSetPositionFunction setPosition = nullptr;
  CoNodeGetPositionFunction getPosition = nullptr;
  CoNodeSetRotationFunction setRotation = nullptr;
  CoNodeGetRotationFunction getRotation = nullptr;
  CoNodeSetPositionPartFunction setPositionPart = nullptr;
  CoNodeGetPositionPartFunction getPositionPart = nullptr;
  CoNodeDeletePartFunction deletePart = nullptr;
  CoNodeGetMotionPathFunction getMotionPath = nullptr;
  CoNodeScaleAnimationFunction scaleAnimation = nullptr;
};

struct CoNode {
  char* name;               // owned copy
  int32_t Number;           // identity linking nodes inside a scene file
  int32_t type;             // a CoNodeType
  int32_t flags;
  int16_t PosX, PosY;       // the node's box in the schematic
  void* kindRecord;         // owned by the kind
  CoDatabase* database;
  CoPointerList* parents;   // of CoNode
  CoPointerList* children;  // of CoNode, in order
  ChannelStruct* channel;   // group named like the node, owned
  CoNodeDisposeFunction disposeHook;
  CoNodeCopyFunction copyHook;
  CoNodeFrameFunction frameHook;
  CoNodeReadFunction readSpecificsHook;
  CoNodeWriteFunction writeSpecificsHook;
  CoNodeDrawSchematicFunction drawSchematicCallback;
  CoNode3D* node3D;         // owned, or null
  int32_t isPart;           // 1 while a part of one of its parents
  int32_t partOwner;        // index of that parent in parents, -1 when none
  void* appData;
  CoNodeAppCopyFunction appCopy;
  CoNodeAppDisposeFunction appDispose;
};

// Life cycle.
CoNode* CoNodeAllocate(CoDatabase* database, const char* name, int32_t type, int32_t with3D);
// Refuses a PROTECTED node: nothing happens and the handle stays.
void CoNodeDispose(CoNode** node);
// The node's descendants (with selectedOnly, only those reached through SELECTED children),
// then the node.
void CoNodeDisposeBranch(CoNode** node, int32_t selectedOnly);
// A node hanging under the root with the node's name, type, flags (but SELECTED, CURRENT,
// PROTECTED and MARKED: the copy is on no selection path), hooks and 3D slots, placed 20 right
// and 20 down; then the kind's and the application's copy functions run.
CoNode* CoNodeCopy(CoNode* node);
// Copies the branch, a node reached twice copied once; for the root each branch below it.
// Returns the copy of the top node (of the root's last child), or null.
CoNode* CoNodeCopyBranch(CoNode* node, int32_t selectedOnly);

// Accessors.
CoDatabase* CoNodeGetDatabase(const CoNode* node);
int32_t CoNodeGetType(const CoNode* node);
const char* CoNodeGetName(const CoNode* node);
// With replaceBlanks set, every white-space character of name becomes '_' in the caller's
// buffer first.
void CoNodeSetName(CoNode* node, char* name, int32_t replaceBlanks);
ChannelStruct* CoNodeGetChannel(const CoNode* node);
void CoNodeSetAppData(CoNode* node, void* data, CoNodeAppCopyFunction copy,
                      CoNodeAppDisposeFunction dispose);
void* CoNodeGetAppData(const CoNode* node);
void CoNodeSetDrawSchematicCallback(CoNode* node, CoNodeDrawSchematicFunction function);

// Graph.
int32_t CoNodeAddChild(CoNode* parent, CoNode* child);
int32_t CoNodeInsertChild(CoNode* parent, CoNode* child, int32_t index);
CoNode* CoNodeGetChild(const CoNode* node, int32_t index);
int32_t CoNodeFindChild(const CoNode* node, const CoNode* child);
int32_t CoNodeGetNumChildren(const CoNode* node);
void CoNodeRemoveChild(CoNode* node, int32_t index);
void CoNodeRemoveAllChildren(CoNode* node);
int32_t CoNodeReplaceChild(CoNode* node, int32_t index, CoNode* newChild);
int32_t CoNodeGetNumParents(const CoNode* node);
int32_t CoNodeFindParent(const CoNode* node, const CoNode* parent);
CoNode* CoNodeGetParent(const CoNode* node, int32_t index);

// Parts.
void CoNodeSetPart(CoNode* owner, CoNode* part);
CoNode* CoNodeGetPartOwner(const CoNode* node);

// Flags.
void CoNodeFlag(CoNode* node, int32_t mask);
void CoNodeUnFlag(CoNode* node, int32_t mask);
void CoNodeFlagAll(CoDatabase* database, int32_t mask);
void CoNodeUnFlagAll(CoDatabase* database, int32_t mask);
void CoNodeFlagChildren(CoNode* node, int32_t mask);
void CoNodeFlagParts(CoNode* node, int32_t mask);
void CoNodeFlagParents(CoNode* node, int32_t mask);
void CoNodeUnFlagChildren(CoNode* node, int32_t mask);
void CoNodeUnFlagParts(CoNode* node, int32_t mask);
void CoNodeUnFlagParents(CoNode* node, int32_t mask);
int32_t CoNodeCompareFlag(const CoNode* node, int32_t mask);
int32_t CoNodeCompareFlagChildren(const CoNode* node, int32_t mask);
int32_t CoNodeCompareFlagParents(const CoNode* node, int32_t mask);

// Kind hooks: the hook's result, 1 when the node has none.
int32_t CoNodeRead(CoNode* node, FILE* reader);
int32_t CoNodeWrite(CoNode* node, FILE* writer);

// Layers and images, through the 3D record's slots.
// Sets *visible to 0 (when given) and both layers to -1 first, even for a null node.
int32_t CoNodeGetLayers(CoNode* node, int32_t layers[2], int32_t* visible);
void CoNodeSetLayers(CoNode* node, int32_t first, int32_t count, const int32_t* layers);
// Every child's branch, from the last child to the first, then the node.
void CoNodeSetLayersBranch(CoNode* node, int32_t first, int32_t count, const int32_t* layers);
void CoNodeSetImages(CoNode* node, int32_t first, int32_t count, void** images,
                     const int32_t* alphaFlags);

// Matrices, row vectors (a point times the matrix). The identity for what is missing.
void CoNodeGetMatrix(CoNode* node, MathMatrix matrix);
// M(index) x ... x M(0) x M(root) along the path.
void CoNodeGetWorldMatrixIndex(CoDatabase* database, const CoSelectionPath* path, int32_t index,
                               MathMatrix matrix);
// Rz(n) Ry(n) Rx(n) ... Rz(0) Ry(0) Rx(0) from the nodes' angles, n = index.
void CoNodeGetWorldRotationIndex(CoDatabase* database, const CoSelectionPath* path,
                                 int32_t index, MathMatrix matrix);
void CoNodeGetWorldMatrix(CoDatabase* database, const CoSelectionPath* path, MathMatrix matrix);
void CoNodeGetCurrentWorldMatrix(CoDatabase* database, MathMatrix matrix);
void CoNodeGetCurrentWorldPosition(CoDatabase* database, float position[3]);

// Drawing and picking: 0 without the slot, else 1 once the slot ran (the z-buffer cleared
// first for a CLEAR_DEPTH node).
int32_t CoNodeDraw(ChCameraStruct* camera, CoNode* node, const MathMatrix matrix, int32_t style);
int32_t CoNodeRender(ChCameraStruct* camera, CoNode* node, const MathMatrix matrix,
                     int32_t option, int32_t field);
int32_t CoNodeDrawShadow(ChCameraStruct* camera, CoNode* node, const MathMatrix matrix,
                         int32_t mode, void* request);
int32_t CoNodeRenderShadow(ChCameraStruct* camera, CoNode* node, const MathMatrix matrix,
                           int32_t quick, int32_t field, void* request);
// The slot's result; a hit is also kept as the node's last picked part.
int32_t CoNodePick(ChCameraStruct* camera, CoNode* node, const MathMatrix matrix,
                   int32_t pickArgument, CoPickRecord* picked);
// Copies the last picked part out; 1 when its part code is not -1.
int32_t CoNodeGetLastPickedPart(const CoNode* node, CoPickRecord* picked);

// Positions, rotations (degrees) and animation.
int32_t CoNodeSetPosition(CoNode* node, float x, float y, float z, int32_t setKey, float frame);
// Without the slot the values become 0 and the result is 0.
int32_t CoNodeGetPosition(CoNode* node, float* x, float* y, float* z);
int32_t CoNodeSetRotation(CoNode* node, float x, float y, float z, int32_t setKey, float frame);
int32_t CoNodeGetRotation(CoNode* node, float* x, float* y, float* z);
int32_t CoNodeSetPositionPart(CoNode* node, float x, float y, float z, const CoPickRecord* part,
                              int32_t setKey, float frame);
int32_t CoNodeGetPositionPart(CoNode* node, float* x, float* y, float* z,
                              const CoPickRecord* part);
int32_t CoNodeGetMotionPath(CoNode* node, const CoPickRecord* part, ChPathStruct** path,
                            int32_t* handle, int32_t* keyIndex);
void CoNodeScaleAnimation(CoNode* node, float x, float y, float z);

// Gives the node's 3D record a kind's slots: the slots that `slots` holds, every other one
// empty; the record's mode and picked part stay. Nothing for a node without a 3D record.
void CoNode3DSetSlots(CoNode* node, const CoNode3D& slots);

// Motion path and parts.
// The address of the 3D record's first field, the motion-path mode word; null without one.
int32_t* CoNodeGetMotionPathPointer(CoNode* node);
void CoNodeSetMotionPathMode(CoNode* node, int32_t mode);
int32_t CoNodeGetMotionPathMode(const CoNode* node);
int32_t CoNodeDeletePart(CoNode* node, const CoPickRecord* part, int32_t a, int32_t b);

