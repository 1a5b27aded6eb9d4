// The correction kernels. Every truncation and every single- or double-precision step is
// part of the result: the library is built without contraction into fused multiply-adds.
#include "colour/corrRender.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "colour/corrUtils.h"
#include "colour/histogram.h"
#include "imgproc/mp.h"
#include "zevezazave/frameGeometry.h"

namespace {

constexpr float Inv255 = 1.0f / 255.0f;  // the single-precision float nearest 1/255
constexpr int32_t WeightEntries = 766;   // luminance of up to 255 + 510 per component

// The histogram whose black and white weights CorrRenderLumBlend asks for. Only the pointer is
// kept, so the histogram must stay alive for as long as a tonal blend may run.
Histogram* CurrentHistogram = nullptr;

// Parameters and tables handed to the workers, set before each fork.
const uint8_t* Source = nullptr;
uint8_t* Destination = nullptr;
// A plane of 24-bit pixels. The matte workers read only byte 0 of each pixel, while BlendWorker
// takes the whole pixel as its background colour.
const uint8_t* Matte = nullptr;
// Three tables end to end, red then green then blue, copied here so that the workers never read
// the caller's own table.
uint16_t LutCopy[3 * CorrLutEntries];
uint16_t BalanceTable[CorrLutEntries][3];
// Per-level products for one saturation step: `kept` is the share of a component that stays, and
// the other three are its contribution to the grey, scaled by 256 so that SaturateStep can sum and
// shift.
struct SaturationTables {
  int32_t red[256], green[256], blue[256], kept[256];
  bool present = false;
};
SaturationTables LayeredSaturation, MasterSaturation;
int32_t ColourIndex = 0;
float HueTurn = 0;
int32_t RewireFrom[3] = {0, 1, 2};
int32_t MatteInvert = 0, BoxInvert = 0, CropOn = 0;
int32_t CropLeft = 0, CropRight = 0, CropBottom = 0, CropTop = 0;

// Built once.
bool WeightsBuilt = false;
// Each product is truncated on its own, so the three parts of white add up to 76 + 149 + 29 = 254,
// not 255.
uint16_t LumWeights[WeightEntries][3];
float Reciprocals[WeightEntries];
bool MonoBuilt = false;
uint16_t Mono77[256], Mono150[256], Mono29[256];
uint8_t InvertTable[256];
bool BlendBuilt = false;
// Alpha as a fraction of 1. BlendWorker reads entry a for the front and entry 255 - a for the
// back.
float BlendTable[256];

void BuildWeights() {
  if (WeightsBuilt) return;
  for (int32_t i = 0; i < WeightEntries; ++i) {
    LumWeights[i][0] = uint16_t(i * 0.299);
    LumWeights[i][1] = uint16_t(i * 0.587);
    LumWeights[i][2] = uint16_t(i * 0.114);
    // Entry 0 has no reciprocal and holds 0. Balance returns before it would look that entry up.
    Reciprocals[i] = i ? 1.0f / float(i) : 0.0f;
  }
  WeightsBuilt = true;
}

void BuildMono() {
  if (MonoBuilt) return;
  for (int32_t i = 0; i < 256; ++i) {
    Mono77[i] = uint16_t(77 * i);
    Mono150[i] = uint16_t(150 * i);
    Mono29[i] = uint16_t(29 * i);
  }
  MonoBuilt = true;
}

void BuildInvert() {
  for (int32_t i = 0; i < 256; ++i) InvertTable[i] = uint8_t(255 - i);
}

void BuildBlend() {
  if (BlendBuilt) return;
  for (int32_t i = 0; i < 256; ++i) BlendTable[i] = float(i / 255.0);
  BlendBuilt = true;
}

// Below 0 gives 0, above 255 gives 255, compared in double; then truncated.
int32_t Clamp(double v) { return v < 0 ? 0 : v > 255 ? 255 : int32_t(v); }

float Limit(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

// Components are signed and wider than a byte so that steps may overshoot, but they must be back
// in 0..255 before Put, which drops the high bits, or Pack, where they would spill into the next
// channel.
struct Rgb {
  int32_t r, g, b;
};
// A packed colour has red in its lowest byte. The top byte is dropped here and Pack leaves it 0,
// so a single-colour function keeps it only where it hands the input back unconverted.
Rgb Unpack(uint32_t c) { return {int32_t(c & 0xff), int32_t((c >> 8) & 0xff), int32_t((c >> 16) & 0xff)}; }
uint32_t Pack(Rgb c) { return uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16; }
// In a 32-bit pixel byte 0 is the matte value, followed by blue, green and red.
Rgb Get(const uint8_t* p) { return {p[3], p[2], p[1]}; }
// Byte 0 of the destination is left alone, so a worker that uses Put never carries the matte value
// from source to destination.
void Put(uint8_t* p, Rgb c) {
  p[3] = uint8_t(c.r);
  p[2] = uint8_t(c.g);
  p[1] = uint8_t(c.b);
}

// Runs `pixel` over the worker's share of the fork: source and destination 32-bit pixels.
template <class F>
void Share(F pixel) {
  int32_t offset = 0, count = 0;
  MpForkInfo(&offset, &count);
  const uint8_t* s = Source + size_t(offset) * 4;
  uint8_t* d = Destination + size_t(offset) * 4;
  for (int32_t i = 0; i < count; ++i, s += 4, d += 4) pixel(s, d);
}

void Fork(void (*worker)(), const uint8_t* source, uint8_t* destination) {
  Source = source;
  Destination = destination;
  MpFork(worker, FramePixelSize, 0);
}

// Tone and balance ---------------------------------------------------------------------------

Rgb ApplyLut(Rgb c, const uint16_t* lut) {
  // The mask keeps the low byte and does not clamp: an entry of 256 would come out as 0, so tables
  // must already hold 0..255.
  return {lut[c.r] & 0xff, lut[256 + c.g] & 0xff, lut[512 + c.b] & 0xff};
}

void ApplyLutWorker() {
  Share([](const uint8_t* s, uint8_t* d) {
    // A pixel with matte 0 is not written at all. With separate buffers the destination keeps
    // whatever it held there.
    if (s[0]) Put(d, ApplyLut(Get(s), LutCopy));
  });
}

// The balance table of the hues and gains; false when every gain is below 0.001.
bool BuildBalance(const int32_t hues[4], const float gains[4]) {
  if (gains[0] < 0.001f && gains[1] < 0.001f && gains[2] < 0.001f && gains[3] < 0.001f)
    return false;
  // Balance needs the reciprocals, and they have to be filled before any worker starts.
  BuildWeights();
  int32_t offsets[4][3] = {};
  // Gain 0 is the master, added equally at every level. Gains 1 to 3 belong to shadows, midtones
  // and highlights, and only they need the current histogram.
  const bool layered = gains[1] > 0.001f || gains[2] > 0.001f || gains[3] > 0.001f;
  for (int32_t layer = 0; layer < (layered ? 4 : 1); ++layer) {
    float rgb[3] = {};
    CorrUtils_HLS_2_RGB(float(hues[layer]), 0.5f, 1.0f, &rgb[0], &rgb[1], &rgb[2]);
    // A gain of 100 stands for a full 255 levels. At gain 20, a hue component of 1.0 becomes an
    // offset of 51.
    const float k = float(gains[layer] * 2.55);
    for (int32_t c = 0; c < 3; ++c) {
      const int32_t o = int32_t(k * rgb[c] + 0.5);
      offsets[layer][c] = o > 255 ? 255 : o;
    }
  }
  for (int32_t l = 0; l < 256; ++l)
    for (int32_t c = 0; c < 3; ++c) {
      int32_t v = offsets[0][c];
      // The layered part is limited to 255 by the blend, so together with a master offset of at
      // most 255 an entry can reach 510. That is the headroom WeightEntries allows for.
      if (layered)
        v += int32_t(CorrRenderLumBlend(l, float(offsets[1][c]), float(offsets[2][c]),
                                        float(offsets[3][c])) + 0.5);
      BalanceTable[l][c] = uint16_t(v);
    }
  return true;
}

// Tints the colour by the table entry of its luminance and scales it back to that luminance.
Rgb Balance(Rgb c) {
  const int32_t l = (77 * c.r + 150 * c.g + 29 * c.b) >> 8;
  // Very dark colours end here too: (0, 0, 8) weighs 232, which shifts down to 0, and becomes
  // black.
  if (l == 0) return {0, 0, 0};
  const uint16_t* o = BalanceTable[l];
  if (o[0] == 0 && o[1] == 0 && o[2] == 0) return c;
  const int32_t r = c.r + o[0], g = c.g + o[1], b = c.b + o[2];
  const int32_t l2 = (77 * r + 150 * g + 29 * b) >> 8;
  if (l2 == 0) return {0, 0, 0};
  // Example: grey 100 with offsets (51, 0, 0) becomes (151, 100, 100) with luminance 115. Scaling
  // by 100/115 gives (131, 87, 87), whose luminance is 100 again.
  const float f = Reciprocals[l2] * float(l);
  auto scaled = [f](int32_t v) {
    const int32_t s = int32_t(float(v) * f + 0.5);
    // A component capped at 255 is not made up for in the other two, so a bright, strongly tinted
    // colour can end below its old luminance.
    return s > 255 ? 255 : s;
  };
  return {scaled(r), scaled(g), scaled(b)};
}

void BalanceWorker() {
  // Pixels with matte 0 are copied unchanged, so unlike ApplyLutWorker this fills in the colour of
  // every destination pixel of its share.
  Share([](const uint8_t* s, uint8_t* d) { Put(d, s[0] ? Balance(Get(s)) : Get(s)); });
}

// Saturation is looked up by each component's own level, not by the luminance of the pixel, so one
// colour may use three different percentages. Example at 50 percent: (200, 0, 0) has grey 7700 >>
// 8 = 30 and keeps 100, giving (130, 30, 30).
void BuildSaturation(SaturationTables* t, const float s[256]) {
  for (int32_t i = 0; i < 256; ++i) {
    // Above 100 percent this is negative and so are the grey tables. The step then subtracts grey,
    // pushing the components apart, and relies on Clamp to bring them back into range.
    const double d = 100.0 - s[i];
    t->red[i] = int32_t(d * 0.77 * i);
    t->green[i] = int32_t(d * 1.5 * i);
    t->blue[i] = int32_t(d * 0.29 * i);
    t->kept[i] = int32_t(s[i] * 0.01 * i);
  }
}

// Both saturation steps' tables; false when neither step is present.
bool BuildSaturations(const float saturations[4]) {
  // 100 percent is neutral. A step at exactly that value is skipped, and its tables then keep old
  // contents that must not be read, which is why Saturate tests `present`.
  LayeredSaturation.present =
      saturations[1] != 100 || saturations[2] != 100 || saturations[3] != 100;
  MasterSaturation.present = saturations[0] != 100;
  float s[256];
  if (LayeredSaturation.present) {
    // The blend limits its result to 255, so a layered saturation tops out at 255 percent. The
    // master value is used as given.
    for (int32_t i = 0; i < 256; ++i)
      s[i] = CorrRenderLumBlend(i, saturations[1], saturations[2], saturations[3]);
    BuildSaturation(&LayeredSaturation, s);
  }
  if (MasterSaturation.present) {
    for (float& v : s) v = saturations[0];
    BuildSaturation(&MasterSaturation, s);
  }
  return LayeredSaturation.present || MasterSaturation.present;
}

Rgb SaturateStep(Rgb c, const SaturationTables& t) {
  const int32_t grey = (t.red[c.r] + t.green[c.g] + t.blue[c.b]) >> 8;
  return {Clamp(t.kept[c.r] + grey), Clamp(t.kept[c.g] + grey), Clamp(t.kept[c.b] + grey)};
}

Rgb Saturate(Rgb c) {
  // The layered step comes first and the master works on its clamped result. Swapping them would
  // change colours that clip in between.
  if (LayeredSaturation.present) c = SaturateStep(c, LayeredSaturation);
  if (MasterSaturation.present) c = SaturateStep(c, MasterSaturation);
  return c;
}

void SaturateWorker() {
  Share([](const uint8_t* s, uint8_t* d) {
    // Skipped pixels simply stay as they are, because CorrRenderSaturate passes one buffer as both
    // source and destination.
    if (s[0] && (s[1] | s[2] | s[3])) Put(d, Saturate(Get(s)));
  });
}

// Colour operations --------------------------------------------------------------------------

Rgb Monochrome(Rgb c) {
  // The weights 77, 150 and 29 add up to 256, so a grey keeps its level exactly: 255 * 256 >> 8 is
  // 255.
  const int32_t grey = (Mono77[c.r] + Mono150[c.g] + Mono29[c.b]) >> 8;
  return {grey, grey, grey};
}

void MonochromeWorker() {
  Share([](const uint8_t* s, uint8_t* d) {
    if (s[0]) Put(d, Monochrome(Get(s)));
  });
}

void NegativeWorker() {
  Share([](const uint8_t* s, uint8_t* d) {
    if (s[0]) Put(d, {255 - s[3], 255 - s[2], 255 - s[1]});
  });
}

int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }
int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }

