// Key colour sampling and range editing: the running-average key colour, the plotted colour,
// tolerances and softnesses widened or narrowed to the colours dragged over, the component
// sample rows, the range of the sampling box, the global offsets; and the range bars and the
// key colour swatch that show them on the range page.
#include <algorithm>
#include <cstring>

#include "channels/channel.h"
#include "imgproc/ip_colour.h"
#include "keyer/keyModule.h"
#include "keyer/keyPipeline.h"
#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "shell/viewer.h"
#include "zevezazave/frameGeometry.h"

// Armed with 1 at the start of a sampling drag and cleared by backupAtFirst at the first pixel
// found. One drag thus makes one backup, and a drag that misses the picture makes none.
int32_t KeyFirstSample = 0;
LassoStruct* KeySampleBox = nullptr;
// Entries 0 to 2 hold the low values of the three components and 3 to 5 the high ones, as
// globalOffset saved them at code 0.
int32_t KeyToleranceSnapshot[6] = {}, KeySoftnessSnapshot[6] = {};

namespace {
NumericRecord OffsetField() {
  NumericRecord r{};
  r.Value = 0, r.Min = -1024, r.Max = 1024, r.Step = 1.0f;
  return r;
}
}  // namespace
NumericRecord KeyGlobalToleranceField = OffsetField(), KeyGlobalSoftnessField = OffsetField();

namespace {

int32_t Trunc(ChannelStruct* c) { return int32_t(ChGetCurrentValue(c)); }

// The fields, flags, channels and state of one colour space.
struct Space {
  KeySpaceFields* fields;
  KeySpaceChannels* channels;
  KeySpaceState* state;
  // Maps a component number to its byte within a converted pixel. Component order and byte order
  // can differ, so pixels are read through this table.
  const int32_t* bytes;
  // 0 is RGB, 1 is YUV and 2 is HLS, the same numbering as keyRange.
  int32_t index;
  int32_t flag(int c) const { return c == 0 ? state->flag1 : c == 1 ? state->flag2 : state->flag3; }
  ChannelStruct* key(int c) const { return c == 0 ? channels->key1 : c == 1 ? channels->key2 : channels->key3; }
};

// On false *out is left as it was, and callers must not use its pointers. On true they point into
// KeyCurrent and KeyRows, so writes through them change the live key.
bool spaceOf(int32_t s, Space* out) {
  KeyStruct* k = KeyCurrent;
  if (!k || s < 0 || s > 2) return false;
  KeySpaceFields* f[3] = {&KeyRows.rgb, &KeyRows.yuv, &KeyRows.hls};
  KeySpaceChannels* c[3] = {&k->channels.rgb, &k->channels.yuv, &k->channels.hls};
  KeySpaceState* st[3] = {&k->rgb, &k->yuv, &k->hls};
  *out = {f[s], c[s], st[s], KeySpaceKeyBytes[s], s};
  return true;
}
// The space of the key method; none with the channel difference.
bool currentSpace(Space* out) { return KeyCurrent && spaceOf(KeyCurrent->keyRange, out); }

const uint8_t* pixelAt(const uint8_t* picture, int32_t x, int32_t y) {
  if (!picture || x < 0 || y < 0 || x >= FrameWidth || y >= FrameHeight) return nullptr;
  // Three bytes a pixel, rows without padding: at a width of 720, x 10 and y 2 give 3 * (1440 +
  // 10) = 4350. Widening to size_t first keeps the product out of 32-bit arithmetic.
  return picture + 3 * (size_t(y) * size_t(FrameWidth) + size_t(x));
}

// The pointer loop of the sampling rows: the pen awaited, a first sample forced, then one for
// every move inside the picture while the pen is down.
template <class Sample>
void pointerLoop(Sample sample) {
  CursorChange(10);
  PointerWaitOn();
  PointerDeltaX = 1;
  do {
    // In a do loop, continue jumps to the condition, so PointerRead still runs after a skipped
    // position and the loop can end.
    if (!PointerDeltaX && !PointerDeltaY) continue;
    if (!ViewingInside(PointerX, PointerY)) continue;
    float ix = 0, iy = 0;
    if (!ViewingWindowToImage(PointerX, PointerY, &ix, &iy)) continue;
    sample(int32_t(ix), int32_t(iy));
  } while (PointerRead());
  CursorChange(1);
}

void backupAtFirst() {
  if (!KeyFirstSample) return;
  KeyBackup();
  KeyFirstSample = 0;
}

void redrawTolerances(const KeySpaceFields& f) {
  for (int c = 0; c < 3; ++c) {
    MenuUpdate(&f.lowTol[c], 0);
    MenuUpdate(&f.highTol[c], 0);
  }
}

void setValue(NumericRecord* field, int32_t value) {
  // An unchanged value returns early, so its channel is not written again.
  if (field->Value == value) return;
  field->Value = value;
  KeyIntFieldToChannel(field);
}

}  // namespace

