// Sub-pixel moves of 24-bit (blue, green, red) and 32-bit (alpha, blue, green, red) images by
// a real number of pixels, with an 8-tap Kaiser-windowed sinc: a shift fills the uncovered
// border with a colour, a roll wraps the picture around. A positive amount moves the picture
// towards higher columns (x) or rows (y): out(x) = in(x - d). Images are a pointer, a width,
// a height and a pitch (pixels from one row to the next, at least the width); sources,
// temporaries and destinations are distinct buffers. Every byte of a pixel is filtered the
// same way and on its own.
#pragma once

#include <array>
#include <cstdint>

namespace stabilizer {

// Border colours in pixel byte order.
using Colour3 = std::array<uint8_t, 3>;
using Colour4 = std::array<uint8_t, 4>;

// Each row a line of `width` pixels (x), or each column a line of `height` pixels (y).
void rgbcshiftx(const uint8_t* source, int width, int sourcePitch, int height, float d, Colour3 border,
                uint8_t* destination, int destinationPitch);
void rgbcshifty(const uint8_t* source, int width, int sourcePitch, int height, float d, Colour3 border,
                uint8_t* destination, int destinationPitch);
void rgbacshiftx(const uint8_t* source, int width, int sourcePitch, int height, float d, Colour4 border,
                 uint8_t* destination, int destinationPitch);
void rgbacshifty(const uint8_t* source, int width, int sourcePitch, int height, float d, Colour4 border,
                 uint8_t* destination, int destinationPitch);
void rgbcrollx(const uint8_t* source, int width, int sourcePitch, int height, float d, uint8_t* destination,
               int destinationPitch);
void rgbcrolly(const uint8_t* source, int width, int sourcePitch, int height, float d, uint8_t* destination,
               int destinationPitch);
void rgbacrollx(const uint8_t* source, int width, int sourcePitch, int height, float d, uint8_t* destination,
                int destinationPitch);
void rgbacrolly(const uint8_t* source, int width, int sourcePitch, int height, float d, uint8_t* destination,
                int destinationPitch);

// The x move from the source into the temporary image, then the y move from there into the
// destination.
void rgbcshift2d(const uint8_t* source, int width, int sourcePitch, int height, float dx, float dy, Colour3 border,
                 uint8_t* temporary, int temporaryPitch, uint8_t* destination, int destinationPitch);
void rgbacshift2d(const uint8_t* source, int width, int sourcePitch, int height, float dx, float dy,
                  Colour4 border, uint8_t* temporary, int temporaryPitch, uint8_t* destination,
                  int destinationPitch);
void rgbcroll2d(const uint8_t* source, int width, int sourcePitch, int height, float dx, float dy,
                uint8_t* temporary, int temporaryPitch, uint8_t* destination, int destinationPitch);
void rgbacroll2d(const uint8_t* source, int width, int sourcePitch, int height, float dx, float dy,
                 uint8_t* temporary, int temporaryPitch, uint8_t* destination, int destinationPitch);

}  // namespace stabilizer
