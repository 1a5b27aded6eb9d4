// Reading the PNG pictures tests take as screenshots or keep as golden pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The pixels as 8-bit RGBA, top row first; false when the file cannot be read.
bool ReadPngRgba(const std::string& path, std::vector<uint8_t>* rgba, int* width, int* height);

// The pixels as packed colours 0x00BBGGRR, bottom row first like the screen; empty when the
// file cannot be read.
std::vector<uint32_t> ReadPngPacked(const std::string& path);

// The pixels of colour (r, g, b) in the picture's rectangle x0..x1, y0..y1 (rows from the
// top, cut to the picture); -1 when the file cannot be read.
int CountPngPixels(const std::string& path, int x0, int y0, int x1, int y1, uint8_t r, uint8_t g, uint8_t b);

// The pixels of the rectangle x0..x1, y0..y1 (rows from the top) whose colours differ between
// two pictures of one size; -1 when one cannot be read or their sizes differ.
long CountPngDiffer(const std::string& a, const std::string& b, int x0, int y0, int x1, int y1);

// Writes 8-bit RGB pixels, top row first, as a PNG file; false when it cannot be written.
bool WritePngRgb(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height);
