/*
 * Does the transfers' timecode sums in whole frames and hands the points back as fields, with
 * VtrFCM, the deck's shared frame-count mode, deciding how fields and frames convert.
 */
#include "vtr/vtr_timecode.h"

#include "model/timecode.h"
#include "shell/menu_draw.h"
#include "vtr/vtr.h"

namespace vtr_timecode {

Tc deckTime() { return {VtrHours, VtrMinutes, VtrSeconds, VtrFrames}; }

Tc later(Tc t, long frames) {
  // A point before midnight is the day before's (a pre-roll from just after 00:00:00:00):
  // decks know no negative timecode.
  long total = TCIntsToFrames(t.h, t.m, t.s, t.f, VtrFCM) + frames;
  if (total < 0) {
    const long day = TCIntsToFrames(24, 0, 0, 0, VtrFCM);
    total = (total % day + day) % day;
  }
  int h = 0, m = 0, s = 0, f = 0;
  TCFramesToInts(total, &h, &m, &s, &f, VtrFCM);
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
  // In a day of 2160000 frames, a raw difference of -2159999 becomes 1, so a deck one frame short
  // of midnight is one frame before 00:00:00:00. Exactly half a day stays positive.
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
