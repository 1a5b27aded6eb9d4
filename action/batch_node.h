// The Batch node record: every node of a Batch graph is a scene node of type CO_NODE_BATCH
// whose kind record is a BNode. Operators (kind codes 0 to 12) compute a picture from their
// inputs; ports (15 to 18) stand for one input of an operator and read a desktop clip or the
// result of the operator below them.
//
// Graph shape: an operator's children are its ports; a port's first parent is the operator
// whose input it is, and its only child, when it has one, the operator whose result it passes
// on. Nodes that are nobody's input hang under the database's root.
#pragma once

#include <cstdint>
#include <cstdio>

#include "model/po_base.h"
#include "scene/coNode.h"
#include "scene/coNodeIO.h"

struct BNode;

enum BatchKindCode : int32_t {
  BATCH_QUICK_COMPOSITE = 0,
  BATCH_POSTERISE = 1,
  BATCH_OUTPUT = 2,
  BATCH_NEGATIVE = 3,
  BATCH_MONOCHROME = 4,
  BATCH_LOGIC_OP = 5,
  BATCH_KEYER = 6,
  BATCH_FLIP = 7,
  BATCH_FILTER = 8,
  BATCH_COLOURED = 9,
  BATCH_CC = 10,
  BATCH_AUTO_MATTE = 11,
  BATCH_ACTION = 12,
  // 13 and 14 belong to no kind.
  BATCH_FRONT_CLIP = 15,
  BATCH_BACK_CLIP = 16,
  BATCH_MATTE_CLIP = 17,
  BATCH_DISP_CLIP = 18,
};

// Processing states.
enum BatchNodeState : int32_t {
  BATCH_STATE_DONE = 0,     // frame holds the result for the current frame number
  BATCH_STATE_DIRTY = 1,    // must be processed before its result is used
  BATCH_STATE_MISSING = 2,  // a clip or setup file was not found: processing stops here
};

// setupNameSet values: the setup name is only the node's own name, or names a setup file.
constexpr int32_t BatchSetupNameDefault = 0;
constexpr int32_t BatchSetupNameFile = 2;

constexpr int BatchSetupNameSize = 1024;
constexpr int BatchClipNameSize = 64;

// The six functions through which Batch reads, writes, edits, resets and renders a node
// without knowing its kind.
using BNodeReadFunction = int32_t (*)(BNode* bnode, CoNode* node, FILE* file);  // 0: bad word
using BNodeWriteFunction = int32_t (*)(BNode* bnode, FILE* file);
using BNodeUIFunction = void (*)(BNode* bnode, CoNode* node);  // fromUI, toUI
using BNodeResetFunction = void (*)(BNode* bnode, CoNode* node);
using BNodeProcessFunction = int32_t (*)(BNode* bnode, CoNode* node, int32_t frame);

// Kind parameters; the kinds overlay each other at the start of the parameter area.
struct BNodeOutput {
  int32_t LocalStartEnd;  // 1: rendered over its own frame range
  int32_t StartFrame;
  int32_t EndFrame;
};
struct BNodeColoured {
  int32_t Type;     // 0 to 6
  uint32_t colour;  // red bits 0-7, green 8-15, blue 16-23
};
struct BNodeTyped {  // LogicOp (0 to 4), Flip (0 to 2), Keyer (0 to 1)
  int32_t Type;
};
struct BNodeAutoMatte {
  float Min;
  float Max;
  float Gain;
};
struct BNodePosterise {
  int32_t Type;   // 0 to 2
  int32_t Level;  // number of levels
};
struct BNodeQuickComposite {
  float Front;     // gains in percent
  float Back;
  int32_t Invert;  // flag
  int32_t Type;    // matte type, 0 to 2
};
struct BNodeClip {
  c_PbUId clipId;                   // a host of 0 means no identity
  char clipName[BatchClipNameSize]; // "None" when no clip
  int32_t clipOffset;               // frames, signed
  int32_t clipSet;                  // 1 when the port names a clip
};
union BNodeParameters {
  BNodeOutput output;
  BNodeColoured coloured;
  BNodeTyped typed;
  BNodeAutoMatte autoMatte;
  BNodePosterise posterise;
  BNodeQuickComposite quickComposite;
  BNodeClip clip;
};

// One per Batch node, zero-filled when made, owned by its scene node.
struct BNode {
  int32_t kind;          // a BatchKindCode
  int32_t state;         // a BatchNodeState
  int32_t iconDirty;     // 1: the schematic icon must be rebuilt
  int32_t frame;         // frame-store frame of the result, -1 when none
  int32_t setupNameSet;  // BatchSetupNameDefault or BatchSetupNameFile
  char setupName[BatchSetupNameSize];
  BNodeParameters param;
  BNodeReadFunction read;
  BNodeWriteFunction write;
  BNodeUIFunction fromUI;
  BNodeUIFunction toUI;
  BNodeResetFunction reset;
  BNodeProcessFunction process;
};

