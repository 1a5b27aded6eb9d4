// Conversions between the RGB, YUV and HLS colour models, each component a whole number
// from 0 to 255. YUV is the video luma with two scaled colour differences centred on 128;
// HLS takes lightness as the mean of the three components.
#pragma once

void RgbToYuv(int r, int g, int b, int* y, int* u, int* v);
void YuvToRgb(int y, int u, int v, int* r, int* g, int* b);
void RgbToHls(int r, int g, int b, int* h, int* l, int* s);
void HlsToRgb(int h, int l, int s, int* r, int* g, int* b);
void YuvToHls(int y, int u, int v, int* h, int* l, int* s);
void HlsToYuv(int h, int l, int s, int* y, int* u, int* v);
