// The 3D text's module values kept for one test and put back after it: the text, the font
// name, the four number rows, the polyhedra counter and the bevel curve (reset before and
// after).
#pragma once

#include <cstring>

#include "action/text3d.h"

struct ActionTextValuesScope {
  char text[ActionTextStringSize];
  char font[ActionTextFontNameSize];
  int32_t rows[4];
  int16_t counter;

  static NumericRecord* Row(int i) {
    NumericRecord* rows[] = {&ActionTextSizeNumeric, &ActionTextKerningNumeric, &ActionTextItalicNumeric,
                             &ActionTextDepthNumeric};
    return rows[i];
  }
  ActionTextValuesScope() {
    std::memcpy(text, ActionTextString, sizeof text);
    std::memcpy(font, ActionTextFontName, sizeof font);
    for (int i = 0; i < 4; ++i) rows[i] = Row(i)->Value;
    counter = ActionPolyhedraCounter;
    ActionTextBevelResetCurve(ActionTextBevelChannel());
  }
  ~ActionTextValuesScope() {
    std::memcpy(ActionTextString, text, sizeof text);
    std::memcpy(ActionTextFontName, font, sizeof font);
    for (int i = 0; i < 4; ++i) Row(i)->Value = rows[i];
    ActionPolyhedraCounter = counter;
    ActionTextBevelResetCurve(ActionTextBevelChannel());
  }
};