// The limit of colour k and whether suppressing it cuts the components down to it.
int32_t LimitOf(Rgb c, int32_t k) {
  // Indices run red, green, blue, cyan, magenta, yellow. A primary is measured against the larger
  // of the other two components, a secondary against the smaller of the two components it is made
  // of.
  switch (k) {
    case 0: return Max(c.g, c.b);
    case 1: return Max(c.r, c.b);
    case 2: return Max(c.r, c.g);
    case 3: return Min(c.g, c.b);
    case 4: return Min(c.r, c.b);
    default: return Min(c.r, c.g);
  }
}

Rgb AtMost(Rgb c, int32_t l) { return {Min(c.r, l), Min(c.g, l), Min(c.b, l)}; }
Rgb AtLeast(Rgb c, int32_t l) { return {Max(c.r, l), Max(c.g, l), Max(c.b, l)}; }

// Only the named colour's excess goes. Red in (200, 80, 120) has limit 120 and gives (120, 80,
// 120); cyan in (50, 80, 120) has limit 80 and gives (80, 80, 120).
Rgb Suppress(Rgb c, int32_t k) {
  const int32_t l = LimitOf(c, k);
  return k < 3 ? AtMost(c, l) : AtLeast(c, l);
}
// The opposite cut with the same limit, keeping only the named colour's excess. Solo red turns
// (200, 80, 120) into (200, 120, 120), and (50, 80, 120), where red does not lead, into plain grey
// 120.
Rgb Solo(Rgb c, int32_t k) {
  const int32_t l = LimitOf(c, k);
  return k < 3 ? AtLeast(c, l) : AtMost(c, l);
}

