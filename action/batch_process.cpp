// Batch processing: the walk that brings a node and everything below it up to date for one
// frame number, the clip frames of ports, the work of every node kind, the result clip, and
// the Process and Preview rows.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "action/action.h"
#include "action/batch.h"
#include "base/clock.h"
#include "base/error.h"
#include "base/library_path.h"
#include "base/message.h"
#include "colour/colour.h"
#include "ddr/ddr_process.h"
#include "desktop/desktop.h"
#include "desktop/processing.h"
#include "effects/filter.h"
#include "effects/module.h"
#include "frames/frames.h"
#include "imgproc/ip.h"
#include "imgproc/ip_colour.h"
#include "imgproc/ip_filters.h"
#include "imgproc/mp.h"
#include "keyer/keyInstance.h"
#include "keyer/keyModule.h"
#include "keyer/keyPipeline.h"
#include "model/libclip.h"
#include "scene/coEditor.h"
#include "scene/coIntList.h"
#include "scene/coNode.h"
#include "scene/coSchematic.h"
#include "scene/coSelection.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "shell/viewer.h"
#include "zevezazave/frameGeometry.h"
#include "zevezazave/frameRefMap.h"

BatchActionInterface BatchActionIndirect;

namespace {

constexpr int ErrorNoCurrentNode = 670;
constexpr int ErrorNoOutput = 671;
constexpr int ErrorMissingClip = 672;
constexpr int ErrorMissingSetup = 673;
constexpr int ErrorFailed = 674;
constexpr int ErrorStoreFull = 113;
constexpr int MessageProgress = 661;

constexpr int RoleFront = 1;

uint8_t* Work(int i) { return BatchModule.work[i]; }  // 0 FrameC ... 7 FrameJ
uint8_t* C() { return Work(0); }
uint8_t* D() { return Work(1); }
uint8_t* E() { return Work(2); }
uint8_t* F() { return Work(3); }
uint8_t* G() { return Work(4); }
uint8_t* H() { return Work(5); }
uint8_t* I() { return Work(6); }
uint8_t* J() { return Work(7); }

// The input port of the kind, loaded into the buffer; 0 when the operator has no such port.
// A port with nothing to read leaves its fill in the buffer (black, white for a matte).
int32_t LoadInput(CoNode* node, int32_t kind, uint8_t* buffer) {
  CoNode* port = nullptr;
  if (!BatchFindChildOfKind(node, kind, &port, nullptr)) return 0;
  BatchLoadNodeFrame(port, buffer);
  return 1;
}

// The node's result from the buffer. A node without a frame (the store was full) has nowhere
// to keep it: the process fails rather than write to frame -1.
int32_t Keep(BNode* bnode, uint8_t* buffer) {
  if (bnode->frame < 0) return 0;
  WriteFrame(bnode->frame, buffer);
  return 1;
}

// A full path in the library for a node's setup name.
void SetupPath(const BNode* bnode, const char* directory, const char* extension, char* path) {
  LibraryMakePath(directory, extension, bnode->setupName, path, LibraryPathSize);
}

int32_t Named(const BNode* bnode) { return bnode->setupNameSet != BatchSetupNameDefault ? 1 : 0; }

// Singly linked list of the Output nodes to render, in walk order.
struct OutputItem {
  CoNode* node;
  OutputItem* next;
};

void CollectOutputs(CoNode* node, OutputItem**& tail) {
  if (!node) return;
  const int32_t n = CoNodeGetNumChildren(node);
  for (int32_t i = 0; i < n; ++i) CollectOutputs(CoNodeGetChild(node, i), tail);
  if (BatchIsKindNode(node, BATCH_OUTPUT)) {
    auto* item = static_cast<OutputItem*>(std::malloc(sizeof(OutputItem)));
    if (!item) Error(80);
    *item = {node, nullptr};
    *tail = item;
    tail = &item->next;
  }
}

void FreeOutputs(OutputItem* list) {
  while (list) {
    OutputItem* next = list->next;
    std::free(list);
    list = next;
  }
}

void RefreshPorts(CoNode* node, int32_t frame, int32_t force) {
  if (!node) return;
  const int32_t n = CoNodeGetNumChildren(node);
  for (int32_t i = 0; i < n; ++i) RefreshPorts(CoNodeGetChild(node, i), frame, force);
  if (!BatchIsPortNode(node)) return;
  BNode* bnode = BatchGetBNode(node);
  const int32_t before = bnode->frame;
  BatchGetClipFrame(bnode, node, frame);
  if (force || bnode->frame != before) bnode->iconDirty = 1;
}

void ReleaseWalk(CoNode* node) {
  if (!node) return;
  const int32_t n = CoNodeGetNumChildren(node);
  for (int32_t i = 0; i < n; ++i) ReleaseWalk(CoNodeGetChild(node, i));
  BNode* bnode = BatchGetBNode(node);
  if (!bnode) return;
  if (!BatchIsPortNode(node) || n > 0) {
    bnode->frame = -1;
    bnode->state = BATCH_STATE_DIRTY;
    bnode->iconDirty = 1;
  } else if (bnode->state == BATCH_STATE_DONE) {
    // A clip-reading port keeps its clip's frame but looks the clip up again on its next
    // use: the clip may leave the desktop while the module is left, and a port whose operator
    // was taken away unmarked may still hold that operator's frame, which is given back now.
    bnode->state = BATCH_STATE_DIRTY;
  }
}

}  // namespace

