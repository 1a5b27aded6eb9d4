#include "effects/module.h"

#include <algorithm>
#include <cstdint>

#include "channels/chCanvas.h"
#include "channels/chEdit.h"
#include "channels/channel.h"
#include "ddr/ddr_process.h"
#include "desktop/clip_render.h"
#include "desktop/desktop.h"
#include "imgproc/ip_buffer.h"
#include "platform/irisgl/gl.h"
#include "base/clock.h"
#include "base/error.h"
#include "base/message.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "shell/viewer.h"
#include "shell/vu.h"

ModuleNeighbourHooks ModuleNeighbours;
ModuleInfoStruct* ModuleInfo = nullptr;
NumericRecord ModuleFrameNumeric = {{1}, {1}, {10000}, 1};
NumericRecord ModuleFramesNumeric = {{10}, {1}, {10000}, 1};
int32_t ModuleProcessMode = 0;
int32_t ModuleUpdateMode = 1, ModuleAutoKeyMode = 1, ModuleInterpType = 2, ModuleExtrapType = 0,
        ModuleEditMode = 0;

constexpr int MessageModuleSetup = 781;
constexpr int MessageModuleProcess = 782;
constexpr int ErrorModuleInterrupted = 5;
constexpr int ErrorStoreFull = 113;

namespace {

ProcessTimer moduleTimer;

// The number of frames the module works on: the longer of inputs 1 and 2.
int32_t inputFrames(ModuleInfoStruct* info) {
  int32_t n = 0;
  for (int i = 0; i < 2; ++i)
    if (const ClipRecord* clip = ModuleInput(info, i); clip && clip->Frames > n) n = clip->Frames;
  return n;
}

void setFrameMaximum(int32_t n) {
  ModuleFrameNumeric.Max = n;
  if (ModuleFrameNumeric.Value > n) ModuleFrameNumeric.Value = n;
}

void editorLayout(ChannelEditorStruct* editor) {
  CeInitTrackDisplay(editor, 20, MenuCurrentFontHeight);
  CcSetXGridStep(CeGetTrackCanvas(editor), 0);
  CcSetYGridStep(CeGetTrackCanvas(editor), 0);
  CeSetFontHandle(editor, MenuCurrentFont);
  CeSetViewport(editor, ButtonCanvasLeft, ButtonCanvasRight, ButtonCanvasBottom, ButtonCanvasTop);
}

// Stores a channel's value into the parameter field its client data names and redraws the
// items bound to it.
void storeParameter(ChannelStruct* channel, float value) {
  auto* field = static_cast<float*>(ChGetClientData(channel));
  if (!field) return;
  *field = value;
  if (!ModuleInfo->quick) {
    MenuUpdate(field, 0);
    MenuUpdate(field, 1);
  }
}

}  // namespace

ClipRecord* ModuleInput(ModuleInfoStruct* info, int i) {
  if (info->role[i] && *info->role[i] != info->clip[i]) {
    info->clip[i] = nullptr;
    info->role[i] = nullptr;
  }
  return info->clip[i];
}

void ModuleInit(ModuleInfoStruct* info, int32_t mask) {
  for (int i = 0; i < 4; ++i) {
    uint8_t** shared = ModuleNeighbours.Frame[i];
    info->buffer[i] = (mask & (1 << i)) && shared ? *shared : nullptr;
  }
  info->result = ModuleNeighbours.Frame[4] ? *ModuleNeighbours.Frame[4] : nullptr;
  ChannelEditorStruct* editor = info->channelEditor;
  if (!editor) return;
  CeInitHierarchyDisplay(editor, 200, 15);
  CcSetXGridStep(CeGetTrackCanvas(editor), 0);
  CcSetYGridStep(CeGetTrackCanvas(editor), 0);
  CeSetFontHandle(editor, MenuCurrentFont);
  CeSetViewport(editor, ButtonCanvasLeft, ButtonCanvasRight, ButtonCanvasBottom, ButtonCanvasTop);
  CeSetPointerFunction(editor, PointerGet);
  CeSetPrefFlag(editor, 4, 0);
  CeSetPrefFlag(editor, 6, 1);
  CeSetEditMode(editor, info->editMode);
  CeSetExposeCallback(editor, ModuleChannelExposeCallback, nullptr);
  CeInitTrackDisplay(editor, 20, MenuCurrentFontHeight);
  CeSetValueUpdateCallback(editor, ModuleValueUpdateCallback);
}

