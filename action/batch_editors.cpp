// The node editors of Batch and the setup rows of its CC, Keyer, Filter and Action nodes.
#include "action/batch_editors.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "action/action.h"
#include "action/actionLayerSetups.h"
#include "action/batch.h"
#include "action/batch_params.h"
#include "action/setup.h"
#include "action/setupFile.h"
#include "base/error.h"
#include "base/library_path.h"
#include "base/message.h"
#include "colour/colour.h"
#include "colour/corr.h"
#include "desktop/play.h"
#include "effects/filter.h"
#include "frames/frames.h"
#include "keyer/keyInstance.h"
#include "keyer/keyModule.h"
#include "scene/coEditor.h"
#include "scene/coIntList.h"
#include "scene/coNode.h"
#include "scene/coSchematic.h"
#include "scene/coSelection.h"
#include "shell/keyboard.h"
#include "shell/menu.h"
#include "shell/menu_dispatch.h"

BatchEditorFrames BatchEditorLast;
char BatchSetupSaveAsName[LibraryPathSize] = "";

namespace {

constexpr int ErrorNoCurrentNode = 670;
constexpr int ErrorSetupRenamed = 677;
constexpr int MessageSetupNotLoaded = 662;

uint8_t* Work(int i) { return BatchModule.work[i]; }    // 0 FrameC ... 7 FrameJ
uint8_t* Spare(int i) { return BatchModule.spare[i]; }  // 0 FrameK ... 6 FrameQ

CoNode* CurrentNode() {
  CoDatabase* database = BatchModule.editor ? CoEditorGetDatabase(BatchModule.editor) : nullptr;
  return database ? CoSelectionGetCurrentNode(database) : nullptr;
}

// The current node's operator when it is of the kind, else null.
CoNode* CurrentOperatorOfKind(int32_t kind, BNode** bnode) {
  CoNode* op = nullptr;
  if (!BatchGetOperator(CurrentNode(), &op, bnode) || (*bnode)->kind != kind) return nullptr;
  return op;
}

CoNode* PortOf(CoNode* op, int32_t kind) {
  CoNode* port = nullptr;
  return BatchFindChildOfKind(op, kind, &port, nullptr) ? port : nullptr;
}

void CopyName(char* to, size_t size, const char* from) { std::snprintf(to, size, "%s", from); }

// The messages a check prints for a current node that is not the editor's kind.
struct EditorMessages {
  const char* noOperator;
  const char* otherKind;
};

// The current node's operator of the kind, checked as an editor opens or ends: error 670 when
// there is no current node, the printed message and null for another node.
CoNode* EditorOperator(int32_t kind, const EditorMessages& messages, BNode** bnode) {
  CoNode* node = CurrentNode();
  if (!node) Error(ErrorNoCurrentNode);
  CoNode* op = nullptr;
  if (!BatchGetOperator(node, &op, bnode)) {
    std::printf("%s", messages.noOperator);
    return nullptr;
  }
  if ((*bnode)->kind != kind) {
    std::printf("%s", messages.otherKind);
    return nullptr;
  }
  return op;
}

// The inputs the editor will show, up to date at the frame. Only the ports are processed, not
// the operator itself: the editor is where a node whose own setup failed gets mended, so its
// failure must not keep the editor shut.
void BringInputsUpToDate(CoNode* op, BNode* bnode, CoNode* onlyPort, int32_t frame) {
  if (bnode->state == BATCH_STATE_DONE) return;
  BatchMarkDirty(onlyPort ? onlyPort : op);
  const int32_t n = CoNodeGetNumChildren(op);
  for (int32_t i = 0; i < n; ++i) {
    CoNode* port = CoNodeGetChild(op, i);
    if (onlyPort && port != onlyPort) continue;
    if (CoNode* failed = BatchProcessOne(port, frame)) BatchReportFailure(failed);
  }
  BatchRefreshClipFrames(BatchRoot(), frame, 1);
}

// An editor that does not open ends the pick there, so that the editor's menu, which the row
// or the double click shows next, is not shown over nothing.
[[noreturn]] void NotOpened() { ErrorAbort(); }

void StartAtCurrentFrame() {
  const int32_t frame = BatchModule.frame.Value;
  BatchEditorLast = {frame, frame, frame};
}

// The library path of the node's setup name into path; 0 when the name is not a library name,
// which is then reported as a setup that cannot be loaded.
int32_t SetupFilePath(const BNode* bnode, const char* directory, const char* extension, char* path) {
  if (!BatchIsLibraryName(bnode->setupName)) return 0;
  LibraryMakePath(directory, extension, bnode->setupName, path, LibraryPathSize);
  return 1;
}

void SetupNotLoaded(BNode* bnode, const char* title, const char* path) {
  MessageDisplay(MessageSetupNotLoaded, title, path);
  bnode->state = BATCH_STATE_MISSING;
}

// The node's setup name becomes the bare file name of the setup file an editor chose.
void TakeOverSetupName(BNode* bnode, const char* directory, const char* extension, const char* name) {
  char path[LibraryPathSize];
  LibraryMakePath(directory, extension, name, path, LibraryPathSize);
  if (!BatchIsLibraryName(Library_File)) return;
  CopyName(bnode->setupName, BatchSetupNameSize, Library_File);
  bnode->setupNameSet = BatchSetupNameFile;
}

// The node names the setup file just written: a node that missed its setup can use it now.
void SetupSaved(BNode* bnode) {
  bnode->setupNameSet = BatchSetupNameFile;
  if (bnode->state == BATCH_STATE_MISSING) bnode->state = BATCH_STATE_DIRTY;
}

// Leaving through the first title of the exit item saves the setup under the node's name.
int32_t SaveOnExit() { return PickItem && PickItem->TitleCurrent == 0; }

// An exit runs in the middle of the other module's own end, which finishes after it returns:
// a report raised from the exit would leave that module half-ended. A failure is kept instead
// and raised once the editor has handed control back, from the idle function of the menu it
// returns to; that menu's own idle function is put back first, so the report comes once.
struct ExitReport {
  int32_t waiting = 0;
  int32_t number = 0;
  char text[ErrorBufferSize] = "";
  void (*idle)() = nullptr;
} Report;

void RaiseExitReport() {
  IdleFunction = Report.idle;
  Report.waiting = 0;
  ERROR_Number = Report.number;
  std::memcpy(ERROR_Buffer, Report.text, sizeof ERROR_Buffer);
  throw ErrorUnwind(Report.number, false);
}

void ReportOnceBack(const ExitReport& failure) {
  if (!failure.waiting) return;
  // The editor's module returns to the menu on the top of the stack.
  void (*&idle)() = MenuStackPointer >= 1 ? MenuStack[MenuStackPointer].IdleFunction : IdleFunction;
  if (idle != RaiseExitReport) Report.idle = idle;
  Report.waiting = 1;
  Report.number = failure.number;
  std::memcpy(Report.text, failure.text, sizeof Report.text);
  idle = RaiseExitReport;
}

// A library name for a setup name the library cannot hold (a node's own name may): what would
// lead out of the library, '/', ':' and a leading '.', becomes '_'.
void LibrarySafeName(const char* name, char* safe) {
  CopyName(safe, BatchSetupNameSize, name[0] ? name : "_");
  if (safe[0] == '.') safe[0] = '_';
  for (char* c = safe; *c; ++c)
    if (*c == '/' || *c == ':') *c = '_';
}

// Saves the edited setup into the node's setup file when the editor is left by the first
// title. A setup name the library cannot hold is saved under its library-safe form, which the
// node names from then on, and is reported. Never raises: a failure is kept in failure.
template <class Save>
void SaveSetupOnExit(BNode* bnode, const char* directory, const char* extension, Save save, ExitReport& failure) {
  if (!SaveOnExit()) return;
  try {
    char name[BatchSetupNameSize];
    const int32_t renamed = !BatchIsLibraryName(bnode->setupName);
    if (renamed) LibrarySafeName(bnode->setupName, name);
    else CopyName(name, sizeof name, bnode->setupName);
    char path[LibraryPathSize];
    LibraryMakePath(directory, extension, name, path, LibraryPathSize);
    errno = 0;
    if (!save(path)) {
      if (!errno) errno = EIO;
      ErrorUnix("%s", path);
    }
    SetupSaved(bnode);
    if (renamed) {
      char refused[BatchSetupNameSize];
      CopyName(refused, sizeof refused, bnode->setupName);
      CopyName(bnode->setupName, BatchSetupNameSize, name);
      Error(ErrorSetupRenamed, refused, name);
    }
  } catch (const ErrorUnwind& e) {
    if (e.child) throw;
    failure.waiting = 1;
    failure.number = e.number;
    std::memcpy(failure.text, ERROR_Buffer, sizeof failure.text);
  }
}

void EndEdit(CoNode* op, BNode* bnode) {
  BatchRefreshClipFrames(BatchRoot(), BatchModule.frame.Value, 1);
  BatchMarkDirtyParents(op);
  if (bnode->toUI) bnode->toUI(bnode, op);
  BatchSetViewer();
}

// A plain file exists at the path.
int32_t Exists(const char* path, struct stat* info) { return stat(path, info) == 0 && S_ISREG(info->st_mode); }

void CopySetupFile(const char* from, const char* to) {
  if (const int32_t e = LibraryCopyFile(from, to)) {
    errno = e;
    ErrorUnix("%s", to);
  }
  LibrarySetPermissions(to);
}

}  // namespace

