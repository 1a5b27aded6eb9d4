// The editor's one-shot commands, bound by its owner to menu items: selection, deletion,
// copying, layers, collapsing, hiding, reordering and resetting. Each keeps the curve editor's
// selection of channels in step with the scene's and asks the owner to redraw.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "channels/chEdit.h"
#include "channels/channel.h"
#include "scene/coDatabase.h"
#include "scene/coEditor.h"
#include "scene/coNode.h"
#include "scene/coSelection.h"

namespace {

CoNode* CurrentNode(CoEditor* e) { return CoSelectionGetCurrentNode(e->database); }

// The commands that change the scene leave the curve editor's undo copy equal to the result.
void BackupTwice(CoEditor* e) {
  CoEditorBackup(e);
  CoEditorBackup(e);
}

// Disposing nodes frees their channel groups; the curve editor must not keep one of them as
// its current channel, so a current channel no longer in its tree is dropped.
void ForgetDisposedChannel(CoEditor* e) {
  ChannelEditorStruct* ce = e->channelEditor;
  ChannelStruct* current = CeGetCurrentChannel(ce);
  if (!current) return;
  ChannelStruct* root = CeGetChannel(ce);
  for (ChannelStruct* c = root; c; c = ChGetNext(root, c, nullptr)) {
    if (c == current) return;
  }
  CeSetCurrentChannel(ce, nullptr);
}

// Sets or clears the bits on the node and, below it, on the children that are parts,
// recursively; each node once (MARKED), whatever state it was in, so that parts whose flag
// differs from their owner's are reached too.
void FlagPartsOnce(CoNode* node, int32_t mask, bool set) {
  if (CoNodeCompareFlag(node, MARKED)) return;
  CoNodeFlag(node, MARKED);
  if (set) {
    CoNodeFlag(node, mask);
  } else {
    CoNodeUnFlag(node, mask);
  }
  for (int32_t i = 0; i < CoNodeGetNumChildren(node); ++i) {
    CoNode* child = CoNodeGetChild(node, i);
    if (child->isPart) FlagPartsOnce(child, mask, set);
  }
}

void FlagParts(CoNode* node, int32_t mask, bool set) {
  CoNodeUnFlagAll(CoNodeGetDatabase(node), MARKED);
  FlagPartsOnce(node, mask, set);
  CoNodeUnFlagAll(CoNodeGetDatabase(node), MARKED);
}

// HIDDEN on the node and every descendant, each node once however many parents lead to it.
void HideBranchOnce(CoNode* node, bool hide) {
  if (CoNodeCompareFlag(node, MARKED)) return;
  CoNodeFlag(node, MARKED);
  if (hide) {
    CoNodeFlag(node, HIDDEN);
  } else {
    CoNodeUnFlag(node, HIDDEN);
  }
  for (int32_t i = 0; i < CoNodeGetNumChildren(node); ++i) {
    HideBranchOnce(CoNodeGetChild(node, i), hide);
  }
}

// Steps the selection until the current node has the type. Stepping never selects the root,
// so a type whose only node is the root is never reached: one pass through the database ends
// the search.
void SelectByType(CoEditor* e, int32_t type, void (*step)(CoEditor*)) {
  if (CoDatabaseCountNodes(e->database, type) == 0) return;
  const int32_t limit = CoDatabaseGetSize(e->database);
  int32_t steps = 0;
  CoNode* node = nullptr;
  do {
    step(e);
    ++steps;
    node = CurrentNode(e);
  } while (!(node && CoNodeGetType(node) == type) && steps < limit);
}

}  // namespace

void CoEditorDoSelectAll(CoEditor* e) {
  if (!e) return;
  CoSelectionSelectAll(e->database);
  ChannelStruct* top = CeGetTopLevelChannel(e->channelEditor);
  ChSetSelected(top, 1);
  CeSetCurrentChannel(e->channelEditor, top);
}

void CoEditorDoDeselectAll(CoEditor* e) {
  if (!e) return;
  CoSelectionDeselectAll(e->database);
  ChSetSelected(CeGetTopLevelChannel(e->channelEditor), 0);
  CeSetCurrentChannel(e->channelEditor, nullptr);
}

void CoEditorDoSelectPrevious(CoEditor* e) {
  if (!e) return;
  CoSelectionPrevious(e->database);
  CoEditorSetCurrentChannel(e, CurrentNode(e));
}

void CoEditorDoSelectNext(CoEditor* e) {
  if (!e) return;
  CoSelectionNext(e->database);
  CoEditorSetCurrentChannel(e, CurrentNode(e));
}

void CoEditorDoSelectPreviousType(CoEditor* e, int32_t type) {
  if (e) SelectByType(e, type, CoEditorDoSelectPrevious);
}

void CoEditorDoSelectNextType(CoEditor* e, int32_t type) {
  if (e) SelectByType(e, type, CoEditorDoSelectNext);
}

void CoEditorDoDelete(CoEditor* e, int32_t branch) {
  if (!e) return;
  CoNode* node = CurrentNode(e);
  if (!node) return;
  if (branch) {
    CoNodeDisposeBranch(&node, 0);
  } else {
    CoNodeDispose(&node);
  }
  ForgetDisposedChannel(e);
  CoEditorCallExposeCallback(e, 1, 1);
  BackupTwice(e);
}

