// Start and blank screens: the backgrounds that the menu drawer paints behind a menu's
// items (the title picture, a plain background, the desktop reels).
#pragma once

#include <cstdint>

struct DisplayEntry {
  const char* Name;
  void (*Function)();
};

extern const DisplayEntry DisplayList[];  // "Current", "Initial", "Blank", "Reels", then null
extern int16_t DisplayCurrent;
extern const char TitleFileName[];        // "/bin/res/title", under BaseDirectory

void DisplayScreen(int16_t n);
void DisplayInitial();
void DisplayBlank();
void DisplayReels();
// Draws the title picture centred on the frame area: an SGI picture of three channels,
// passed through the inverse gamma ramps. Any other picture, or none, draws nothing.
void DisplayLoadTitleImage();