int32_t BatchIsLibraryName(const char* name) {
  return name && name[0] && name[0] != '.' && !std::strpbrk(name, "/:") ? 1 : 0;
}

// ---- opening the editors ----

void BatchCorrect() {
  BNode* bnode = nullptr;
  CoNode* op = EditorOperator(BATCH_CC, {"BatchCorrect: Error, not op node\n", "BatchCorrect: Error, not a correct node\n"},
                              &bnode);
  if (!op) NotOpened();
  const int32_t frame = BatchModule.frame.Value;
  BringInputsUpToDate(op, bnode, nullptr, frame);
  StartAtCurrentFrame();
  CoNode* front = PortOf(op, BATCH_FRONT_CLIP);
  if (!front) NotOpened();
  BatchLoadNodeFrame(front, Work(0));
  CoNode* back = PortOf(op, BATCH_BACK_CLIP);
  if (back) BatchLoadNodeFrame(back, Work(1));
  CoNode* matte = PortOf(op, BATCH_MATTE_CLIP);
  if (matte) BatchLoadNodeFrame(matte, Work(2));

  Correction* correction = BatchModule.correction[0];
  if (bnode->setupNameSet == BatchSetupNameDefault) {
    ColourIndirectResetSetup(correction);
  } else {
    char path[LibraryPathSize];
    const int32_t named = SetupFilePath(bnode, ColourDirectory, ColourExtension, path);
    if (!named || !ColourIndirectLoadSetup(path, correction)) {
      SetupNotLoaded(bnode, "Colour Correction", named ? path : bnode->setupName);
      ColourIndirectResetSetup(correction);
    }
  }
  ColourIndirectCall(correction, Work(0), back ? Work(1) : nullptr, Work(2), Work(3), Work(4), Work(5), Work(6),
                     Work(7), Spare(0), Spare(1), BatchLoadEditorFront, BatchLoadEditorBack,
                     matte ? BatchLoadEditorMatte : nullptr, BatchSaveEditorResult, BatchCorrectEnd, frame,
                     BatchModule.frames.Value, 1, 1, nullptr, nullptr);
  if (!ColourIndirect) NotOpened();
}

