// The parameter rows of the Batch node kinds: their values, defaults, and the copies between
// the rows and the current node in both directions.
#include "action/batch_params.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "action/batch.h"
#include "action/batch_graph.h"
#include "scene/coSelection.h"

namespace {
// Only the integer members are set here and the float ones stay zero from the `{}`; FloatField
// does the opposite. A row must therefore be read through the member its helper filled.
constexpr NumericRecord IntField(int32_t value, int32_t min, int32_t max) {
  NumericRecord r{};
  r.Value = value, r.Min = min, r.Max = max, r.Step = 1.0f;
  return r;
}
constexpr NumericRecord FloatField(float value, float min, float max) {
  NumericRecord r{};
  r.FloatValue = value, r.FloatMin = min, r.FloatMax = max, r.Step = 1.0f;
  return r;
}
}  // namespace

int32_t BatchOutputLocalValue = 0;
// Each row is limited on its own, so start may exceed end. BatchProcess settles that when the
// local flag is 1: start 50 with end 20 renders frame 20 alone.
NumericRecord BatchOutputStartNumeric = IntField(1, 1, 100000),
              BatchOutputEndNumeric = IntField(100, 1, 100000);
int32_t BatchFlipTypeValue = 0;
NumericRecord BatchAutoMinNumeric = FloatField(0.0f, 0.0f, 255.0f),
              BatchAutoMaxNumeric = FloatField(255.0f, 0.0f, 255.0f),
              BatchAutoGainNumeric = FloatField(100.0f, 0.0f, 100000.0f);
int32_t BatchPostTypeValue = 0;
NumericRecord BatchPostLevelNumeric = IntField(2, 1, 255);
// Front and back are percentages: BatchQCompProcess divides them by 100, so the default 100 gives
// a factor of 1.0 and -10000 gives -100.0.
NumericRecord BatchQCompFrontNumeric = FloatField(100.0f, -10000.0f, 10000.0f),
              BatchQCompBackNumeric = FloatField(100.0f, -10000.0f, 10000.0f);
int32_t BatchQCompInvertValue = 0;
int32_t BatchQCompTypeValue = 0;
int32_t BatchKeyTypeValue = 0;

char BatchCCSetupName[BatchSetupFieldSize] = "";
char BatchKeyerSetupName[BatchSetupFieldSize] = "";
char BatchFilterSetupName[BatchSetupFieldSize] = "";
char BatchActionSetupName[BatchSetupFieldSize] = "";

namespace {

// The clip slot (0 to 3) of a port kind, or -1.
int32_t SlotOf(int32_t kind) {
  // This relies on the four port kinds having consecutive values. ClipSlotChanged goes the other
  // way by adding the slot to BATCH_FRONT_CLIP, so the two must agree.
  return kind >= BATCH_FRONT_CLIP && kind <= BATCH_DISP_CLIP ? kind - BATCH_FRONT_CLIP : -1;
}

// SetupToUI and SetupResetMenus write through the result without testing it, so they may be called
// for these four kinds only.
char* SetupField(int32_t kind) {
  switch (kind) {
    case BATCH_CC: return BatchCCSetupName;
    case BATCH_KEYER: return BatchKeyerSetupName;
    case BATCH_FILTER: return BatchFilterSetupName;
    case BATCH_ACTION: return BatchActionSetupName;
    default: return nullptr;
  }
}

// "None (name)", cut to the field: the name alone may fill a whole field.
void ShowNoSetup(char* field, const char* name) {
  // The text is built at full length and cut afterwards. A name of 1023 characters keeps its first
  // 1017 after the six of "None (", and the closing bracket is lost.
  const std::string text = std::string("None (") + name + ")";
  std::snprintf(field, BatchSetupFieldSize, "%s", text.c_str());
}

// The field shows the setup file the node names, or the default name it would save under.
void SetupToUI(const BNode* bnode) {
  char* field = SetupField(bnode->kind);
  // The flag decides, not the name, which is filled in either case. Named() makes the same test
  // when processing, so a name shown in brackets is one for which no setup file is read.
  if (bnode->setupNameSet != BatchSetupNameDefault)
    std::snprintf(field, BatchSetupFieldSize, "%s", bnode->setupName);
  else
    ShowNoSetup(field, bnode->setupName);
}

void SetupResetMenus(int32_t kind) { ShowNoSetup(SetupField(kind), BatchModule.nodeName); }

}  // namespace

