// Menu drawing: the full redraw of the current menu, the overlay of a sub-menu, the
// in-place redraw of the items bound to one variable or of one item, the drawing of one
// item from its button's shape list, and the title, text, colour and pick routines that
// the modules' display and pick functions call.
#pragma once

#include <cstdint>

#include "platform/irisgl/gl.h"
#include "shell/menu.h"

// Shape-list command codes of a button (MenuButtons).
enum MenuShapeCode : int16_t {
  SHAPE_END = 0,
  SHAPE_COLOR = 1,
  SHAPE_ACTIVE = 2,
  SHAPE_RECT = 3,
  SHAPE_RECTF = 4,
  SHAPE_CIRC = 5,
  SHAPE_CIRCF = 6,
  SHAPE_TRIANGLEF = 7,
  SHAPE_LINE = 8,
  SHAPE_CANVAS = 9,
  SHAPE_NAME = 10,
  SHAPE_NAMEAT = 11,
  SHAPE_SELECT = 12,
  SHAPE_FONT = 13,
  SHAPE_AFONT = 14,
  SHAPE_DITHER = 15,
  SHAPE_AFONTNO = 16,
  SHAPE_PATTERN = 17,
};
// Arguments of each code 0 to 17.
extern const int8_t MenuShapeArguments[18];

// The canvas of the item drawn last (the whole item unless its shape set one).
extern int16_t ButtonCanvasLeft, ButtonCanvasRight, ButtonCanvasBottom, ButtonCanvasTop;
extern fmfonthandle MenuCurrentFont;
extern int16_t MenuCurrentFontHeight;
extern void (*AltStrPtrFunc)(int32_t x, int32_t y, const char* text, int32_t mode);
extern int16_t inAFontMode, useAFont, useAFontNo;
constexpr int MenuTitleSize = 200;

void MenuDisplay();
void MenuDisplayReelCheck();
void MenuAdd(uint16_t menu);
void MenuUpdate(const void* data, int32_t mode);
void MenuUpdateItem(MenuItemRecord* item, int32_t mode);
void MenuDrawItem(uint8_t button, int16_t icon, int16_t x, int16_t y, int16_t width,
                  int16_t height, const char* title, int16_t titleX, int16_t titleY,
                  uint8_t colour, uint32_t bits);

void MenuDrawItemTitle(const char* title);
void MenuDrawItemTitleActive(const char* title);
void MenuDrawItemTitleStatus(const char* title, int32_t state);
void MenuDrawItemSize(int16_t x, int16_t y, int16_t width, int16_t height, const char* title);
void MenuDrawItemBuffer();
void MenuDrawItemRestrict();

void MenuPickRect();
void MenuPickRectRestrict();
void MenuPickBuffer();
void MenuDrawColor();

void MenuPrintAt(fmfonthandle font, int32_t x, int32_t y, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
using MenuAltTextFunction = void (*)(int32_t x, int32_t y, const char* text, int32_t mode);
MenuAltTextFunction SetAltStrPrtFunc(MenuAltTextFunction fn);
void setAlternateFontMode(int16_t mode);

// The text a title shows in `room` pixels of `font`: the whole title when it fits, else
// cut at its end, or at its start behind "..." with ITEM_TRUNCATE_LEFT. The width of a
// text is asked through `width` (fmgetstrwidth of the font when null).
void MenuTruncateTitle(char* out, int size, const char* title, int room, fmfonthandle font,
                       uint32_t bits, int32_t (*width)(fmfonthandle, const char*) = nullptr);

// The message box of the operator messages, drawn as a menu item.
void MenuDrawMessageBox(const char* text);