void ModuleSetup(ModuleInfoStruct* info) {
  ModuleInfo = info;
  ModuleAutoKeyMode = info->autoKey;
  ModuleInterpType = info->interpType;
  ModuleExtrapType = info->extrapType;
  ModuleProcessMode = 0;
  if (!info->quick) MessageDisplay(MessageModuleSetup, info->name ? info->name : "");
  const int32_t n = inputFrames(info);
  // The field is shared by every module and a module's editor may narrow its bounds (the
  // dissolve does): each module starts from the whole range, wide enough for its inputs.
  ModuleFramesNumeric.Min = 1;
  ModuleFramesNumeric.Max = std::max(10000, n);
  ModuleFramesNumeric.Value = n;
  ModuleFrameNumeric.Value = info->frontFrame + 1;
  setFrameMaximum(n);
  if (!info->viewer) info->viewer = ViewingOpen();
  ViewingSetViewer(info->viewer);
  VuSetBuffer(IP_Buffer);
  ViewingSetDisplayFunction(ModuleDisplay);
  ViewingSetGhostFunction(nullptr);
  ViewingKeyboardSet(ModuleKeyPress, ModuleKeyEvent);
  if (info->pointerControl) ViewingSetPCFunction(info->pointerControl);
  ReelReDraw = 1;
  CursorChange(1);
}

void ModuleUpdateSetup(ModuleInfoStruct* info) {
  for (int32_t& l : info->loaded) l = -1;
  info->rendered = -1;
  const int32_t n = ModuleFramesNumeric.Value;
  setFrameMaximum(n);
  if (!info->quick && info->channelEditor) {
    editorLayout(info->channelEditor);
    const double margin = 0.1734 * n;
    CeSetOrtho(info->channelEditor, float(1.0 - margin), float(n + margin), -10.0f, 110.0f);
    ModuleGetChannelValues(float(ModuleFrameNumeric.Value));
  }
  ModuleFrameChanged();
  ModuleCurrentFrame();
}

void ModuleEnd(ModuleInfoStruct*) {
  ViewingSetGhostFunction(nullptr);
  ViewingKeyboardSet(nullptr, nullptr);
}

void ModuleSetDisplayCallback(ModuleInfoStruct* info, void (*fn)()) { info->displayCallback = fn; }
void ModuleSetLoadFrameCallback(ModuleInfoStruct* info, void (*fn)(int32_t)) { info->loadFrame = fn; }

void ModuleLoadFrames(int32_t frame) {
  ModuleInfoStruct* info = ModuleInfo;
  // In 64 bits: a frame count read from a setup file may put the current frame at either end
  // of the int range.
  const int64_t index = int64_t(frame) - 1;
  if (info->loadFrame) {
    info->loadFrame(int32_t(std::max<int64_t>(index, INT32_MIN)));
    return;
  }
  for (int i = 0; i < 4; ++i) {
    ClipRecord* clip = ModuleInput(info, i);
    if (!clip || !info->buffer[i] || clip->Frames <= 0 || !clip->Frame) continue;
    if (!(info->display & (1 << i)) && ModuleProcessMode != 1) continue;
    const int64_t n = std::clamp<int64_t>(index + info->slip[i], 0, clip->Frames - 1);
    const int32_t no = clip->Frame[n].No;
    if (no == info->loaded[i]) continue;
    info->loaded[i] = no;
    if (ModelNeighbours.ReadFrame) ModelNeighbours.ReadFrame(no, info->buffer[i]);
  }
}

