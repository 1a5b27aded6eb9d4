// Palette and paint colour.
#pragma once

#include <cstdint>

extern uint32_t PaintColor;  // packed, 0xAABBGGRR
