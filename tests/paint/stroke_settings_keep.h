// The live settings that showing or drawing a stroke loads from it (its brush, medium, filter
// and the geometry page's controls), put back when a test ends.
#pragma once

#include "paint/brushdab.h"
#include "paint/brushes.h"
#include "paint/brushset.h"
#include "paint/controls.h"
#include "paint/correct.h"
#include "paint/geometry_mode.h"
#include "tests/paint/keep.h"

namespace paint_test {

// Holds a Keep on each live setting through default member initialisers, so creating one object
// captures them together and destroying it ends them together, in reverse order of declaration.
// Create it before the test first shows or draws a stroke, or the values held are already the
// stroke's.
struct KeptStrokeSettings {
  // Plain values only: nothing here calls SetDrawBrushFunctions, which the area loop tests run
  // after changing a source.
  Keep<int32_t> kss{BrushSizeSource}, krs{BrushRateSource}, kps{BrushPressureSource}, kns{BrushNoiseSource},
      kjs{BrushJitterSource}, kds{BrushDirectionSource}, kros{BrushRollSource}, kcs{BrushColorSource},
      kts{BrushColorTmpSource}, kfilter{PaintFilter}, kmedium{PaintMedium}, kdmedium{PaintDisplayMedium},
      kcmedium{PaintCustomMedium}, kinit{GeometryBrushArgInitialised};
  // The whole record is held, not just its Value, so a change to another field is covered too.
  Keep<NumericRecord> kbs{BrushSizeNumeric}, kbr{BrushRateNumeric}, kbp{BrushPressureNumeric},
      kbj{BrushJitterNumeric}, kbd{BrushDirectionNumeric}, kbro{BrushRollNumeric}, kbc{BrushColorNumeric},
      kmask{PaintMaskNumeric}, ktx{paintGeometryTransformTXNumeric}, kty{paintGeometryTransformTYNumeric},
      ksx{paintGeometryTransformSXNumeric}, ksy{paintGeometryTransformSYNumeric}, krz{paintGeometryTransformRZNumeric},
      kstart{paintGeometryStartFrameNumeric}, kend{paintGeometryEndFrameNumeric}, kwire{paintGeometryWireWidthNumeric},
      kpoly{paintGeometryPolyPointsNumeric}, kshx{paintGeometryShadShearXNumeric}, kshy{paintGeometryShadShearYNumeric},
      kshc{paintGeometryShadColourNumeric}, kshs{paintGeometryShadSoftnessNumeric}, kel{paintGeometryEmbossLdirNumeric},
      keo{paintGeometryEmbossOffsetNumeric}, kscx{paintGeometryShadScaleXNumeric}, kscy{paintGeometryShadScaleYNumeric};
  Keep<int16_t> kbrush{PaintBrush};
  // Held as arrays, since a kept pointer would still lead to the overwritten text.
  Keep<char[PaintNameSize]> kfn{PaintFilterName}, klfn{PaintLibraryFilterName}, kpaste{paintCorrectPasteName};
  // Belongs with GeometryBrushArgInitialised above: flag and table must go back together to agree.
  Keep<GeometryBrushArgRecord[GeometryBrushArgs]> kargs{GeometryBrushArg};
};

}  // namespace paint_test
