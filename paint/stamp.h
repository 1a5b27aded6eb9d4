// The stamp image: the picture the stamp medium paints with, grabbed from the canvas or read
// from a picture file of the library, and its copy resampled to the size last asked for.
//
// A stamp file is a run-length SGI picture of dimension 4 with one byte a channel: channels
// red, green, blue and alpha (3 channels read with alpha 255), file row 0 the stamp's row 0.
// Stamp pixels are 4 bytes: 0 alpha, 1 blue, 2 green, 3 red; rows from the bottom.
#pragma once

#include <cstdint>

constexpr int PaintErrorStampChannels = 393;  // fewer than 3 channels (path)
constexpr int PaintErrorStampRows = 394;      // no memory for the working rows or the picture (path)
constexpr int PaintErrorStampFormat = 395;    // more than 4 channels (path)

// Releases the stamp and its resampled copy.
void p_resetStampBrush();
// 1 with the file's picture as the stamp; 0 for a picture of no pixels or no memory for it.
// A file that cannot be opened or read is reported with the system error and the path, one of
// fewer than 3 or more than 4 channels or of more than SgiMaxPictureBytes of stamp with its
// error, the stamp as it was; a row that cannot be decoded leaves a blank stamp of the file's
// size. Errors unwind.
int32_t PaintReadStampImage(const char* path);
// 1 with the stamp written to path and its library proxy made; 0 when there is no stamp or the
// proxy picture cannot be made. Errors unwind.
int32_t PaintWriteStampImage(const char* path);
// A new square stamp of the current brush size around screen point (x, y): 1, or 0 (no stamp)
// when there is no memory for it. In mask mode 1 the stamp is grey from its red channel.
int32_t PaintLoadStampImage(int32_t x, int32_t y);
// The stamp resampled to width x height into out, room for bufferWidth x bufferHeight pixels:
// 1, or 0 when there is no stamp, out is null or the room is too small. The resampled copy is
// kept for the next request of the same size.
int32_t PaintGetStampImage(int32_t width, int32_t height, int32_t bufferWidth, int32_t bufferHeight,
                           void* out);
