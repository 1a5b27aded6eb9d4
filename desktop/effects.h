// The Effects menu: the matte composite of a front over a back clip through a matte clip, and
// the time slice, which builds each result frame from bands of successive front frames.
#pragma once

#include <cstdint>

#include "base/numeric_record.h"
#include "shell/menu.h"

extern NumericRecord CompositeBackgroundNumeric, CompositeFrontOpacityNumeric;
extern int32_t CompositeInvertMatte, CompositeChannel, CompositeMode;
extern NumericRecord TimeSliceNumeric;
extern int32_t TimeSliceType;  // 0 bands of rows, 1 bands of columns

extern MenuFunctionRecord EffectsMenuFunctions[];

void EffectsComposite();
void EffectsTimeSlice();

// One render of each, from the picked Front, Back and Matte clips into a new clip at the
// Destination.
void EffectsDoComposite();
void EffectsDoTimeSlice();
// The number of bands of one time-slice frame: the frame height (type 0) or width (type 1)
// over TimeSliceNumeric, rounded up.
int32_t EffectsTimeSliceBands();
