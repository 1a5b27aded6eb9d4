// Editing the Batch graph: the current node and its menus, selection modes, adding, deleting
// and copying nodes, the parameter rows, the press in the schematic viewer and clip loading.
#include "action/batch_edit.h"

#include <sys/times.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "action/batch.h"
#include "action/batch_graph.h"
#include "action/batch_node.h"
#include "action/batch_params.h"
#include "action/batch_timeline.h"
#include "base/message.h"
#include "channels/chCamera.h"
#include "desktop/desktop.h"
#include "model/libclip.h"
#include "platform/irisgl/gl.h"
#include "scene/coDatabase.h"
#include "scene/coEditor.h"
#include "scene/coEditorDraw.h"
#include "scene/coEditorManip.h"
#include "scene/coNode.h"
#include "scene/coSchematic.h"
#include "scene/coSelection.h"
#include "shell/cursor.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"

// Menu rows and pen presses act on the current node of the editor's scene database, and nearly all
// of them end by calling BatchShowCurrentNode, which reloads the shared BatchModule state from
// that node, and then MenuDisplay. Values go the other way through a node's own fromUI callback. A
// port counts as part of its operator, so most steps first resolve the current node with Owner.
// The order matters: clipHasInput and clipsToLoad describe the node shown last, so a node has to
// be selected and shown before clips are loaded for it. The clock, the clip pick and the operator
// editors are reached through replaceable pointers.
long (*BatchClickTicks)() = [] { return long(times(nullptr)); };
BatchNodeEditors BatchEditors;
// The mask holds one bit per port slot, so 5 asks for the front and matte clips. The answer only
// tells whether something was picked; BatchLoadClips then reads the clips themselves through
// RoleClip.
int32_t (*BatchPickClips)(int16_t mask, int16_t flags) = [](int16_t mask, int16_t flags) -> int32_t {
  return ClipSelect(mask, flags) != nullptr ? 1 : 0;
};

