// Batch's time line, transport, frame refresh and file rows.
#include "action/batch_timeline.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "action/batch_edit.h"
#include "action/batch.h"
#include "action/batch_node.h"
#include "base/error.h"
#include "base/library_path.h"
#include "platform/irisgl/gl.h"
#include "scene/coDatabase.h"
#include "scene/coEditor.h"
#include "scene/coNode.h"
#include "scene/coNodeIO.h"
#include "scene/coSelection.h"
#include "shell/keyboard.h"
#include "shell/library.h"
#include "shell/menu.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "shell/viewer.h"

namespace {

constexpr int ErrorBatchFileRead = 675;
constexpr int ErrorBatchFileWrite = 676;
// The node flags a file's record can set.
constexpr int32_t FileFlags = HIDDEN | SCHEMATIC_HIDDEN;

void Visit(CoNode* node, bool withParents, CoNode* root, const std::function<void(CoNode*)>& visit) {
  // The mark goes on when a node is entered, so that a walk coming back to it through its
  // parents while its children are still being visited does not visit it twice.
  CoNodeFlag(node, MARKED);
  for (int32_t i = 0; i < CoNodeGetNumChildren(node); ++i) {
    CoNode* child = CoNodeGetChild(node, i);
    if (child && !CoNodeCompareFlag(child, MARKED)) Visit(child, withParents, root, visit);
  }
  visit(node);
  if (!withParents) return;
  for (int32_t i = 0; i < CoNodeGetNumParents(node); ++i) {
    CoNode* parent = CoNodeGetParent(node, i);
    if (parent && parent != root && !CoNodeCompareFlag(parent, MARKED))
      Visit(parent, withParents, root, visit);
  }
}

CoNode* Root() { return BatchRoot(); }

int32_t& Frame() { return BatchModule.frame.Value; }
int32_t Frames() { return BatchModule.frames.Value; }

// Moves to the frame and refreshes.
void GoTo(int32_t frame) {
  Frame() = frame;
  MenuUpdate(&BatchModule.frame, 0);
  BatchFrameRefresh();
}

void Play(int32_t step) {
  PointerWaitOff();
  while (step < 0 ? Frame() > 1 : Frame() < Frames()) {
    Frame() += step;
    BatchRefreshClipFrames(Root(), Frame(), 0);
    MenuUpdate(&BatchModule.frame, 0);
    ViewingDraw(1);
    if (PointerRead()) break;
  }
  BatchUpdateNodeStates(Root());
}

}  // namespace

void BatchVisitNodes(CoNode* start, int32_t withParents, const std::function<void(CoNode*)>& visit) {
  if (!start) return;
  CoDatabase* database = CoNodeGetDatabase(start);
  CoNode* root = CoDatabaseGetRoot(database);
  CoNodeUnFlagAll(database, MARKED);
  Visit(start, withParents != 0, root, visit);
  CoNodeUnFlagAll(database, MARKED);
}

void BatchUpdateNodeStates(CoNode* root) {
  BatchVisitNodes(root, 0, [](CoNode* node) {
    BNode* bnode = BatchGetBNode(node);
    if (!bnode || CoNodeGetNumChildren(node) == 0) return;
    if (!BatchIsPortNode(node)) {
      if (bnode->state == BATCH_STATE_DONE) bnode->state = BATCH_STATE_DIRTY;
      return;
    }
    const BNode* child = BatchGetBNode(CoNodeGetChild(node, 0));
    bnode->state = child && child->state == BATCH_STATE_DONE ? BATCH_STATE_DONE : BATCH_STATE_DIRTY;
  });
}

void BatchFrameRefresh() {
  BatchRefreshClipFrames(Root(), Frame(), 0);
  BatchUpdateNodeStates(Root());
}

int32_t BatchTimeLineMarker(int32_t frame, int32_t frames, int32_t width) {
  // A single frame has no span: the marker stays at the left edge.
  if (frames <= 1) return 0;
  return int32_t(float(frame - 1) / float(frames - 1) * float(width - 3));
}

int32_t BatchTimeLineFrame(int32_t x, int32_t left, int32_t width, int32_t frames) {
  if (x < left) return 1;
  if (x >= left + width) return frames;
  return int32_t(int64_t(frames - 1) * (x - left) / width) + 1;
}

// ---- rows ----

void BatchFrameChange(int32_t reason) {
  if (reason == 0) {
    BatchModule.frame.Max = Frames();
    return;
  }
  if (reason == 1) return;
  BatchFrameRefresh();
}

void BatchFramesChange(int32_t reason) {
  if (reason == 0 || reason == 1) return;
  BatchModule.frame.Max = Frames();
  if (Frame() > Frames()) {
    Frame() = Frames();
    MenuUpdate(&BatchModule.frame, 0);
  }
}

void BatchFirst() { GoTo(1); }
void BatchStepBackward() { GoTo(Frame() >= 2 ? Frame() - 1 : Frame()); }
void BatchBackward() { Play(-1); }
void BatchForward() { Play(1); }
void BatchStepForward() { GoTo(Frame() < Frames() ? Frame() + 1 : Frame()); }
void BatchLast() { GoTo(Frames()); }
// The graph has no keys of its own: the key rows only refresh.
void BatchPreviousKey() { BatchFrameRefresh(); }
void BatchNextKey() { BatchFrameRefresh(); }

