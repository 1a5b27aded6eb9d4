// The outline-font calls the slates letter their texts with, over the graphics layer's font
// manager, and the record font of the slates ("Times-Roman"). The text and fonts module will
// own them once it is built; until then this least form lives with its first user.
#pragma once

#include <cstdint>

#include "platform/irisgl/gl.h"

struct GFont {
  fmfonthandle face = nullptr;    // the face at size 1
  fmfonthandle sized = nullptr;   // the face at `size`, made on first drawing
  double size = 1;
  int32_t style = 0;
  int32_t encodingOffset = 0;     // added to every character code drawn
};

constexpr const char* RecordFontName = "Times-Roman";
// The slates' font: found on first use, kept for the rest of the program.
extern GFont* recordFont;

GFont* GFontFind(const char* name);
void GFontFree(GFont* font);
GFont* GFontGetCur();
void GFontSetCur(GFont* font);
void GFontSetSize(double size);
int32_t GFontGetStyle();
void GFontSetStyle(int32_t style);
void GFontSetEncodingOffset(int32_t offset);
// Draws the text with its origin at (x, y) in the current colour.
void GFontDrawStr(float x, float y, const char* text);