// LimitOf treats every index it does not know as yellow, so callers have to reject bad indices
// first.
bool ValidColour(int32_t k) { return k >= 0 && k < 6; }

void SuppressWorker() {
  Share([](const uint8_t* s, uint8_t* d) {
    // Only a pixel with all four bytes zero is skipped. A coloured pixel with matte 0 is processed
    // here, unlike in the tone and saturation workers.
    if (s[0] | s[1] | s[2] | s[3]) Put(d, Suppress(Get(s), ColourIndex));
  });
}

void SoloWorker() {
  Share([](const uint8_t* s, uint8_t* d) {
    if (s[0] | s[1] | s[2] | s[3]) Put(d, Solo(Get(s), ColourIndex));
  });
}

// The set flags and the index of the (last) flag not set.
int32_t CountFlags(const int32_t flags[6], int32_t* unset) {
  int32_t set = 0;
  *unset = 0;
  for (int32_t k = 0; k < 6; ++k) {
    if (flags[k]) {
      ++set;
    } else {
      *unset = k;
    }
  }
  return set;
}

// The hue rotation by `turn` (a fraction of a turn, 0..1) of r, g, b in 0..1.
Rgb ShiftHue(float r, float g, float b, float turn) {
  // The luminance before the rotation. HLS lightness does not preserve it, so the result is scaled
  // back to it at the end.
  const float y0 = 0.299 * r + 0.587 * g + 0.114 * b;
  const float mx = std::fmax(r, std::fmax(g, b)), mn = std::fmin(r, std::fmin(g, b));
  const float l = (mx + mn) * 0.5;
  const float d = mx - mn;
  float hue = 0, sat = 0;
  // A grey has no hue: both values stay 0, v and m below both equal l, and the grey passes
  // through. The test also keeps d from being a zero divisor.
  if (l > 0 && d > 0) {
    sat = l <= 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
    if (r == mx) {
      // Hue is counted in sixths of a turn. Pure red takes the first form and comes out as 6, not
      // 0.
      hue = g == mn ? 5 + (mx - b) / d : 1 - (mx - g) / d;
    } else if (g == mx) {
      hue = b == mn ? 1 + (mx - r) / d : 3 - (mx - b) / d;
    } else {
      hue = r == mn ? 3 + (mx - g) / d : 5 - (mx - r) / d;
    }
    hue = hue / 6;
  }
  // Hue and turn each lie in 0..1, so a single correction by 1 is enough to wrap the sum.
  hue = hue + turn;
  if (hue > 1) hue = hue - 1;
  if (hue < 0) hue = hue + 1;

  // v is the largest component of the new colour and m the smallest. The case of v at 0 is split
  // off because sv divides by it.
  const float v = l <= 0.5 ? l * (1 + sat) : l + sat - l * sat;
  if (v <= 0) {
    r = g = b = 0;
  } else {
    const float m = 2 * l - v;
    const float sv = (v - m) / v;
    const float h6 = hue * 6;
    const int32_t sextant = int32_t(h6);
    const float f = h6 - float(sextant);
    const float t = v * sv * f;
    const float up = m + t, down = v - t;
    switch (sextant) {
      case 1: r = down, g = v, b = m; break;
      case 2: r = m, g = v, b = up; break;
      case 3: r = m, g = down, b = v; break;
      case 4: r = up, g = m, b = v; break;
      case 5: r = v, g = m, b = down; break;
      // Takes sextant 0 and also 6, which a hue of exactly 1 gives. There f is 0, so both ends of
      // the circle yield the same red.
      default: r = v, g = up, b = m; break;
    }
  }
  r = Limit(r, 0, 1);
  g = Limit(g, 0, 1);
  b = Limit(b, 0, 1);
  const float y1 = 0.299 * r + 0.587 * g + 0.114 * b;
  // A result this dark is returned as black, which also keeps y1 from being a divisor near zero.
  if (y1 < 0.001) return {0, 0, 0};
  if (std::fabs(y0 - y1) > 0.001) {
    // Example: pure red turned by 90 degrees becomes (0.5, 1, 0) with luminance 0.7365. The factor
    // 0.299 / 0.7365 brings it to (51, 103, 0). Components are capped at 1, so a bright colour may
    // fall short of its old luminance.
    const float k = y0 / y1;
    r = std::fmin(r * k, 1.0f);
    g = std::fmin(g * k, 1.0f);
    b = std::fmin(b * k, 1.0f);
  }
  return {int32_t(r * 255), int32_t(g * 255), int32_t(b * 255)};
}

