// The software accumulation buffer: the operators of the graphics accumulation buffer over
// IP_AcbufBuffer, four signed 16-bit elements a pixel (alpha, blue, green, red). Sums saturate
// at the ends of the 16-bit range instead of wrapping, so a long accumulation stays at full
// scale rather than turning into another picture.
#include <cstdio>
#include <cstring>

#include "zevezazave/frameGeometry.h"
#include "imgproc/ip.h"
#include "imgproc/mp.h"

int16_t* IP_AcbufBuffer = nullptr;

namespace {

inline int16_t saturate(int32_t v) { return int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : v); }

// Truncation toward zero by conversion, once the value is known to fit (a NaN gives 0).
inline int16_t saturate(float v) {
  if (v >= 32767.0f) return 32767;
  if (v > -32768.0f) return int16_t(int32_t(v));
  return v == v ? -32768 : 0;
}

inline uint8_t toByte(int32_t v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

inline uint8_t toByte(float v) {
  if (v >= 255.0f) return 255;
  return v > 0.0f ? uint8_t(int32_t(v)) : 0;
}

enum class Weight { One, MinusOne, Other };

// One operator with its value, prepared once per call.
struct Operation {
  int32_t op;
  float value;
  Weight weight;
  int16_t products[256];

  Operation(int32_t o, float v) : op(o), value(v) {
    double d = double(v);
    weight = d == 1.0 ? Weight::One : d == -1.0 ? Weight::MinusOne : Weight::Other;
    if ((op == IP_AC_ACCUMULATE || op == IP_AC_CLEAR_ACCUMULATE) && weight == Weight::Other)
      for (int i = 0; i < 256; ++i) products[i] = saturate(float(i) * v);
  }

  // The element and byte of one pair.
  inline void apply(int16_t& e, uint8_t& f) const {
    switch (op) {
      case IP_AC_ACCUMULATE:
        e = weight == Weight::One        ? saturate(int32_t(e) + f)
            : weight == Weight::MinusOne ? saturate(int32_t(e) - f)
                                         : saturate(int32_t(e) + products[f]);
        break;
      case IP_AC_CLEAR_ACCUMULATE:
        e = weight == Weight::One ? int16_t(f) : weight == Weight::MinusOne ? int16_t(-f) : products[f];
        break;
      case IP_AC_RETURN:
        f = weight == Weight::One        ? toByte(int32_t(e))
            : weight == Weight::MinusOne ? toByte(-int32_t(e))
                                         : toByte(float(e) * value);
        break;
      case IP_AC_MULT:
        if (weight != Weight::One) e = saturate(float(e) * value);
        break;
      case IP_AC_ADD:
        if (double(value) != 0.0) e = saturate(float(e) + value);
        break;
    }
  }
};

bool known(int32_t op, const char* name) {
  if (uint32_t(op) <= uint32_t(IP_AC_ADD)) return true;
  fprintf(stderr, "%s: operator %d not implemented\n", name, op);
  return false;
}

bool allowed(int32_t op, int32_t last) {
  if (op >= IP_AC_ACCUMULATE && op <= last) return true;
  fprintf(stderr, "IP_acbuf: operator %d not implemented\n", op);
  return false;
}

void clearAll() { memset(IP_AcbufBuffer, 0, size_t(FramePixelSize) * 4 * sizeof(int16_t)); }

// The accumulator and the frame never overlap, which lets the loops run on vectors.
template <class F>
inline void forPairs(int16_t* __restrict acc, uint8_t* __restrict frame, size_t count, int bytes, F f) {
  if (bytes == 4) {
    for (size_t i = 0; i < count * 4; ++i) f(acc[i], frame[i]);
    return;
  }
  for (size_t p = 0; p < count; ++p)
    for (size_t k = 0; k < 3; ++k) f(acc[p * 4 + k + 1], frame[p * 3 + k]);
}

// Pixels [first, first + count) of the accumulator with the same pixels of a frame; a 24-bit
// frame pairs its bytes 0, 1, 2 with elements 1, 2, 3. One loop per operator and weight.
void applyRun(const Operation& o, int16_t* acc, uint8_t* frame, size_t count, int bytes) {
  const int16_t* t = o.products;
  float v = o.value;
  switch (o.op) {
    case IP_AC_ACCUMULATE:
      if (o.weight == Weight::One)
        forPairs(acc, frame, count, bytes, [](int16_t& e, uint8_t& f) { e = saturate(int32_t(e) + f); });
      else if (o.weight == Weight::MinusOne)
        forPairs(acc, frame, count, bytes, [](int16_t& e, uint8_t& f) { e = saturate(int32_t(e) - f); });
      else
        forPairs(acc, frame, count, bytes, [t](int16_t& e, uint8_t& f) { e = saturate(int32_t(e) + t[f]); });
      break;
    case IP_AC_CLEAR_ACCUMULATE:
      if (o.weight == Weight::One)
        forPairs(acc, frame, count, bytes, [](int16_t& e, uint8_t& f) { e = int16_t(f); });
      else if (o.weight == Weight::MinusOne)
        forPairs(acc, frame, count, bytes, [](int16_t& e, uint8_t& f) { e = int16_t(-f); });
      else
        forPairs(acc, frame, count, bytes, [t](int16_t& e, uint8_t& f) { e = t[f]; });
      break;
    case IP_AC_RETURN:
      if (o.weight == Weight::One)
        forPairs(acc, frame, count, bytes, [](int16_t& e, uint8_t& f) { f = toByte(int32_t(e)); });
      else if (o.weight == Weight::MinusOne)
        forPairs(acc, frame, count, bytes, [](int16_t& e, uint8_t& f) { f = toByte(-int32_t(e)); });
      else
        forPairs(acc, frame, count, bytes, [v](int16_t& e, uint8_t& f) { f = toByte(float(e) * v); });
      break;
    case IP_AC_MULT:
      if (o.weight != Weight::One)
        forPairs(acc, frame, count, bytes, [v](int16_t& e, uint8_t&) { e = saturate(float(e) * v); });
      break;
    case IP_AC_ADD:
      if (double(v) != 0.0)
        forPairs(acc, frame, count, bytes, [v](int16_t& e, uint8_t&) { e = saturate(float(e) + v); });
      break;
  }
}

void wholeFrame(int32_t op, float value, void* frame, int bytes) {
  if (IP_AcbufBuffer == nullptr || !known(op, "IP_acbuf")) return;
  if (op == IP_AC_CLEAR) {
    clearAll();
    return;
  }
  Operation o(op, value);
  applyRun(o, IP_AcbufBuffer, static_cast<uint8_t*>(frame), size_t(FramePixelSize), bytes);
}

// The frame's columns [sx, sx + width) of rows [sy, sy + height) with the accumulator's pixels
// displaced to (ax, ay).
void displaced(const Operation& o, uint8_t* frame, int bytes, int32_t frameWidth, int32_t sx, int32_t sy,
               int32_t ax, int32_t ay, int32_t width, int32_t height) {
  for (int32_t row = 0; row < height; ++row) {
    int16_t* acc = IP_AcbufBuffer + (size_t(ay + row) * size_t(FrameWidth) + size_t(ax)) * 4;
    uint8_t* in = frame + (size_t(sy + row) * size_t(frameWidth) + size_t(sx)) * size_t(bytes);
    applyRun(o, acc, in, size_t(width), bytes);
  }
}

// A frame displaced by a whole frame or more has no pixel on the frame; the test also keeps the
// corner arithmetic of the displaced frame within 32 bits.
bool overlaps(int32_t dx, int32_t dy) {
  return dx > -FrameWidth && dx < FrameWidth && dy > -FrameHeight && dy < FrameHeight;
}

// Operands of the channel workers, set just before the fork.
int32_t ChannelOperator;
float ChannelValue;
uint8_t* ChannelFrame;
int32_t ChannelIndex;

}  // namespace

