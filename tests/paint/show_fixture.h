// The show and mask controls on a small frame-sized screen: every canvas buffer a random
// picture of its own, the saved pictures and the mask held in memory, and the menu rows of
// the paint table found by name for the handlers that read their row.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "paint/brushdab.h"
#include "paint/buffers.h"
#include "paint/controls.h"
#include "paint/display.h"
#include "paint/entry.h"
#include "paint/palette.h"
#include "paint/parked.h"
#include "paint/save_buffers.h"
#include "paint/show.h"
#include "platform/irisgl/internal.h"
#include "shell/keyboard.h"
#include "tests/paint/frame_screen.h"

namespace show_test {

using frame_screen::Bytes;
using paint_test::Keep;

inline MenuFunctionRecord* paintRow(const char* name) {
  for (MenuFunctionRecord* r = PaintMenuFunctions; r->Name[0]; ++r)
    if (!std::strcmp(r->Name, name)) return r;
  return nullptr;
}

class ShowScreen : public frame_screen::FrameScreen {
 public:
  // The buffers by name, so that the cases of a table can name source and target.
  enum Buffer { Destination, Mask, Save, MaskSave, MaskSource, UndoSave, UndoMaskSave, Front, Back, Buffers };

 protected:
  explicit ShowScreen(int w = 8, int h = 6) : FrameScreen(w, h) {}
  Keep<uint8_t*> kd{PaintDestination}, km{PaintMask}, kf{PaintFront}, kb{PaintBack}, ks{PaintSave},
      kms{PaintMaskSave}, ksrc{PaintMaskSource}, kus{PaintUndoSave}, kums{PaintUndoMaskSave},
      ksh{PaintShowBuffer}, kz{PaintZBuffer}, kbb{PaintBackBuffer}, kfb{PaintFilterBuffer}, kt2{PaintTmp2},
      kdm{PaintDestMaskBuffer}, kpal{Palette}, kzd{PaintZDisplay}, kbd{PaintBackDisplay};
  Keep<int32_t> kmode{MaskMode}, kshow{PaintShow}, ksaved{maskDrawSavedShow}, ksrcs{PaintShowSource},
      kboth{PaintBoth}, ktr{PaintShowTransp}, kmim{PaintMaskInMemory}, ksim{PaintSaveInMemory},
      kmsim{PaintMaskSaveInMemory}, kscr{ScreenModified}, ksbm{SaveBuffersMaskMode}, kcm{CanvasModified},
      kmm{MaskModified}, kddm{DisplayDestMaskModified}, kcs{BrushColorSource}, kfbs{FrameByteSize},
      krev{PaintReverseMask}, klock{PaintReverseMaskLock}, kks{KeyboardStatus};
  Keep<NumericRecord> kframe{PaintFrameNumeric}, kgain{PaintAutoGainNumeric};
  Keep<MenuFunctionRecord*> kpick{PickFunction};

  Bytes b_[Buffers];
  Bytes z_, bb_, fb_, t2_, dm_, palette_;

  void SetUp() override {
    FrameScreen::SetUp();
    reset();
  }
  // New pictures in every buffer and the settings as at the start.
  void reset() {
    FrameByteSize = FramePixelSize * 3;
    for (int i = 0; i < Buffers; ++i) b_[i] = frame(uint32_t(101 + i));
    z_.assign(b_[0].size(), 0), bb_ = z_, fb_ = z_, t2_ = z_, dm_ = z_;
    palette_.assign(size_t(PaletteDataBytes), 0);
    PaintDestination = b_[Destination].data(), PaintMask = b_[Mask].data(), PaintSave = b_[Save].data();
    PaintMaskSave = PaintShowBuffer = b_[MaskSave].data(), PaintMaskSource = b_[MaskSource].data();
    PaintUndoSave = b_[UndoSave].data(), PaintUndoMaskSave = b_[UndoMaskSave].data();
    PaintFront = b_[Front].data(), PaintBack = b_[Back].data();
    PaintZBuffer = z_.data(), PaintBackBuffer = bb_.data(), PaintFilterBuffer = fb_.data();
    PaintTmp2 = t2_.data(), PaintDestMaskBuffer = dm_.data(), Palette = palette_.data();
    MaskMode = 0, PaintShow = 0, maskDrawSavedShow = 0, PaintShowSource = 0, PaintBoth = 0;
    PaintMaskInMemory = PaintSaveInMemory = PaintMaskSaveInMemory = 1;
    ScreenModified = 0, CanvasModified = 0, MaskModified = 0;
    BrushColorSource = 0;
    PaintReverseMask = PaintReverseMaskLock = 0;
    PaintFrameNumeric.Value = 1;
    alt(false);
  }
  void TearDown() override {
    alt(false);
    FrameScreen::TearDown();
  }
  static void alt(bool down) {
    irisgl::detail::pushEvent(LEFTALTKEY, down ? 1 : 0);
    KeyboardCheckStatus();
  }
  uint8_t* buffer(Buffer b) { return b_[b].data(); }
  // Picks a paint row: its handler runs as the menu engine would run it after the pick.
  void pick(const char* name) {
    MenuFunctionRecord* row = paintRow(name);
    ASSERT_NE(row, nullptr) << name;
    PickFunction = row;
    if (row->Kind == MENU_TOGGLE && (row->Attributes & ATTR_SET)) *static_cast<int32_t*>(row->Data) ^= 1;
    row->Action();
    row->SecondAction();
  }
};

}  // namespace show_test
