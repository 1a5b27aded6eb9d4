// Geometry strokes on a small frame-sized screen for the geometry mode and display tests: the
// paint buffers of the canvas preparation plus the undo and mask display images, the frame at
// 1, and test strokes given a medium and linked into lists.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "imgproc/ip.h"
#include "paint/brushes.h"
#include "paint/brushset.h"
#include "paint/canvas.h"
#include "paint/canvas_dispatch.h"
#include "paint/controls.h"
#include "paint/entry.h"
#include "paint/geometry.h"
#include "paint/geometry_mode.h"
#include "paint/stroke_channels.h"
#include "paint/stroke_list.h"
#include "paint/stroke_undo.h"
#include "paint/zoom.h"
#include "tests/paint/prepare_fixture.h"
#include "tests/paint/stroke_fixture.h"

namespace geometry_test {

using frame_screen::Bytes;
using paint_test::Keep;

// A medium a test stroke is given: medium, filter, opacity, colour source, red of colour 1,
// clone offset, gradient.
struct Medium {
  int16_t medium = 0;
  int16_t filterOn = 0;
  float opacity = 100;
  int32_t colourSource = 0;
  float red = 100;
  float cloneX = 0, cloneY = 0;
  int32_t gradient = 0;
  uint8_t type = 0;
};

inline void give(PaintStroke* s, const Medium& m) {
  s->type = m.type;
  s->medium = m.medium;
  s->filter_on = m.filterOn;
  s->chBrushColor->value = m.opacity;
  s->brush_colour_source = m.colourSource;
  s->chColour1R->value = m.red;
  s->clone[0] = m.cloneX, s->clone[1] = m.cloneY;
  s->gradient_type = m.gradient;
  s->start_frame = 1, s->end_frame = 100;
}

class GeometryScreen : public prepare_test::PrepareScreen {
 protected:
  explicit GeometryScreen(int w = 64, int h = 48) : PrepareScreen(w, h) {}
  Keep<int32_t> kframe{PaintFrameNumeric.Value}, kall{paintGeometryPrefAllObjects}, kgm{paintGeometryMenu},
      kshowpt{currentShowPoint}, kdt{paintGeometryDisplayType};
  Keep<PaintStroke*> kstrokes{paintStrokes};
  Bytes undo_, undoMask_, destMask_;
  Keep<uint8_t*> kus{PaintUndoSave}, kums{PaintUndoMaskSave}, kdm{PaintDestMaskBuffer};
  Keep<int32_t*> kacc{IP_AcbufBuffer};
  std::vector<int32_t> acc_;

  void SetUp() override {
    PrepareScreen::SetUp();
    PaintFrameNumeric.Value = 1;
    paintGeometryPrefAllObjects = 0;
    currentShowPoint = 0;
    undo_.assign(t_.size(), 0), undoMask_.assign(t_.size(), 0), destMask_.assign(t_.size(), 0);
    PaintUndoSave = undo_.data(), PaintUndoMaskSave = undoMask_.data(), PaintDestMaskBuffer = destMask_.data();
    acc_.assign(t_.size(), 0);  // the software accumulation of the antialiasing passes
    IP_AcbufBuffer = acc_.data();
    // The canvas projection the paint module draws strokes with.
    viewport(-200, Screencoord(W - 1), -200, Screencoord(H - 1));
    p_setOrtho(0, 0);
  }
};

// Links test strokes into a list in their order; unlinks them again at the end.
class LinkedList {
 public:
  explicit LinkedList(std::vector<PaintStroke*> strokes) : strokes_(std::move(strokes)) {
    for (size_t i = 0; i < strokes_.size(); ++i) {
      strokes_[i]->previous = i ? strokes_[i - 1] : nullptr;
      strokes_[i]->next = i + 1 < strokes_.size() ? strokes_[i + 1] : nullptr;
    }
  }
  ~LinkedList() {
    for (PaintStroke* s : strokes_) s->previous = s->next = nullptr;
  }
  PaintStroke* head() const { return strokes_.empty() ? nullptr : strokes_[0]; }

 private:
  std::vector<PaintStroke*> strokes_;
};

// For the tests of entering and leaving geometry mode: a list of geometry strokes and one of
// pastes for the test to fill (freed at its end), the geometry brush slots and the settings
// entering and leaving change kept; no working list and the pointer mode off to begin.
class GeometryModeScreen : public GeometryScreen {
 protected:
  Keep<PaintStroke*> kg{paintGeometryStrokes}, kc{paintCutPasteStrokes}, kcur{currentPaintStroke};
  Keep<int32_t> ktype{paintGeometryType}, klast{paintGeometryLastType}, kedit{paintGeometryEditType},
      kall{paintGeometryAll}, kvalid{geometryUndoBufferValid}, kdisp{PaintDisplayMedium},
      kcust{PaintCustomMedium}, krate{BrushRateNumeric.Value}, kcanvas{CanvasModified}, kmaskmod{MaskModified},
      kmenu{PaintMenu}, khome{saveHomeValid};
  Keep<int32_t> ksm{paintGeometrySavedMedium}, ksd{paintGeometrySavedDisplayMedium},
      ksc{paintGeometrySavedCustomMedium};
  GeometryBrushArgRecord slots_[GeometryBrushArgs];
  PaintStroke* geometry_ = nullptr;
  PaintStroke* pastes_ = nullptr;

  void SetUp() override {
    GeometryScreen::SetUp();
    std::copy(GeometryBrushArg, GeometryBrushArg + GeometryBrushArgs, slots_);
    p_initGeometryBrushArgs();
    paintGeometryMenu = 0;
    paintStrokes = currentPaintStroke = nullptr;
    paintGeometryEditType = 0;
    paintGeometryAll = 0;
    PaintMenu = 1;
  }
  void TearDown() override {
    paintStrokes = nullptr;
    p_disposeAllStrokes(&geometry_, 0);
    p_disposeAllStrokes(&pastes_, 0);
    p_clearUndoBuffer();
    std::copy(slots_, slots_ + GeometryBrushArgs, GeometryBrushArg);
    GeometryScreen::TearDown();
  }
  // The rate each slot holds, set through the live settings.
  static void slotRate(int32_t slot, int32_t rate) {
    const int32_t live = BrushRateNumeric.Value;
    BrushRateNumeric.Value = rate;
    p_saveGeometryBrushArg(slot);
    BrushRateNumeric.Value = live;
  }
};

}  // namespace geometry_test
