#include "vtr/vtr_timecode.h"

#include "model/timecode.h"
#include "shell/menu_draw.h"
#include "vtr/vtr.h"

namespace vtr_timecode {

Tc deckTime() { return {VtrHours, VtrMinutes, VtrSeconds, VtrFrames}; }

Tc later(Tc t, long frames) {
  int h = t.h, m = t.m, s = t.s, f = t.f;
  TCIntsAddDuration(&h, &m, &s, &f, VtrFCM, frames);
  return {h, m, s, f};
}

int compare(Tc a, Tc b) {
  const int32_t x[4] = {a.h, a.m, a.s, a.f}, y[4] = {b.h, b.m, b.s, b.f};
  for (int i = 0; i < 4; ++i)
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  return 0;
}

int32_t aroundTheDay(Tc a, Tc b) {
  const int32_t day = VtrTimeCodeDuration(0, 0, 0, 0, 24, 0, 0, 0);
  int32_t d = VtrTimeCodeDuration(a.h, a.m, a.s, a.f, b.h, b.m, b.s, b.f) % day;
  if (d > day / 2) d -= day;
  if (d <= -day / 2) d += day;
  return d;
}

void deckTimeUnknown() { VtrHours = VtrMinutes = VtrSeconds = VtrFrames = -1; }

void redrawDeckTime() {
  MenuUpdate(&VtrHours, 2);
  MenuUpdate(&VtrMinutes, 2);
  MenuUpdate(&VtrSeconds, 2);
  MenuUpdate(&VtrFrames, 2);
}

}  // namespace vtr_timecode
