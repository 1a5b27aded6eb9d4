// The font kit of the text benchmarks: fixed-width glyphs (a character 10 wide at size 10, a
// space 5, from -2 to 8 up), and the frame geometry of a frame centred on the screen's upper part
// as the frames module places it.
#pragma once

#include <cstdint>

#include "base/eval.h"
#include "shell/graphics.h"
#include "text/doc/txFontKit.h"
#include "zevezazave/frameGeometry.h"

namespace benchkit {

struct Font {
  float size;
};

inline int32_t Metrics(TxFontInstance instance, int32_t code, int32_t, float box[4]) {
  const float s = static_cast<Font*>(instance)->size / 10;
  box[0] = 0;
  box[1] = (code == ' ' ? 5 : 10) * s;
  box[2] = -2 * s;
  box[3] = 8 * s;
  return 1;
}
inline TxFontInstance Instance(const char*, float size, float) { return new Font{size}; }
inline void Release(TxFontInstance instance) { delete static_cast<Font*>(instance); }

// A width x height frame of 24-bit pixels, centred at (screenWidth / 2, 640).
inline void CentredFrame(int screenWidth, int width, int height) {
  FrameWidth = int16_t(width), FrameHeight = int16_t(height), FrameDepth = 3;
  FramePixelSize = width * height;
  FrameByteSize = FramePixelSize * 3;
  FrameBufferSize = FramePixelSize * 4;
  MenuFrameCenterX = int16_t(screenWidth / 2), MenuFrameCenterY = 640;
  FrameBufferX = int16_t(screenWidth / 2 - width / 2), FrameBufferY = int16_t(640 - height / 2);
  FrameBufferXX = int16_t(FrameBufferX + width - 1), FrameBufferYY = int16_t(FrameBufferY + height - 1);
  FrameBufferCX = int16_t(screenWidth / 2), FrameBufferCY = 640;
  FrameBufferWidth = int16_t(width), FrameBufferHeight = int16_t(height);
}

}  // namespace benchkit
