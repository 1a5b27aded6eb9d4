// Cursors: 32 glyphs of 32 x 32 pixels in two bit planes with a hot spot and a colour.
// Glyph 0 is built in, 1 is the normal cursor, 21 to 24 the busy animation; 1 to 31 come
// from the menu description file. Glyph n is the graphics library's cursor n + 1.
#pragma once

#include <cstdint>

struct CursorRecord {
  const char* Name;
  uint8_t HotX, HotY;                 // pixels from the bottom left
  uint8_t Red, Green, Blue;           // colour as shown (after the inverse gamma ramps)
  uint8_t DefRed, DefGreen, DefBlue;  // colour as defined
  uint16_t Plane1[32][2];             // bottom row first; leftmost pixel in bit 15 of word 0
  uint16_t Plane2[32][2];
};

constexpr int CursorGlyphs = 32;   // registered with the graphics library
constexpr int CursorRecords = 33;  // the menu description file may define 1 to 32

extern CursorRecord CursorData[CursorRecords];
extern int16_t CursorCurrent, CursorPrevious;
extern int32_t CursorInitialized;
extern int32_t CursorChangeEnable;  // 0 (option -C): glyph 1 whatever is asked
extern void (*CursorFunction)();
extern int16_t CursorMappedRed, CursorMappedGreen, CursorMappedBlue;
extern const char* const ActionCursor[32];  // "0" clear, "1" plane 1, "2" plane 2, "3" both

void CursorInit();
// n: a glyph; -1 the window system's cursor; -2 the current glyph again; -3 the previous
// one. Returns CursorPrevious as it was on entry. Other negative or too large numbers
// change nothing.
int16_t CursorChange(int16_t n);
void CursorBusy();
void CursorOff();
void CursorOn();