// ---- the walk ----

CoNode* BatchProcessOne(CoNode* node, int32_t frame) {
  if (!node) return nullptr;
  const int32_t children = CoNodeGetNumChildren(node);
  for (int32_t i = 0; i < children; ++i)
    if (CoNode* failed = BatchProcessOne(CoNodeGetChild(node, i), frame)) return failed;
  BNode* bnode = BatchGetBNode(node);
  if (!bnode) {
    std::printf("BatchProcessOne: Error, no bnode data\n");
    return node;
  }
  if (bnode->state == BATCH_STATE_MISSING) return node;
  if (!BatchIsPortNode(node) && bnode->frame == -1) bnode->frame = BatchAllocateNodeFrame();
  if (bnode->process && bnode->state != BATCH_STATE_DONE) {
    if (!bnode->process(bnode, node, frame)) return node;
    bnode->state = BATCH_STATE_DONE;
  }
  // A port passes its operator's new result on at once.
  const int32_t parents = CoNodeGetNumParents(node);
  for (int32_t i = 0; i < parents; ++i) {
    CoNode* parent = CoNodeGetParent(node, i);
    if (!BatchIsPortNode(parent)) continue;
    BNode* port = BatchGetBNode(parent);
    if (port->process) {
      if (!port->process(port, parent, frame)) return parent;
      port->state = BATCH_STATE_DONE;
    }
  }
  return nullptr;
}

void BatchGetClipFrame(BNode* bnode, CoNode* node, int32_t frame) {
  if (!bnode) return;
  bnode->frame = -1;
  if (CoNodeGetNumChildren(node) > 0) {
    CoNode* child = CoNodeGetChild(node, 0);
    if (BatchIsPortNode(child)) {
      std::printf("BatchGetClipFrame: Error, child of a clip is a clip\n");
      return;
    }
    if (const BNode* source = BatchGetBNode(child)) bnode->frame = source->frame;
    return;
  }
  BNodeClip& clip = bnode->param.clip;
  if (!clip.clipSet) return;
  // The name comes first; the identity finds a clip renamed since it was picked, or picked
  // without a name (recorded as "Untitled").
  const int found = ClipFindByNameOrID(RoleFront, &clip.clipId, clip.clipName, 0);
  ClipRecord* record = found ? FrontClipPtr : nullptr;
  if (record && record->SoftClip && SoftClipGetID(record->SoftClip, &clip.clipId) && record->Frames > 0) {
    // In 64 bits: an offset read from a file may be anywhere in 32.
    int64_t index = int64_t(frame) - clip.clipOffset - 1;
    if (index > record->Frames - 1) index = record->Frames - 1;
    if (index < 0) index = 0;
    bnode->frame = record->Frame[index].No;
    bnode->state = BATCH_STATE_DONE;
  } else {
    bnode->state = BATCH_STATE_MISSING;
  }
}

int32_t BatchLoadNodeFrame(CoNode* node, uint8_t* buffer) {
  const BNode* bnode = BatchGetBNode(node);
  if (bnode && bnode->frame != -1) {
    ReadFrame(bnode->frame, buffer);
    return 1;
  }
  // A matte that nothing feeds lets everything through.
  const int fill = bnode && bnode->kind == BATCH_MATTE_CLIP ? 255 : 0;
  std::memset(buffer, fill, size_t(uint32_t(FrameByteSize)));
  return 0;
}