namespace {

constexpr int MessageConfirm = 663;
// Counted in ticks of times(), so 0.3 seconds where the system counts 100 ticks a second. It
// limits each pen change on its own, not the whole double click.
constexpr long DoubleClickTicks = 30;
constexpr int16_t CursorBusy = 0, CursorWork = 1, CursorAfterPreview = -3;
constexpr int32_t EditModeNone = 0, EditModeSelect = 1;

BatchState& S() { return BatchModule; }
CoDatabase* Database() { return CoEditorGetDatabase(BatchModule.editor); }
CoNode* Current() { return CoSelectionGetCurrentNode(Database()); }

CoNode* Owner(CoNode* node) {
  CoNode* op = nullptr;
  return BatchGetOperator(node, &op, nullptr) ? op : nullptr;
}

// The port slot (0 to 3) of a port kind, -1 for any other code.
int32_t SlotOf(int32_t kind) {
  // Relies on the four port kinds having consecutive codes in the order front, back, matte, disp.
  // The slot indexes the clip arrays of BatchModule and is also the bit number in a clip mask;
  // adding BATCH_FRONT_CLIP turns it back into a kind.
  return kind >= BATCH_FRONT_CLIP && kind <= BATCH_DISP_CLIP ? kind - BATCH_FRONT_CLIP : -1;
}

// Takes a null operator, so the result of Owner can be passed on unchecked. Null also comes back
// when the operator has no port of that kind.
CoNode* PortOf(CoNode* op, int32_t kind) {
  CoNode* port = nullptr;
  return op && BatchFindChildOfKind(op, kind, &port, nullptr) ? port : nullptr;
}

// Moves the panel's values into the node through its callback; ToUI is the reverse. A kind without
// the callback is passed over.
void FromUI(CoNode* node) {
  if (BNode* bnode = BatchGetBNode(node); bnode && bnode->fromUI) bnode->fromUI(bnode, node);
}
void ToUI(CoNode* node) {
  if (BNode* bnode = BatchGetBNode(node); bnode && bnode->toUI) bnode->toUI(bnode, node);
}

// Selects the node along the path from the root through first parents.
void SelectAlongFirstPath(CoDatabase* database, CoNode* node) {
  if (CoSelectionPath* path = CoSelectionMakePath(node)) {
    // An appended path is left to the database's selection; only an empty one is disposed of here.
    if (CoSelectionGetPathSize(path) > 0) CoSelectionAppendPath(database, path);
    else CoSelectionDisposePath(&path);
  }
}

// One path to the node through the given parent, then up through first parents to the root.
void SelectThroughParent(CoDatabase* database, CoNode* parent, CoNode* node) {
  CoSelectionPath* path = CoSelectionAllocatePath();
  if (!path) return;
  CoNode* root = CoDatabaseGetRoot(database);
  // The path is built from the bottom up. For a node C under B under A under the root, the edges
  // go in as B-C, A-B, root-A, and the loop stops once the parent is the root.
  CoSelectionAddEdgeToPath(path, parent, node, 1);
  // The graph has no cycles; the bound only guards against a damaged one.
  for (int32_t steps = CoDatabaseGetSize(database); parent && parent != root && steps > 0; --steps) {
    CoNode* above = CoNodeGetParent(parent, 0);
    if (!above) break;
    CoSelectionAddEdgeToPath(path, above, parent, 0);
    parent = above;
  }
  if (CoSelectionGetPathSize(path) > 0) CoSelectionAppendPath(database, path);
  else CoSelectionDisposePath(&path);
}

// The pen is up (down false) or down (down true) within the double-click time.
bool PenWithin(bool down) {
  // The clock starts anew on each call, and the pen is read before the time is checked, so a pen
  // already in the wanted position answers at once.
  const long start = BatchClickTicks();
  for (;;) {
    if ((PointerRead() != 0) == down) return true;
    if (BatchClickTicks() - start > DoubleClickTicks) return false;
  }
}

void Preview() {
  CursorChange(CursorBusy);
  BatchPreview();
  CoEditorCallExposeCallback(S().editor, 1, 1);
  CursorChange(CursorAfterPreview);
}

void OpenEditor(CoNode* op) {
  const BNode* bnode = BatchGetBNode(op);
  void (*open)() = nullptr;
  const char* menu = nullptr;
  if (bnode && bnode->kind == BATCH_CC) open = BatchEditors.correct, menu = "Colour";
  else if (bnode && bnode->kind == BATCH_KEYER) open = BatchEditors.keyer, menu = "Keyer";
  else if (bnode && bnode->kind == BATCH_ACTION) open = BatchEditors.action, menu = "Action";
  // Also taken when the kind has an editor but its BatchEditors entry is null.
  if (!open) {
    ringbell();
    return;
  }
  if (bnode->kind == BATCH_CC) CursorChange(CursorBusy);
  open();
  PushMenuByName(menu);
  MenuDisplay();
}

// The clip pick runs on the page its caller opened: without a current node there is nothing
// to pick for, and the page closes again.
void NoClipPick() {
  ringbell();
  PushMenu(-1);
  MenuDisplay();
}

// Clips for one port without input, or for every port of an operator that needs one.
void LoadClipsFor(CoNode* node) {
  const BNode* bnode = BatchGetBNode(node);
  if (!bnode) return;
  if (BatchIsPortNode(node)) {
    if (CoNodeGetNumChildren(node) > 0) {
      ringbell();
      return;
    }
    // The page has to be pushed before BatchLoadClips, which closes one page on every way out.
    PushMenuByName("ClipSelect");
    MenuDisplay();
    // A matte port is slot 2 and gives mask 4.
    BatchLoadClips(1 << SlotOf(bnode->kind));
    return;
  }
  // This flag belongs to the node shown last, not to the argument, so the caller must already have
  // selected and shown this operator or one of its ports, as BatchPointerControl does.
  if (!S().clipsToLoad) {
    ringbell();
    return;
  }
  PushMenuByName("ClipSelect");
  MenuDisplay();
  BatchLoadClipAll();
}

void OffsetChange(int32_t kind) { FromUI(PortOf(Owner(Current()), kind)); }

void ToggleHide(int32_t kind) {
  CoNode* op = Owner(Current());
  if (!BatchIsKindNode(op, BATCH_CC)) return;
  CoNode* port = PortOf(op, kind);
  if (!port) return;
  if (CoNodeCompareFlag(port, SCHEMATIC_HIDDEN)) CoNodeUnFlag(port, SCHEMATIC_HIDDEN);
  else CoNodeFlag(port, SCHEMATIC_HIDDEN);
  // Showing or hiding an input changes what the operator works from, so what lies above the port
  // is marked dirty.
  BatchMarkDirtyParents(port);
  // Makes the operator current even if the port was, so that a port just hidden does not stay the
  // current node.
  BatchSelectNode(op, S().selectType);
  BatchShowCurrentNode();
  MenuDisplay();
}

ClipRecord* RoleClip(int32_t slot) {
  switch (slot) {
    case 0: return FrontClipPtr;
    case 1: return BackClipPtr;
    case 2: return MatteClipPtr;
    default: return EffectClipPtr;
  }
}

}  // namespace

