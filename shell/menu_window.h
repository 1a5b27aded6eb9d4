// Services around the menu engine: auxiliary GL windows over the menu screen, the title
// pop-up of items with several titles and the run-time pop-up lists, the record of every
// pick in the log, and the menu module's configuration keyword and hooks.
#pragma once

#include <cstdint>

#include "base/config.h"
#include "shell/menu.h"

extern const ConfigCommand MenuConfigCommands[];
int MenuConfig(const char* line);
void MenuPath();
void MenuInit();
void MenuUnInit();

int32_t Window_winset(int32_t gid, int32_t clear, uint32_t colour);
void Window_openRGB(int16_t left, int16_t right, int16_t bottom, int16_t top, uint32_t colour,
                    int32_t* gid, int32_t doubleBuffered);
void Window_close(int16_t left, int16_t right, int16_t bottom, int16_t top, const uint32_t* pixels,
                  uint32_t colour, int32_t* gid);

void MenuPopUp();
// The pop-up column of `item`: title i stands with its bottom at ScreenY + shift +
// (i - TitleCurrent) * Height. MenuPopUpShift gives the shift it opens at: a column that fits
// the screen lies wholly on it; a taller one covers it with the current title in view.
// MenuPopUpIndex gives the title under pointer height y (-1 when none). MenuPopUpScroll gives
// the shift after one read of the pointer at height y: on the screen's top or bottom row, a
// column with titles beyond that edge moves one row (less at its end) the other way.
int32_t MenuPopUpShift(const MenuItemRecord* item);
int32_t MenuPopUpIndex(const MenuItemRecord* item, int32_t shift, int32_t y);
int32_t MenuPopUpScroll(const MenuItemRecord* item, int32_t shift, int32_t y);
void MenuAddPopup(MenuItemRecord* item, const char* text);
void MenuClearPopup(MenuItemRecord* item);

void MenuLog();
// Forgets the menu logged last, so that the next pick logs its menu's name again.
void MenuLogReset();
