// The Batch node record, its kind table, its binding to the scene node, the per-kind resets
// and the classification every other part of Batch uses.
#include "action/batch_node.h"

#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "action/batch.h"
#include "action/batch_block.h"
#include "action/batch_edit.h"
#include "action/batch_graph.h"
#include "action/batch_params.h"
#include "scene/coDatabase.h"

namespace {

// CoNodeIOAddMethod takes a kind test that is handed only the node, so the code is fixed as a
// template argument and each kind has a plain function of its own.
template <int32_t Code>
int32_t IsKind(CoNode* node) {
  return BatchIsKindNode(node, Code);
}

// A bare node of the kind for the scene-file reader, which supplies the name, the children
// and the block: no ports, no reset. A port gets its picture icon, as one made in the editor
// does; the next display fills it from the clip its block names.
template <int32_t Code>
CoNode* CreateKind() {
  // The row is used without a null test because CreateKind is instantiated only by the rows of
  // BatchKinds, whose codes BatchGetKind knows.
  const BatchKind* kind = BatchGetKind(Code);
  CoNode* node = BatchNodeAllocate(CoNodeReadGetDatabase(), Code, "", kind->read, kind->write,
                                   kind->fromUI, kind->toUI, kind->reset, kind->process);
  // BatchGivePortIcon returns at once for an operator, so no kind test is needed here.
  if (node) BatchGivePortIcon(node);
  return node;
}

constexpr BatchPort Front{BATCH_FRONT_CLIP, "front"};
// Action has this as its only port, so of the four clip rows it is BatchClip2Reset that reaches
// it: slot 2 gives 15 - 1 + 2 = 16.
constexpr BatchPort Back{BATCH_BACK_CLIP, "back"};
constexpr BatchPort Matte{BATCH_MATTE_CLIP, "matte"};
// Same kind as a matte port, only the name differs. A search for kind 17, such as the one clip
// slot 3 makes, therefore finds the Keyer's key input too.
constexpr BatchPort KeyIn{BATCH_MATTE_CLIP, "keyin"};
// Fills the unused entries of a row. Its kind 0 is also the code of Quick Composite, so a loop
// over the ports must stop at portCount and cannot recognise the end by the kind.
constexpr BatchPort NoPort{0, nullptr};

// The parameter rows' copies of an operator kind (none for Negative and Monochrome).
struct KindUI {
  BNodeUIFunction fromUI, toUI;
};
constexpr KindUI UIOf(int32_t code) {
  switch (code) {
    case BATCH_QUICK_COMPOSITE: return {BatchQCompFromUI, BatchQCompToUI};
    case BATCH_POSTERISE: return {BatchLevelFromUI, BatchLevelToUI};
    case BATCH_OUTPUT: return {BatchOutputFromUI, BatchOutputToUI};
    case BATCH_LOGIC_OP: return {BatchLogicFromUI, BatchLogicToUI};
    case BATCH_KEYER: return {BatchKeyerFromUI, BatchKeyerToUI};
    case BATCH_FLIP: return {BatchFlipFromUI, BatchFlipToUI};
    case BATCH_FILTER: return {BatchSetupFromUI, BatchFilterToUI};
    case BATCH_COLOURED: return {BatchColourFromUI, BatchColourToUI};
    case BATCH_CC: return {BatchSetupFromUI, BatchCCToUI};
    case BATCH_AUTO_MATTE: return {BatchAutoFromUI, BatchAutoToUI};
    case BATCH_ACTION: return {BatchSetupFromUI, BatchActionToUI};
    // Negative and Monochrome end here, so a caller has to test an operator's fromUI and toUI for
    // null first.
    default: return {nullptr, nullptr};
  }
}

template <int32_t Code>
constexpr BatchKind Operator(const char* name, const char* label, const char* baseName,
                             const char* icon, int32_t portCount, BatchPort a, BatchPort b,
                             BatchPort c, BNodeReadFunction read, BNodeWriteFunction write,
                             BNodeResetFunction reset, BNodeProcessFunction process) {
  // The values go to the fields of BatchKind by position. Since fromUI and toUI have the same
  // type, exchanging them would still compile, so their order here must follow the struct.
  return {Code,  name,  label, baseName, icon,    portCount,    {a, b, c},
          read,  write, UIOf(Code).fromUI, UIOf(Code).toUI, reset, process,
          IsKind<Code>, CreateKind<Code>};
}

template <int32_t Code>
constexpr BatchKind Port(const char* name) {
  // The null baseName is never formatted into a name, because BatchGetUniqueNodeName refuses codes
  // above 12. A port made with its operator takes its name from the operator's row instead.
  return {Code,
          name,
          nullptr,
          nullptr,
          nullptr,
          0,
          {NoPort, NoPort, NoPort},
          BatchClipBNodeRead,
          BatchClipBNodeWrite,
          BatchClipFromUI,
          BatchClipToUI,
          BatchClipReset,
          BatchClipProcess,
          IsKind<Code>,
          CreateKind<Code>};
}

// The kind's setup name default: the node's own name, cut to the field.
void SetupNameFromNode(BNode* bnode, const CoNode* node) {
  const char* name = CoNodeGetName(node);
  // strncpy adds no terminator when the source fills the count: a name of 1023 bytes or more takes
  // up bytes 0 to 1022, and the next line closes it at 1023.
  std::strncpy(bnode->setupName, name ? name : "", BatchSetupNameSize - 1);
  bnode->setupName[BatchSetupNameSize - 1] = '\0';
  bnode->setupNameSet = BatchSetupNameDefault;
}

void EndReset(BNode* bnode, CoNode* node) {
  // Set directly because the walk below turns only done into dirty. A node at missing (2) thus
  // goes to dirty (1) when it is reset, while a missing node above it stays missing. The walk
  // starts at the node itself, so its icon is marked as well.
  bnode->state = BATCH_STATE_DIRTY;
  BatchMarkDirtyParents(node);
}

// Marks the node and everything reached from it through children or parents, once each.
void MarkReached(CoNode* start, bool upwards) {
  std::unordered_set<const CoNode*> seen;
  std::vector<CoNode*> stack;
  if (start) stack.push_back(start);
  while (!stack.empty()) {
    CoNode* node = stack.back();
    stack.pop_back();
    // A node reached over two paths is pushed twice, and the second copy is dropped here. The same
    // test ends the walk if the links ever form a loop.
    if (!seen.insert(node).second) continue;
    // A node without a BNode gets no marks, but the walk still continues through it.
    if (BNode* bnode = BatchGetBNode(node)) {
      if (bnode->state == BATCH_STATE_DONE) bnode->state = BATCH_STATE_DIRTY;
      bnode->iconDirty = 1;
    }
    const int32_t n = upwards ? CoNodeGetNumParents(node) : CoNodeGetNumChildren(node);
    for (int32_t i = 0; i < n; ++i) {
      CoNode* next = upwards ? CoNodeGetParent(node, i) : CoNodeGetChild(node, i);
      if (next) stack.push_back(next);
    }
  }
}

}  // namespace

