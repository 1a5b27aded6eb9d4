// The graphics-hardware path of the kernels: the shell's state and pixel transfers as the
// kernels reach them (through IpNeighbours), and the set-up every hardware kernel starts with.
#pragma once

#include <cstdint>

namespace ip_hw {

bool accumulationBuffer();  // GraphicsAcbuf
bool alphaPlanes();         // GraphicsAlpha
int16_t currentTile();      // TileCurrent
bool tiled();               // Tiles

// Frame transfers between a frame buffer and the frame area of the back buffer (or the read
// source), for tile 0 (the whole frame) or one of the tiles 3 to 6.
void write(const void* buffer, int16_t tile, int16_t pixelSize);
void writeAt(const void* buffer, int16_t tile, int16_t pixelSize, int16_t dx, int16_t dy);
void read(void* buffer, int16_t tile, int16_t pixelSize);

// The screen mask on the frame area, on the whole window, on the current tile with its margin.
void frameMask();
void screenMask();
void tileMarginMask();

// Drawing into the back buffer only, reading from it, screen mask on the frame area.
void backBufferOnly();

}  // namespace ip_hw
