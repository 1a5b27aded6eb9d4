// Icons: small pictures held as packed 0xAABBGGRR pixels, rows from the bottom up. Menu
// items show the ones the menu description reader loads (MenuIcons), scroll buttons and
// the schematics make their own, read from SGI pictures in the menu directory's "/icons"
// or scaled down from frame buffers.
#pragma once

#include <cstdint>

struct IconRecord {
  char* name;        // owned copy
  int16_t width;
  int16_t height;
  int16_t depth;     // 24 for three-channel pictures, 32 for four channels and made icons
  int16_t shift;     // pixel shift of matte icons; 0 here
  uint32_t* pixels;  // width x height packed pixels, bottom row first (owned)
  int32_t flag;      // 1 in records made by IconAllocate, 0 in MenuIcons entries
};

IconRecord* IconAllocate(const char* name);
// Reads `name`.sgi from the menu directory's "/icons"; null when it cannot be read.
IconRecord* IconRead(const char* name);
// Frees the record and clears the caller's pointer; a cleared pointer is left alone.
void IconDispose(IconRecord** icon);

// Makes the icon's pixels from a source buffer in frame memory: depth 24 for
// pixels of 3 bytes (B, G, R, rows of width x 3 bytes), 32 for 4 bytes (A, B, G, R). No
// source gives opaque black. The icon becomes depth 32, width x height.
// The same for a frame of the frame store's size (FrameWidth x FrameHeight).
void IconMake(IconRecord* icon, const uint8_t* source, int depth, int width, int height);
void IconMakeVarSize(IconRecord* icon, const uint8_t* source, int sourceWidth,
                     int sourceHeight, int depth, int width, int height);
void IconMakeScaled(IconRecord* icon, const uint8_t* source, int sourceWidth, int sourceHeight,
                    int depth, int width, int height);
void IconFill(IconRecord* icon, uint32_t colour);
// The nearest source pixel with 8.8 fixed-point steps.
void IconScale24(IconRecord* icon, const uint8_t* source, int sourceWidth, int sourceHeight);
void IconScale32(IconRecord* icon, const uint8_t* source, int sourceWidth, int sourceHeight);

// Reads one SGI picture of three or four channels; the colours pass through the inverse
// gamma ramps, alpha is kept as stored. Null for any other picture; the array is freed
// with free().
uint32_t* FlexLoadIcon(const char* path, int16_t* width, int16_t* height, int16_t* depth);

// Draws the icon centred on (x, y) with zoom; shadow, frame (yellow or white, box or circle)
// and a label (mode 0 white on a black shadow, 1 dimmed grey, 2 red) in menu font 2.
void IconDraw(const IconRecord* icon, int16_t x, int16_t y, float zoom, int shadow, int frame,
              int yellow, int labelMode, int circle, const char* label);