// ---- the pure range arithmetic ----

void KeyToleranceFromSample(int32_t mode, int32_t lo, int32_t hi, int32_t key, NumericRecord* lowSoft,
                            NumericRecord* lowTol, NumericRecord* highTol, NumericRecord* highSoft) {
  // Mode 0 widens the range to take in lo and hi, and the other modes narrow it. The softness
  // absorbs the move, so the outer edge stays put while the softness lasts. With key 100, low
  // tolerance 10 and softness 8, a sample of 85 gives tolerance 15 and softness 3, and the edge
  // remains at 82.
  if (mode == 0) {
    if (lo <= key && lo < key - lowTol->Value) {
      // The softness must be set before the tolerance, because its formula needs the old
      // tolerance.
      setValue(lowSoft, std::max(0, lowSoft->Value - ((key - lowTol->Value) - lo)));
      setValue(lowTol, key - lo);
    }
    if (hi >= key && hi > key + highTol->Value) {
      setValue(highSoft, std::max(0, highSoft->Value - (hi - key - highTol->Value)));
      setValue(highTol, hi - key);
    }
  } else {
    // Narrowing gives the freed width to the softness: with key 100, tolerance 10 and softness 8,
    // a sample of 95 leaves tolerance 5 and softness 13. A sample equal to the key brings both
    // tolerances to 0.
    if (lo <= key && lo > key - lowTol->Value) {
      setValue(lowSoft, std::max(0, lowSoft->Value + (lo - (key - lowTol->Value))));
      setValue(lowTol, key - lo);
    }
    if (hi >= key && hi < key + highTol->Value) {
      setValue(highSoft, std::max(0, highSoft->Value + (key + highTol->Value - hi)));
      setValue(highTol, hi - key);
    }
  }
}

void KeySoftnessFromSample(int32_t mode, int32_t s, int32_t key, NumericRecord* lowTol, NumericRecord* lowSoft,
                           NumericRecord* highSoft, NumericRecord* highTol) {
  // Both outer edges are worked out before any field changes. With key 100, low tolerance 10 and
  // softness 5 the low edge is 85, so a sample of 80 in mode 0 raises the softness to 10.
  const int32_t lowEdge = key - lowTol->Value - lowSoft->Value, highEdge = key + highTol->Value + highSoft->Value;
  if (mode == 0) {
    if (s <= key && s < lowEdge) setValue(lowSoft, key - lowTol->Value - s);
    if (s >= key && s > highEdge) setValue(highSoft, s - key - highTol->Value);
  } else {
    if (s <= key && s > lowEdge) setValue(lowSoft, key - lowTol->Value - s);
    if (s >= key && s < highEdge) setValue(highSoft, s - key - highTol->Value);
  }
  // Narrowing to a sample inside the tolerance gives a negative softness: key 100, tolerance 10
  // and sample 95 give -5, which becomes 0 here.
  if (lowSoft->Value < 0) setValue(lowSoft, 0);
  if (highSoft->Value < 0) setValue(highSoft, 0);
}