void ModuleFrameChanged() {
  ModuleMotion(float(ModuleFrameNumeric.Value), ModuleUpdateMode);
  ModuleLoadFrames(ModuleFrameNumeric.Value);
}

void ModuleCurrentFrame() {
  ModuleInfoStruct* info = ModuleInfo;
  if (ModuleProcessMode == 0 && info->display != 15) return;
  const int32_t frame = ModuleFrameNumeric.Value;
  if (info->render && (!info->check || info->check(frame))) {
    const int16_t previous = CursorChange(0);
    info->render(frame, 1);
    CursorChange(previous);
  }
  info->rendered = frame;
}

void ModuleCurrentFrameUpdate() {
  ModuleCurrentFrame();
  ViewingDraw(1);
}

void ModuleSetDisplay() {
  ModuleLoadFrames(ModuleFrameNumeric.Value);
  if (ModuleInfo->display == 15) ModuleCurrentFrame();
}

void ModuleSetOperation() {
  ModuleInfo->rendered = -1;
  ModuleCurrentFrame();
}

void ModuleSetProcessingMode() {
  ModuleInfo->rendered = -1;
  ModuleCurrentFrame();
  ViewingDraw(1);
  ModuleCopyFrontToBack();
}

void ModuleCopyFrontToBack() {
  GraphicsScreen();
  frontbuffer(0);
  backbuffer(1);
  readsource(SRC_FRONT);
  rectcopy(0, 0, Screencoord(GraphicsMaxX), Screencoord(GraphicsMaxY), 0, 0);
  readsource(SRC_AUTO);
}

void ModuleDisplay() {
  ModuleInfoStruct* info = ModuleInfo;
  wmpack(0x00ffffff);
  const void* shown = nullptr;
  switch (info->display) {
    case 1: shown = info->buffer[0]; break;
    case 2: shown = info->buffer[1]; break;
    case 4: shown = info->buffer[2]; break;
    case 8: shown = info->buffer[3]; break;
    case 15: shown = info->result; break;
    default: break;
  }
  if (shown) ViewingRectWriteBuffer(shown, 0, 24);
  if (info->displayCallback) info->displayCallback();
  wmpack(0xffffffff);
  ViewingKeyboardSet(ModuleKeyPress, ModuleKeyEvent);
  MenuGhostFunction = ModuleGhost;
}

void ModuleProcess() {
  ModuleInfoStruct* info = ModuleInfo;
  CursorChange(0);
  const int32_t n = ModuleFramesNumeric.Value;
  PointerWaitOff();
  ModuleSaveResult(nullptr, 1, 0);
  int32_t s = 1;
  if (!info->quick) {
    // Frames count from 1: frame 0 (an entry with no frames, a count typed in since) runs
    // from the first.
    s = std::max(ModuleFrameNumeric.Value, 1);
    MenuUpdate(&ModuleFrameNumeric, 0);
  }
  ModuleProcessMode = 1;
  // Whatever ends the run early (a press, a full frame store) leaves process mode off.
  struct ProcessModeOff {
    ~ProcessModeOff() { ModuleProcessMode = 0; }
  } processModeOff;
  ProcessTimerStart(&moduleTimer, n - s + 1);
  for (int32_t f = s; f <= n; ++f) {
    ProcessTime(&moduleTimer);
    MessageDisplay(MessageModuleProcess, info->name ? info->name : "", ModuleFrameNumeric.Max - s + 1, f - s,
                   moduleTimer.minutesLeft, moduleTimer.secondsLeft);
    ModuleMotion(float(f), 1);
    if (!info->quick) {
      MenuUpdate(&ModuleFrameNumeric, 0);
      MenuUpdate(reinterpret_cast<const void*>(ModuleChannelEditor), 0);
      ViewingDraw(1);
    }
    ModuleLoadFrames(f);
    if (info->render && (!info->check || info->check(f))) info->render(f, 1);
    info->rendered = f;
    ModuleSaveResult(info->result, 0, 0);
    if (PointerRead()) {
      ModuleSaveResult(nullptr, 0, 1);
      ModuleProcessMode = 0;
      Error(ErrorModuleInterrupted);
    }
  }
  ModuleProcessMode = 0;
  ModuleFrameNumeric.Value = ModuleFrameNumeric.Max;
  ModuleSaveResult(nullptr, 0, 1);
  if (n >= s)
    MessageDisplay(MessageModuleProcess, info->name ? info->name : "", ModuleFrameNumeric.Max - s + 1,
                   ModuleFrameNumeric.Max - s + 1, 0, 0);
  CursorChange(1);
}