// BatchGetKind finds a row by position, so the rows must stay in code order with the four ports
// straight after Action. Negative and Monochrome have no parameters and a null reset, so resetting
// them through ResetNode leaves their state and marks as they were.
const BatchKind BatchKinds[BatchKindCount] = {
    Operator<BATCH_QUICK_COMPOSITE>("QuickComposite", "Quick Composite", "qcomp",
                                    "BatchQuickComp", 3, Front, Back, Matte, BatchQCompBNodeRead,
                                    BatchQCompBNodeWrite, BatchQCompReset, BatchQCompProcess),
    Operator<BATCH_POSTERISE>("Posterise", "Posterise", "post", "BatchPosterize", 1, Front,
                              NoPort, NoPort, BatchLevelBNodeRead, BatchLevelBNodeWrite,
                              BatchLevelReset, BatchLevelProcess),
    Operator<BATCH_OUTPUT>("Output", "Output", "output", "BatchOutput", 1, Front, NoPort, NoPort,
                           BatchOutputBNodeRead, BatchOutputBNodeWrite, BatchOutputReset, BatchOutputProcess),
    Operator<BATCH_NEGATIVE>("Negative", "Negative", "neg", "BatchNegative", 1, Front, NoPort,
                             NoPort, BatchPlainBNodeRead, BatchPlainBNodeWrite, nullptr, BatchNegativeProcess),
    Operator<BATCH_MONOCHROME>("Monochrome", "Monochrome", "mono", "BatchMono", 1, Front, NoPort,
                               NoPort, BatchPlainBNodeRead, BatchPlainBNodeWrite, nullptr,
                               BatchMonoProcess),
    Operator<BATCH_LOGIC_OP>("LogicOp", "Logic Ops", "logic", "BatchLogicOp", 2, Front, Back,
                             NoPort, BatchLogicBNodeRead, BatchLogicBNodeWrite, BatchTypeReset, BatchLogicProcess),
    Operator<BATCH_KEYER>("Keyer", "Keyer", "keyer", "BatchKeyer", 3, Front, Back, KeyIn,
                          BatchKeyerBNodeRead, BatchKeyerBNodeWrite, BatchKeyerReset, BatchKeyerProcess),
    Operator<BATCH_FLIP>("Flip", "Flip", "flip", "BatchFlip", 1, Front, NoPort, NoPort,
                         BatchFlipBNodeRead, BatchFlipBNodeWrite, BatchTypeReset, BatchFlipProcess),
    Operator<BATCH_FILTER>("Filter", "Filter", "filter", "BatchFilter", 1, Front, NoPort, NoPort,
                           BatchFilterBNodeRead, BatchFilterBNodeWrite, BatchSetupReset,
                           BatchFilterProcess),
    Operator<BATCH_COLOURED>("Coloured", "Coloured Frame", "col", "BatchColour", 0, NoPort,
                             NoPort, NoPort, BatchColourBNodeRead, BatchColourBNodeWrite,
                             BatchColourReset, BatchColourProcess),
    Operator<BATCH_CC>("CC", "Colour Correct", "cc", "BatchCorrect", 3, Front, Back, Matte,
                       BatchCCBNodeRead, BatchCCBNodeWrite, BatchSetupReset, BatchCCProcess),
    Operator<BATCH_AUTO_MATTE>("AutoMatte", "Auto Matte", "auto", "BatchAutoMatte", 1, Front,
                               NoPort, NoPort, BatchAutoBNodeRead, BatchAutoBNodeWrite,
                               BatchAutoReset, BatchAutoProcess),
    Operator<BATCH_ACTION>("Action", "Action", "action", "BatchAction", 1, Back, NoPort, NoPort,
                           BatchActionBNodeRead, BatchActionBNodeWrite, BatchSetupReset,
                           BatchActionProcess),
    Port<BATCH_FRONT_CLIP>("FrontClip"),
    Port<BATCH_BACK_CLIP>("BackClip"),
    Port<BATCH_MATTE_CLIP>("MatteClip"),
    Port<BATCH_DISP_CLIP>("DispClip"),
};