// Hue runs round a circle of 256 steps, so the sample is shifted by one turn to lie between key -
// 127 and key + 128. For key 10, sample 250 becomes -6, which is 16 steps away and not 240. The
// result may leave 0 to 255, so use it for distances and not as a stored hue.
int32_t KeyHueNextToKey(int32_t sample, int32_t key) {
  if (sample > key + 128) return sample - 256;
  if (sample < key - 127) return sample + 256;
  return sample;
}

// ---- key colour ----

void KeySetKeyRGB(int32_t r, int32_t g, int32_t b) {
  KeyStruct* k = KeyCurrent;
  if (!k) return;
  KeyChannelSetValue(k->channels.rgb.key1, float(r));
  KeyChannelSetValue(k->channels.rgb.key2, float(g));
  KeyChannelSetValue(k->channels.rgb.key3, float(b));
  // The fields are filled from the channels, so the channels have to be set first.
  KeySpaceToFields(k->channels.rgb, KeyRows.rgb, KeySpaceKeyBytes[0]);
}

void KeySetKeyYUV(int32_t r, int32_t g, int32_t b) {
  KeyStruct* k = KeyCurrent;
  if (!k) return;
  int32_t y = 0, u = 0, v = 0;
  IP_RGB_to_YUV_Pixel(int16_t(r), int16_t(g), int16_t(b), &y, &u, &v);
  KeyChannelSetValue(k->channels.yuv.key1, float(y));
  KeyChannelSetValue(k->channels.yuv.key2, float(u));
  KeyChannelSetValue(k->channels.yuv.key3, float(v));
  KeySpaceToFields(k->channels.yuv, KeyRows.yuv, KeySpaceKeyBytes[1]);
}

// Takes RGB like its two siblings, which lets KeySetKeyColourRow average in RGB and convert
// afterwards. Averaging hues directly would fail at the wrap: 250 and 4 would give 127, on the far
// side of the circle.
void KeySetKeyHLS(int32_t r, int32_t g, int32_t b) {
  KeyStruct* k = KeyCurrent;
  if (!k) return;
  int32_t h = 0, l = 0, s = 0;
  IP_RGB_to_HLS_Pixel(r, g, b, &h, &l, &s);
  KeyChannelSetValue(k->channels.hls.key1, float(h));
  KeyChannelSetValue(k->channels.hls.key2, float(l));
  KeyChannelSetValue(k->channels.hls.key3, float(s));
  KeySpaceToFields(k->channels.hls, KeyRows.hls, KeySpaceKeyBytes[2]);
}

void KeySetKeyColourRow(int32_t s) {
  Space sp{};
  if (!spaceOf(s, &sp)) return;
  void (*set[3])(int32_t, int32_t, int32_t) = {KeySetKeyRGB, KeySetKeyYUV, KeySetKeyHLS};
  KeyFirstSample = 1;
  double sum[3] = {0, 0, 0};
  float n = 0.0f;
  pointerLoop([&](int32_t x, int32_t y) {
    const uint8_t* p = pixelAt(KeyBuffers.keyIn, x, y);
    if (!p) return;
    backupAtFirst();
    n += 1.0f;
    // Pixels are stored blue first, so byte 2 goes into the red sum. The whole sums are kept and
    // divided anew for each sample, so truncation does not build up: 10 and 11 give 21 / 2, stored
    // as 10.
    sum[0] += p[2], sum[1] += p[1], sum[2] += p[0];
    set[s](int32_t(float(sum[0]) / n), int32_t(float(sum[1]) / n), int32_t(float(sum[2]) / n));
    // KeyRangeBar and KeyKeyColourDisplay draw nothing until this is set.
    sp.state->keySet = 1;
    redrawTolerances(*sp.fields);
    MenuUpdate(&sp.fields->keyColour, 0);
  });
  // With no pixel sampled the key is unchanged and the tables can stay. Otherwise they are rebuilt
  // once here, after the drag, and not at each sample.
  if (n == 0.0f) return;
  CursorChange(0);
  KeyBuildLuts();
  MenuDisplay();
  CursorChange(1);
}