void ModuleSaveResult(void* buffer, int32_t begin, int32_t end) {
  if (begin) {
    ReelAllocateNamedClip(ModuleInfo && ModuleInfo->name ? ModuleInfo->name : "");
    DdrProcessBegin();
  } else if (end) {
    ReelCenterClip(DestinationReel, DestinationClip, 0);
    DdrProcessEnd(0, DestinationClipPtr ? DestinationClipPtr->Frames : 0);
  } else {
    if (!DestinationClipPtr) return;
    // The frame is taken before its entry is added, so that a full store leaves the clip
    // holding only the frames saved, not a trailing black entry. The entry names the frame at
    // once, so that a failed write or save hook leaves it in the clip, not lost; it is named
    // again after the hook, which may fill the whole entry (the dissolve copies an input's).
    const int32_t no = clipstore::allocFreeFrame();
    if (no < 0) {
      ReelCenterClip(DestinationReel, DestinationClip, 0);
      Error(ErrorStoreFull);
    }
    ClipFrame* entry = ModuleAddResultEntry(no);
    if (ModelNeighbours.WriteFrame) ModelNeighbours.WriteFrame(no, buffer);
    if (ModuleInfo->save) ModuleInfo->save(ModuleInfo->rendered - 1, entry);
    entry->No = no;
    DdrProcessRecordFrame(buffer, ModuleFrameNumeric.Value - 1);
  }
}

ClipFrame* ModuleAddResultEntry(int32_t no) { return ModuleAddResultEntry(DestinationClipPtr, no); }

ClipFrame* ModuleAddResultEntry(ClipRecord* clip, int32_t no) { return ClipRenderAppend(clip, nullptr, no); }

void ModuleMotion(float frame, int32_t update) {
  // A frame near the int limit may round to one past it as a float: it stays at the limit.
  ModuleFrameNumeric.Value = int32_t(std::clamp(double(frame), double(INT32_MIN), double(INT32_MAX)));
  ModuleInfoStruct* info = ModuleInfo;
  if (info->quick || !info->channelEditor) return;
  CeSetCurrentFrame(info->channelEditor, frame);
  if (update) {
    ChUpdateMotion(CeGetTopLevelChannel(info->channelEditor), frame);
    ModuleGetChannelValues(frame);
  }
}

void ModuleGetChannelValues(float frame) {
  ModuleInfoStruct* info = ModuleInfo;
  if (!info->channelEditor) return;
  ChannelStruct* top = CeGetTopLevelChannel(info->channelEditor);
  int32_t depth = 0;
  for (ChannelStruct* c = top; c; c = ChGetNext(top, c, &depth))
    if (ChGetClientData(c)) storeParameter(c, ChGetInterpolatedValue(c, frame));
}

void ModuleUpdateCallback(ChannelStruct* channel, float frame) {
  if (!channel || ChIsGroup(channel)) return;
  const float value = ChGetInterpolatedValue(channel, frame);
  ChSetValue(channel, value);
  storeParameter(channel, value);
}

void ModuleBackup(ModuleInfoStruct* info, int32_t save) {
  if (save) {
    if (info->channelEditor) CeBackupChannel(info->channelEditor);
    if (info->backup) info->backup(1);
  } else {
    if (info->channelEditor) CeChannelUndo(info->channelEditor);
    if (info->backup) info->backup(0);
  }
}