void BatchShowCurrentNode() {
  BatchState& s = S();
  // Cleared before the early return, so with no current operator there are no clips to load, while
  // the name, kind and panel keep their last values.
  s.clipsToLoad = 0;
  CoNode* current = Current();
  s.selected = current ? 1 : 0;
  CoNode* op = Owner(current);
  if (!op) return;
  const BNode* opBNode = BatchGetBNode(op);
  const BatchKind* kind = BatchGetKind(opBNode->kind);
  std::snprintf(s.curNode, sizeof s.curNode, "%s", kind && kind->label ? kind->label : "");
  // Inputs without a port count as hidden.
  bool backHidden = true, matteHidden = true;
  for (int32_t i = 0; i < CoNodeGetNumChildren(op); ++i) {
    CoNode* port = CoNodeGetChild(op, i);
    if (!BatchIsPortNode(port)) continue;
    // The port's callback runs before clipHasInput is tested, so the test sees whatever it stores
    // there.
    ToUI(port);
    const bool hidden = CoNodeCompareFlag(port, SCHEMATIC_HIDDEN) != 0;
    const int32_t kind = BatchGetBNode(port)->kind;
    const int32_t slot = SlotOf(kind);
    if (slot >= 0 && s.clipHasInput[slot] == 0) s.clipsToLoad = 1;
    if (kind == BATCH_BACK_CLIP) backHidden = hidden;
    if (kind == BATCH_MATTE_CLIP) matteHidden = hidden;
  }
  // Done after the loop so that it overrides what the port callbacks stored for a hidden input.
  if (backHidden) s.clipHasInput[1] = 0;
  if (matteHidden) s.clipHasInput[2] = 0;
  if (opBNode->kind == BATCH_CC) {
    s.clip2IsHidden = backHidden ? 1 : 0;
    s.clip3IsHidden = matteHidden ? 1 : 0;
  }
  ToUI(op);
  // A current node of another kind shows its kind's panel; the kinds without parameters
  // show the clip slots.
  if (opBNode->kind != s.panelKind) {
    s.panelKind = opBNode->kind;
    const bool plain = s.panelKind == BATCH_NEGATIVE || s.panelKind == BATCH_MONOCHROME;
    s.subMenu = plain ? int32_t(BATCH_FRONT_CLIP) : s.panelKind;
  }
  // Both are set together so that BatchNodeTypeChange does not take this for a choice made by the
  // user.
  s.nodeType = s.previousNodeType = opBNode->kind;
  const char* name = CoNodeGetName(op);
  std::snprintf(s.nodeName, sizeof s.nodeName, "%s", name ? name : "");
}