// The angle brought into -180..180 as a fraction of a turn in 0..1.
float TurnOf(int32_t angle) {
  while (angle > 180) angle -= 360;
  while (angle < -180) angle += 360;
  // Negative angles move up by one whole turn: 270 is first brought to -90, then -0.25 becomes
  // 0.75.
  float s = float(angle / 360.0);
  if (s < 0) s += 1;
  return s;
}

void ShiftHueWorker() {
  Share([](const uint8_t* s, uint8_t* d) {
    if (!s[0]) return;
    if (!(s[1] | s[2] | s[3])) {
      // Black has no hue to turn, but it must still be written because source and destination may
      // be different buffers.
      Put(d, {0, 0, 0});
      return;
    }
    Put(d, ShiftHue(float(s[3]) * Inv255, float(s[2]) * Inv255, float(s[1]) * Inv255, HueTurn));
  });
}

bool ValidSource(int32_t c) { return c >= 0 && c < 3; }

void RewireWorker() {
  int32_t offset = 0, count = 0;
  MpForkInfo(&offset, &count);
  // Source pixels are 3 bytes and destination pixels 4, so the same pixel offset is scaled
  // differently for each. Byte 0 of the destination is not written.
  const uint8_t* s = Source + size_t(offset) * 3;
  uint8_t* d = Destination + size_t(offset) * 4;
  for (int32_t i = 0; i < count; ++i, s += 3, d += 4) {
    // Channel c of a 24-bit pixel is byte 2 - c.
    d[3] = s[2 - RewireFrom[0]];
    d[2] = s[2 - RewireFrom[1]];
    d[1] = s[2 - RewireFrom[2]];
  }
}

