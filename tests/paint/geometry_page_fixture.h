// The graphics page on a frame-sized off-screen screen with every canvas buffer: geometry mode on
// the geometry list, the Edit pointer mode, direct drawing, a scripted pen; the geometry
// settings the page's actions read kept for the test, the working list, the kept copies and
// the geometry undo freed at its end.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "paint/brushdab.h"
#include "paint/canvas_dispatch.h"
#include "paint/entry.h"
#include "paint/fill.h"
#include "paint/geometry.h"
#include "paint/geometry_commands.h"
#include "paint/geometry_create.h"
#include "paint/geometry_mode.h"
#include "paint/geometry_settings.h"
#include "paint/grid.h"
#include "paint/modes.h"
#include "paint/palette.h"
#include "paint/stroke_channels.h"
#include "paint/stroke_list.h"
#include "paint/stroke_transform.h"
#include "paint/stroke_undo.h"
#include "shell/keyboard.h"
#include "shell/pointer.h"
#include "tests/paint/gl_calls.h"
#include "tests/paint/pen_fixture.h"
#include "tests/paint/prepare_fixture.h"
#include "tests/paint/stroke_settings_keep.h"

namespace geometry_page {

using paint_test::Keep;
using paint_test::PenSample;
using paint_test::ScriptedPen;

class GeometryPage : public prepare_test::PrepareScreen {
 protected:
  explicit GeometryPage(int w = 64, int h = 48) : PrepareScreen(w, h) {}
  Keep<PaintStroke*> kps{paintStrokes}, kcur{currentPaintStroke}, kgs{paintGeometryStrokes},
      kcps{paintCutPasteStrokes};
  Keep<int32_t> kgm{paintGeometryMenu}, ket{paintGeometryEditType}, ksp{currentShowPoint}, kall{paintGeometryAll},
      kregen{paintGeometryRegen}, kdisp{paintGeometryDisplayType}, ktype{paintGeometryType},
      kdt{paintGeometryDrawType}, kldt{paintLineGeometryDrawType}, kaux{paintGeometryAuxDrawType},
      kgrad{paintGeometryGradient}, kblend{paintGeometryPasteBlendType}, kint{paintGeometryInterpType},
      ksint{paintGeometryShapeInterpType}, ktack{paintGeometryTackType}, kgoto{paintAutoGotoEdit},
      kmulti{paintMultiLineGeometry}, kink{paintGeometryPrefPointInk}, kopen{paintGeometryOpenPoly},
      kshadow{paintGeometryDropShadow}, kext{paintGeometryExtrudeColour}, ksub{paintSubMenu},
      kesub{paintGeometryEditSubType}, kall2{paintGeometryPrefAllObjects}, kfr{PaintFrameNumeric.Value},
      kfrs{PaintFramesNumeric.Value}, kpoly{paintGeometryPolyPointsNumeric.Value}, kkey{KeyboardStatus},
      kgrid{paintGridLockType}, kauto{paintGeometryAutoKey}, kratio{paintGeometryPixelRatio},
      ksel{paintGeometrySelectionNumeric.Value}, kfcs{PaintFillColourSpace};
  // Selecting or editing a stroke loads its settings into the live ones.
  paint_test::KeptStrokeSettings kept_;
  Keep<uint8_t*> kpal{Palette}, kus{PaintUndoSave}, kums{PaintUndoMaskSave};
  std::vector<uint8_t> palette_ = std::vector<uint8_t>(PaletteDataBytes, 0);
  // The frames a tack keeps for undo.
  std::vector<uint8_t> undo_, undoMask_;

  static void SetUpTestSuite() { paint_test::UseScriptedPen(); }
  void SetUp() override {
    PrepareScreen::SetUp();
    PointerInit();
    ScriptedPen::script.clear();
    ScriptedPen::last = {0, 0, 0};
    KeyboardStatus = 0;
    Palette = palette_.data();
    undo_.assign(t_.size(), 0), undoMask_.assign(t_.size(), 0);
    PaintUndoSave = undo_.data(), PaintUndoMaskSave = undoMask_.data();
    p_clearUndoBuffer();
    paintStrokes = currentPaintStroke = paintGeometryStrokes = paintCutPasteStrokes = nullptr;
    PaintMenu = 1, paintGeometryMenu = 1, paintGeometryEditType = 2, currentShowPoint = 0, paintGeometryAll = 0;
    paintGeometryRegen = 0, paintGeometryDisplayType = 0, paintGeometryType = 0, paintGeometryDrawType = 0;
    paintLineGeometryDrawType = 0, paintGeometryAuxDrawType = 0, paintGeometryGradient = 0;
    paintGeometryPasteBlendType = 0, paintGeometryInterpType = 0, paintGeometryShapeInterpType = 0;
    paintGeometryTackType = 0, paintAutoGotoEdit = 0, paintMultiLineGeometry = 0, paintGeometryPrefPointInk = 1;
    paintGeometryOpenPoly = paintGeometryDropShadow = paintGeometryExtrudeColour = paintSubMenu = 0;
    paintGeometryEditSubType = 0, paintGeometryPrefAllObjects = 0, paintGridLockType = 0, paintGeometryAutoKey = 1;
    paintGeometryPixelRatio = 0;
    p_changePixelRatio(0);
    PaintFrameNumeric.Value = 1, PaintFramesNumeric.Value = 10, paintGeometryPolyPointsNumeric.Value = 5;
    p_setGeometryFrameNumber(1);
  }
  void TearDown() override {
    p_disposeAllStrokes(&paintStrokes, 0);
    p_disposeAllStrokes(&paintGeometryStrokes, 0);
    p_disposeAllStrokes(&paintCutPasteStrokes, 0);
    p_disposeAllStrokes(&savePaintGeometryStrokes, 0);
    p_disposeAllStrokes(&savePaintCutPasteStrokes, 0);
    p_clearUndoBuffer();
    currentPaintStroke = nullptr;
    PointerUnInit();
    PrepareScreen::TearDown();
  }

  // A stroke of the working list with float points (x, y pairs) in image coordinates.
  PaintStroke* add(int32_t type, std::initializer_list<float> xy, bool selected = false) {
    const int32_t n = int32_t(xy.size() / 2);
    PaintStroke* s = p_addStroke(&paintStrokes, type, 0, n, 0xFFFFFF, 0, 0, nullptr, nullptr);
    EXPECT_NE(s, nullptr);
    float* p = static_cast<float*>(s->data_points);
    for (float v : xy) *p++ = v;
    p_findOneStrokeCenter(s);
    p_findOneStrokeBBox(s);
    s->selected = selected ? 1 : 0;
    return s;
  }
  static std::vector<float> points(const PaintStroke* s) {
    const float* p = static_cast<const float*>(s->data_points);
    return p ? std::vector<float>(p, p + size_t(s->pointCount) * 2) : std::vector<float>{};
  }
  // The pen at (x, y): raw 1000 pressed, 0 lifted.
  static PenSample pen(int x, int y, bool down) { return {int16_t(x), int16_t(y), int16_t(down ? 1000 : 0)}; }
  // Starts a creation as the canvas does: the pen pressed at (x, y), read once.
  static void pressAt(int x, int y) {
    ScriptedPen::last = pen(x, y, true);
    ScriptedPen::script.push_front(pen(x, y, true));
    PointerRead();
  }
};

}  // namespace geometry_page
