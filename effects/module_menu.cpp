// The framework's interaction: navigation and play, the frame and parameter keypads, the
// embedded channel editor's keys, undo, reset, clipboard and the viewer's keyboard.
#include "channels/chEdit.h"
#include "channels/channel.h"
#include "effects/module.h"
#include "platform/irisgl/gl.h"
#include "shell/base/message.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "shell/numeric.h"
#include "shell/pointer.h"
#include "shell/viewer.h"

#include <unistd.h>

ModuleEntryRecord ModuleEntryNumeric = {{{.FloatValue = 0}, {.FloatMin = 0}, {.FloatMax = 10000}, 1}, nullptr};

constexpr int MessageModuleReset = 785;

namespace {

int32_t paramBackedUp = 0;
int32_t entryBackedUp = 0;

int32_t& current() { return ModuleFrameNumeric.Value; }
int32_t frames() { return ModuleFrameNumeric.Max; }

void showCurrent() {
  ModuleFrameChanged();
  ModuleCurrentFrame();
}

void refreshEditor() {
  ModuleUpdateChannelEditor(ModuleInfo->channelEditor);
  GraphicsScreen();
  swapbuffers();
}

void backupOnce(int32_t& flag) {
  if (flag) return;
  ModuleBackup(ModuleInfo, 1);
  flag = 1;
}

// The key frame clamped into 1..n.
void gotoKeyFrame(float keyFrame) {
  int32_t f = int32_t(keyFrame);
  if (f < 1) f = 1;
  if (f > frames()) f = frames();
  current() = f;
  showCurrent();
}

void play(int32_t step) {
  PointerWaitOff();
  const int32_t first = step > 0 ? 1 : frames(), last = step > 0 ? frames() : 1;
  if (current() == last) current() = first;
  frontbuffer(0);
  backbuffer(1);
  for (;;) {
    MenuUpdate(&ModuleFrameNumeric, 0);
    ModuleFrameChanged();
    ModuleCurrentFrameUpdate();
    if (PointerRead()) {
      PointerReProcess(PointerX, PointerY);
      return;
    }
    if (current() == last) break;
    current() += step;
  }
  ModuleCurrentFrame();
}

}  // namespace

void ModuleFirst() {
  current() = 1;
  showCurrent();
}

void ModuleLast() {
  current() = frames();
  showCurrent();
}

void ModuleStepBackward() {
  if (current() <= 1) return;
  --current();
  showCurrent();
}

void ModuleStepForward() {
  if (current() >= frames()) return;
  ++current();
  showCurrent();
}

void ModulePreviousKey() {
  float key = 0;
  ChannelStruct* c = ModuleInfo->channelEditor ? CeGetCurrentChannel(ModuleInfo->channelEditor) : nullptr;
  if (c && ChPreviousKey(c, float(current()), &key)) gotoKeyFrame(key);
}

void ModuleNextKey() {
  float key = 0;
  ChannelStruct* c = ModuleInfo->channelEditor ? CeGetCurrentChannel(ModuleInfo->channelEditor) : nullptr;
  if (c && ChNextKey(c, float(current()), &key)) gotoKeyFrame(key);
}

void ModuleBackward() { play(-1); }
void ModuleForward() { play(1); }

void Module_NC_Frame(int32_t code) {
  switch (code) {
    case 1:
      ModuleMotion(float(current()), ModuleUpdateMode);
      MenuUpdate(reinterpret_cast<const void*>(ModuleChannelEditor), 0);
      ViewingDraw(1);
      break;
    case 2: case 3: case 5: case 6:
      showCurrent();
      MenuUpdate(reinterpret_cast<const void*>(ModuleChannelEditor), 1);
      break;
    default: break;
  }
}

void Module_NC_Frames(int32_t code) {
  if (code != 2 && code != 3 && code != 5 && code != 6) return;
  const int32_t n = ModuleFramesNumeric.Value;
  if (current() > n) {
    current() = n;
    showCurrent();
    MenuUpdate(reinterpret_cast<const void*>(ModuleChannelEditor), 1);
  }
  ModuleFrameNumeric.Max = n;
}