// ---- plot, tolerance and softness drags ----

void KeyPlotColour() {
  Space sp{};
  if (!currentSpace(&sp)) return;
  // The plot stays on after the drag, so the range bars keep showing the last colour. Plotting
  // alters no key value and therefore needs neither a backup nor new tables.
  sp.state->plotOn = 1;
  pointerLoop([&](int32_t x, int32_t y) {
    const uint8_t* p = pixelAt(KeyBuffers.converted, x, y);
    if (!p) return;
    sp.state->plot1 = p[sp.bytes[0]];
    sp.state->plot2 = p[sp.bytes[1]];
    sp.state->plot3 = p[sp.bytes[2]];
    for (int c = 0; c < 3; ++c) MenuUpdate(&sp.fields->lowTol[c], 0);
  });
}

namespace {
// The drag of the tolerance or softness rows: every enabled component of the pixel under the
// pen, the hue brought next to the key.
template <class Apply>
void rangeDrag(Apply apply) {
  Space sp{};
  if (!currentSpace(&sp)) return;
  KeyFirstSample = 1;
  pointerLoop([&](int32_t x, int32_t y) {
    const uint8_t* p = pixelAt(KeyBuffers.converted, x, y);
    if (!p) return;
    backupAtFirst();
    for (int c = 0; c < 3; ++c) {
      // Switched-off components keep their ranges while the others follow the pen.
      if (!sp.flag(c)) continue;
      const int32_t key = Trunc(sp.key(c));
      int32_t sample = p[sp.bytes[c]];
      // Only the hue, component 0 of HLS, wraps round. The other components are compared as they
      // are read.
      if (sp.index == 2 && c == 0) sample = KeyHueNextToKey(sample, key);
      apply(sp, c, sample, key);
    }
    KeyBuildLuts();
    MenuDisplay();
  });
}
}  // namespace

void KeyToleranceDrag(int32_t mode) {
  rangeDrag([mode](Space& sp, int c, int32_t sample, int32_t key) {
    KeySpaceFields& f = *sp.fields;
    // One pixel serves as both lo and hi, so in mode 0 a sample moves at most one side of the
    // range.
    KeyToleranceFromSample(mode, sample, sample, key, &f.lowSoft[c], &f.lowTol[c], &f.highTol[c], &f.highSoft[c]);
  });
}

void KeySoftnessDrag(int32_t mode) {
  rangeDrag([mode](Space& sp, int c, int32_t sample, int32_t key) {
    KeySpaceFields& f = *sp.fields;
    KeySoftnessFromSample(mode, sample, key, &f.lowTol[c], &f.lowSoft[c], &f.highSoft[c], &f.highTol[c]);
  });
}

namespace {
// The rows that restart the tolerance (or softness) at the key and widen it over the drag.
void fromColour(bool tolerance) {
  Space sp{};
  if (!currentSpace(&sp)) return;
  CursorChange(10);
  PointerWaitOn();
  // The ranges are reset only if the pen goes down inside the viewer. The drag starts either way,
  // and after a press elsewhere it widens the ranges already there.
  if (ViewingInside(PointerX, PointerY)) {
    for (int c = 0; c < 3; ++c) {
      if (!sp.flag(c)) continue;
      KeySpaceFields& f = *sp.fields;
      KeySetIntField(tolerance ? &f.lowTol[c] : &f.lowSoft[c], 0);
      KeySetIntField(tolerance ? &f.highTol[c] : &f.highSoft[c], 0);
    }
    // Rebuilding at once makes the emptied ranges show before the first sample widens them.
    KeyBuildLuts();
    MenuDisplay();
  }
  if (tolerance) KeyToleranceDrag(0);
  else KeySoftnessDrag(0);
}
}  // namespace