// Matte and blend ----------------------------------------------------------------------------

void AddMatteWorker() {
  int32_t offset = 0, count = 0;
  MpForkInfo(&offset, &count);
  for (int32_t p = offset; p < offset + count; ++p) {
    uint8_t* d = Destination + size_t(p) * 4;
    // Without a source the colour is white, and without a matte the pixel is fully opaque, or
    // fully clear when inverted.
    if (Source) {
      const uint8_t* s = Source + size_t(p) * 3;
      d[3] = s[2];
      d[2] = s[1];
      d[1] = s[0];
    } else {
      d[3] = d[2] = d[1] = 255;
    }
    if (Matte) {
      const uint8_t m = Matte[size_t(p) * 3];
      d[0] = MatteInvert ? InvertTable[m] : m;
    } else {
      d[0] = MatteInvert ? 0 : 255;
    }
  }
}

void CropMatteWorker() {
  int32_t offset = 0, count = 0;
  MpForkInfo(&offset, &count);
  const int32_t width = FrameWidth, height = FrameHeight;
  for (int32_t p = offset; p < offset + count; ++p) {
    // Row 0 is the bottom of the frame, since the bottom margin is tested against small y. Both
    // edges are inclusive: at width 100, margins of 10 left and 20 right keep x from 10 to 79.
    const int32_t x = p % width, y = p / width;
    const int32_t m = Matte ? Matte[size_t(p) * 3] : 255;
    // In 64 bits: a margin from a setup file may be any integer.
    const bool inside = x >= CropLeft && x <= int64_t(width) - CropRight - 1 && y >= CropBottom &&
                        y <= int64_t(height) - CropTop - 1;
    // Colour bytes are not touched. The box inversion counts only with both the crop and the matte
    // inversion on; it then clears the inside of the box and leaves the matte outside it
    // uninverted.
    int32_t alpha;
    if (!CropOn) {
      alpha = MatteInvert ? InvertTable[m] : m;
    } else if (!MatteInvert) {
      alpha = inside ? m : 0;
    } else if (BoxInvert) {
      alpha = inside ? 0 : m;
    } else {
      alpha = inside ? InvertTable[m] : 0;
    }
    Destination[size_t(p) * 4] = uint8_t(alpha);
  }
}

void BlendWorker() {
  int32_t offset = 0, count = 0;
  MpForkInfo(&offset, &count);
  for (int32_t p = offset; p < offset + count; ++p) {
    const uint8_t* f = Source + size_t(p) * 4;
    const uint8_t* b = Matte + size_t(p) * 3;
    uint8_t* d = Destination + size_t(p) * 4;
    const uint8_t a = f[0];
    // The two end values copy the colour exactly, without going through the float weights and
    // their truncation.
    if (a == 255) {
      d[3] = f[3], d[2] = f[2], d[1] = f[1];
    } else if (a == 0) {
      d[3] = b[2], d[2] = b[1], d[1] = b[0];
    } else {
      // Example: alpha 128 over front 200 and back 100 gives 100.39 + 49.80 = 150.19, stored as
      // 150.
      const float kf = BlendTable[a], kb = BlendTable[255 - a];
      d[3] = uint8_t(int32_t(float(f[3]) * kf + float(b[2]) * kb));
      d[2] = uint8_t(int32_t(float(f[2]) * kf + float(b[1]) * kb));
      d[1] = uint8_t(int32_t(float(f[1]) * kf + float(b[0]) * kb));
    }
    d[0] = a;
  }
}

// Channel maps over 24-bit pixels ------------------------------------------------------------

// By byte of the 24-bit pixel: 0 blue, 1 green, 2 red.
uint8_t ChannelMaps[3][256];

void MapPlain(const uint8_t* s, uint8_t* d, int32_t count,
              const uint8_t (&maps)[3][256]) {
  for (int32_t i = 0; i < count; ++i, s += 3, d += 3) {
    d[0] = maps[0][s[0]];
    d[1] = maps[1][s[1]];
    d[2] = maps[2][s[2]];
  }
}

#if defined(__x86_64__)
bool HaveByteTables() {
  // Both features are needed: the sign-bit mask in MapVector comes from the first, the two-table
  // byte lookup from the second. The answer is found once and reused.
  static const bool have = __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
  return have;
}