void Module_NC_Param(int32_t code) {
  ModuleInfoStruct* info = ModuleInfo;
  const int32_t f = current();
  auto* field = PickFunction ? static_cast<ModuleParamRecord*>(PickFunction->Data) : nullptr;
  ChannelStruct* c = field ? field->channel : nullptr;
  const float value = field ? field->numeric.FloatValue : 0;
  switch (code) {
    case 0: paramBackedUp = 0; break;
    case 1: {
      backupOnce(paramBackedUp);
      if (c && !ChKeyGetValueLock(ChGetKeyFromFrame(c, float(f)))) {
        ChSetValue(c, value);
        if (info->autoKey || ChGetKeyFromFrame(c, float(f))) ChKey(c, float(f), 1);
      }
      if (info->setMenu == 1 && info->channelEditor) {
        CeSetCurrentFrame(info->channelEditor, float(f));
        refreshEditor();
      }
      break;
    }
    case 3: case 5: case 6:
      backupOnce(paramBackedUp);
      if (c) {
        ChSetValue(c, value);
        ChKey(c, float(f), 1);
      }
      if (info->display == 15) {
        ModuleCurrentFrame();
        ModuleDisplay();
      }
      if (info->setMenu == 1 && info->channelEditor) {
        CeSetCurrentFrame(info->channelEditor, float(f));
        refreshEditor();
      }
      paramBackedUp = 0;
      break;
    case 2:
      ModuleCurrentFrame();
      paramBackedUp = 0;
      break;
    default: break;
  }
}

void Module_NC_Entry(int32_t code) {
  ModuleInfoStruct* info = ModuleInfo;
  ChannelStruct* c = info->channelEditor ? CeGetCurrentChannel(info->channelEditor) : nullptr;
  if (code == 0) {
    entryBackedUp = 0;
    return;
  }
  if (code == 4 || code > 6) return;
  backupOnce(entryBackedUp);
  if (c) ChSetValue(c, ModuleEntryNumeric.numeric.FloatValue);
  if (code == 1) return;
  if (info->autoKey && c) CeChannelSetKey(info->channelEditor, c);
  if (code == 5 || code == 6) ModuleCurrentFrameUpdate();
}

void ModuleValueUpdateCallback(ChannelEditorStruct* editor) {
  usleep(25 * 10000);
  ChannelStruct* c = CeGetCurrentChannel(editor);
  const float f = float(current());
  if (!c) return;
  if (!PointerRead()) {
    NumericEnd();
    ModuleEntryNumeric.numeric.FloatValue = ChGetCurrentValue(c);
    float lo = -1e30f, hi = 1e30f;
    ChGetValueClipping(c, &lo, &hi);
    ModuleEntryNumeric.numeric.FloatMin = lo;
    ModuleEntryNumeric.numeric.FloatMax = hi;
    ModuleEntryNumeric.channel = c;
    NumericInit(&ModuleEntryNumeric, MENU_FLOAT, nullptr, Module_NC_Entry,
                nullptr, 0);
    ModuleCurrentFrame();
    return;
  }
  int16_t x0 = PointerX;
  int32_t p = PointerPressure;
  int32_t backedUp = 0;
  while (PointerRead()) {
    if (PointerX == x0) continue;
    p = (PointerPressure + p) / 2;
    const int16_t d = int16_t(int16_t((PointerX - x0) * (p / 50.0)) / 2);
    if (d == 0) continue;
    if (!backedUp) {
      ModuleBackup(ModuleInfo, 1);
      backedUp = 1;
    }
    ChSetValue(c, ChGetCurrentValue(c) + d);
    if (ModuleInfo->autoKey) CeChannelSetKey(editor, c);
    else ChCallUpdateCallback(c, f);
    x0 = PointerX;
    refreshEditor();
  }
  ModuleCurrentFrame();
}

void ModuleChannelExposeCallback(ChannelEditorStruct*, int32_t swap, int32_t) {
  ModuleUpdateChannelEditor(ModuleInfo->channelEditor);
  GraphicsScreen();
  if (swap) swapbuffers();
}

void ModuleUpdateChannelEditor(ChannelEditorStruct* editor) {
  if (!editor) return;
  if (!editor->font) CeSetFontHandle(editor, MenuCurrentFont);
  if (editor->font) fmsetfont(editor->font);
  CeDraw(editor);
}

void ModuleChannelEditor() {
  if (ModuleInfo->channelEditor) CeHandlePointerPress(ModuleInfo->channelEditor);
  ModuleCopyFrontToBack();
  ModuleCurrentFrame();
}

