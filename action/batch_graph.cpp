// Batch node creation, unique names, the reset rows and the link rule of the graph.
#include "action/batch_graph.h"

#include <cstdio>
#include <unordered_set>
#include <vector>

#include "action/batch.h"
#include "action/batch_edit.h"
#include "action/batch_params.h"
#include "base/message.h"
#include "platform/irisgl/gl.h"
#include "scene/coEditor.h"
#include "scene/coSelection.h"
#include "shell/icon.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"

uint32_t BatchNodeNameCounters[BatchOperatorKindCount] = {1, 1, 1, 1, 1, 1, 1,
                                                          1, 1, 1, 1, 1, 1};

namespace {

constexpr int MessageBatchConfirm = 663;

bool IsOperator(const CoNode* node) {
  return BatchIsBatchNode(node) && !BatchIsPortNode(node);
}

// Whether target is node itself or lies below it.
bool Reaches(const CoNode* node, const CoNode* target) {
  std::unordered_set<const CoNode*> seen;
  std::vector<const CoNode*> stack{node};
  while (!stack.empty()) {
    const CoNode* at = stack.back();
    stack.pop_back();
    if (at == target) return true;
    if (!seen.insert(at).second) continue;
    for (int32_t i = 0; i < CoNodeGetNumChildren(at); ++i)
      if (const CoNode* child = CoNodeGetChild(at, i)) stack.push_back(child);
  }
  return false;
}

void DisposePortIcon(CoNode* node) {
  auto* icon = static_cast<IconRecord*>(CoNodeGetAppData(node));
  IconDispose(&icon);
}

void ResetNode(CoNode* node) {
  BNode* bnode = BatchGetBNode(node);
  if (bnode && bnode->reset) bnode->reset(bnode, node);
}

// Clip slot k (1 to 4) back to no clip, and the current operator's port of that slot reset.
void ClipReset(int32_t slot) {
  const int32_t portKind = BATCH_FRONT_CLIP - 1 + slot;
  BatchResetKindMenus(portKind);
  CoNode* op = nullptr;
  if (!BatchGetOperator(CoSelectionGetCurrentNode(BatchGraphDatabase()), &op, nullptr)) return;
  CoNode* port = nullptr;
  if (BatchFindChildOfKind(op, portKind, &port, nullptr)) ResetNode(port);
}

}  // namespace

CoDatabase* BatchGraphDatabase() { return CoEditorGetDatabase(BatchModule.editor); }

void BatchGivePortIcon(CoNode* port) {
  if (!BatchIsPortNode(port) || CoNodeGetAppData(port)) return;
  if (IconRecord* icon = IconAllocate("image"))
    CoNodeSetAppData(port, icon, nullptr, DisposePortIcon);
}

void BatchGetUniqueNodeName(int32_t kind, char* name, int32_t reset) {
  if (static_cast<uint32_t>(kind) >= BatchOperatorKindCount) {
    std::printf("BatchGetUniqueNodeName: Error, unknown node %d\n", kind);
    return;
  }
  if (reset == 1) BatchNodeNameCounters[kind] = 0;
  std::snprintf(name, BatchSetupNameSize, "%s%u", BatchGetKind(kind)->baseName,
                BatchNodeNameCounters[kind]++);
}

CoNode* BatchNodeCreate(CoDatabase* database, int32_t kind, const char* name,
                        BNodeReadFunction read, BNodeWriteFunction write, BNodeUIFunction fromUI,
                        BNodeUIFunction toUI, BNodeResetFunction reset,
                        BNodeProcessFunction process, const BatchPort* ports, int32_t portCount) {
  CoNode* op = BatchNodeAllocate(database, kind, name, read, write, fromUI, toUI, reset, process);
  if (!op) return nullptr;
  // Links made here are the graph's own and do not go through the link rule, which judges
  // only what the user links in the editor.
  std::vector<CoNode*> made;
  for (int32_t i = 0; i < portCount; ++i) {
    // A code of no kind gets no functions; the allocation then reports it and fails.
    static constexpr BatchKind NoKind{};
    const BatchKind* portKind = BatchGetKind(ports[i].kind);
    if (!portKind) portKind = &NoKind;
    CoNode* port = BatchNodeAllocate(database, ports[i].kind, ports[i].name, portKind->read,
                                     portKind->write, portKind->fromUI, portKind->toUI,
                                     portKind->reset, portKind->process);
    if (!port || !CoNodeAddChild(op, port)) {
      CoNodeDispose(&port);
      for (CoNode*& p : made) CoNodeDispose(&p);
      CoNodeDispose(&op);
      return nullptr;
    }
    made.push_back(port);
  }
  ResetNode(op);
  for (CoNode* port : made) {
    BNode* bnode = BatchGetBNode(port);
    if (bnode->fromUI) bnode->fromUI(bnode, port);
  }
  for (CoNode* port : made) {
    BatchGivePortIcon(port);
    BatchRebuildPortIcons(port);
  }
  return op;
}

