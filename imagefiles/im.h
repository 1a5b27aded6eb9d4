// The image-format library: single pictures in nine file formats through one table of format
// modules, with detection, rectangle clipping, the read background and the LUT copies that
// every read and write applies. Every call returns a code (0 success, 1..17 errors, 18 and 19
// warnings) and never prints or raises.
#pragma once

#include <cstdint>

#include "imagefiles/lut.h"

// The planes a module reads into and writes from (owned by the caller): 3 bytes a pixel
// (blue, green, red; BW and alpha in the red position), rows from the bottom up.
struct IM_Image {
  uint8_t* data;
  uint8_t* alpha;
  int16_t width, height;
  int16_t channels;     // 0 BW, 1 RGB, 2 RGBA; -1 on a read: as in the file
  int32_t compression;  // -1 default, 0 none, 1 run-length, 2 LZW
};

// A rectangle in pixels, rows counted from the bottom.
struct IM_Rect {
  int32_t x, y, w, h;
};

typedef int (*IM_InfoFunc)(const char* name, int32_t* width, int32_t* height, int32_t* channels,
                           int32_t* compression, int32_t* orientation, int32_t verbose);
typedef int (*IM_LoadFunc)(const char* name, IM_Image* image, int32_t sx, int32_t sy,
                           IM_Rect* dest);
typedef int (*IM_SaveFunc)(const char* name, IM_Image* image, IM_Rect* rect);
typedef int (*IM_CompressFunc)(int32_t wanted);

struct IM_FormatEntry {
  const char* name;
  char ext[20];
  IM_InfoFunc info;
  IM_LoadFunc load;
  IM_SaveFunc save;
  IM_CompressFunc compress;
};

constexpr int IM_FormatCount = 9;
extern IM_FormatEntry IM_Formats[IM_FormatCount];

struct IM_ChannelEntry {
  const char* name;
  int32_t count;
};
extern const IM_ChannelEntry IM_Channels[3];

struct IM_CompressionEntry {
  int32_t code;
  const char* name;
  const char* description;
};
extern const IM_CompressionEntry IM_Compressions[4];

constexpr int IMErrBufSize = 256;
extern char IMErrBuf[IMErrBufSize];  // a module's one line of detail on the last call
extern int32_t SetBackground;        // reads fill what the picture does not cover
extern uint8_t BackClr[4];           // red, green, blue, alpha
extern IMLut* InLut;                 // mapped on reads
extern IMLut* OutLut;                // mapped on writes

int IM_InfoGet(const char* name, int32_t* type, int32_t* width, int32_t* height,
               int32_t* channels, int32_t* compression, int32_t* orientation, int32_t verbose);
int IM_Read(const char* name, int32_t type, IM_Image* image, int32_t x, int32_t y);
int IM_ReadRect(const char* name, int32_t type, IM_Image* image, int32_t x, int32_t y,
                const IM_Rect* rect);
int IM_Write(const char* name, int32_t type, IM_Image* image);
int IM_WriteRect(const char* name, int32_t type, IM_Image* image, const IM_Rect* rect);
int IM_RectClip(IM_Rect* rect, const IM_Rect* bounds);
int IM_Compress(int32_t type, int32_t wanted);
const char* IM_TypeName(int32_t type);
const char* IM_TypeExt(int32_t type);
const char* IM_ChannelName(int32_t code);
int IM_NumChans(int32_t code);
const char* IM_CompressName(int32_t code);
const char* IM_CompressDescrip(int32_t code);
const char* IM_ErrorStr(int32_t code);
const char* IM_ErrorSupplemental();
void IM_Read_BackgroundON(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
void IM_Read_BackgroundOFF();
void IM_Read_LUT(const IMLut* lut);
void IM_Write_LUT(const IMLut* lut);
void IM_Verbose(int32_t flag);

// Creates a module's output file: truncated, no symbolic link followed, mode 0644 before
// the process mask. A descriptor, or -1.
int IM_CreateFile(const char* name);