void BatchRefreshClipFrames(CoNode* node, int32_t frame, int32_t force) { RefreshPorts(node, frame, force); }

int32_t BatchAllocateNodeFrame() {
  const int32_t frame = allocFreeFrame();
  if (frame >= 0) {
    if (!BatchModule.frameList) BatchModule.frameList = CoIntListAllocate(8);
    CoIntListAdd(BatchModule.frameList, frame);
  }
  return frame;
}

void BatchReleaseNodeFrames() {
  ReleaseWalk(BatchRoot());
  if (CoIntList* list = BatchModule.frameList) {
    for (int32_t i = 0, n = CoIntListGetSize(list); i < n; ++i) decFrameRef(CoIntListGet(list, i));
    CoIntListResetSize(list);
  }
}

// ---- the kinds ----

int32_t BatchClipProcess(BNode* bnode, CoNode* node, int32_t frame) {
  BatchGetClipFrame(bnode, node, frame);
  return 1;
}

int32_t BatchOutputProcess(BNode* bnode, CoNode* node, int32_t) {
  if (!LoadInput(node, BATCH_FRONT_CLIP, C())) return 0;
  return Keep(bnode, C());
}

int32_t BatchMonoProcess(BNode* bnode, CoNode* node, int32_t) {
  if (!LoadInput(node, BATCH_FRONT_CLIP, C())) return 0;
  IP_Monochrome_Buffer(C(), D());
  return Keep(bnode, D());
}

int32_t BatchNegativeProcess(BNode* bnode, CoNode* node, int32_t) {
  if (!LoadInput(node, BATCH_FRONT_CLIP, C())) return 0;
  IP_Negative_Buffer(C(), D());
  return Keep(bnode, D());
}

int32_t BatchColourProcess(BNode* bnode, CoNode*, int32_t frame) {
  const BNodeColoured& p = bnode->param.coloured;
  switch (p.Type) {
    case 1:
    case 2:
      ProcessNoiseSeed(frame);
      MpForkVar(ProcessNoise_Fork, FramePixelSize, 2, C(), int32_t(p.Type == 2));
      break;
    case 3:
    case 4: ProcessSmpteBars(C(), p.Type); break;
    case 5:
    case 6: ProcessPalBars(C(), p.Type); break;
    default: IP_Clear_Buffer(C(), int32_t(p.colour), 24); break;
  }
  return Keep(bnode, C());
}

int32_t BatchLogicProcess(BNode* bnode, CoNode* node, int32_t) {
  if (!LoadInput(node, BATCH_FRONT_CLIP, C()) || !LoadInput(node, BATCH_BACK_CLIP, D())) return 0;
  switch (bnode->param.typed.Type) {
    case 1: IP_Subtract_Buffer(C(), D(), E(), 24); break;
    case 2: IP_Multiply_Buffer(C(), D(), E(), 24); break;
    case 3: MpForkVar(IP_Max_Buffer, FramePixelSize, 3, C(), D(), E()); break;
    case 4: MpForkVar(IP_Min_Buffer, FramePixelSize, 3, C(), D(), E()); break;
    default: IP_Add_Buffer(C(), D(), E(), 24); break;
  }
  return Keep(bnode, E());
}

int32_t BatchFlipProcess(BNode* bnode, CoNode* node, int32_t) {
  if (!LoadInput(node, BATCH_FRONT_CLIP, C())) return 0;
  IP_Flip_Buffer(C(), D(), int16_t(bnode->param.typed.Type + 1));
  return Keep(bnode, D());
}

int32_t BatchAutoProcess(BNode* bnode, CoNode* node, int32_t) {
  if (!LoadInput(node, BATCH_FRONT_CLIP, C())) return 0;
  const BNodeAutoMatte& p = bnode->param.autoMatte;
  AutoMatte(C(), D(), p.Min, p.Max, p.Gain);
  return Keep(bnode, D());
}