void KeyToleranceFromColour() { fromColour(true); }
void KeySoftnessFromColour() { fromColour(false); }

void KeySampleToleranceDrag(NumericRecord* lowSoft, NumericRecord* lowTol, NumericRecord* highTol,
                            NumericRecord* highSoft, int32_t index, int32_t flag) {
  Space sp{};
  if (!currentSpace(&sp) || index < 0 || index > 2) return;
  KeyFirstSample = 1;
  pointerLoop([&](int32_t x, int32_t y) {
    const uint8_t* p = pixelAt(KeyBuffers.converted, x, y);
    if (!p) return;
    backupAtFirst();
    const int32_t sample = p[index];
    // The key comes from the packed keyColour, whose bytes are numbered like those of a converted
    // pixel: with 0x00402010 and index 1 it is 0x20, or 32.
    const int32_t key = int32_t((sp.fields->keyColour >> (8 * index)) & 0xFF);
    KeyToleranceFromSample(0, sample, sample, key, lowSoft, lowTol, highTol, highSoft);
    if (flag) {
      KeyBuildLuts();
      MenuDisplay();
    }
  });
}

void KeySampleComponent(int32_t c) {
  Space sp{};
  if (!currentSpace(&sp) || c < 0 || c > 2) return;
  KeySpaceFields& f = *sp.fields;
  // The drag wants a byte offset and not a component number, hence sp.bytes[c].
  KeySampleToleranceDrag(&f.lowSoft[c], &f.lowTol[c], &f.highTol[c], &f.highSoft[c], sp.bytes[c], sp.flag(c));
}

// ---- the sampling box ----

int32_t KeySampleBoxRange(int32_t* min1, int32_t* max1, int32_t* min2, int32_t* max2, int32_t* min3,
                          int32_t* max3) {
  Space sp{};
  // A return of 0 leaves the six outputs untouched, so callers must test the result before they
  // read them.
  if (!KeySampleBox || !currentSpace(&sp)) return 0;
  LassoSet(KeySampleBox);
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (!LassoBoxGetImageCoordinates(&x1, &y1, &x2, &y2)) return 0;
  int32_t* mins[3] = {min1, min2, min3};
  int32_t* maxs[3] = {max1, max2, max3};
  // These starting values mark an empty range, minimum above maximum. They remain if no pixel is
  // scanned, although the function then returns 1, so KeyRectSample tests for lo above hi.
  for (int c = 0; c < 3; ++c) *mins[c] = 10000, *maxs[c] = 0;
  // The box may reach the frame's far edges: the scan stays on the picture.
  x1 = std::max(x1, 0), y1 = std::max(y1, 0);
  x2 = std::min(x2, FrameWidth - 1), y2 = std::min(y2, FrameHeight - 1);
  const uint8_t* picture = KeyBuffers.converted;
  if (!picture) return 1;
  for (int32_t y = y1; y <= y2; ++y)
    for (int32_t x = x1; x <= x2; ++x) {
      const uint8_t* p = picture + 3 * (size_t(y) * size_t(FrameWidth) + size_t(x));
      for (int c = 0; c < 3; ++c) {
        const int32_t v = p[sp.bytes[c]];
        *mins[c] = std::min(*mins[c], v);
        *maxs[c] = std::max(*maxs[c], v);
      }
    }
  return 1;
}

void KeyRectSample() {
  Space sp{};
  if (!currentSpace(&sp)) return;
  int32_t lo[3] = {}, hi[3] = {};
  if (!KeySampleBoxRange(&lo[0], &hi[0], &lo[1], &hi[1], &lo[2], &hi[2])) return;
  // The backup waits until the box has given a range, so a missing or unusable box leaves none
  // behind.
  KeyBackup();
  KeySpaceFields& f = *sp.fields;
  for (int c = 0; c < 3; ++c) {
    if (!sp.flag(c) || lo[c] > hi[c]) continue;
    // The key may lie outside the box. With key 50 and a box of 80 to 90 the low side stays as it
    // is, and the high tolerance grows to 40 if it was smaller.
    KeyToleranceFromSample(0, lo[c], hi[c], Trunc(sp.key(c)), &f.lowSoft[c], &f.lowTol[c], &f.highTol[c],
                           &f.highSoft[c]);
  }
  KeyBuildLuts();
  MenuDisplay();
  CursorChange(1);
}