void BatchKeyer() {
  BNode* bnode = nullptr;
  CoNode* op = EditorOperator(BATCH_KEYER, {"BatchKeyer: Error, not an op node\n", "BatchKeyer: Error, not a keyer node\n"},
                              &bnode);
  if (!op) NotOpened();
  const int32_t frame = BatchModule.frame.Value;
  BringInputsUpToDate(op, bnode, nullptr, frame);
  StartAtCurrentFrame();
  CoNode* front = PortOf(op, BATCH_FRONT_CLIP);
  CoNode* back = PortOf(op, BATCH_BACK_CLIP);
  CoNode* matte = PortOf(op, BATCH_MATTE_CLIP);
  if (!front || !back || !matte) NotOpened();
  BatchLoadNodeFrame(front, Work(0));
  BatchLoadNodeFrame(back, Work(1));
  BatchLoadNodeFrame(matte, Work(2));

  KeyStruct* key = BatchModule.keyer[0];
  key->name[0] = '\0';
  KeyClear(key);
  if (bnode->setupNameSet != BatchSetupNameDefault) {
    char path[LibraryPathSize];
    const int32_t named = SetupFilePath(bnode, KeyDirectory, KeyExtension, path);
    if (!named || !KeyLoadSetup(key, path)) {
      SetupNotLoaded(bnode, "Keyer", named ? path : bnode->setupName);
      KeyClear(key);
    }
  }
  KeyIndirectCall(key, Work(0), Work(1), Work(2), Work(3), Work(4), Work(5), Work(6), Work(7), Spare(0), Spare(1),
                  Spare(2), Spare(3), frame, BatchModule.frames.Value, BatchLoadEditorFront, BatchLoadEditorBack,
                  BatchLoadEditorMatte, BatchKeyerEnd, 1);
  if (!KeyIndirect) NotOpened();
}