const BatchKind* BatchGetKind(int32_t code) {
  if (code >= BATCH_QUICK_COMPOSITE && code <= BATCH_ACTION) return &BatchKinds[code];
  // The ports follow the 13 operators without the gap in the codes: 15 gives row 15 - 15 + 12 + 1
  // = 13, and 18 gives row 16.
  if (code >= BATCH_FRONT_CLIP && code <= BATCH_DISP_CLIP)
    return &BatchKinds[code - BATCH_FRONT_CLIP + BATCH_ACTION + 1];
  return nullptr;
}

BNode* BatchGetBNode(const CoNode* node) {
  // kindRecord is untyped, so the node type is what allows the cast below; the other functions
  // here reach the record through this one.
  if (!node || node->type != CO_NODE_BATCH) return nullptr;
  return static_cast<BNode*>(node->kindRecord);
}

CoNode* BatchNodeAllocate(CoDatabase* database, int32_t kind, const char* name,
                          BNodeReadFunction read, BNodeWriteFunction write,
                          BNodeUIFunction fromUI, BNodeUIFunction toUI, BNodeResetFunction reset,
                          BNodeProcessFunction process) {
  // Tested before anything is allocated, so a refused code leaves nothing to undo.
  if (!BatchGetKind(kind)) {
    std::printf("BatchNodeAllocate: Error, unknown node %d\n", kind);
    return nullptr;
  }
  CoNode* node = CoNodeAllocate(database, name ? name : "", CO_NODE_BATCH, 0);
  if (!node) return nullptr;
  // Zero-filling gives an empty setup name, BatchSetupNameDefault and zero parameters. The kind's
  // real defaults, such as Output's end frame of 100, come only with its reset. The dispose hook
  // releases the record with free, so it has to come from the malloc family.
  auto* bnode = static_cast<BNode*>(std::calloc(1, sizeof(BNode)));
  if (!bnode) {
    CoNodeDispose(&node);
    return nullptr;
  }
  bnode->kind = kind;
  // Zero would mean done, and a node that was never processed would pass for finished.
  bnode->state = BATCH_STATE_DIRTY;
  bnode->iconDirty = 1;
  // Zero could be taken for a frame holding a result; -1 says there is none.
  bnode->frame = -1;
  bnode->read = read;
  bnode->write = write;
  bnode->fromUI = fromUI;
  bnode->toUI = toUI;
  bnode->reset = reset;
  bnode->process = process;
  // From here on the node owns the record, and the dispose hook set next releases it.
  node->kindRecord = bnode;
  node->disposeHook = BatchNodeDisposeHook;
  node->copyHook = BatchNodeCopyHook;
  node->readSpecificsHook = BatchNodeReadSpecifics;
  node->writeSpecificsHook = BatchNodeWriteSpecifics;
  CoNodeSetDrawSchematicCallback(node, BatchNodeDraw);
  return node;
}