void IP_acbuf(int32_t op, float value, void* frame) { wholeFrame(op, value, frame, 3); }

void IP_acbuf_32(int32_t op, float value, void* frame) { wholeFrame(op, value, frame, 4); }

void IP_acbuf_offset(int32_t op, float value, const void* frame, int32_t dx, int32_t dy) {
  if (IP_AcbufBuffer == nullptr || !allowed(op, IP_AC_CLEAR_ACCUMULATE)) return;
  int32_t w = FrameWidth, h = FrameHeight;
  if (!overlaps(dx, dy)) return;
  int32_t x0 = dx < 0 ? -dx : 0, x1 = w - 1 - dx < w - 1 ? w - 1 - dx : w - 1;
  int32_t y0 = dy < 0 ? -dy : 0, y1 = h - 1 - dy < h - 1 ? h - 1 - dy : h - 1;
  if (x1 < x0 || y1 < y0) return;
  Operation o(op, value);
  displaced(o, const_cast<uint8_t*>(static_cast<const uint8_t*>(frame)), 3, w, x0, y0, x0 + dx, y0 + dy,
            x1 - x0 + 1, y1 - y0 + 1);
}

void IP_acbuf_32_offset(int32_t op, float value, const void* frame, int32_t dx, int32_t dy) {
  if (IP_AcbufBuffer == nullptr || !overlaps(dx, dy)) return;
  int32_t w = FrameWidth, h = FrameHeight;
  int32_t sx, sy, sx2, sy2, ax, ay, ax2, ay2, width, height;
  if (!IP_Reframe_Coordinates(dx, dy, w - 1 + dx, h - 1 + dy, 0, 0, w - 1, h - 1, &sx, &sy, &sx2, &sy2, &ax,
                              &ay, &ax2, &ay2, &width, &height))
    return;
  if (!allowed(op, IP_AC_CLEAR_ACCUMULATE)) return;
  Operation o(op, value);
  displaced(o, const_cast<uint8_t*>(static_cast<const uint8_t*>(frame)), 4, w, sx, sy, ax, ay, width, height);
}

