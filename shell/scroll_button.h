// Scroll buttons: a strip of square icon cells in a menu item that a drag scrolls, a click
// chooses from, and two arrow items scroll continuously at the pen's pressure.
#pragma once

#include <cstdint>

#include "shell/icon.h"

struct ScrollButton {
  int16_t* value;        // the chosen icon's index
  void (*callback)();    // run after a click chose an icon (may be null)
  int16_t count;         // number of icons
  int32_t offset;        // scroll position in pixels: <= 0 horizontal, >= 0 vertical
  int16_t left, bottom, right, top;
  int16_t width, height;
  int16_t horizontal;    // 1 when the strip runs left to right
  IconRecord* icons;
};

void MenuDisplayScrollButton(ScrollButton* button);
int32_t MenuPickScrollButton(ScrollButton* button);
void MenuScrollScrollButton(ScrollButton* button);

// The offset limited to the strip's range in the canvas.
int32_t ScrollButtonLimit(const ScrollButton* button, int32_t offset);
// The icon a click at (x, y) chooses: from 0 to count - 1.
int16_t ScrollButtonIndex(const ScrollButton* button, int16_t x, int16_t y);