// The pixels mapped 64 at a time (three vectors of 64 bytes; byte j of vector v is byte
// (j + v) % 3 of its pixel); the number mapped.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) int32_t MapVector(const uint8_t* s, uint8_t* d,
                                                                        int32_t count,
                                                                        const uint8_t (&maps)[3][256]) {
  __m512i table[3][4];
  // Each 256-byte map is split into four registers of 64 bytes, as one lookup can choose among
  // only two registers, or 128 entries.
  for (int k = 0; k < 3; ++k)
    for (int q = 0; q < 4; ++q) table[k][q] = _mm512_loadu_si512(maps[k] + 64 * q);
  __mmask64 of[3][3] = {};
  // The vector number shifts the pattern because 64 leaves remainder 1 when divided by 3: byte 0
  // of the second vector is already byte 1 of a pixel.
  for (int v = 0; v < 3; ++v)
    for (int j = 0; j < 64; ++j) of[v][(j + v) % 3] |= __mmask64(1) << j;
  const int32_t blocks = count / 64;
  for (int32_t b = 0; b < blocks; ++b) {
    for (int v = 0; v < 3; ++v) {
      const size_t at = size_t(b) * 192 + size_t(v) * 64;
      const __m512i x = _mm512_loadu_si512(s + at);
      // The lookup uses only the low 7 bits of a byte. This mask of values from 128 up picks
      // between the lower and the upper half of the map.
      const __mmask64 high = _mm512_movepi8_mask(x);
      __m512i r = _mm512_setzero_si512();
      for (int k = 0; k < 3; ++k) {
        const __m512i low = _mm512_permutex2var_epi8(table[k][0], x, table[k][1]);
        const __m512i top = _mm512_permutex2var_epi8(table[k][2], x, table[k][3]);
        r = _mm512_mask_mov_epi8(r, of[v][k], _mm512_mask_blend_epi8(high, low, top));
      }
      // The vector was loaded whole before its result is stored at the same position, so mapping a
      // buffer onto itself works.
      _mm512_storeu_si512(d + at, r);
    }
  }
  return blocks * 64;
}
#endif

void MapChannelsWorker() {
  int32_t offset = 0, count = 0;
  MpForkInfo(&offset, &count);
  const uint8_t* s = Source + size_t(offset) * 3;
  uint8_t* d = Destination + size_t(offset) * 3;
  int32_t done = 0;
#if defined(__x86_64__)
  if (HaveByteTables()) done = MapVector(s, d, count, ChannelMaps);
#endif
  // Maps what the vector code left, or everything where it is not available. Of 200 pixels, for
  // example, 192 are done in three blocks and 8 remain.
  MapPlain(s + size_t(done) * 3, d + size_t(done) * 3, count - done, ChannelMaps);
}

}  // namespace

void CorrRenderSetCurrentHistogram(Histogram* histogram) { CurrentHistogram = histogram; }

void CorrRenderInitLut(uint16_t* lut) {
  // The identity table, from which the Compute functions start: each reads the current entries and
  // overwrites them, so calls in a row add up and their order matters.
  for (int32_t c = 0; c < 3; ++c)
    for (int32_t i = 0; i < 256; ++i) lut[c * 256 + i] = uint16_t(i);
}

int32_t CorrRenderComputeGGOLut(uint16_t* array, float gamma, float gain, float offset) {
  if (gamma == 1 && gain == 100 && offset == 0) return 0;
  const float x = float(1.0 / gamma);
  const float k = float(gain * 2.55);
  for (int32_t i = 0; i < 256; ++i) {
    // Gamma, then gain, then an offset in levels. With gamma 2, gain 100 and offset 0, entry 64
    // becomes 127: the root of 0.251 is 0.501, and 127.75 is truncated. Only one 256-entry table
    // is changed here.
    const float v = std::pow(float(array[i]) * Inv255, x) * k + offset;
    array[i] = uint16_t(Clamp(v));
  }
  return 1;
}

int32_t CorrRenderComputeGBCOLut(uint16_t* lut, float gamma, float contrast, float brightness,
                                 float offset) {
  if (gamma == 1 && contrast == 100 && brightness == 100 && offset == 0) return 0;
  const float x = float(1.0 / gamma);
  const float c = float(contrast * 0.01);
  const float k = float(brightness * 2.55);
  for (int32_t i = 0; i < 3 * 256; ++i) {
    const float p = std::pow(float(lut[i]) * Inv255, x);
    // Contrast turns about mid-scale, after gamma and before brightness. At contrast 200 with the
    // rest neutral, entry 100 becomes 72. All three channel tables are changed.
    const float t = float((p - 0.5) * c + 0.5);
    const float v = t * k + offset;
    lut[i] = uint16_t(Clamp(v));
  }
  return 1;
}

int32_t CorrRenderComputeHistLut(uint16_t* array, int32_t inputBlack, int32_t inputWhite,
                                 int32_t outputBlack, int32_t outputWhite) {
  if (inputBlack == 0 && inputWhite == 255 && outputBlack == 0 && outputWhite == 255) return 0;
  float d = float(inputWhite - inputBlack);
  // The inputs are whole numbers, so this catches just equal black and white points. The ramp then
  // becomes a step: entries up to that point go to the output black, entries above it to the
  // output white.
  if (std::fabs(d) < 0.0001) d = 0.001f;
  const float si = float(255.0 / d);
  const float so = float(outputWhite - outputBlack) / 255.0f;
  for (int32_t i = 0; i < 256; ++i) {
    const float x = float(int32_t(array[i]) - inputBlack) * si;
    // The intermediate level is truncated as well. Input 50..200 and output 100..200 take entry
    // 125 to 127.5, kept as 127, and then to 149.8, stored as 149.
    const int32_t e = Clamp(x);
    const float y = float(e) * so + float(outputBlack);
    array[i] = uint16_t(Clamp(y));
  }
  return 1;
}