void BatchAction() {
  BNode* bnode = nullptr;
  CoNode* op = EditorOperator(BATCH_ACTION, {"BatchAction: Error, not an op node\n", "BatchAction: Error, not an action node\n"},
                              &bnode);
  if (!op) NotOpened();
  CoNode* back = PortOf(op, BATCH_BACK_CLIP);
  if (!back) NotOpened();
  BringInputsUpToDate(op, bnode, back, BatchModule.frame.Value);
  StartAtCurrentFrame();

  ActionTotalSetup*& slot = BatchModule.actionSetup[0];
  if (!slot) slot = ActionTotalSetupAllocate(0);
  if (!slot) {
    std::printf("BatchAction: Error, can't allocate action struct\n");
    NotOpened();
  }
  // Once the edit is open the setup is Action's. One that no edit took, refused or left by an
  // error report, is freed here: what was read into it for this node is not the next node's.
  int32_t opened = 0;
  try {
    if (bnode->setupNameSet != BatchSetupNameDefault) {
      char path[LibraryPathSize];
      const int32_t named = SetupFilePath(bnode, ActionDirectory, ActionExtension, path);
      if (!named || !BatchActionIndirect.loadSetup || !BatchActionIndirect.loadSetup(path, slot))
        SetupNotLoaded(bnode, "Action", named ? path : bnode->setupName);
    }
    opened = BatchActionIndirect.editSetup &&
             BatchActionIndirect.editSetup(slot, BatchActionBack, BatchActionEnd, BatchModule.frame.Value,
                                           BatchModule.frames.Value);
  } catch (...) {
    ActionTotalSetupDispose(&slot);
    throw;
  }
  if (!opened) {
    ActionTotalSetupDispose(&slot);
    NotOpened();
  }
}

// ---- the loaders ----

int32_t BatchLoadEditorInput(int32_t frame, uint8_t* buffer, int32_t portKind, int32_t changed) {
  CoNode* op = nullptr;
  if (!BatchGetOperator(CurrentNode(), &op, nullptr)) return 0;
  CoNode* port = PortOf(op, portKind);
  if (!port) return portKind == BATCH_BACK_CLIP ? 1 : 0;
  if (changed) {
    BatchMarkDirty(op);
    if (BatchProcessOne(port, frame)) return 0;
  }
  BatchGetClipFrame(BatchGetBNode(port), port, frame);
  BatchLoadNodeFrame(port, buffer);
  return 1;
}

namespace {
int32_t LoadAndRemember(int32_t frame, uint8_t* buffer, int32_t portKind, int32_t& last) {
  if (!BatchLoadEditorInput(frame, buffer, portKind, frame != last)) return 0;
  last = frame;
  return 1;
}
}  // namespace

int32_t BatchLoadEditorFront(int32_t frame, uint8_t* buffer) {
  return LoadAndRemember(frame, buffer, BATCH_FRONT_CLIP, BatchEditorLast.front);
}
int32_t BatchLoadEditorBack(int32_t frame, uint8_t* buffer) {
  return LoadAndRemember(frame, buffer, BATCH_BACK_CLIP, BatchEditorLast.back);
}
void BatchActionBack(int32_t frame, void* buffer) { BatchLoadEditorBack(frame, static_cast<uint8_t*>(buffer)); }
int32_t BatchLoadEditorMatte(int32_t frame, uint8_t* buffer) {
  return LoadAndRemember(frame, buffer, BATCH_MATTE_CLIP, BatchEditorLast.matte);
}

void BatchSaveEditorResult(uint8_t* buffer, int32_t begin, int32_t end, int32_t frame) {
  BatchOutputClip(buffer, begin, end, frame, nullptr);
}