void BatchTimeLineDisplay() {
  const MenuItemRecord* item = MenuItem;
  uint8_t colour = 0;
  if (item) colour = item->Status == 1 ? item->ActiveColor : item->InActiveColor;
  cpack(MenuColors[colour].Display);
  const int32_t x = ButtonCanvasLeft + BatchTimeLineMarker(Frame(), Frames(), ButtonCanvasRight - ButtonCanvasLeft);
  rectfs(Scoord(x), ButtonCanvasBottom, Scoord(x + 4), ButtonCanvasTop);
}

void BatchTimeLinePick() {
  const int32_t left = PickItem ? PickItem->ScreenX : 0;
  const int32_t width = PickItem && PickItem->Width > 0 ? PickItem->Width : 1;
  const int32_t before = Frame();
  // The loop reads no queue, and a replay script moves on only while the program waits for
  // input: a pass that found the pen down lets it go on (nothing without a script).
  while (PointerRead()) {
    if (PointerDeltaX != 0) {
      Frame() = BatchTimeLineFrame(PointerX, left, width, Frames());
      MenuUpdate(&BatchModule.frame, 0);
    }
    PointerIdle();
  }
  if (Frame() != before) BatchFrameRefresh();
}

// ---- files ----

LibraryDescriptor BatchLibraryLoad = {{BatchFileName, BatchPathSize, 0, BatchLoadFile}, BatchDirectory, BatchExtension};
LibraryDescriptor BatchLibrarySave = {{BatchFileName, BatchPathSize, 0, BatchSaveFile}, BatchDirectory, BatchExtension};
LibraryDescriptor BatchLibraryRemove = {{BatchFileName, BatchPathSize, 0, BatchRemoveFile}, BatchDirectory,
                                        BatchExtension};
TextFieldRecord BatchNodeNameField = {BatchModule.nodeName, BatchPathSize, 0, BatchChangeNodeName};

void BatchLoadFile(char* name) {
  if (!name || !name[0]) return;
  char path[LibraryPathSize];
  LibraryMakePath(BatchDirectory, BatchExtension, name, path);
  std::snprintf(BatchFileName, BatchPathSize, "%s", Library_File);
  CoDatabase* database = CoEditorGetDatabase(BatchModule.editor);
  // The file's nodes join the graph. A file that cannot be read whole takes back what it
  // added, so that the graph stays as it was, and says why; an error raised inside the read
  // takes them back too and then goes on.
  std::unordered_set<const CoNode*> before;
  for (int32_t i = 0; i < CoDatabaseGetSize(database); ++i) before.insert(CoDatabaseGetNode(database, i));
  // The file's Group record is read into the root itself.
  CoNode* root = CoDatabaseGetRoot(database);
  const bool rootNamed = CoNodeGetName(root) != nullptr;
  std::string rootName = rootNamed ? CoNodeGetName(root) : "";
  const int16_t rootX = root->PosX, rootY = root->PosY;
  const int32_t rootFlags = root->flags & FileFlags;
  const auto takeBack = [&] {
    std::vector<CoNode*> added;
    for (int32_t i = 0; i < CoDatabaseGetSize(database); ++i) {
      CoNode* node = CoDatabaseGetNode(database, i);
      if (!before.count(node)) added.push_back(node);
    }
    // Disposing a node drops the selection paths through it; the rest of the selection stays.
    for (CoNode* node : added) CoNodeDispose(&node);
    // The root takes back what the file's Group record gave it.
    if (rootNamed) CoNodeSetName(root, rootName.data(), 0);
    root->PosX = rootX, root->PosY = rootY;
    CoNodeUnFlag(root, FileFlags);
    CoNodeFlag(root, rootFlags);
    BatchShowCurrentNode();
    CoEditorCallExposeCallback(BatchModule.editor, 1, 1);
  };
  int32_t read = 0;
  try {
    read = CoNodeReadFile(path, database);
  } catch (...) {
    takeBack();
    throw;
  }
  if (read) return;
  const std::string reason = CoNodeReadGetError() ? CoNodeReadGetError() : "";
  takeBack();
  Error(ErrorBatchFileRead, path, reason.c_str());
}

void BatchSaveFile(char* name) {
  if (!name || !name[0]) return;
  char path[LibraryPathSize];
  LibraryMakePath(BatchDirectory, BatchExtension, name, path);
  std::snprintf(BatchFileName, BatchPathSize, "%s", Library_File);
  if (!LibraryCheckOverwrite(path)) return;
  // The graph goes to a file beside the old one and replaces it only when written whole, so
  // that a failed save keeps the old file.
  const std::string part = std::string(path) + ".saving";
  if (!CoNodeSaveFile(part.c_str(), Root()) || std::rename(part.c_str(), path) != 0) {
    std::remove(part.c_str());
    Error(ErrorBatchFileWrite, path);
  }
  LibrarySetPermissions(path);
}

void BatchRemoveFile(char* name) {
  if (name && name[0]) LibraryRemoveAll(name);
}

void BatchChangeNodeName(char* text) {
  CoNode* current = CoSelectionGetCurrentNode(CoEditorGetDatabase(BatchModule.editor));
  CoNode* op = nullptr;
  BNode* bnode = nullptr;
  if (text && text[0] && current && BatchGetOperator(current, &op, &bnode)) {
    CoNodeSetName(op, text, 1);
    if (bnode->setupNameSet == BatchSetupNameDefault) {
      std::snprintf(bnode->setupName, BatchSetupNameSize, "%s", CoNodeGetName(op));
    }
    if (bnode->toUI) bnode->toUI(bnode, op);
  }
  KeyboardClear();
}
