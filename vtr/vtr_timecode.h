// Timecodes as their four fields, for the transfers of the deck menu (capture, output and the
// disk-recorder transfers): the deck's position, frame arithmetic in the deck's frame-count
// mode, the order of two timecodes and the redraw of the deck's timecode rows.
#pragma once

#include <cstdint>

namespace vtr_timecode {

struct Tc {
  int32_t h, m, s, f;
};

// The deck's last read position (VtrHours ... VtrFrames).
Tc deckTime();
// `t` moved by `frames` frames; a point before 00:00:00:00 is taken round to the day before.
Tc later(Tc t, long frames);
// -1, 0 or 1 as a is before, at or after b, field by field from the hours.
int compare(Tc a, Tc b);
// The frames from a to b the shorter way round the day: the timecodes of a range over midnight
// wrap, and a roll point just after midnight lies ahead of a deck just before it.
int32_t aroundTheDay(Tc a, Tc b);
// Marks the deck's position unknown (every field -1), so that the next redraw shows it anew.
void deckTimeUnknown();
// Redraws the four deck timecode rows in the buffers being drawn (MenuUpdate mode 2).
void redrawDeckTime();

}  // namespace vtr_timecode