// ---- leaving the editors ----

void BatchCorrectEnd(int32_t, char* setupPath) {
  BNode* bnode = nullptr;
  CoNode* op = EditorOperator(BATCH_CC, {"BatchCorrectEnd: Error, not cc op node\n", "BatchCorrectEnd: Error, not a correct node\n"},
                              &bnode);
  if (!op) return;
  if (setupPath && setupPath[0]) TakeOverSetupName(bnode, ColourDirectory, ColourExtension, setupPath);
  ExitReport failure;
  SaveSetupOnExit(
      bnode, ColourDirectory, ColourExtension,
      [](const char* path) { return ColourIndirectSaveSetup(path, BatchModule.correction[0]); }, failure);
  BatchEditorLast.front = BatchModule.frame.Value;
  EndEdit(op, bnode);
  // The editor is left either way; a setup that was not saved is said so.
  ReportOnceBack(failure);
}

void BatchKeyerEnd(int32_t) {
  BNode* bnode = nullptr;
  CoNode* op = EditorOperator(BATCH_KEYER, {"BatchKeyer: Error, not an op node\n", "BatchKeyer: Error, not a keyer node\n"},
                              &bnode);
  if (!op) return;
  KeyStruct* key = BatchModule.keyer[0];
  char name[LibraryPathSize];
  KeyGetLibraryName(key, name);
  if (name[0]) TakeOverSetupName(bnode, KeyDirectory, KeyExtension, name);
  ExitReport failure;
  SaveSetupOnExit(bnode, KeyDirectory, KeyExtension, [key](const char* path) { return KeySaveSetup(key, path); },
                  failure);
  BatchEditorLast.front = BatchModule.frame.Value;
  EndEdit(op, bnode);
  ReportOnceBack(failure);
}

void BatchActionEnd(int32_t, ActionTotalSetup* setup) {
  // The Action module disposes of the setup once this returns, however it returns: from here
  // on the slot must not name it.
  BatchModule.actionSetup[0] = nullptr;
  CoNode* node = CurrentNode();
  if (!node) {
    std::printf("BatchActionEnd: Error, no node\n");
    return;
  }
  CoNode* op = nullptr;
  BNode* bnode = nullptr;
  if (!BatchGetOperator(node, &op, &bnode)) {
    std::printf("BatchActionEnd: Error, not an op node\n");
    return;
  }
  if (bnode->kind != BATCH_ACTION) {
    std::printf("BatchActionEnd: Error, not an action node\n");
    return;
  }
  if (setup && setup->Name[0]) TakeOverSetupName(bnode, ActionDirectory, ActionExtension, setup->Name);
  ExitReport failure;
  if (BatchActionIndirect.saveSetup)
    SaveSetupOnExit(
        bnode, ActionDirectory, ActionExtension,
        [](const char* path) {
          BatchActionIndirect.saveSetup(path);
          return 1;
        },
        failure);
  BatchEditorLast.back = BatchModule.frame.Value;
  EndEdit(op, bnode);
  CoSchematicSetArrowsDown(0);
  BatchLoadNodeFrame(op, BatchModule.result);
  ReportOnceBack(failure);
}

// ---- setup rows ----

namespace {

void LoadCC(char* name) { BatchSetupLoadFile(BATCH_CC, BatchCCSetupName, ColourDirectory, ColourExtension, name); }
void LoadKeyer(char* name) { BatchSetupLoadFile(BATCH_KEYER, BatchKeyerSetupName, KeyDirectory, KeyExtension, name); }
void LoadFilter(char* name) {
  BatchSetupLoadFile(BATCH_FILTER, BatchFilterSetupName, FilterDirectory, FilterExtension, name);
}
void LoadAction(char* name) {
  BatchSetupLoadFile(BATCH_ACTION, BatchActionSetupName, ActionDirectory, ActionExtension, name);
}
void SaveAsCC(char* name) { BatchSetupSaveAsFile(BATCH_CC, ColourDirectory, ColourExtension, name); }
void SaveAsKeyer(char* name) { BatchSetupSaveAsFile(BATCH_KEYER, KeyDirectory, KeyExtension, name); }
void SaveAsFilter(char* name) { BatchSetupSaveAsFile(BATCH_FILTER, FilterDirectory, FilterExtension, name); }
void SaveAsAction(char* name) { BatchSetupSaveAsFile(BATCH_ACTION, ActionDirectory, ActionExtension, name); }

constexpr int16_t FieldSize = BatchSetupFieldSize;

}  // namespace

