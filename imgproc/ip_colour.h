// Colour kernels over frame buffers: the working YUV space and 8-bit 4:2:2 video, the
// table-driven HLS space, negative, monochrome and flip, the automatic matte, recolouring and
// posterising. Layouts and argument order are those of imgproc/ip.h; YUV frames keep U in the
// blue byte, Y in the green byte and V in the red byte, HLS frames hue, lightness and
// saturation in bytes 0, 1 and 2. The screen forms work on the rectangle of the current
// screen mask through IP_Buffer and make every graphics call in the caller.
#pragma once

#include <cstdint>

#include "imgproc/colorspace.h"

// YUV and 4:2:2 tables, filled once by IP_Init and read-only after it.
extern uint16_t IP_LumaTabR[256], IP_LumaTabG[256], IP_LumaTabB[256];
extern int16_t IP_GreenTab[256], IP_BlueFromU[256], IP_RedFromV[256];
extern int32_t IP_CcirLumaR[256], IP_CcirLumaG[256], IP_CcirLumaB[256];
extern int32_t IP_CcirCbR[256], IP_CcirCbG[256], IP_CcirCbB[256];
extern int32_t IP_CcirCrR[256], IP_CcirCrG[256], IP_CcirCrB[256];
extern int32_t IP_CcirLumaInv[256], IP_CcirRedFromCr[256], IP_CcirGreenFromCb[256];
extern int32_t IP_CcirGreenFromCr[256], IP_CcirBlueFromCb[256];

// Buffers of the current whole-buffer conversion, set before its fork.
extern const uint8_t* SourceYUV;
extern uint8_t* DestinationYUV;
extern const uint8_t* SourceRGB;
extern uint8_t* DestinationRGB;

void IP_RGB_to_YUV_Buffer(const void* source, void* destination);
void IP_YUV_Buffer(const void* source, void* destination);
void IP_RGB_to_YUV_Buffer32(const void* source, void* destination);
void IP_YUV_Buffer32(const void* source, void* destination);
void IP_YUV_to_RGB_Buffer(const void* source, void* destination, int16_t pixelSize);
void IP_RGB_Buffer(const void* source, void* destination, int16_t pixelSize);
void IP_RGB_to_YUV_Fork();
void IP_RGB_to_YUV_Fork32();
void IP_YUV_to_RGB_Fork();
void IP_YUV_to_RGB_Fork32();
void IP_RGB_to_YUV_Pixel(int16_t r, int16_t g, int16_t b, int32_t* y, int32_t* u, int32_t* v);
void IP_YUV_to_RGB_Pixel(int32_t y, int32_t u, int32_t v, int32_t* r, int32_t* g, int32_t* b);
void IP_YUV_Screen();
void IP_RGB_Screen();

// 4:2:2 video (U, Y0, V, Y1 a pixel pair, top line first) from and to 24-bit frame buffers;
// the width is even. The _A forms also give a 32-bit copy (alpha 0) of the 24-bit pixels.
void IP_RGB_to_UYVY_Buffer(int32_t width, int32_t height, const void* frame, void* video);
void IP_RGB_to_UYVY_Buffer_A(int32_t width, int32_t height, const void* frame, void* frame32, void* video);
void IP_UYVY_to_RGB_Buffer(int32_t width, int32_t height, const void* video, void* frame);
void IP_UYVY_to_RGB_Buffer_A(int32_t width, int32_t height, const void* video, void* frame, void* frame32);

// The screen-mask rectangle that the screen forms read into IP_Buffer at 24 bits a pixel:
// the mask cut down, from the top and then from the right, to what IP_Buffer holds. False
// when nothing of it fits.
bool IpScreenRectangle(int32_t* left, int32_t* right, int32_t* bottom, int32_t* top);

// HLS tables: built on first use, then read-only.
extern uint8_t IP_SatLut[2][256][512];
extern uint8_t IP_HueLut[256][256];
extern float IP_HlsLevel[256];
extern uint8_t IP_HlsM1[256][256], IP_HlsM2[256][256];
extern uint8_t IP_HlsRise[256][256], IP_HlsFall[256][256];
extern uint8_t IP_HlsAdd[256][256];

extern const uint8_t* SourceHLS;
extern uint8_t* DestinationHLS;
extern int32_t IP_HlsHueShift;  // degrees, of the current conversion back to RGB

