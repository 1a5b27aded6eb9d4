// Editing the Batch graph in the schematic view: which node is current and what its menus
// show, selecting by mode, adding, deleting and copying nodes, the parameter rows, hiding the
// back and matte inputs of a colour correction, the press in the schematic viewer with its
// double click, and loading desktop clips into a node's ports.
//
// Rows that act on "the node" act on the owner of the current node: an operator is its own
// owner, a port's owner is the operator above it.
#pragma once

#include <cstdint>

struct CoNode;

// Fills the module's menu values from the current node and its ports.
void BatchShowCurrentNode();

// Selection modes of a pick.
enum BatchSelectMode : int32_t {
  BATCH_SELECT_NODE = 0,       // the owner along each of its paths, and its ports
  BATCH_SELECT_BRANCH = 1,     // the owner and every node below it
  BATCH_SELECT_CONNECTED = 2,  // every node joined to the owner, the root excepted
  BATCH_SELECT_ALL = 3,        // every node below the root
};
// Selects by the mode starting from the node, which becomes the current node. Returns the
// owner (modes 0 and 1) or the root (modes 2 and 3); null, with nothing selected, for a null
// node or one without owner.
CoNode* BatchSelectNode(CoNode* node, int32_t mode);

// The copy hook of every Batch node: the copy gets its own record and, for a port, its own
// icon; a copied operator gets a new name of its kind and no result yet.
void BatchNodeCopyHook(CoNode* source, CoNode* copy);

// Rows.
void BatchAddNodeRow();       // "BatchAddNode"
void BatchDelNode();          // "BatchDelNode"
void BatchCopyNode();         // "BatchCopyNode"
void BatchAutoSelectChange(); // "BatchAutoSelect"
void BatchNodeTypeChange();   // "BatchNodeType"
// The parameter rows ("BatchLogicOpType" ... "BatchKeyType"): the auto-matte and output
// ranges are kept in order, then the node takes the values.
void BatchParameterChange();
void BatchColourChange(int32_t reason);  // "BatchColour"
void BatchClip1OffsetChange();
void BatchClip2OffsetChange();
void BatchClip3OffsetChange();
void BatchClip4OffsetChange();
void BatchLoadClip1();
void BatchLoadClip2();
void BatchLoadClip3();
void BatchLoadClip4();
void BatchLoadClipAll();
void BatchClip2ToggleHide();
void BatchClip3ToggleHide();

// Lets the user pick desktop clips for the port slots in the mask (1 front, 2 back, 4 matte,
// 8 the displacement clip) and gives them to the owner's ports of those slots.
void BatchLoadClips(int32_t mask);

// The pointer-control function of the schematic viewer.
void BatchPointerControl();
// What a double click on the node does by the double-click settings: 1 when it acted.
int32_t BatchDoubleClick(CoNode* node);

// The desktop's clip selection, unless a test scripts it: non-zero when the user picked clips
// for the roles of the mask.
extern int32_t (*BatchPickClips)(int16_t mask, int16_t flags);

// The clock of the double-click waits, in ticks of 1/100 s: the system's by default.
extern long (*BatchClickTicks)();

// The node editors a double click opens on CC, Keyer and Action nodes, with the menu each
// pushes. The node-editor unit fills them in; while one is empty its kind rings the bell.
struct BatchNodeEditors {
  void (*correct)() = nullptr;
  void (*keyer)() = nullptr;
  void (*action)() = nullptr;
};
extern BatchNodeEditors BatchEditors;