// Selects around the operator that owns the node and answers the top of the selection: the root
// for the connected and all modes, otherwise the operator. BatchPointerControl hands that answer
// to the move.
CoNode* BatchSelectNode(CoNode* node, int32_t mode) {
  CoDatabase* database = node ? CoNodeGetDatabase(node) : Database();
  // Comes before the operator is looked up, so a press on empty space clears the selection and
  // answers null.
  CoSelectionDeselectAll(database);
  CoNode* op = Owner(node);
  if (!op) return nullptr;
  CoNode* root = CoDatabaseGetRoot(database);
  switch (mode) {
    case BATCH_SELECT_BRANCH:
      BatchVisitNodes(op, 0, [database](CoNode* n) { SelectAlongFirstPath(database, n); });
      break;
    case BATCH_SELECT_CONNECTED:
      BatchVisitNodes(op, 1, [database, root](CoNode* n) {
        if (n != root) SelectAlongFirstPath(database, n);
      });
      break;
    case BATCH_SELECT_ALL:
      BatchVisitNodes(root, 0, [database, root](CoNode* n) {
        if (n != root) SelectAlongFirstPath(database, n);
      });
      break;
    default:
      // An operator feeding two parents gets one path through each, so it is selected in both
      // places; its ports follow with one path each.
      for (int32_t i = 0; i < CoNodeGetNumParents(op); ++i)
        if (CoNode* parent = CoNodeGetParent(op, i)) SelectThroughParent(database, parent, op);
      for (int32_t i = 0; i < CoNodeGetNumChildren(op); ++i) {
        CoNode* port = CoNodeGetChild(op, i);
        if (BatchIsPortNode(port)) SelectAlongFirstPath(database, port);
      }
      break;
  }
  // The node passed in becomes current, which may be a port although the selection was built for
  // its operator. CURRENT is taken off the whole database first so that one node alone carries it.
  CoSelectionSetCurrentNode(database, node);
  CoNodeUnFlagAll(database, CURRENT);
  CoNodeFlag(node, CURRENT);
  return mode == BATCH_SELECT_CONNECTED || mode == BATCH_SELECT_ALL ? root : op;
}

void BatchNodeCopyHook(CoNode* source, CoNode* copy) {
  const BNode* from = BatchGetBNode(source);
  if (!from || !copy || copy->type != CO_NODE_BATCH) return;
  copy->drawSchematicCallback = source->drawSchematicCallback;
  // The copy gets a record of its own, so later edits do not reach the source. If the allocation
  // fails, the copy keeps a null kindRecord.
  auto* bnode = static_cast<BNode*>(std::malloc(sizeof(BNode)));
  copy->kindRecord = bnode;
  if (!bnode) return;
  *bnode = *from;
  if (BatchIsPortNode(copy)) {
    // A port fed by an operator loses its frame and its done state, so the copy is processed
    // again. A port without input keeps both, since its loaded clip is still valid for the copy.
    if (CoNodeGetNumChildren(source) > 0) {
      bnode->frame = -1;
      if (bnode->state == BATCH_STATE_DONE) bnode->state = BATCH_STATE_DIRTY;
    }
    BatchGivePortIcon(copy);
    return;
  }
  char name[BatchSetupNameSize];
  std::snprintf(name, sizeof name, "%s", CoNodeGetName(copy) ? CoNodeGetName(copy) : "");
  BatchGetUniqueNodeName(bnode->kind, name, 0);
  CoNodeSetName(copy, name, 1);
  bnode->frame = -1;
  if (bnode->state == BATCH_STATE_DONE) bnode->state = BATCH_STATE_DIRTY;
  // Must follow the renaming: a default setup name follows the copy's new unique name, while a
  // name that was set stays the same as the source's.
  if (bnode->setupNameSet == BatchSetupNameDefault)
    std::snprintf(bnode->setupName, sizeof bnode->setupName, "%s", CoNodeGetName(copy));
}