void BatchOutputFromUI(BNode* bnode, CoNode* node) {
  // The braces fill the struct by position, so the values must stay in its member order: flag,
  // start, end. The other brace assignments below depend on their structs in the same way.
  bnode->param.output = {BatchOutputLocalValue, BatchOutputStartNumeric.Value,
                         BatchOutputEndNumeric.Value};
  // BatchProcessOne skips the work of a node whose state is done, so without this mark the new
  // values would not reach the picture.
  BatchMarkDirtyParents(node);
}
// Copying towards the rows marks nothing dirty: showing a node does not change its result.
void BatchOutputToUI(BNode* bnode, CoNode*) {
  BatchOutputLocalValue = bnode->param.output.LocalStartEnd;
  BatchOutputStartNumeric.Value = bnode->param.output.StartFrame;
  BatchOutputEndNumeric.Value = bnode->param.output.EndFrame;
}

void BatchColourFromUI(BNode* bnode, CoNode* node) {
  // The colour is stored whatever the type, though BatchColourProcess uses it only when the type
  // is not 1 to 6. Switching to bars and back keeps it.
  bnode->param.coloured = {BatchModule.colourType, BatchModule.colour};
  BatchMarkDirtyParents(node);
}
void BatchColourToUI(BNode* bnode, CoNode*) {
  BatchModule.colourType = bnode->param.coloured.Type;
  BatchModule.colour = bnode->param.coloured.colour;
}

void BatchLogicFromUI(BNode* bnode, CoNode* node) {
  bnode->param.typed.Type = BatchModule.logicOpType;
  BatchMarkDirtyParents(node);
}
void BatchLogicToUI(BNode* bnode, CoNode*) { BatchModule.logicOpType = bnode->param.typed.Type; }

void BatchFlipFromUI(BNode* bnode, CoNode* node) {
  // The title index is stored as it is, counted from 0. BatchFlipProcess adds 1 for the kernel, so
  // index 2 is passed as 3.
  bnode->param.typed.Type = BatchFlipTypeValue;
  BatchMarkDirtyParents(node);
}
void BatchFlipToUI(BNode* bnode, CoNode*) { BatchFlipTypeValue = bnode->param.typed.Type; }

void BatchAutoFromUI(BNode* bnode, CoNode* node) {
  bnode->param.autoMatte = {BatchAutoMinNumeric.FloatValue, BatchAutoMaxNumeric.FloatValue,
                            BatchAutoGainNumeric.FloatValue};
  BatchMarkDirtyParents(node);
}
void BatchAutoToUI(BNode* bnode, CoNode*) {
  BatchAutoMinNumeric.FloatValue = bnode->param.autoMatte.Min;
  BatchAutoMaxNumeric.FloatValue = bnode->param.autoMatte.Max;
  BatchAutoGainNumeric.FloatValue = bnode->param.autoMatte.Gain;
}

void BatchLevelFromUI(BNode* bnode, CoNode* node) {
  // The type chooses which kernel argument gets the level and which gets 256. With level 8, type 1
  // passes 8 and 256, type 2 passes 256 and 8, and type 0 passes 8 twice.
  bnode->param.posterise = {BatchPostTypeValue, BatchPostLevelNumeric.Value};
  BatchMarkDirtyParents(node);
}
void BatchLevelToUI(BNode* bnode, CoNode*) {
  BatchPostTypeValue = bnode->param.posterise.Type;
  BatchPostLevelNumeric.Value = bnode->param.posterise.Level;
}

void BatchQCompFromUI(BNode* bnode, CoNode* node) {
  bnode->param.quickComposite = {BatchQCompFrontNumeric.FloatValue,
                                 BatchQCompBackNumeric.FloatValue, BatchQCompInvertValue,
                                 BatchQCompTypeValue};
  BatchMarkDirtyParents(node);
}
void BatchQCompToUI(BNode* bnode, CoNode*) {
  BatchQCompFrontNumeric.FloatValue = bnode->param.quickComposite.Front;
  BatchQCompBackNumeric.FloatValue = bnode->param.quickComposite.Back;
  BatchQCompInvertValue = bnode->param.quickComposite.Invert;
  BatchQCompTypeValue = bnode->param.quickComposite.Type;
}