void BatchNodeDisposeHook(CoNode* node) {
  if (!node) return;
  // free accepts null, so a node without a record needs no test. Clearing the pointer afterwards
  // makes BatchGetBNode answer null, and a second call finds nothing to free.
  std::free(BatchGetBNode(node));
  node->kindRecord = nullptr;
}

int32_t BatchNodeReadSpecifics(CoNode* node, FILE* file) {
  BNode* bnode = BatchGetBNode(node);
  if (!bnode) return 0;
  if (bnode->read) bnode->read(bnode, node, file);
  return 1;
}

int32_t BatchNodeWriteSpecifics(CoNode* node, FILE* file) {
  BNode* bnode = BatchGetBNode(node);
  if (!bnode) return 0;
  if (bnode->write) bnode->write(bnode, file);
  return 1;
}

void BatchRegisterNodeKinds() {
  // Every kind must be listed once. The array has a fixed size, so an entry left out would become
  // 0 and register Quick Composite a second time.
  static constexpr int32_t Order[BatchKindCount] = {
      BATCH_OUTPUT,     BATCH_MONOCHROME, BATCH_NEGATIVE,   BATCH_COLOURED,   BATCH_LOGIC_OP,
      BATCH_FLIP,       BATCH_AUTO_MATTE, BATCH_POSTERISE,  BATCH_CC,         BATCH_KEYER,
      BATCH_FILTER,     BATCH_QUICK_COMPOSITE, BATCH_ACTION, BATCH_FRONT_CLIP, BATCH_BACK_CLIP,
      BATCH_MATTE_CLIP, BATCH_DISP_CLIP};
  for (int32_t code : Order) {
    const BatchKind* kind = BatchGetKind(code);
    CoNodeIOAddMethod(kind->name, kind->recognise, kind->create);
  }
}

int32_t BatchIsKindNode(const CoNode* node, int32_t kind) {
  const BNode* bnode = BatchGetBNode(node);
  return bnode && bnode->kind == kind ? 1 : 0;
}

int32_t BatchIsBatchNode(const CoNode* node) {
  const BNode* bnode = BatchGetBNode(node);
  // The range also covers 13 and 14, but BatchNodeAllocate makes no node with those codes.
  return bnode && bnode->kind >= 0 && bnode->kind <= BATCH_DISP_CLIP ? 1 : 0;
}

int32_t BatchIsPortNode(const CoNode* node) {
  const BNode* bnode = BatchGetBNode(node);
  return bnode && bnode->kind >= BATCH_FRONT_CLIP && bnode->kind <= BATCH_DISP_CLIP ? 1 : 0;
}