float CorrRenderLumBlend(int32_t level, float shadows, float midtones, float highlights) {
  if (!CurrentHistogram) {
    std::printf("CorrRenderLumBlend: fatal error\n");
    return 0;
  }
  float b = 0, w = 0;
  HistGetBlackWhiteValue(CurrentHistogram, level, &b, &w);
  // Midtones get the weight that shadows and highlights leave over, never less than 0.
  const float m = Limit(1 - (b + w), 0, 1);
  return Limit(b * shadows + m * midtones + w * highlights, 0, 255);
}

void CorrRenderBlendLuts(const uint16_t* shadows, const uint16_t* midtones,
                         const uint16_t* highlights, uint16_t* out) {
  for (int32_t c = 0; c < 3; ++c)
    for (int32_t i = 0; i < 256; ++i) {
      const int32_t e = c * 256 + i;
      // The weights come from the input level i, not from the values in the three tables. Each
      // entry is read before the same entry of `out` is written.
      out[e] = uint16_t(int32_t(CorrRenderLumBlend(i, float(shadows[e]), float(midtones[e]),
                                                   float(highlights[e]))));
    }
}

void CorrRenderApplyLut(const uint8_t* source, uint8_t* destination, const uint16_t* lut) {
  std::memcpy(LutCopy, lut, sizeof LutCopy);
  Fork(ApplyLutWorker, source, destination);
}

void CorrRenderApplyLutOne(uint32_t colour, uint32_t* result, const uint16_t* lut) {
  *result = Pack(ApplyLut(Unpack(colour), lut));
}

void CorrRenderColorBalance(const uint8_t* source, uint8_t* destination, const int32_t hues[4],
                            const float gains[4]) {
  // With all gains negligible nothing is written, so a separate destination keeps its old
  // contents. CorrRenderSaturate returns early in the same way, but works in place.
  if (BuildBalance(hues, gains)) Fork(BalanceWorker, source, destination);
}

void CorrRenderColorBalanceOne(uint32_t colour, uint32_t* result, const int32_t hues[4],
                               const float gains[4]) {
  *result = BuildBalance(hues, gains) ? Pack(Balance(Unpack(colour))) : colour;
}

void CorrRenderSaturate(uint8_t* buffer, const float saturations[4]) {
  if (BuildSaturations(saturations)) Fork(SaturateWorker, buffer, buffer);
}

void CorrRenderSaturateOne(uint32_t colour, uint32_t* result, const float saturations[4]) {
  *result = BuildSaturations(saturations) ? Pack(Saturate(Unpack(colour))) : colour;
}

void CorrRenderUpdateHistogram(const uint8_t* buffer, int32_t counts[4][256]) {
  BuildWeights();
  std::memset(counts, 0, sizeof(int32_t) * 4 * 256);
  const uint8_t* p = buffer;
  for (int32_t i = 0; i < FramePixelSize; ++i, p += 4) {
    const int32_t r = p[3], g = p[2], b = p[1];
    // Row 0 counts luminance, the others red, green and blue. The truncated weights keep this
    // index at 254 or below. Every pixel counts, whatever its matte value.
    ++counts[0][LumWeights[r][0] + LumWeights[g][1] + LumWeights[b][2]];
    ++counts[1][r];
    ++counts[2][g];
    ++counts[3][b];
  }
}

void CorrRenderMonochrome(uint8_t* buffer) {
  BuildMono();
  Fork(MonochromeWorker, buffer, buffer);
}

void CorrRenderMonochromeOne(uint32_t colour, uint32_t* result) {
  BuildMono();
  *result = Pack(Monochrome(Unpack(colour)));
}

void CorrRenderNegative(uint8_t* buffer) { Fork(NegativeWorker, buffer, buffer); }

void CorrRenderNegativeOne(uint32_t colour, uint32_t* result) {
  const Rgb c = Unpack(colour);
  *result = Pack({255 - c.r, 255 - c.g, 255 - c.b});
}

void CorrRenderSuppress(uint8_t* buffer, int32_t colour) {
  if (!ValidColour(colour)) return;
  ColourIndex = colour;
  Fork(SuppressWorker, buffer, buffer);
}

void CorrRenderSuppressOne(uint32_t colour, uint32_t* result, int32_t index) {
  const Rgb c = Unpack(colour);
  *result = !ValidColour(index) || (c.r | c.g | c.b) == 0 ? colour : Pack(Suppress(c, index));
}

void CorrRenderSolo(uint8_t* buffer, int32_t colour) {
  if (!ValidColour(colour)) return;
  ColourIndex = colour;
  Fork(SoloWorker, buffer, buffer);
}