void BatchKeyerFromUI(BNode* bnode, CoNode* node) {
  // Only the type is taken from the rows; the setup name is left alone. Type 0 makes the node's
  // result the matte, any other type the composite.
  bnode->param.typed.Type = BatchKeyTypeValue;
  BatchMarkDirtyParents(node);
}
void BatchKeyerToUI(BNode* bnode, CoNode*) {
  SetupToUI(bnode);
  BatchKeyTypeValue = bnode->param.typed.Type;
}

void BatchSetupFromUI(BNode*, CoNode* node) { BatchMarkDirtyParents(node); }
void BatchCCToUI(BNode* bnode, CoNode*) { SetupToUI(bnode); }
void BatchFilterToUI(BNode* bnode, CoNode*) { SetupToUI(bnode); }
void BatchActionToUI(BNode* bnode, CoNode*) { SetupToUI(bnode); }

void BatchClipFromUI(BNode* bnode, CoNode* node) {
  const int32_t slot = SlotOf(bnode->kind);
  if (slot < 0) return;
  BNodeClip& clip = bnode->param.clip;
  clip.clipId = BatchModule.clipId[slot];
  // The slot's name field is longer than the port's: a longer name is cut to fit.
  std::snprintf(clip.clipName, BatchClipNameSize, "%s", BatchModule.clipName[slot]);
  clip.clipOffset = BatchModule.clipOffset[slot].Value;
  clip.clipSet = BatchModule.clipLoaded[slot];
  // The lookup uses the name, identity and offset just copied, so it must follow them. At frame 12
  // with offset 5 it takes index 6, limited to the clip's frames. It can also set the port's state
  // to done, so the dirty mark comes after it.
  BatchGetClipFrame(bnode, node, BatchModule.frame.Value);
  bnode->iconDirty = 1;
  BatchMarkDirtyParents(node);
}

void BatchClipToUI(BNode* bnode, CoNode* node) {
  const int32_t slot = SlotOf(bnode->kind);
  if (slot < 0) return;
  if (CoNodeGetNumChildren(node) > 0) {
    // A port fed by an operator shows the operator, not the clip it would otherwise read.
    CoNode* op = CoNodeGetChild(node, 0);
    // BatchGetClipFrame likewise refuses a port as the child of a port. The slot then keeps what
    // it showed before.
    if (!op || !BatchGetBNode(op) || BatchIsPortNode(op)) return;
    std::snprintf(BatchModule.clipName[slot], BatchPathSize, "%s", CoNodeGetName(op));
    // The port's own clip fields are not touched, so its clip shows again once the operator is
    // gone and the port is copied to the rows.
    BatchModule.clipOffset[slot].Value = 0;
    BatchModule.clipHasInput[slot] = 1;
    BatchModule.clipId[slot].host = 0;
    BatchModule.clipLoaded[slot] = 0;
    return;
  }
  const BNodeClip& clip = bnode->param.clip;
  std::snprintf(BatchModule.clipName[slot], BatchPathSize, "%s", clip.clipName);
  // The slots are shared by all operators, so this path must also clear the input flag, or one set
  // for an earlier fed port would remain.
  BatchModule.clipHasInput[slot] = 0;
  BatchModule.clipOffset[slot].Value = clip.clipOffset;
  BatchModule.clipId[slot] = clip.clipId;
  BatchModule.clipLoaded[slot] = clip.clipSet;
}