// One row of the kind table.
struct BatchPort {
  int32_t kind;
  const char* name;
};
struct BatchKind {
  int32_t code;
  const char* name;      // the kind name of scene files
  const char* label;     // shown as the current node type; null for ports
  const char* baseName;  // of unique node names; null for ports
  const char* icon;      // schematic box image; null for ports
  int32_t portCount;
  BatchPort ports[3];    // made with the operator, in this order
  BNodeReadFunction read;
  BNodeWriteFunction write;
  BNodeUIFunction fromUI;
  BNodeUIFunction toUI;
  BNodeResetFunction reset;
  BNodeProcessFunction process;
  CoNodeIORecogniser recognise;  // the kind test
  CoNodeIOCreator create;        // a bare node of the kind in the database being read
};

constexpr int BatchKindCount = 17;
// By code: 0 to 12, then 15 to 18.
extern const BatchKind BatchKinds[BatchKindCount];
// The row of a kind code, or null for a code of no kind.
const BatchKind* BatchGetKind(int32_t code);

// The node's BNode, or null for a null node, a node of another type or one without record.
BNode* BatchGetBNode(const CoNode* node);

// A new node of type CO_NODE_BATCH without 3D part in the database, with a fresh BNode (state
// dirty, icon dirty, no frame) holding the kind and the six functions, the Batch dispose,
// read-specifics and write-specifics hooks and the schematic's draw callback. Null when the
// kind code is of no kind or memory is exhausted; then nothing stays behind.
CoNode* BatchNodeAllocate(CoDatabase* database, int32_t kind, const char* name,
                          BNodeReadFunction read, BNodeWriteFunction write,
                          BNodeUIFunction fromUI, BNodeUIFunction toUI, BNodeResetFunction reset,
                          BNodeProcessFunction process);

// The node hooks: the dispose hook frees the BNode; the specifics hooks answer 0 for a node
// without BNode, else call the record's read or write (when set) and answer 1 whatever it
// returned, so that a bad word inside a block does not stop the scene file.
void BatchNodeDisposeHook(CoNode* node);
int32_t BatchNodeReadSpecifics(CoNode* node, FILE* file);
int32_t BatchNodeWriteSpecifics(CoNode* node, FILE* file);

// Registers the seventeen kinds with the scene file, in the order Batch files expect.
void BatchRegisterNodeKinds();

// Classification.
int32_t BatchIsKindNode(const CoNode* node, int32_t kind);
int32_t BatchIsBatchNode(const CoNode* node);  // kind 0 to 18
int32_t BatchIsPortNode(const CoNode* node);   // kind 15 to 18
// An operator is its own operator; a port's is its first parent, which must be a Batch node.
// 1 with both outputs set, else 0 with both null.
int32_t BatchGetOperator(CoNode* node, CoNode** op, BNode** opBNode);
// The first child of the kind, in child order: 1 with both outputs set. The walk stops with 0
// at a child without BNode, the outputs then holding that child and null; 0 also when no
// child matches.
int32_t BatchFindChildOfKind(CoNode* node, int32_t kind, CoNode** child, BNode** childBNode);

// Dirty marks: state done becomes dirty (missing stays) and the icon is marked, for the node
// and every node below it, or every node above it through the parent lists (what depends on
// it). Each node is visited once however many paths reach it.
void BatchMarkDirty(CoNode* node);
void BatchMarkDirtyParents(CoNode* node);

// The per-kind resets: the kind's defaults, state dirty, then BatchMarkDirtyParents.
void BatchOutputReset(BNode* bnode, CoNode* node);
void BatchColourReset(BNode* bnode, CoNode* node);
void BatchTypeReset(BNode* bnode, CoNode* node);  // LogicOp and Flip
void BatchAutoReset(BNode* bnode, CoNode* node);
void BatchLevelReset(BNode* bnode, CoNode* node);
void BatchQCompReset(BNode* bnode, CoNode* node);
void BatchSetupReset(BNode* bnode, CoNode* node);  // CC, Filter and Action
void BatchKeyerReset(BNode* bnode, CoNode* node);
// A port names no clip: the identity's host word 0 (the other two words stay), "None", no
// frame, offset 0, icon dirty.
void BatchClipReset(BNode* bnode, CoNode* node);