void ModuleChannelGhost() {
  int16_t glyph = -1;
  switch (ModuleInfo->channelEditor ? CeGetEditMode(ModuleInfo->channelEditor) : -1) {
    case 0: glyph = 20; break;
    case 1: glyph = 18; break;
    case 2: glyph = 19; break;
    case 9: glyph = 14; break;
    case 10: glyph = 15; break;
    default: break;
  }
  CursorChange(glyph);
}

void ModuleSetEditMode() {
  ModuleInfo->editMode = ModuleEditMode;
  if (ModuleInfo->channelEditor) CeSetEditMode(ModuleInfo->channelEditor, ModuleEditMode);
}

void ModuleChannelCollapsed() {
  ChannelStruct* top = ModuleInfo->channelEditor ? CeGetTopLevelChannel(ModuleInfo->channelEditor) : nullptr;
  if (!top) return;
  ChSetCollapsedRec(top, 1);
  ChSetCollapsed(top, 0);
}

void ModuleSetKey() {
  ModuleBackup(ModuleInfo, 1);
  if (ModuleInfo->channelEditor) CeSelectedChannelAddKey(ModuleInfo->channelEditor);
  ModuleCurrentFrame();
}

void ModuleRemoveKey() {
  ChannelEditorStruct* e = ModuleInfo->channelEditor;
  ChannelStruct* c = e ? CeGetCurrentChannel(e) : nullptr;
  if (c && ChKeyGetDeleteLock(ChGetKeyFromFrame(c, float(current())))) return;
  ModuleBackup(ModuleInfo, 1);
  if (e) CeSelectedChannelRemoveKey(e);
  ModuleCurrentFrame();
}

void ModuleSetAutoKeyMode() { ModuleInfo->autoKey = ModuleAutoKeyMode; }

void ModuleUndo() {
  ModuleBackup(ModuleInfo, 0);
  ModuleCurrentFrame();
}

void ModuleResetConfirm() {
  MessageDisplay(MessageModuleReset, ModuleInfo->name ? ModuleInfo->name : "");
  MenuCheckConfirm(ModuleResetAll);
}

void ModuleResetAll() {
  ModuleInfoStruct* info = ModuleInfo;
  ModuleBackup(info, 1);
  if (info->channelEditor) {
    CeChannelReset(info->channelEditor, CeGetTopLevelChannel(info->channelEditor));
    CeResetTrackCanvas(info->channelEditor);
  }
  ModuleChannelCollapsed();
  info->fieldMode = 0;
  if (info->reset) info->reset(info);
  ModuleUpdateSetup(info);
}

void ModuleResetSelected() {
  ModuleInfoStruct* info = ModuleInfo;
  ModuleBackup(info, 1);
  if (info->channelEditor) CeSelectedChannelReset(info->channelEditor);
  if (info->defaultKeys) info->defaultKeys(0);
  ModuleUpdateSetup(info);
}

void ModuleCopyChannel() {
  if (ModuleInfo->channelEditor) CeCopyChannel(ModuleInfo->channelEditor);
}

void ModulePasteChannel() {
  if (!ModuleInfo->channelEditor || !CePasteChannel(ModuleInfo->channelEditor)) ringbell();
}

void ModuleKeyPress(int16_t key) {
  ModuleInfoStruct* info = ModuleInfo;
  if (!info || info->setMenu != 1) return;
  int32_t mode = -1;
  switch (key | 0x20) {
    case 'a': mode = 1; break;
    case 'b': mode = 4; break;
    case 'c': mode = 11; break;
    case 'd': mode = 2; break;
    case 'm': mode = 0; break;
    case 'p': mode = 9; break;
    case 's': mode = 3; break;
    case 'u': mode = 5; break;
    case 'x': mode = 7; break;
    case 'y': mode = 8; break;
    case 'z': mode = 10; break;
    default: return;
  }
  if (mode == info->editMode) return;
  info->editMode = ModuleEditMode = mode;
  if (info->channelEditor) CeSetEditMode(info->channelEditor, mode);
  ModuleChannelGhost();
  MenuUpdate(&ModuleEditMode, 1);
}

void ModuleKeyEvent(int16_t device) {
  ModuleInfoStruct* info = ModuleInfo;
  if (!info) return;
  static constexpr int32_t shows[4] = {1, 2, 4, 15};
  const int i = device - 146;  // F1 to F4
  if (i < 0 || i > 3) return;
  const void* buffer = i < 3 ? info->buffer[i] : info->result;
  if (!buffer) return;
  info->display = shows[i];
  MenuDisplay();
}

void ModuleGhost(int32_t) { CursorChange(1); }