LibraryDescriptor BatchCCSetupLoadLibrary = {{BatchCCSetupName, FieldSize, 0, LoadCC}, ColourDirectory, ColourExtension};
LibraryDescriptor BatchKeyerSetupLoadLibrary = {{BatchKeyerSetupName, FieldSize, 0, LoadKeyer}, KeyDirectory, KeyExtension};
LibraryDescriptor BatchFilterSetupLoadLibrary = {
    {BatchFilterSetupName, FieldSize, 0, LoadFilter}, FilterDirectory, FilterExtension};
LibraryDescriptor BatchActionSetupLoadLibrary = {
    {BatchActionSetupName, FieldSize, 0, LoadAction}, ActionDirectory, ActionExtension};
LibraryDescriptor BatchCCSetupSaveAsLibrary = {
    {BatchSetupSaveAsName, LibraryPathSize, 0, SaveAsCC}, ColourDirectory, ColourExtension};
LibraryDescriptor BatchKeyerSetupSaveAsLibrary = {
    {BatchSetupSaveAsName, LibraryPathSize, 0, SaveAsKeyer}, KeyDirectory, KeyExtension};
LibraryDescriptor BatchFilterSetupSaveAsLibrary = {
    {BatchSetupSaveAsName, LibraryPathSize, 0, SaveAsFilter}, FilterDirectory, FilterExtension};
LibraryDescriptor BatchActionSetupSaveAsLibrary = {
    {BatchSetupSaveAsName, LibraryPathSize, 0, SaveAsAction}, ActionDirectory, ActionExtension};

void BatchSetupLoadFile(int32_t kind, char* field, const char* directory, const char* extension,
                        const char* chosen) {
  char name[LibraryPathSize];
  CopyName(name, sizeof name, chosen ? chosen : "");
  char path[LibraryPathSize];
  LibraryMakePath(directory, extension, name, path, LibraryPathSize);
  CopyName(field, BatchSetupFieldSize, Library_File);
  BNode* bnode = nullptr;
  // A load row acts only on an operator of its own kind: another kind's setup name would
  // make it read a file of the wrong library.
  CoNode* op = CurrentOperatorOfKind(kind, &bnode);
  if (!op) return;
  if (!BatchIsLibraryName(field)) {
    std::printf("BatchSetupLoadFile: Error, '%s' is not a setup name of the library\n", field);
    return;
  }
  CopyName(bnode->setupName, BatchSetupNameSize, field);
  bnode->setupNameSet = BatchSetupNameFile;
  if (bnode->state == BATCH_STATE_MISSING) bnode->state = BATCH_STATE_DIRTY;
  BatchMarkDirtyParents(op);
  KeyboardClear();
}