// Only the rows change: no node is written or marked dirty. The values repeat the initialisers at
// the top, so a default has to be changed in both places.
void BatchResetKindMenus(int32_t kind) {
  switch (kind) {
    case BATCH_QUICK_COMPOSITE:
      BatchQCompFrontNumeric.FloatValue = 100.0f;
      BatchQCompBackNumeric.FloatValue = 100.0f;
      BatchQCompInvertValue = 0;
      BatchQCompTypeValue = 0;
      break;
    case BATCH_POSTERISE:
      BatchPostTypeValue = 0;
      BatchPostLevelNumeric.Value = 2;
      break;
    case BATCH_OUTPUT:
      BatchOutputLocalValue = 0;
      BatchOutputStartNumeric.Value = 1;
      BatchOutputEndNumeric.Value = 100;
      break;
    case BATCH_LOGIC_OP: BatchModule.logicOpType = 0; break;
    case BATCH_FLIP: BatchFlipTypeValue = 0; break;
    case BATCH_COLOURED:
      // Type 0 makes BatchColourProcess fill the frame with the colour set here.
      BatchModule.colourType = 0;
      BatchModule.colour = 0x00FFFFFFu;
      break;
    case BATCH_AUTO_MATTE:
      BatchAutoMinNumeric.FloatValue = 0.0f;
      BatchAutoMaxNumeric.FloatValue = 255.0f;
      BatchAutoGainNumeric.FloatValue = 100.0f;
      break;
    case BATCH_KEYER:
      SetupResetMenus(kind);
      BatchKeyTypeValue = 0;
      break;
    case BATCH_FILTER:
    case BATCH_CC:
    case BATCH_ACTION: SetupResetMenus(kind); break;
    case BATCH_FRONT_CLIP:
    case BATCH_BACK_CLIP:
    case BATCH_MATTE_CLIP:
    case BATCH_DISP_CLIP: {
      const int32_t slot = SlotOf(kind);
      std::snprintf(BatchModule.clipName[slot], BatchPathSize, "%s", "None");
      BatchModule.clipOffset[slot].Value = 0;
      BatchModule.clipId[slot].host = 0;
      BatchModule.clipLoaded[slot] = 0;
      BatchModule.clipHasInput[slot] = 0;
      break;
    }
    default: break;
  }
}

void BatchResetAllMenus() {
  // No two kinds share a row, so the order has no effect, but a kind given a case above must be
  // listed here too or its rows keep their old values.
  static constexpr int32_t Order[] = {
      BATCH_FRONT_CLIP, BATCH_BACK_CLIP, BATCH_MATTE_CLIP,      BATCH_DISP_CLIP, BATCH_CC,
      BATCH_KEYER,      BATCH_FILTER,    BATCH_COLOURED,        BATCH_LOGIC_OP,
      BATCH_QUICK_COMPOSITE, BATCH_FLIP, BATCH_AUTO_MATTE,      BATCH_POSTERISE, BATCH_OUTPUT,
      BATCH_ACTION};
  for (int32_t kind : Order) BatchResetKindMenus(kind);
}

void BatchNodeParameterChanged() {
  CoNode* op = nullptr;
  BNode* bnode = nullptr;
  if (!BatchGetOperator(CoSelectionGetCurrentNode(BatchGraphDatabase()), &op, &bnode)) return;
  // The kind's function copies all its rows, not just the edited one. The rows must already hold
  // this node's values from toUI, or the unedited ones would overwrite it with another node's.
  if (bnode->fromUI) bnode->fromUI(bnode, op);
}

namespace {

// A clip slot's row changed: the current operator's port of that slot takes the slot.
void ClipSlotChanged(int32_t slot) {
  CoNode* op = nullptr;
  if (!BatchGetOperator(CoSelectionGetCurrentNode(BatchGraphDatabase()), &op, nullptr)) return;
  CoNode* port = nullptr;
  BNode* bnode = nullptr;
  // An operator without a port of this kind is left unchanged. Slot 2 looks for BATCH_FRONT_CLIP +
  // 2, which SlotOf turns back into 2 inside BatchClipFromUI.
  if (BatchFindChildOfKind(op, BATCH_FRONT_CLIP + slot, &port, &bnode) && bnode->fromUI)
    bnode->fromUI(bnode, port);
}

}  // namespace

// A row's action takes no argument, so each slot has its own function; names count from 1, slots
// from 0.
void BatchClip1Changed() { ClipSlotChanged(0); }
void BatchClip2Changed() { ClipSlotChanged(1); }
void BatchClip3Changed() { ClipSlotChanged(2); }
void BatchClip4Changed() { ClipSlotChanged(3); }