void IP_acbuf_32_Rect(int32_t op, float value, int32_t x1, int32_t y1, int32_t x2, int32_t y2, void* rectangle) {
  if (IP_AcbufBuffer == nullptr || x2 < x1 || y2 < y1) return;
  int32_t rx, ry, rx2, ry2, ax, ay, ax2, ay2, width, height;
  if (!IP_Reframe_Coordinates(x1, y1, x2, y2, 0, 0, FrameWidth - 1, FrameHeight - 1, &rx, &ry, &rx2, &ry2, &ax,
                              &ay, &ax2, &ay2, &width, &height))
    return;
  if (!allowed(op, IP_AC_RETURN)) return;
  Operation o(op, value);
  displaced(o, static_cast<uint8_t*>(rectangle), 4, x2 - x1 + 1, rx, ry, ax, ay, width, height);
}

void IP_Channel_acbuf_32_Fork() {
  int32_t offset, count;
  MpForkInfo(&offset, &count);
  if (!known(ChannelOperator, "IP_Channel_acbuf_32")) return;
  size_t k = size_t(ChannelIndex);
  int16_t* acc = IP_AcbufBuffer + size_t(offset) * 4 + k;
  uint8_t* frame = ChannelFrame + size_t(offset) * 4 + k;
  if (ChannelOperator == IP_AC_CLEAR) {
    for (int32_t p = 0; p < count; ++p) acc[size_t(p) * 4] = 0;
    return;
  }
  Operation o(ChannelOperator, ChannelValue);
  for (int32_t p = 0; p < count; ++p) o.apply(acc[size_t(p) * 4], frame[size_t(p) * 4]);
}

void IP_Channel_acbuf_32(int32_t op, float value, void* frame, int32_t channel) {
  if (IP_AcbufBuffer == nullptr || channel < 0 || channel > 3) return;
  ChannelOperator = op;
  ChannelValue = value;
  ChannelFrame = static_cast<uint8_t*>(frame);
  ChannelIndex = channel;
  MpFork(IP_Channel_acbuf_32_Fork, FramePixelSize, 0);
}