void IP_MakeSatLut();
void IP_MakeHueLut();
void IP_RGB_to_HLS_Pixel(int32_t r, int32_t g, int32_t b, int32_t* h, int32_t* l, int32_t* s);
void IP_RGB_to_HLS_Buffer(const void* source, void* destination);
void IP_HLS_Buffer(const void* source, void* destination);
void IP_HLS_to_RGB_Pixel(int32_t h, int32_t l, int32_t s, int32_t* r, int32_t* g, int32_t* b, int32_t shift);
void IP_HLS_to_RGB_Buffer(const void* source, void* destination, int32_t shift);
void IP_RGB_to_HLS_Fork();
void IP_HLS_to_RGB_Fork();
// Floating-point forms on the screen, with the hue of RgbToHls; not interchangeable with the
// table-driven forms.
void IP_HLS_Screen();
void IP_RGB_from_HLS_Screen();

// Negative (every 32-bit word of FramePixelSize words inverted), monochrome and flip.
extern uint16_t MonoRed[256], MonoGreen[256], MonoBlue[256];
extern const uint8_t* SourceNegative;
extern uint8_t* DestinationNegative;
extern const uint8_t* SourceMonochrome;
extern uint8_t* DestinationMonochrome;

void IP_Negative_Buffer(const void* source, void* destination);
void IP_Negative_Fork();
void IP_Monochrome_Buffer(const void* source, void* destination);
void IP_Monochrome_Fork();
void IP_Monochrome_Buffer32(const void* source, void* destination);
void IP_Monochrome_Fork32();
void IP_Monochrome_Window(FrameBufferRect* source, FrameBufferRect* destination, Rect* rect);
void IP_Monochrome_Window_Fork(FrameBufferRect* source, FrameBufferRect* destination, Rect* rect);
// Flags 1 mirror left-right, 2 top-bottom, 3 both; 24-bit frames.
void IP_Flip_Buffer(const void* source, void* destination, int16_t flags);

// Grey matte from the luminance: (Y - low) x 255 / (high - low) x gain / 100, limited to
// 0..255; with high equal to low, a threshold: above low is white at the gain, the rest black.
void AutoMatte(const void* source, void* destination, float low, float high, float gain);
// Bounding box of the pixels of a 24-bit matte whose byte 0 is set; 0 when there is none.
int32_t MatteEdgeDetect(const void* matte, int16_t* left, int16_t* right, int16_t* bottom, int16_t* top);

// Colour (chroma) and luminance change of 32-bit pictures, mode 0 YUV, 1 HLS; alpha is never
// written. The screen forms end with the write mask on red, green and blue.
void IP_ChromaChange(int32_t colour, int32_t mode);
void IP_LumaChange(int32_t colour, int32_t mode);
void IP_ChromaBuffer(int32_t colour, void* buffer, int32_t mode, int32_t pixels);
void IP_ChromaBuffer_Fork();
void IP_LumaBuffer(int32_t colour, void* buffer, int32_t mode, int32_t pixels);
void IP_LumaBuffer_Fork();
// The same into `buffer` from a copy of `source` (alpha copied; an unknown mode copies alone).
void IP_ChromaBufferFrom(int32_t colour, const void* source, void* buffer, int32_t mode, int32_t pixels);
void IP_LumaBufferFrom(int32_t colour, const void* source, void* buffer, int32_t mode, int32_t pixels);
void IP_ChromaWindow(FrameBufferRect* image, Rect* rect, int32_t colour, int32_t mode);
void IP_ChromaWindow_Fork(FrameBufferRect* image, Rect* rect, int32_t colour, int32_t mode);
void IP_LumaWindow(FrameBufferRect* image, Rect* rect, int32_t colour, int32_t mode);
void IP_LumaWindow_Fork(FrameBufferRect* image, Rect* rect, int32_t colour, int32_t mode);

// Posterise of 24-bit frames through a colour table of the 16-level grid.
extern const int32_t QuantizeRed[256], QuantizeGreen[256], QuantizeBlue[256];
void generateLutPosterise(int32_t levels, uint8_t* table);
// New tables of 2^(red + green + blue bits) entries of blue, green, red; freed with free().
uint8_t* generatePosteriseYtable(int32_t lumaLevels, int32_t channelBits, int32_t redBits, int32_t greenBits,
                                 int32_t blueBits);
uint8_t* generatePosteriseYUVtable(int32_t lumaLevels, int32_t chromaLevels, int32_t channelBits,
                                   int32_t redBits, int32_t greenBits, int32_t blueBits);
void IP_PosteriseYUV_Buffer(const void* source, void* destination, int16_t lumaLevels, int16_t chromaLevels);
void IP_Posterise_Fork();