// ---- rows ----

void BatchAddNodeRow() {
  BatchState& s = S();
  CoNode* node = BatchAddNode(s.nodeType);
  if (!node) return;
  BatchSelectNode(node, BATCH_SELECT_NODE);
  // This affects later presses only; the new node itself was selected alone just above.
  if (s.autoSelect) s.selectType = BATCH_SELECT_CONNECTED, s.moveType = 1;
  BatchShowCurrentNode();
  MenuDisplay();
}

void BatchDelNode() {
  MessageDisplay(MessageConfirm, "Delete");
  if (!MenuCheckConfirm(nullptr)) return;
  // The delete takes every selected node's whole branch. A port outside them that such an
  // operator feeds is unlinked without the hierarchy callback: it is marked first as an unlink
  // would mark it, and gives up that operator's frame, so that the redraw after the delete
  // and the next processing look its input up again.
  CoDatabase* database = Database();
  CoNodeUnFlagAll(database, MARKED);
  for (int32_t k = 0; k < CoSelectionGetNum(database); ++k)
    CoNodeFlagChildren(CoSelectionGetLastNodeFromPath(CoSelectionGetPath(database, k)), MARKED);
  // If operator A is deleted and a port of B outside the branch has A as child, that port is found
  // here. One marked child is enough.
  for (int32_t i = 0; i < CoDatabaseGetSize(database); ++i) {
    CoNode* port = CoDatabaseGetNode(database, i);
    if (!BatchIsPortNode(port) || CoNodeCompareFlag(port, MARKED)) continue;
    for (int32_t c = 0; c < CoNodeGetNumChildren(port); ++c)
      if (CoNodeCompareFlag(CoNodeGetChild(port, c), MARKED)) {
        BatchGetBNode(port)->frame = -1;
        BatchMarkDirtyParents(port);
        break;
      }
  }
  // The marks are only scratch for the search above and are cleared before the delete.
  CoNodeUnFlagAll(database, MARKED);
  CoEditorDoDeleteSelected(S().editor, 1);
  BatchShowCurrentNode();
  MenuDisplay();
  // A kind with no node left starts its numbering again; the root (node 0) is no Batch node.
  bool left[BatchKindIconCount] = {};
  for (int32_t i = 1; i < CoDatabaseGetSize(database); ++i) {
    const BNode* bnode = BatchGetBNode(CoDatabaseGetNode(database, i));
    if (bnode && bnode->kind >= 0 && bnode->kind < BatchKindIconCount) left[bnode->kind] = true;
  }
  char scratch[BatchSetupNameSize];
  // Called with 1 only to restart the numbering; the name it writes is ignored. Deleting the last
  // Keyer while a Colour node remains restarts the Keyer numbers alone.
  for (int32_t kind = 0; kind < BatchKindIconCount; ++kind)
    if (!left[kind]) BatchGetUniqueNodeName(kind, scratch, 1);
}

void BatchCopyNode() {
  BatchState& s = S();
  CoDatabase* database = Database();
  CoNode* root = CoDatabaseGetRoot(database);
  CoNode* top = Current();
  if (!top || !CoNodeCompareFlag(top, SELECTED)) return;
  // Climbs through selected first parents to find what to copy. With C current, its parent B
  // selected and B's parent A not, the branch from B is copied. The climb stops below the root.
  for (int32_t steps = CoDatabaseGetSize(database); top != root && steps > 0; --steps) {
    CoNode* parent = CoNodeGetParent(top, 0);
    if (!parent || parent == root || !CoNodeCompareFlag(parent, SELECTED)) break;
    top = parent;
  }
  CoNode* copy = CoNodeCopyBranch(top, 1);
  if (!copy) return;
  BatchSelectNode(copy, BATCH_SELECT_CONNECTED);
  if (s.autoSelect) s.selectType = BATCH_SELECT_CONNECTED, s.moveType = 1;
  BatchShowCurrentNode();
  MenuDisplay();
}