int32_t BatchLevelProcess(BNode* bnode, CoNode* node, int32_t) {
  if (!LoadInput(node, BATCH_FRONT_CLIP, C())) return 0;
  const BNodePosterise& p = bnode->param.posterise;
  const auto level = int16_t(p.Level);  // the kernel counts in 16 bits
  const int16_t all = 256;
  IP_PosteriseYUV_Buffer(C(), D(), p.Type == 2 ? all : level, p.Type == 1 ? all : level);
  return Keep(bnode, D());
}

int32_t BatchCCProcess(BNode* bnode, CoNode* node, int32_t frame) {
  if (!LoadInput(node, BATCH_FRONT_CLIP, C())) return 0;
  // An unfed back or matte port still gives its fill, as the colour editor is shown it: a
  // cropped or matte-inverted correction reaches the black back or the white matte.
  const int32_t haveBack = LoadInput(node, BATCH_BACK_CLIP, D());
  const int32_t haveMatte = LoadInput(node, BATCH_MATTE_CLIP, E());
  Correction* correction = BatchModule.correction[1];
  if (!correction) return 0;
  if (!Named(bnode)) {
    ColourIndirectResetSetup(correction);
  } else {
    char path[LibraryPathSize];
    SetupPath(bnode, ColourDirectory, ColourExtension, path);
    if (!ColourIndirectLoadSetup(path, correction)) {
      ColourIndirectResetSetup(correction);
      bnode->state = BATCH_STATE_MISSING;
      return 0;
    }
  }
  // A correction that made no picture fails the node: its frame still holds the result of
  // another frame number, which must not reach the clip.
  if (!ColourIndirectProcessBuffer(correction, C(), haveBack ? D() : nullptr, haveMatte ? E() : nullptr, F(),
                                   frame))
    return 0;
  return Keep(bnode, F());
}

int32_t BatchKeyerProcess(BNode* bnode, CoNode* node, int32_t frame) {
  if (!LoadInput(node, BATCH_FRONT_CLIP, C()) || !LoadInput(node, BATCH_BACK_CLIP, D()) ||
      !LoadInput(node, BATCH_MATTE_CLIP, G()))
    return 0;
  KeyStruct* key = BatchModule.keyer[1];
  if (!key) return 0;
  if (!Named(bnode)) {
    KeyClear(key);
  } else {
    char path[LibraryPathSize];
    SetupPath(bnode, KeyDirectory, KeyExtension, path);
    if (!KeyLoadSetup(key, path)) {
      KeyClear(key);
      bnode->state = BATCH_STATE_MISSING;
      return 0;
    }
  }
  if (bnode->param.typed.Type == 0) {
    KeyProcessMatte(key, G(), F(), D(), frame);
    return Keep(bnode, F());
  }
  KeyProcessMatte(key, G(), E(), I(), frame);
  // The tables are shared with the desktop composite and the plug-ins, which free them when
  // they finish: whichever is missing is allocated again on every render. The flag says the
  // module holds them, to be freed when it ends.
  IP_AllocBlendingTables();
  BatchModule.blendingTables = 1;
  const int32_t invert = key->invertOn == 0 ? 1 : 0;
  IP_MatteComputeTable(1.0f, 1.0f, invert, 0);
  const int32_t processed = KeyProcessFront(key, C(), E(), H(), I(), frame);
  MpForkVar(IP_ApplyMatteTable_Buffer, FramePixelSize, 5, static_cast<const void*>(processed ? H() : C()),
            static_cast<const void*>(D()), static_cast<const void*>(E()), static_cast<void*>(F()), invert);
  return Keep(bnode, F());
}

int32_t BatchFilterProcess(BNode* bnode, CoNode* node, int32_t) {
  if (!LoadInput(node, BATCH_FRONT_CLIP, C())) return 0;
  if (!Named(bnode)) return Keep(bnode, C());
  char path[LibraryPathSize];
  SetupPath(bnode, FilterDirectory, FilterExtension, path);
  // Every Filter node loads into this one group, and a setup may fill only part of it (a file
  // cut short, a block that stops early, fewer binary records): it starts cleared, so that
  // nothing of the node processed before is left in what the file does not reach.
  FilterClearGroup(&BatchFilterGroup);
  if (!LoadFilterInTo(path, &BatchFilterGroup, 1)) {
    bnode->state = BATCH_STATE_MISSING;
    return 0;
  }
  uint8_t* saved = FilteredBuffer;
  FilteredBuffer = E();
  // A render shows no tile: the whole frame is filtered, whatever tile mode a page left chosen
  // for the display (the tile's form would write only the part of the frame a tile shows).
  Filter(C(), D(), &BatchFilterGroup);
  FilteredBuffer = saved;
  return Keep(bnode, D());
}

