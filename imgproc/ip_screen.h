// The screen forms of the colour conversions: the screen-mask rectangle read into IP_Buffer
// at 24 bits a pixel (rows padded to 4 bytes), converted there on all processors, and written
// back. All graphics calls are made by the caller of IpScreenConversion.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imgproc/mp.h"
#include "platform/bytes/pixel.h"

// Width of the rectangle of the current screen conversion.
extern int32_t IpScreenWidth;

// Reads the rectangle, points both buffer globals at IP_Buffer, forks the worker over the
// rectangle's pixels and writes the rectangle back.
void IpScreenConversion(void (*worker)(), const uint8_t** source, uint8_t** destination);

// Inside a screen worker: its pixels as runs within rows, run(byte offset in IP_Buffer, pixels).
template <class F>
void IpScreenRuns(F&& run) {
  int32_t offset, count;
  MpForkInfo(&offset, &count);
  const size_t rowBytes = px::rowBytes(size_t(IpScreenWidth), 24);
  while (count > 0) {
    const int32_t row = offset / IpScreenWidth, column = offset % IpScreenWidth;
    const int32_t n = IpScreenWidth - column < count ? IpScreenWidth - column : count;
    run(size_t(row) * rowBytes + size_t(column) * 3, size_t(n));
    offset += n;
    count -= n;
  }
}