CoNode* BatchAddNode(int32_t kind) {
  // The code is checked before anything changes, and the name is the kind's own: a refused
  // code neither uses up a name nor clears the rows.
  const BatchKind* record =
      static_cast<uint32_t>(kind) < BatchOperatorKindCount ? BatchGetKind(kind) : nullptr;
  if (!record) {
    std::printf("BatchAddNode: Error, unknown node %d\n", kind);
    return nullptr;
  }
  char* name = BatchModule.nodeName;
  BatchGetUniqueNodeName(kind, name, 0);
  BatchResetAllMenus();
  CoNode* op = BatchNodeCreate(BatchGraphDatabase(), kind, name, record->read, record->write,
                               record->fromUI, record->toUI, record->reset, record->process,
                               record->ports, record->portCount);
  if (op && kind == BATCH_CC) {
    CoNode* port = nullptr;
    if (BatchModule.clip2IsHidden && BatchFindChildOfKind(op, BATCH_BACK_CLIP, &port, nullptr))
      CoNodeFlag(port, SCHEMATIC_HIDDEN);
    if (BatchModule.clip3IsHidden && BatchFindChildOfKind(op, BATCH_MATTE_CLIP, &port, nullptr))
      CoNodeFlag(port, SCHEMATIC_HIDDEN);
  }
  return op;
}

int32_t BatchLinkCheck(CoEditor* /*editor*/, CoNode* parent, CoNode* child, int32_t mode) {
  BNode* parentB = BatchGetBNode(parent);
  BNode* childB = BatchGetBNode(child);
  if (!parentB || !childB) return 0;
  if (mode == 1) {
    if (IsOperator(parent) && BatchIsPortNode(child)) {
      ringbell();
      return 0;
    }
    parentB->iconDirty = 1;
    childB->iconDirty = 1;
    BatchMarkDirtyParents(parent);
    CoSelectionDeselectAll(CoNodeGetDatabase(parent));
    return 1;
  }
  // A link that would close a loop is refused here too, before any node is marked: the port
  // would otherwise be left showing the state of an operator it never receives.
  if (!BatchIsPortNode(parent) || CoNodeGetNumChildren(parent) != 0 || !IsOperator(child) ||
      Reaches(child, parent)) {
    ringbell();
    return 0;
  }
  parentB->iconDirty = 1;
  childB->iconDirty = 1;
  BatchMarkDirtyParents(parent);
  parentB->state = childB->state != BATCH_STATE_DONE ? BATCH_STATE_DIRTY : BATCH_STATE_DONE;
  return 1;
}

void BatchResetNode() {
  CoDatabase* database = BatchGraphDatabase();
  if (!CoSelectionGetCurrentNode(database)) return;
  MessageDisplay(MessageBatchConfirm, "Reset");
  if (!MenuCheckConfirm(nullptr)) return;
  const int32_t count = CoSelectionGetNum(database);
  for (int32_t i = 0; i < count; ++i) {
    CoNode* node = CoSelectionGetLastNodeFromPath(CoSelectionGetPath(database, i));
    if (!BatchGetBNode(node)) continue;
    if (!BatchIsPortNode(node)) {
      ResetNode(node);
      for (int32_t p = 0; p < CoNodeGetNumParents(node); ++p) {
        CoNode* parent = CoNodeGetParent(node, p);
        if (BatchIsPortNode(parent)) ResetNode(parent);
      }
    } else if (CoNodeGetNumChildren(node) == 0) {
      ResetNode(node);
    }
  }
  if (count > 0) {
    CoEditorCallExposeCallback(BatchModule.editor, 1, 1);
    // The panel takes the reset values: the next row edit writes the whole panel back.
    BatchShowCurrentNode();
    MenuDisplay();
  }
}

void BatchClip1Reset() { ClipReset(1); }
void BatchClip2Reset() { ClipReset(2); }
void BatchClip3Reset() { ClipReset(3); }
void BatchClip4Reset() { ClipReset(4); }