// ---- global offsets ----

namespace {
void globalOffset(int32_t code, bool tolerance) {
  Space sp{};
  KeyStruct* k = KeyCurrent;
  if (!k) return;
  NumericRecord& offset = tolerance ? KeyGlobalToleranceField : KeyGlobalSoftnessField;
  int32_t* snapshot = tolerance ? KeyToleranceSnapshot : KeySoftnessSnapshot;
  // With the channel difference the snapshot comes from HLS and nothing is offset.
  const bool colourKey = currentSpace(&sp);
  // The key exists at this point, so this call succeeds and sp.channels is valid for the lines
  // below.
  if (!colourKey) spaceOf(2, &sp);
  KeySpaceChannels& ch = *sp.channels;
  ChannelStruct* lows[3] = {tolerance ? ch.lowTol1 : ch.lowSoft1, tolerance ? ch.lowTol2 : ch.lowSoft2,
                            tolerance ? ch.lowTol3 : ch.lowSoft3};
  ChannelStruct* highs[3] = {tolerance ? ch.highTol1 : ch.highSoft1, tolerance ? ch.highTol2 : ch.highSoft2,
                             tolerance ? ch.highTol3 : ch.highSoft3};
  // Code 0 opens an edit: it saves the ranges and zeroes the offset, which later codes add to the
  // saved values.
  if (code == 0) {
    KeyBackup();
    for (int c = 0; c < 3; ++c) snapshot[c] = Trunc(lows[c]), snapshot[3 + c] = Trunc(highs[c]);
    offset.Value = 0;
    return;
  }
  if (code == 1 || code == 5 || code == 6) {
    if (!colourKey) return;
    KeySpaceFields& f = *sp.fields;
    for (int c = 0; c < 3; ++c) {
      if (!sp.flag(c)) continue;
      NumericRecord* low = tolerance ? &f.lowTol[c] : &f.lowSoft[c];
      NumericRecord* high = tolerance ? &f.highTol[c] : &f.highSoft[c];
      // Adding to the snapshot and not to the current value makes the drag reversible. From a
      // tolerance of 10, an offset of -15 gives 0, and moving on to 5 gives 15, so the limit at 0
      // loses nothing.
      KeySetIntField(low, float(std::max(0, snapshot[c] + offset.Value)));
      KeySetIntField(high, float(std::max(0, snapshot[3 + c] + offset.Value)));
      MenuUpdate(low, 0);
      MenuUpdate(high, 0);
      if (!tolerance) MenuUpdate(&f.lowTol[c], 0);
    }
    if (tolerance) MenuUpdate(reinterpret_cast<const void*>(&KeyChEditDisplay), 0);
    // Code 1 only moves the numbers. The tables and the viewer follow at codes 5 and 6.
    if (code == 5 || code == 6) {
      KeyBuildLuts();
      ViewingDraw(1);
    }
    return;
  }
  // The remaining codes end the edit: the tables take the final values and the offset returns to
  // 0, while the changed ranges stay.
  KeyBuildLuts();
  offset.Value = 0;
}
}  // namespace

void KeyGlobalTolerance(int32_t code) { globalOffset(code, true); }
void KeyGlobalSoftness(int32_t code) { globalOffset(code, false); }

// ---- range bars and the key colour swatch ----

int32_t KeyPackColour(int32_t r, int32_t g, int32_t b) { return r + 256 * g + 65536 * b; }

// Maps 0 to 255 onto the bar: with left 0 and right 99, 51 gives 20 and 255 gives 100, one past
// the right edge. Values beyond 0 to 255 land outside the bar.
int32_t KeyBarX(int32_t left, int32_t right, double v) {
  const int32_t w = right - left + 1;
  return int32_t(double(left) + (v / 255.0) * double(w));
}