void BatchSetupSaveAsFile(int32_t kind, const char* directory, const char* extension, const char* chosen) {
  if (!chosen || !chosen[0]) return;
  BNode* bnode = nullptr;
  CoNode* op = CurrentOperatorOfKind(kind, &bnode);
  if (!op) return;
  // The current file's path first, so that the library's parts left behind are the new name's.
  char oldPath[LibraryPathSize] = "";
  const int32_t haveOld = bnode->setupNameSet != BatchSetupNameDefault &&
                          SetupFilePath(bnode, directory, extension, oldPath);
  char name[LibraryPathSize];
  CopyName(name, sizeof name, chosen);
  char newPath[LibraryPathSize];
  LibraryMakePath(directory, extension, name, newPath, LibraryPathSize);
  char bare[LibraryPathSize];
  CopyName(bare, sizeof bare, Library_File);
  if (!BatchIsLibraryName(bare)) {
    std::printf("BatchSetupSaveAsFile: Error, '%s' is not a setup name of the library\n", bare);
    return;
  }
  // The node keeps only the bare name, which always stands for a file of the library itself:
  // the copy goes there too, wherever the chosen name pointed.
  LibraryMakePath(directory, extension, bare, newPath, LibraryPathSize);
  if (bnode->setupNameSet == BatchSetupNameDefault) {
    CopyName(bnode->setupName, BatchSetupNameSize, bare);
    if (bnode->toUI) bnode->toUI(bnode, op);
    return;
  }
  struct stat from {}, to {};
  if (!haveOld || !Exists(oldPath, &from) || std::strcmp(oldPath, newPath) == 0) return;
  const int32_t replacing = Exists(newPath, &to);
  // Another spelling of the same file: removing it first would lose the setup.
  if (replacing && from.st_dev == to.st_dev && from.st_ino == to.st_ino) return;
  if (replacing) {
    if (!LibraryCheckOverwrite(newPath)) return;
    if (unlink(newPath) != 0) ErrorUnix("%s", newPath);
  }
  // A copy, not a second name of the same file: the editors rewrite a setup in place, which
  // would change the other node's setup as well.
  CopySetupFile(oldPath, newPath);
  // What lies beside the file goes with it, in place of what the new name had: the browser's
  // proxy picture; for a keyer, its front correction and mask; for an Action setup of the old
  // form, the scene, camera and layer files its reader takes from beside it.
  std::vector<std::pair<std::string, std::string>> parts = {
      {std::string(oldPath) + ProxyFileExtension, std::string(newPath) + ProxyFileExtension}};
  if (kind == BATCH_KEYER) {
    parts.emplace_back(KeyFrontCompanion(oldPath), KeyFrontCompanion(newPath));
    parts.emplace_back(KeyMaskCompanion(oldPath), KeyMaskCompanion(newPath));
  }
  if (kind == BATCH_ACTION)
    for (const char* suffix : {".nodes", ".camera", ".layers"})
      parts.emplace_back(std::string(oldPath) + suffix, std::string(newPath) + suffix);
  for (const auto& [from, to] : parts) {
    if (to.empty()) continue;
    std::remove(to.c_str());
    struct stat part {};
    if (!from.empty() && Exists(from.c_str(), &part)) CopySetupFile(from.c_str(), to.c_str());
  }
  // An Action setup renders with its layer files: they go with it, in place of any the new
  // name had.
  if (kind == BATCH_ACTION) {
    const std::vector<std::string> from = ActionLayerSetupFiles(ActionSetupBase(oldPath).c_str());
    const std::vector<std::string> to = ActionLayerSetupFiles(ActionSetupBase(newPath).c_str());
    if (from.size() != to.size()) {
      errno = ENAMETOOLONG;
      ErrorUnix("%s", newPath);
    }
    for (size_t i = 0; i < to.size(); ++i) {
      std::remove(to[i].c_str());
      struct stat part {};
      if (Exists(from[i].c_str(), &part)) CopySetupFile(from[i].c_str(), to[i].c_str());
    }
  }
  CopyName(bnode->setupName, BatchSetupNameSize, bare);
  bnode->setupNameSet = BatchSetupNameFile;
  if (bnode->toUI) bnode->toUI(bnode, op);
  KeyboardClear();
}

void BatchSetupLoadRow() {
  KeyboardClear();
  LibraryFileInit();
}

void BatchSetupSaveAsRow() {
  CoNode* op = nullptr;
  BNode* bnode = nullptr;
  if (!BatchGetOperator(CurrentNode(), &op, &bnode)) return;
  CopyName(BatchSetupSaveAsName, sizeof BatchSetupSaveAsName, bnode->setupName);
  BatchSetupLoadRow();
}

void BatchSetupResetRow() {
  CoNode* op = nullptr;
  BNode* bnode = nullptr;
  if (!BatchGetOperator(CurrentNode(), &op, &bnode)) return;
  BatchResetKindMenus(bnode->kind);
  if (bnode->reset) bnode->reset(bnode, op);
}

// ---- playing the result ----

namespace {
int32_t FirstModuleFrame() {
  CoIntList* list = BatchModule.frameList;
  return list && CoIntListGetSize(list) > 0 ? CoIntListGet(list, 0) : -1;
}
}  // namespace

void BatchPlay() {
  if (const int32_t frame = FirstModuleFrame(); frame >= 0) WriteFrame(frame, BatchModule.result);
  PlayDestination(BatchPlayEnd, 0);
}

void BatchPlayEnd() {
  if (const int32_t frame = FirstModuleFrame(); frame >= 0) ReadFrame(frame, BatchModule.result);
  BatchSetViewer();
}
