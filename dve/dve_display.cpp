// The DVE's editor drawing and redraws, the editor's expose callback and its edit modes.
#include "channels/chEdit.h"
#include "dve/dve.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/menu_draw.h"
#include "shell/viewer.h"
#include "shell/pointer.h"
#include "zevezazave/frameGeometry.h"

void DveCopyView(int32_t whole) {
  Screencoord x0 = ViewingFrameBufferX, x1 = ViewingFrameBufferXX, y0 = ViewingFrameBufferY,
              y1 = ViewingFrameBufferYY;
  if (whole || ViewingFrameBufferY > FrameBufferY) {
    x0 = 0, y0 = 0, x1 = Screencoord(GraphicsMaxX), y1 = Screencoord(GraphicsMaxY);
  }
  wmpack(0xffffffff);
  frontbuffer(0);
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
  DveFullRedraw = pressed ? 0 : 1;
  if (!withViewer) {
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
  if (DveChannelMode >= 0 && DveChannelMode < 13) CeSetEditMode(DveEditor, editorMode[DveChannelMode]);
  MenuDisplay();
}
