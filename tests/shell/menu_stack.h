// The menu in view and the depth of the menu stack, as a test found them, put back when the
// test goes: a later test starts on the stack it found.
#pragma once

#include <cstdint>

#include "shell/menu.h"

struct KeptMenuStack {
  const int16_t current = MenuCurrent, pointer = MenuStackPointer;
  ~KeptMenuStack() {
    MenuCurrent = current;
    MenuStackPointer = pointer;
  }
};