void BatchAutoSelectChange() {
  BatchState& s = S();
  // Switching auto select on changes nothing at once; the modes move when the next node is added
  // or copied.
  if (!s.autoSelect) s.selectType = BATCH_SELECT_BRANCH, s.moveType = 0;
}

void BatchNodeTypeChange() {
  BatchState& s = S();
  if (s.nodeType == s.previousNodeType) return;
  s.previousNodeType = s.nodeType;
  // Deselecting has to come first: with a current node, BatchShowCurrentNode would set nodeType
  // back to that node's kind and undo the choice.
  CoSelectionDeselectAll(Database());
  CoEditorCallExposeCallback(s.editor, 1, 1);
  BatchShowCurrentNode();
  MenuDisplay();
}

void BatchParameterChange() {
  NumericRecord &min = BatchAutoMinNumeric, &max = BatchAutoMaxNumeric;
  // The maximum wins. With maximum 5 and minimum 8 the minimum becomes 4; with maximum 0.5 and
  // minimum 2 it would be -0.5 and is held at 0.
  if (max.FloatValue < min.FloatValue) {
    min.FloatValue = max.FloatValue - 1.0f < 0.0f ? 0.0f : max.FloatValue - 1.0f;
    MenuUpdate(&min, 0);
  }
  NumericRecord &start = BatchOutputStartNumeric, &end = BatchOutputEndNumeric;
  // Here the end wins, and equal values are allowed, giving a range of one frame.
  if (end.Value < start.Value) {
    start.Value = end.Value;
    MenuUpdate(&start, 0);
  }
  // Comes last so that the corrected limits are already in place.
  BatchNodeParameterChanged();
}

void BatchColourChange(int32_t reason) {
  if (reason == 1) FromUI(Owner(Current()));
}

void BatchClip1OffsetChange() { OffsetChange(BATCH_FRONT_CLIP); }
void BatchClip2OffsetChange() { OffsetChange(BATCH_BACK_CLIP); }
void BatchClip3OffsetChange() { OffsetChange(BATCH_MATTE_CLIP); }
void BatchClip4OffsetChange() { OffsetChange(BATCH_DISP_CLIP); }
void BatchLoadClip1() { BatchLoadClips(1); }
void BatchLoadClip2() { BatchLoadClips(2); }
void BatchLoadClip3() { BatchLoadClips(4); }
void BatchLoadClip4() { BatchLoadClips(8); }

void BatchLoadClipAll() {
  const BatchState& s = S();
  CoNode* op = Owner(Current());
  if (!op) {
    NoClipPick();
    return;
  }
  int32_t mask = 0;
  // An operator whose front and matte ports lack input gives 1 + 4 = 5.
  for (int32_t slot = 0; slot < BatchPortSlots; ++slot)
    if (PortOf(op, BATCH_FRONT_CLIP + slot) && s.clipHasInput[slot] == 0) mask |= 1 << slot;
  BatchLoadClips(mask);
}

void BatchClip2ToggleHide() { ToggleHide(BATCH_BACK_CLIP); }
void BatchClip3ToggleHide() { ToggleHide(BATCH_MATTE_CLIP); }

