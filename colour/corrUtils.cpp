/*
 * Converts colours both ways between red, green, blue and hue, lightness, saturation, and brings
 * hues to whole degrees. The two directions differ in hue unit: the first gives a fraction of a
 * turn, the second takes degrees, so a round trip must multiply by 360. Nothing is kept between
 * calls.
 */
#include "colour/corrUtils.h"

#include <cmath>

namespace {

// One channel of the hexcone: h is the hue in degrees of that channel's own offset.
float Component(float m1, float m2, float h) {
  // The caller's hue lies in -180..180 and the offset is at most 120, so one turn is enough.
  if (h > 360.0f) h -= 360.0f;
  if (h < 0.0f) h += 360.0f;
  if (h < 60.0f) return m1 + (m2 - m1) * h / 60.0f;
  if (h < 180.0f) return m2;
  if (h < 240.0f) return m1 + (m2 - m1) * (240.0f - h) / 60.0f;
  return m1;
}

}  // namespace

void CorrUtils_RGB_2_HLS(float red, float green, float blue, float* hue, float* lightness,
                         float* saturation) {
  float mx = red, mn = red;
  if (green > mx) mx = green;
  if (blue > mx) mx = blue;
  if (green < mn) mn = green;
  if (blue < mn) mn = blue;
  const float l = (mx + mn) / 2.0f;
  *lightness = l;
  // A grey has no hue; leaving here also keeps d from being zero in the divisions below.
  if (mx == mn) {
    *saturation = 0.0f;
    *hue = 0.0f;
    return;
  }
  const float d = mx - mn;
  *saturation = l <= 0.5f ? d / (mx + mn) : d / (2.0f - mx - mn);
  const float rc = (mx - red) / d;
  const float gc = (mx - green) / d;
  const float bc = (mx - blue) / d;
  float h;
  if (red == mx) {
    h = bc - gc;
  } else if (green == mx) {
    h = 2.0f + rc - bc;
  } else {
    h = 4.0f + gc - rc;
  }
  h *= 60.0f;
  // Reds leaning to blue come out negative: red 1, green 0, blue 0.5 gives -30, stored as 330 /
  // 360.
  if (h < 0.0f) h += 360.0f;
  *hue = h / 360.0f;
}

void CorrUtils_HLS_2_RGB(float hue, float lightness, float saturation, float* red, float* green,
                         float* blue) {
  // Whole turns are taken off exactly first, so a hue of any size ends the loops.
  hue = std::fmod(hue, 360.0f);
  while (hue > 180.0f) hue -= 360.0f;
  while (hue < -180.0f) hue += 360.0f;
  const float m2 = lightness <= 0.5f ? lightness * (1.0f + saturation)
                                     : lightness + saturation - lightness * saturation;
  if (saturation == 0.0f) {
    *red = *green = *blue = lightness;
    return;
  }
  const float m1 = 2.0f * lightness - m2;
  *red = Component(m1, m2, hue + 120.0f);
  *green = Component(m1, m2, hue);
  *blue = Component(m1, m2, hue - 120.0f);
}

int32_t CorrUtils_HueDegrees(float hue) {
  if (!std::isfinite(hue)) return 0;
  if (!(hue > -2147483648.0f && hue < 2147483648.0f)) hue = std::fmod(hue, 360.0f);
  // The cast drops the fraction towards zero, so -30.7 becomes -30.
  return int32_t(hue);
}