int32_t BatchActionProcess(BNode* bnode, CoNode* node, int32_t frame) {
  if (!LoadInput(node, BATCH_BACK_CLIP, J())) return 0;
  ActionTotalSetup*& slot = BatchModule.actionSetup[1];
  if (!slot) slot = ActionTotalSetupAllocate(0);
  if (!slot) return 0;
  if (Named(bnode)) {
    char path[LibraryPathSize];
    SetupPath(bnode, ActionDirectory, ActionExtension, path);
    if (!BatchActionIndirect.loadSetup || !BatchActionIndirect.loadSetup(path, slot)) {
      // What a failed read left in the setup is not used again.
      ActionTotalSetupDispose(&slot);
      bnode->state = BATCH_STATE_MISSING;
      return 0;
    }
  }
  int32_t rendered = 0;
  if (BatchActionIndirect.processBuffer)
    rendered = BatchActionIndirect.processBuffer(slot, BatchModule.result, J(), nullptr, frame);
  // A render takes the setup over; one that did not run leaves it here, to be freed.
  if (rendered) slot = nullptr;
  else ActionTotalSetupDispose(&slot);
  CoSchematicSetArrowsDown(0);
  // Without a rendered picture the result buffer holds another node's or frame's result.
  if (rendered != 1) return 0;
  return Keep(bnode, BatchModule.result);
}

int32_t BatchQCompProcess(BNode* bnode, CoNode* node, int32_t) {
  if (!LoadInput(node, BATCH_FRONT_CLIP, C()) || !LoadInput(node, BATCH_BACK_CLIP, D()) ||
      !LoadInput(node, BATCH_MATTE_CLIP, E()))
    return 0;
  const BNodeQuickComposite& p = bnode->param.quickComposite;
  IP_AllocBlendingTables();
  IP_MatteComputeTable(p.Front / 100.0f, p.Back / 100.0f, p.Invert, p.Type);
  MpForkVar(IP_ApplyMatteTable_Buffer, FramePixelSize, 5, static_cast<const void*>(C()),
            static_cast<const void*>(D()), static_cast<const void*>(E()), static_cast<void*>(F()), p.Invert);
  IP_FreeBlendingTables();
  BatchModule.blendingTables = 0;
  return Keep(bnode, F());
}

// ---- rendering clips ----

int32_t BatchOutputClip(uint8_t* buffer, int32_t begin, int32_t end, int32_t frame, const char* name) {
  if (begin) {
    BatchModule.resultClip = ReelAllocateClip(DestinationReel, 0, DestinationClip);
    if (BatchModule.resultClip && name && BatchModule.resultClip->SoftClip)
      SoftClipSetName(BatchModule.resultClip->SoftClip, name);
    DdrProcessBegin();
    return 1;
  }
  ClipRecord* clip = BatchModule.resultClip;
  if (end) {
    ReelCenterClip(DestinationReel, DestinationClip, 0);
    DdrProcessEnd(0, clip ? clip->Frames : 0);
    return 1;
  }
  if (!clip) return 0;
  const int32_t stored = allocFreeFrame();
  if (stored < 0) return 0;  // no entry without a frame behind it
  ModuleAddResultEntry(clip, stored);  // an entry the clip cannot take gives the frame back
  WriteFrame(stored, buffer);
  DdrProcessRecordFrame(buffer, frame - 1);
  return 1;
}