int32_t BatchGetOperator(CoNode* node, CoNode** op, BNode** opBNode) {
  CoNode* found = nullptr;
  BNode* record = BatchGetBNode(node);
  if (record && !BatchIsPortNode(node)) {
    found = node;
  } else if (record) {
    // Only the first parent counts. If it is no Batch node, found stays null and the function
    // answers 0.
    CoNode* parent = CoNodeGetParent(node, 0);
    record = BatchIsBatchNode(parent) ? BatchGetBNode(parent) : nullptr;
    if (record) found = parent;
  }
  if (op) *op = found;
  if (opBNode) *opBNode = found ? record : nullptr;
  return found ? 1 : 0;
}

int32_t BatchFindChildOfKind(CoNode* node, int32_t kind, CoNode** child, BNode** childBNode) {
  const int32_t n = CoNodeGetNumChildren(node);
  for (int32_t i = 0; i < n; ++i) {
    CoNode* candidate = CoNodeGetChild(node, i);
    BNode* record = BatchGetBNode(candidate);
    // One test ends the walk for a null child, a child without a record and a match; the return
    // value below tells the match from the other two. Asked for kind 17, a Keyer with ports 15, 16
    // and 17 stops at i = 2.
    if (!candidate || !record || record->kind == kind) {
      if (child) *child = candidate;
      if (childBNode) *childBNode = record;
      return candidate && record ? 1 : 0;
    }
  }
  // Unlike the stops above, this leaves both outputs untouched, so callers that read them
  // afterwards should set them to null beforehand.
  return 0;
}

void BatchMarkDirty(CoNode* node) { MarkReached(node, false); }

// Follows the flow of the picture: from a port to its operator, then to the ports that operator
// feeds, and so on.
void BatchMarkDirtyParents(CoNode* node) { MarkReached(node, true); }

void BatchOutputReset(BNode* bnode, CoNode* node) {
  if (!bnode) return;
  bnode->param.output = {0, 1, 100};
  EndReset(bnode, node);
}

void BatchColourReset(BNode* bnode, CoNode* node) {
  if (!bnode) return;
  // All three colour bytes are 255, which is white.
  bnode->param.coloured = {0, 0x00FFFFFFu};
  EndReset(bnode, node);
}

void BatchTypeReset(BNode* bnode, CoNode* node) {
  if (!bnode) return;
  // LogicOp and Flip can share this reset because both keep their choice in typed.Type, and 0 is
  // valid for either.
  bnode->param.typed.Type = 0;
  EndReset(bnode, node);
}

void BatchAutoReset(BNode* bnode, CoNode* node) {
  if (!bnode) return;
  bnode->param.autoMatte = {0.0f, 255.0f, 100.0f};
  EndReset(bnode, node);
}

void BatchLevelReset(BNode* bnode, CoNode* node) {
  if (!bnode) return;
  bnode->param.posterise = {0, 2};
  EndReset(bnode, node);
}

void BatchQCompReset(BNode* bnode, CoNode* node) {
  if (!bnode) return;
  // Both gains at 100 percent, no inversion and matte type 0.
  bnode->param.quickComposite = {100.0f, 100.0f, 0, 0};
  EndReset(bnode, node);
}

void BatchSetupReset(BNode* bnode, CoNode* node) {
  if (!bnode) return;
  // Drops the name of a setup file, if one was set, and returns to the node's own name.
  SetupNameFromNode(bnode, node);
  EndReset(bnode, node);
}

void BatchKeyerReset(BNode* bnode, CoNode* node) {
  if (!bnode) return;
  SetupNameFromNode(bnode, node);
  bnode->param.typed.Type = 0;
  EndReset(bnode, node);
}

void BatchClipReset(BNode* bnode, CoNode* node) {
  if (!bnode) return;
  BNodeClip& clip = bnode->param.clip;
  clip.clipId.host = 0;
  std::strcpy(clip.clipName, "None");
  // The port lets go of its result frame here; the operator resets leave frame alone and only mark
  // the state dirty.
  bnode->frame = -1;
  clip.clipOffset = 0;
  clip.clipSet = 0;
  bnode->iconDirty = 1;
  EndReset(bnode, node);
}