// The hue bar is centred on the key. For key 10, step 0 gives -118, which wraps to 138, and step
// 31 gives 137, so the bar covers the circle once and its ends are neighbouring hues.
int32_t KeyHueBarHue(int32_t k, int32_t i) {
  int32_t h = k + int32_t(double(i) / 31.0 * 255.0) - 128;
  while (h < 0) h += 256;
  while (h > 255) h -= 256;
  return h;
}

KeyBarMarks KeyRangeMarkPositions(int32_t left, int32_t right, int32_t index, int32_t space, int32_t k,
                                  int32_t sl, int32_t tl, int32_t th, int32_t sh, int32_t plotOn, int32_t p) {
  const bool hue = space == 2 && index == 0;
  // On the hue bar the key sits at 128, so the marks are shifted by 128 - k: key 200 with a low
  // tolerance of 10 puts that mark at 118.
  const int32_t o = hue ? 128 - k : 0;
  KeyBarMarks m{};
  m.softLow = KeyBarX(left, right, double(k - tl - sl + o));
  m.softHigh = KeyBarX(left, right, double(k + th + sh + o));
  m.tolLow = KeyBarX(left, right, double(k - tl + o));
  m.tolHigh = KeyBarX(left, right, double(k + th + o));
  m.plot = -1;
  if (plotOn) {
    int32_t v = p;
    if (hue) {
      // The plotted hue is placed relative to the key in the same way: p 5 with key 250 gives
      // -117, which wraps to 139, 11 steps right of the centre.
      v = p - k + 128;
      if (v < 0) v += 256;
      else if (v >= 256) v -= 256;
    }
    m.plot = KeyBarX(left, right, double(v));
  }
  return m;
}

namespace {
uint32_t yuvColour(int32_t y, int32_t u, int32_t v) {
  int32_t r = 0, g = 0, b = 0;
  IP_YUV_to_RGB_Pixel(y, u, v, &r, &g, &b);
  return uint32_t(KeyPackColour(r, g, b));
}
uint32_t hlsColour(int32_t h, int32_t l, int32_t s) {
  int32_t r = 0, g = 0, b = 0;
  IP_HLS_to_RGB_Pixel(h, l, s, &r, &g, &b, 0);
  return uint32_t(KeyPackColour(r, g, b));
}

// One Gouraud-shaded box from (x0, colour c0) to (x1, colour c1) over the canvas height.
void ramp(int32_t x0, uint32_t c0, int32_t x1, uint32_t c1) {
  const float b = float(ButtonCanvasBottom), t = float(ButtonCanvasTop + 1);
  bgnpolygon();
  // Each vertex takes the colour current when it is issued, so cpack has to come before v2f. The
  // corners run round the box, and c1 serves both right-hand ones.
  cpack(c0);
  float v[2] = {float(x0), b};
  v2f(v);
  cpack(c1);
  v[0] = float(x1);
  v2f(v);
  v[1] = t;
  v2f(v);
  cpack(c0);
  v[0] = float(x0);
  v2f(v);
  endpolygon();
}

void mark(int32_t x, uint32_t colour) {
  cpack(colour);
  bgnline();
  float v[2] = {float(x), float(ButtonCanvasBottom)};
  v2f(v);
  v[1] = float(ButtonCanvasTop + 1);
  v2f(v);
  endline();
}
}  // namespace

