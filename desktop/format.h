// The Format menu: whole clips converted between frame and field structures: dominance
// reversal, de-interlace and interlace, field merge, interleave and deal, colour separation
// and combination, and the 3:2 pulldown taken out (film compress) and put in (film expand).
#pragma once

#include <cstdint>

#include "base/numeric_record.h"
#include "shell/menu.h"

extern int32_t DeInterlaceInterp;
extern NumericRecord FieldMergeNumeric, InterleaveNumeric, DealNumeric;
extern int32_t SeparationType;  // 0 red, 1 green, 2 blue

extern MenuFunctionRecord FormatMenuFunctions[];

void FormatReverseDominance();
void FormatDeInterlace();
void FormatInterlace();
void FormatFieldMerge();
void FormatInterleave();
void FormatDeal();
void FormatSeparation();
void FormatCombination();
void FormatFilmCompress();
void FormatFilmExpand();

// One render of each from the picked clips into new clips at the Destination.
void FormatDoReverseDominance();
void FormatDoDeInterlace();
void FormatDoInterlace();
void FormatDoFieldMerge();
void FormatDoInterleave();
void FormatDoDeal();
void FormatDoSeparation();
void FormatDoCombination();
void FormatDoFilmCompress();
void FormatDoFilmExpand();
