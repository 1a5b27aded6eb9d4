// The DVE viewer's display by display mode, the editor drawing and redraws, the editor's
// expose and value-entry callbacks, its edit modes, and the idle task that refines the render
// and switches edit modes on hot keys.
#include "channels/chEdit.h"
#include "dve/dve.h"
#include "dve/editor_entry.h"
#include "imgproc/ip_buffer.h"
#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "shell/viewer.h"
#include "shell/pointer.h"
#include "zevezazave/frameGeometry.h"

namespace {

void keyChannel(ChannelStruct* channel, float frame) {
  const DveChannelDesc* row = DveChannelRow(channel);
  // A channel without a table row counts as having no path, so its own curve is keyed.
  DveKeyChannel(channel, row ? row->path : -1, frame);
}

float dragStep(ChannelStruct* channel) {
  const DveChannelDesc* row = DveChannelRow(channel);
  return row ? row->dragStep : 0.0f;
}

// Holds addresses of the module's state, so the shared entry code works on the live variables.
const EditorEntryModule Entry = {&DveEditor,        &DveValueNumeric, &DveChannelMode, &DveAutoKeyMode,
                                 &DveValueDragging, &DveValueStart,   keyChannel,      dragStep,
                                 DveRedraw,         DveValueEntryDone};

// The hot keys of the edit modes: each alone (no modifier, no other hot key) chooses its mode.
struct HotKey {
  // Compared with the whole keyboard status: 0x18, two hot keys together, matches neither 0x8 nor
  // 0x10.
  int32_t status, mode;
  int16_t cursor;  // changed to first, or -1
};
constexpr HotKey HotKeys[] = {{0x8, 1, -1},    {0x10, 4, -1},     {0x20, 12, -1},   {0x40, 2, -1},
                              {0x400, 0, -1},  {0x800, 9, -1},    {0x1000, 10, 14}, {0x4000, 3, -1},
                              {0x10000, 5, -1}, {0x100000, 11, 15}};

}  // namespace

// ---- display ----

void DveDisplay() {
  ViewingGraphicsFrameMask();
  cpack(ViewingGetBackColor());
  clear();
  DveDisplayImage();
  GraphicsScreen();
  IdleFunction = DveEffectBackgroundTask;
  MenuGhostFunction = DveGhost;
  ViewingKeyboardSet(DveKeyboardNone, DveKeyboard);
}

void DveGhost(int32_t) { CursorChange(1); }

void DveDisplayImage() {
  // Keeps the alpha planes from being written while the picture is drawn; the full mask is
  // restored at the end, which each case reaches.
  wmpack(0xffffffu);
  const auto picture = [](const void* buffer, bool cropBox) {
    ViewingRectWriteBuffer(buffer, 2, 24);
    if (cropBox && DveEdgeMode) DveDrawCropBox();
  };
  switch (DveDisplayMode) {
    case 0: picture(DveFrontBuffer, true); break;
    case 1: picture(DveBackBuffer, false); break;
    case 2: picture(DveMatteBuffer, true); break;
    case 4: picture(IP_Buffer, true); break;
    case 3:
      // A valid result is shown as it stands. Otherwise the inputs are brought up to date before
      // the quick render, though DveUpdateInputs does nothing while DveFullRedraw is 0, so a drag
      // renders from the inputs last prepared.
      if (DveResultIsValid()) {
        ViewingRectWriteBuffer(DveResultBuffer, 0, 24);
        if (!DveProcessing) DveDrawOverlays();
      } else {
        DveUpdateInputs();
        DveRenderQuick();
      }
      break;
    default: break;
  }
  wmpack(0xffffffffu);
}

void DveViewerDraw() { ViewingDraw(0); }

void DveKeyboardNone(int16_t) {}

void DveEffectBackgroundTask() {
  if (DveRenderLevel == 0 || DveRenderLevel == 1) DveRenderRefine();
  KeyboardCheckStatus();
  for (const HotKey& k : HotKeys) {
    if (KeyboardStatus != k.status) continue;
    // Without this test a held key would apply the mode and redraw the menu on each idle call.
    if (DveChannelMode != k.mode) {
      if (k.cursor >= 0) CursorChange(k.cursor);
      DveChannelMode = k.mode;
      DveApplyChannelMode();
    }
    break;
  }
}

// ---- value entry ----

void DveValueEntry(ChannelEditorStruct*) {
  // No re-preparation of the inputs while the value is dragged.
  DveFullRedraw = 0;
  EditorValueUpdate(Entry);
  DveFullRedraw = 1;
}

void DveValueEntryDone(int32_t event) { EditorValueEntered(Entry, event); }

void DveCopyView(int32_t whole) {
  Screencoord x0 = ViewingFrameBufferX, x1 = ViewingFrameBufferXX, y0 = ViewingFrameBufferY,
              y1 = ViewingFrameBufferYY;
  // A viewer starting above the frame area's lower edge makes the copy cover the whole screen.
  if (whole || ViewingFrameBufferY > FrameBufferY) {
    x0 = 0, y0 = 0, x1 = Screencoord(GraphicsMaxX), y1 = Screencoord(GraphicsMaxY);
  }
  wmpack(0xffffffff);
  frontbuffer(0);
  // Reads the front buffer and writes the back one, so a later swap keeps the visible view.
  backbuffer(1);
  readsource(SRC_FRONT);
  rectcopy(x0, y0, x1, y1, x0, y0);
  readsource(SRC_AUTO);
}

void DveDrawEditor(ChannelEditorStruct* editor) {
  if (DveSetMenu == 0 && editor && editor->font) {
    fmsetfont(editor->font);
    CeDraw(editor);
  }
  GraphicsScreen();
}

void DveRedraw() {
  GraphicsScreen();
  DveDrawEditor(DveEditor);
  ViewingDraw(1);
  GraphicsScreen();
}

void ExposeCallback(ChannelEditorStruct* editor, int32_t swap, int32_t withViewer) {
  const bool pressed = CeGetPointerDown(editor) != 0;
  // While the pointer is down the inputs are not prepared again; the flag returns to 1 on leaving.
  DveFullRedraw = pressed ? 0 : 1;
  if (!withViewer) {
    // During a drag without the viewer the view is copied once, then the flag is cleared and later
    // calls redraw the editor alone. A redraw with the viewer, or the release, sets it again.
    if (DveViewSaved) {
      DveCopyView(0);
      DveViewSaved = 0;
    }
    DveDrawEditor(editor);
    if (swap) swapbuffers();
  } else {
    DveDrawEditor(editor);
    ViewingDraw(swap);
    DveViewSaved = 1;
  }
  if (!pressed) DveViewSaved = 1;
  DveFullRedraw = 1;
}

void DveApplyChannelMode() {
  // The module's edit modes as the editor numbers them.
  static const int32_t editorMode[13] = {0, 1, 2, 3, 4, 5, 7, 8, 6, 15, 9, 10, 11};
  // The table reorders the modes: 8 becomes editor mode 6 and 9 becomes 15. A mode outside 0 to 12
  // leaves the editor as it was, but the menu is still redrawn.
  if (DveChannelMode >= 0 && DveChannelMode < 13) CeSetEditMode(DveEditor, editorMode[DveChannelMode]);
  MenuDisplay();
}