void CoEditorDoDeleteSelected(CoEditor* e, int32_t branch) {
  if (!e) return;
  // A disposal also drops the paths of later siblings, whose child indices it shifts, so the
  // nodes are taken from the paths first: last path first, each node once. An empty path (the
  // root's) names no node and is passed over. A node an earlier branch has taken is no longer
  // in the database and is passed over too.
  std::vector<CoNode*> nodes;
  for (int32_t k = CoSelectionGetNum(e->database) - 1; k >= 0; --k) {
    CoNode* node = CoSelectionGetLastNodeFromPath(CoSelectionGetPath(e->database, k));
    if (node && std::find(nodes.begin(), nodes.end(), node) == nodes.end()) nodes.push_back(node);
  }
  for (CoNode* node : nodes) {
    if (CoDatabaseGetIndexFromNode(e->database, node) == -1) continue;
    CoNodeDisposeBranch(&node, branch ? 0 : 1);
  }
  ForgetDisposedChannel(e);
  CoEditorCallExposeCallback(e, 1, 1);
  BackupTwice(e);
}

void CoEditorDoDeleteAll(CoEditor* e, int32_t redraw) {
  if (!e) return;
  // The root is PROTECTED: its branch goes, the root stays. Its own empty path, left by a
  // select-all, would name nothing any more, so the selection is emptied too.
  CoNode* root = CoDatabaseGetRoot(e->database);
  CoNodeDisposeBranch(&root, 0);
  CoSelectionDeselectAll(e->database);
  ForgetDisposedChannel(e);
  if (redraw) CoEditorCallExposeCallback(e, 1, 1);
  BackupTwice(e);
}

void CoEditorDoCopy(CoEditor* e, int32_t branch) {
  if (!e) return;
  CoNode* node = CurrentNode(e);
  if (!node) return;
  CoEditorBackup(e);
  if (branch) {
    CoNodeCopyBranch(node, 0);
  } else {
    CoNodeCopy(node);
  }
  CoEditorCallExposeCallback(e, 1, 1);
}

void CoEditorDoSetLayers(CoEditor* e, int32_t branch, int32_t first, int32_t count,
                         const int32_t* layers) {
  if (!e) return;
  CoNode* node = CurrentNode(e);
  if (!node) return;
  if (branch) {
    CoNodeSetLayersBranch(node, first, count, layers);
  } else {
    CoNodeSetLayers(node, first, count, layers);
  }
  CoEditorCallExposeCallback(e, 1, 1);
  BackupTwice(e);
}

void CoEditorDoCollapse(CoEditor* e) {
  if (!e) return;
  CoNode* node = CurrentNode(e);
  if (!node) return;
  if (CoNodeCompareFlag(node, COLLAPSED)) {
    CoNodeUnFlag(node, COLLAPSED);
  } else {
    CoNodeFlag(node, COLLAPSED);
  }
  CoEditorCallExposeCallback(e, 1, 1);
}

void CoEditorToggleHide(CoEditor* e, CoNode* node, int32_t branch) {
  if (!e || !node) return;
  const int32_t hide = CoNodeCompareFlag(node, HIDDEN) ? 0 : 1;
  if (hide) {
    CoNodeFlag(node, HIDDEN);
  } else {
    CoNodeUnFlag(node, HIDDEN);
  }
  if (branch) CoEditorHideBranch(e, node, hide);
  CoEditorCallExposeCallback(e, 0, 1);
}

void CoEditorDoShowParts(CoEditor* e) {
  if (!e) return;
  CoNode* node = CurrentNode(e);
  if (!node) return;
  FlagParts(node, HIDDEN, false);
  CoEditorCallExposeCallback(e, 1, 1);
}

void CoEditorDoHideParts(CoEditor* e) {
  if (!e) return;
  CoNode* node = CurrentNode(e);
  if (!node) return;
  FlagParts(node, HIDDEN, true);
  CoEditorCallExposeCallback(e, 1, 1);
}

void CoEditorDoPush(CoEditor* e) {
  if (e) CoSelectionPush(e->database);
}

void CoEditorDoPop(CoEditor* e) {
  if (e) CoSelectionPop(e->database);
}

void CoEditorDoReset(CoEditor* e) {
  if (!e) return;
  CoNode* node = CurrentNode(e);
  if (node) CeChannelReset(e->channelEditor, CoNodeGetChannel(node));
}

void CoEditorSetCurrentChannel(CoEditor* e, CoNode* node) {
  if (!e) return;
  ChSetSelected(CeGetChannel(e->channelEditor), 0);
  if (!node) return;
  ChannelStruct* group = CoNodeGetChannel(node);
  ChSetSelected(group, 1);
  CeSetCurrentChannel(e->channelEditor, group);
}

void CoEditorHideBranch(CoEditor* e, CoNode* node, int32_t hide) {
  if (!e || !node) return;
  CoNodeUnFlagAll(CoNodeGetDatabase(node), MARKED);
  HideBranchOnce(node, hide != 0);
  CoNodeUnFlagAll(CoNodeGetDatabase(node), MARKED);
}