void BatchLoadClips(int32_t mask) {
  BatchState& s = S();
  CoNode* op = Owner(Current());
  if (!op) {
    NoClipPick();
    return;
  }
  const bool picked = BatchPickClips(int16_t(mask), 2) != 0;
  // Closes the pick page whether or not something was picked.
  PushMenu(-1);
  ReelReDraw = 1;
  if (!picked) {
    MenuDisplay();
    return;
  }
  CursorChange(CursorWork);
  // The first pass puts the picked clips into the shared slots, and the second stores them in the
  // ports, whose callbacks take their values from the panel.
  for (int32_t slot = 0; slot < BatchPortSlots; ++slot) {
    if (!(mask & (1 << slot))) continue;
    ClipRecord* clip = RoleClip(slot);
    if (!clip || !clip->SoftClip) continue;
    const char* name = SoftClipGetName(clip->SoftClip, 0);
    std::snprintf(s.clipName[slot], sizeof s.clipName[slot], "%s", name && name[0] ? name : "Untitled");
    s.clipLoaded[slot] = SoftClipGetID(clip->SoftClip, &s.clipId[slot]) ? 1 : 0;
  }
  for (int32_t slot = 0; slot < BatchPortSlots; ++slot) {
    if (!(mask & (1 << slot))) continue;
    CoNode* port = PortOf(op, BATCH_FRONT_CLIP + slot);
    if (!port) continue;
    FromUI(port);
    // Set after the callback so that this is the state that stays.
    BatchGetBNode(port)->state = BATCH_STATE_DONE;
  }
  MenuDisplay();
}

// ---- the schematic viewer ----

int32_t BatchDoubleClick(CoNode* node) {
  const BatchState& s = S();
  if (!BatchGetBNode(node)) return 0;
  if (BatchIsPortNode(node)) {
    if (!s.doubleClickClip) return 0;
    switch (s.doubleClickClipType) {
      case 0: Preview(); break;
      case 1: OpenEditor(Owner(node)); break;
      // On a port, choice 2 loads clips for the whole operator and choice 3 for this port alone.
      case 2:
        if (CoNode* op = Owner(node)) LoadClipsFor(op);
        break;
      case 3: LoadClipsFor(node); break;
      default: break;
    }
    return 1;
  }
  if (!s.doubleClickProcess) return 0;
  switch (s.doubleClickProcessType) {
    case 0: Preview(); break;
    case 1: OpenEditor(node); break;
    case 2: LoadClipsFor(node); break;
    default: break;
  }
  return 1;
}

void BatchPointerControl() {
  BatchState& s = S();
  CoEditor* editor = s.editor;
  if (!editor) return;
  if (s.editType == 1) {
    CoEditorHandlePointerPress(editor);
    BatchShowCurrentNode();
    MenuDisplay();
    return;
  }
  CoDatabase* database = Database();
  CoEditorSetEditMode(editor, EditModeNone);
  CoNode* picked = CoSchematicPick(database, 0, 0, 0);
  MathVector world{};
  // The position is read before the redraw and the double-click wait, so a move starts from where
  // the pen was pressed.
  ChCameraGetMouseWorld(CoEditorGetCurrentCamera(editor), &world);
  CoNode* result = BatchSelectNode(picked, s.selectType);
  CoEditorCallExposeCallback(editor, 1, 1);
  BatchShowCurrentNode();
  // A double click: released, pressed and released again, each within the time, on the node
  // that the first press picked.
  bool doubleClick = false;
  // The tests stop at the first failure: a pen held down longer than the limit fails the first
  // one, and the press becomes a drag.
  if (picked && PenWithin(false) && PenWithin(true) && PenWithin(false))
    doubleClick = CoSchematicPick(database, 0, 0, 0) == picked;
  MenuDisplay();
  if (doubleClick && BatchDoubleClick(picked)) return;
  if (picked) {
    CoEditorSetEditMode(editor, EditModeSelect);
    // With moveType 1 the branch moves along with the picked node.
    const int32_t branch = s.moveType == 1 ? 1 : 0;
    CoEditorMovePicked(editor, picked, branch, branch, result, int16_t(world.x), int16_t(world.y));
    MenuDisplay();
  }
  // After a double click the last test has already seen the pen up, so there is no release left to
  // wait for.
  if (!doubleClick) PointerWaitOff();
}