void CorrRenderSoloOne(uint32_t colour, uint32_t* result, int32_t index) {
  const Rgb c = Unpack(colour);
  *result = !ValidColour(index) || (c.r | c.g | c.b) == 0 ? colour : Pack(Solo(c, index));
}

void CorrRenderSuppressColours(uint8_t* buffer, const int32_t flags[6]) {
  int32_t unset = 0;
  const int32_t set = CountFlags(flags, &unset);
  if (set == 0) return;
  // Suppressing all six leaves no colour, so this is a plain monochrome. With five set, the one
  // colour left over is kept by the solo cut instead of five passes.
  if (set == 6) return CorrRenderMonochrome(buffer);
  if (set == 5) return CorrRenderSolo(buffer, unset);
  // Each pass works on the result of the one before, from red to yellow.
  // CorrRenderSuppressColoursOne keeps the same order.
  for (int32_t k = 0; k < 6; ++k)
    if (flags[k]) CorrRenderSuppress(buffer, k);
}

void CorrRenderSuppressColoursOne(uint32_t colour, uint32_t* result, const int32_t flags[6]) {
  int32_t unset = 0;
  const int32_t set = CountFlags(flags, &unset);
  if (set == 0) {
    *result = colour;
  } else if (set == 6) {
    CorrRenderMonochromeOne(colour, result);
  } else if (set == 5) {
    CorrRenderSoloOne(colour, result, unset);
  } else {
    *result = colour;
    for (int32_t k = 0; k < 6; ++k)
      if (flags[k]) CorrRenderSuppressOne(*result, result, k);
  }
}

void CorrRenderShiftHueBuffer(const uint8_t* source, uint8_t* destination, int32_t angle) {
  HueTurn = TurnOf(angle);
  Fork(ShiftHueWorker, source, destination);
}

void CorrRenderShiftHueOne(uint32_t colour, uint32_t* result, int32_t angle) {
  const Rgb c = Unpack(colour);
  // A zero angle returns the colour untouched, top byte included, without the trip through floats
  // and its truncation.
  if (angle == 0) {
    *result = colour;
    return;
  }
  if ((c.r | c.g | c.b) == 0) {
    *result = 0;
    return;
  }
  *result = Pack(ShiftHue(float(c.r / 255.0), float(c.g / 255.0), float(c.b / 255.0),
                          TurnOf(angle)));
}

void CorrRenderRewire(const uint8_t* source, uint8_t* destination, int32_t red, int32_t green,
                      int32_t blue) {
  // A source outside the pixel's three channels would read another pixel's bytes.
  if (!ValidSource(red) || !ValidSource(green) || !ValidSource(blue)) return;
  RewireFrom[0] = red;
  RewireFrom[1] = green;
  RewireFrom[2] = blue;
  Source = source;
  Destination = destination;
  MpFork(RewireWorker, FramePixelSize, 0);
}

void CorrRenderRewireOne(uint32_t colour, uint32_t* result, int32_t red, int32_t green,
                         int32_t blue) {
  if (!ValidSource(red) || !ValidSource(green) || !ValidSource(blue)) {
    *result = colour;
    return;
  }
  auto channel = [colour](int32_t c) { return int32_t((colour >> (8 * c)) & 0xff); };
  *result = Pack({channel(red), channel(green), channel(blue)});
}

void CorrRenderAddMatte(const uint8_t* source, const uint8_t* matte, int32_t invert,
                        uint8_t* destination) {
  if (invert) BuildInvert();
  MatteInvert = invert;
  Matte = matte;
  Source = source;
  Destination = destination;
  MpFork(AddMatteWorker, FramePixelSize, 0);
}

void CorrRenderCropMatte(uint8_t* buffer, const uint8_t* matte, int32_t invert,
                         int32_t invertBox, int32_t cropOn, int32_t left, int32_t right,
                         int32_t bottom, int32_t top) {
  // The workers read the inversion table only when `invert` is set, so it is filled only then,
  // ahead of the fork.
  if (invert) BuildInvert();
  MatteInvert = invert;
  BoxInvert = invertBox;
  CropOn = cropOn;
  CropLeft = left;
  CropRight = right;
  CropBottom = bottom;
  CropTop = top;
  Matte = matte;
  Destination = buffer;
  // The workers divide by the frame width to find a pixel's column and row.
  if (FrameWidth <= 0) return;
  MpFork(CropMatteWorker, FramePixelSize, 0);
}

void CorrRenderBlend(const uint8_t* front, const uint8_t* back, uint8_t* destination) {
  BuildBlend();
  Source = front;
  Matte = back;
  Destination = destination;
  MpFork(BlendWorker, FramePixelSize, 0);
}

void CorrRenderMapChannels(const uint8_t* source, uint8_t* destination, const uint8_t maps[3][256]) {
  // The caller's maps come in red, green, blue order while the pixel bytes run blue, green, red,
  // so map 0 goes to byte 2.
  for (int32_t c = 0; c < 3; ++c) std::memcpy(ChannelMaps[2 - c], maps[c], 256);
  Fork(MapChannelsWorker, source, destination);
}