void KeyRangeBar(int32_t component) {
  Space sp{};
  if (!currentSpace(&sp) || !sp.state->keySet || component < 0 || component > 2) return;
  const int32_t L = ButtonCanvasLeft, R = ButtonCanvasRight, w = R - L + 1;
  const int32_t index = sp.bytes[component];
  const int32_t k = Trunc(sp.key(component));
  const KeySpaceFields& f = *sp.fields;
  // Marks can fall beyond the bar when a range passes 0 or 255, so drawing is limited to the
  // canvas. GraphicsScreenMask must follow at the end, or later drawing would stay clipped.
  scrmask(Screencoord(L), Screencoord(R + 1), Screencoord(ButtonCanvasBottom), Screencoord(ButtonCanvasTop + 1));
  shademodel(GOURAUD);
  if (sp.index == 0) {
    // Indexed by byte offset, with blue first, while packed colours hold red in the lowest byte.
    // Entry 0 is therefore blue.
    static const uint32_t pure[3] = {0x00B00000, 0x0000B000, 0x000000B0};
    ramp(L, 0, R + 1, pure[index]);
  } else if (sp.index == 1) {
    const int32_t xm = int32_t(double(L + R) * 0.5 + 1);
    uint32_t left = 0, right = 0x00B0B0B0;
    // Bytes 0 and 2 vary one colour component each, with the other two held at 128. The middle
    // byte keeps the default ramp from black to light grey.
    if (index == 0) left = yuvColour(128, 0, 128), right = yuvColour(128, 255, 128);
    else if (index == 2) left = yuvColour(128, 128, 0), right = yuvColour(128, 128, 255);
    ramp(L, left, xm, 0x00808080);
    ramp(xm, 0x00808080, R + 1, right);
  } else if (index == 0) {
    const int32_t key = int32_t(ChGetCurrentValue(sp.key(0)));
    // Shading mixes linearly in RGB, so a single ramp could not pass through all the hues. The 31
    // strips share their edges and colours, which leaves no gaps.
    for (int32_t i = 0; i < 31; ++i)
      ramp(KeyBarX(L, R, 255.0 * i / 31), hlsColour(KeyHueBarHue(key, i), 128, 100),
           KeyBarX(L, R, 255.0 * (i + 1) / 31), hlsColour(KeyHueBarHue(key, i + 1), 128, 100));
  } else if (index == 1) {
    ramp(L, 0, L + w, 0x00B0B0B0);
  } else {
    ramp(L, hlsColour(0, 128, 0), L + w, hlsColour(Trunc(sp.key(0)), 128, 128));
  }
  const int32_t plots[3] = {sp.state->plot1, sp.state->plot2, sp.state->plot3};
  const KeyBarMarks m = KeyRangeMarkPositions(L, R, index, sp.index, k, f.lowSoft[component].Value,
                                              f.lowTol[component].Value, f.highTol[component].Value,
                                              f.highSoft[component].Value, sp.state->plotOn, plots[component]);
  // Drawing order decides which mark is seen when several coincide: with a softness of 0 the white
  // tolerance mark covers the yellow one, and the red plot goes on top of both.
  mark(m.softLow, 0xFF00FFFF);
  mark(m.softHigh, 0xFF00FFFF);
  mark(m.tolLow, 0xFFFFFFFF);
  mark(m.tolHigh, 0xFFFFFFFF);
  if (sp.state->plotOn) mark(m.plot, 0xFF0000FF);
  GraphicsScreenMask();
}

void KeyKeyColourDisplay() {
  Space sp{};
  if (!currentSpace(&sp) || !sp.state->keySet) return;
  const int32_t a = Trunc(sp.key(0)), b = Trunc(sp.key(1)), c = Trunc(sp.key(2));
  uint32_t colour = 0;
  if (sp.index == 0) colour = uint32_t(KeyPackColour(a, b, c));
  else if (sp.index == 1) colour = yuvColour(a, b, c);
  else colour = hlsColour(a, b, c);
  // clear fills whatever the mask allows, so the mask must be set first to keep the colour within
  // the swatch, and put back afterwards.
  scrmask(Screencoord(ButtonCanvasLeft), Screencoord(ButtonCanvasRight + 1), Screencoord(ButtonCanvasBottom),
          Screencoord(ButtonCanvasTop + 1));
  cpack(colour);
  clear();
  GraphicsScreenMask();
}