void BatchProcess() {
  OutputItem* list = nullptr;
  OutputItem** tail = &list;
  CollectOutputs(BatchRoot(), tail);
  if (!list) Error(ErrorNoOutput);

  BatchSetViewingType(1);
  const int32_t current = BatchModule.frame.Value;
  const int32_t count = BatchModule.frames.Value;
  PointerWaitOff();
  PointerGetUserInterrupt();

  CoNode* failed = nullptr;
  int32_t storeFull = 0, interrupted = 0, firstOfRun = 1;
  // The output being rendered: whether its clip is begun, and its last frame.
  int32_t begun = 0, end = count;
  // What every way out puts back, an error from inside the walk or the store's too: the clip
  // begun ended with the frames written, the list freed, the module's frame count and field
  // limit, the current frame within them and the port frames at it.
  auto finish = [&](bool lastShown) {
    if (begun) BatchOutputClip(nullptr, 0, 1, end, nullptr);
    begun = 0;
    FreeOutputs(list);
    list = nullptr;
    BatchModule.frames.Value = count;
    BatchModule.frame.Max = count;
    // The loop leaves the frame one past the last rendered; a run that did not fail shows
    // that last one.
    if (lastShown && BatchModule.frame.Value > 1) --BatchModule.frame.Value;
    if (BatchModule.frame.Value > count) BatchModule.frame.Value = count;
    BatchRefreshClipFrames(BatchRoot(), BatchModule.frame.Value, 1);
  };
  try {
    for (OutputItem* item = list; item && !failed && !interrupted && !storeFull; item = item->next) {
      CoNode* output = item->node;
      const BNodeOutput& range = BatchGetBNode(output)->param.output;
      int32_t start = current;
      end = count;
      if (range.LocalStartEnd == 1) {
        end = range.EndFrame <= 0 ? 1 : range.EndFrame;
        start = range.StartFrame <= 0 ? 1 : range.StartFrame;
        if (start > end) start = end;
        BatchModule.frame.Value = start;
        BatchModule.frames.Value = end;
        BatchModule.frame.Max = end;
      }
      const int32_t todo = end - start + 1;
      ProcessTimer timer;
      ProcessTimerStart(&timer, todo);
      for (int32_t f = start; f <= end; ++f) {
        if (PointerGetUserInterrupt()) {
          interrupted = 1;
          break;
        }
        BatchMarkDirty(output);
        if ((failed = BatchProcessOne(output, f)) != nullptr) break;
        if (firstOfRun) {
          MenuDisplay();
          firstOfRun = 0;
        }
        if (!begun) {
          BatchOutputClip(nullptr, 1, 0, f, CoNodeGetName(output));
          begun = 1;
        }
        BatchLoadNodeFrame(output, BatchModule.result);
        if (!BatchOutputClip(BatchModule.result, 0, 0, f, nullptr)) {
          storeFull = 1;
          break;
        }
        BatchModule.frame.Value = f + 1;
        if (f + 1 <= end) MenuUpdate(&BatchModule.frame, 0);
        ProcessTime(&timer);
        MessageDisplay(MessageProgress, CoNodeGetName(output), todo, f - start + 1, timer.minutesLeft,
                       timer.secondsLeft);
        ViewingDraw(1);
      }
      if (begun) BatchOutputClip(nullptr, 0, 1, end, nullptr);
      begun = 0;
    }
  } catch (...) {
    // A full store raises its error from inside the allocator (the program's no-frame
    // handler) and any node may raise its own: the run ends as a failed one would.
    finish(false);
    throw;
  }
  finish(!failed && !storeFull);
  if (storeFull) Error(ErrorStoreFull);
  if (failed) BatchReportFailure(failed);
}

void BatchPreview() {
  CoEditor* editor = BatchModule.editor;
  CoDatabase* database = editor ? CoEditorGetDatabase(editor) : nullptr;
  CoSelectionPath* path = database ? CoSelectionGetCurrentPath(database) : nullptr;
  CoNode* node = path ? CoSelectionGetLastNodeFromPath(path) : nullptr;
  if (!node) Error(ErrorNoCurrentNode);
  if (CoNode* failed = BatchProcessOne(node, BatchModule.frame.Value)) BatchReportFailure(failed);
  BatchLoadNodeFrame(node, BatchModule.result);
  BatchRefreshClipFrames(BatchRoot(), BatchModule.frame.Value, 1);
  BatchSetViewer();
}

void BatchReportFailure(CoNode* node) {
  const BNode* bnode = BatchGetBNode(node);
  if (bnode && bnode->state == BATCH_STATE_MISSING) {
    if (BatchIsPortNode(node)) {
      CoNode* owner = CoNodeGetParent(node, 0);
      Error(ErrorMissingClip, owner ? CoNodeGetName(owner) : "", bnode->param.clip.clipName);
    }
    Error(ErrorMissingSetup, CoNodeGetName(node));
  }
  Error(ErrorFailed, CoNodeGetName(node));
}
