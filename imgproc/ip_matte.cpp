// Laying a front picture over a back picture through a matte: with blending tables computed
// once for a matte type and applied on all processors, or composited in the graphics with the
// matte in the alpha planes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "imgproc/ip.h"
#include "imgproc/ip_hardware.h"
#include "imgproc/mp.h"
#include "platform/irisgl/gl.h"
#include "base/error.h"
#include "zevezazave/frameGeometry.h"

int16_t* AlphaF = nullptr;
int16_t* AlphaB = nullptr;
int32_t MatteType = 0;
int32_t MatteTableOverFlow = 0;

namespace {

constexpr size_t TableBytes = 256 * 256 * sizeof(int16_t);

// Rounded by adding 0.5 and truncating toward zero, in single precision. A weight past the
// 16-bit entry saturates to its limit and one that is no number gives 0: gains from outside
// the menus would otherwise leave the conversion undefined.
inline int16_t rounded(float product) {
  const float value = product + 0.5f;
  if (std::isnan(value)) return 0;
  return int16_t(int32_t(std::clamp(value, float(INT16_MIN), float(INT16_MAX))));
}

inline uint8_t clamped(int32_t v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

}  // namespace

void IP_AllocBlendingTables() {
  if (AlphaF == nullptr) {
    AlphaF = static_cast<int16_t*>(malloc(TableBytes));
    if (AlphaF == nullptr) Error(80);
  }
  if (AlphaB == nullptr) {
    AlphaB = static_cast<int16_t*>(malloc(TableBytes));
    if (AlphaB == nullptr) Error(80);
  }
}

void IP_FreeBlendingTables() {
  free(AlphaF);
  free(AlphaB);
  AlphaF = nullptr;
  AlphaB = nullptr;
}

void IP_MatteComputeTable(float frontGain, float backGain, int32_t invert, int32_t type) {
  if (AlphaF == nullptr || AlphaB == nullptr) return;
  MatteType = type;
  double g1 = frontGain, g2 = backGain;
  MatteTableOverFlow = g1 > 1.0 || g1 < 0.0 || g2 != 1.0 || type == 1 ? 1 : 0;
  float front[256], back[256];
  bool unity = g1 == 1.0 && g2 == 1.0;
  for (int m = 0; m < 256; ++m) {
    float x = float(double(float(m)) / 255.0);
    float rest = float(1.0 - double(x));
    if (!invert) {
      front[m] = unity ? x : x * frontGain;
      back[m] = unity ? rest : float((1.0 - double(x)) * g2);
    } else {
      front[m] = unity ? rest : float((1.0 - double(x)) * g1);
      back[m] = unity ? x : x * backGain;
    }
  }
  for (int v = 0; v < 256; ++v) {
    int16_t* f = AlphaF + v * 256;
    int16_t* b = AlphaB + v * 256;
    for (int m = 0; m < 256; ++m) {
      float value = type == 2 ? float(v < m ? v : m) : float(v);
      f[m] = rounded(front[m] * value);
      b[m] = rounded(back[m] * float(v));
    }
  }
  if (!MatteTableOverFlow) {
    int32_t low = AlphaF[0] + AlphaB[0], high = AlphaF[255 * 256 + 255] + AlphaB[255 * 256 + 255];
    if (low < 0 || low > 255 || high < 0 || high > 255) MatteTableOverFlow = 1;
  }
}

void IP_ApplyMatteTable_Buffer(const void* front, const void* back, const void* matte, void* result, int32_t type) {
  int32_t offset, count;
  MpForkInfo(&offset, &count);
  const uint8_t* f = static_cast<const uint8_t*>(front) + size_t(offset) * 3;
  const uint8_t* b = static_cast<const uint8_t*>(back) + size_t(offset) * 3;
  const uint8_t* m = static_cast<const uint8_t*>(matte) + size_t(offset) * 3;
  uint8_t* r = static_cast<uint8_t*>(result) + size_t(offset) * 3;
  size_t n = size_t(count) * 3;
  const int16_t* af = AlphaF;
  const int16_t* ab = AlphaB;
  if (!MatteTableOverFlow) {
    for (size_t i = 0; i < n; ++i) r[i] = uint8_t(ab[b[i] * 256 + m[i]] + af[f[i] * 256 + m[i]]);
  } else if (type == 1) {
    // The front weighted as if the matte were full, whatever the matte value.
    for (size_t i = 0; i < n; ++i) r[i] = clamped(ab[b[i] * 256 + m[i]] + af[f[i] * 256 + 255]);
  } else {
    for (size_t i = 0; i < n; ++i) r[i] = clamped(ab[b[i] * 256 + m[i]] + af[f[i] * 256 + m[i]]);
  }
}

void IP_Matte_Buffer(const void* front, const void* back, const void* matte, void* result, int16_t channel,
                     int32_t invert, float opacity, int16_t cut) {
  ip_hw::backBufferOnly();
  int16_t frontSize = matte ? 24 : 32;
  auto pass = [&](int16_t tile) {
    // The matte into the alpha planes, complemented when inverted.
    wmpack(0xFF000000u);
    if (invert) logicop(LO_NSRC);
    if (matte) {
      switch (channel) {
        case 1: pixmode(PM_SHIFT, 24); break;
        case 2: pixmode(PM_SHIFT, 16); break;
        case 4: pixmode(PM_SHIFT, 8); break;
        case 8: pixmode(PM_SHIFT, 0); break;
        default: break;
      }
      ip_hw::write(matte, tile, 24);
      pixmode(PM_SHIFT, 0);
    } else {
      ip_hw::write(front, tile, 32);
    }
    logicop(LO_SRC);
    wmpack(0x00FFFFFFu);
    ip_hw::write(back, tile, 24);
    if (cut) {
      // The back times one minus the matte.
      cpack(0x00000000u);
      blendfunction(BF_DA, BF_MDA);
      glcompat(GLC_OLDPOLYGON, 0);
      rectfi(FrameBufferX, FrameBufferY, FrameBufferXX + 1, FrameBufferYY + 1);
      glcompat(GLC_OLDPOLYGON, 1);
    }
    blendfunction(BF_DA, BF_MDA);
    ip_hw::write(front, tile, frontSize);
    blendfunction(BF_ONE, BF_ZERO);
    if (double(opacity) != 1.0) {
      // The back mixed back in by one minus the opacity.
      wmpack(0xFF000000u);
      cpack(uint32_t(uint8_t(int32_t(opacity * 255.0f))) << 24);
      clear();
      wmpack(0x00FFFFFFu);
      blendfunction(BF_MDA, BF_DA);
      ip_hw::write(back, tile, 24);
      blendfunction(BF_ONE, BF_ZERO);
    }
    wmpack(0xFFFFFFFFu);
    ip_hw::read(result, tile, 24);
  };
  if (ip_hw::tiled())
    for (int16_t tile = 3; tile <= 6; ++tile) pass(tile);
  else
    pass(ip_hw::currentTile());
}
