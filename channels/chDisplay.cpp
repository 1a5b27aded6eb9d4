/*
 * Draws a channel tree as curves, track bars or an indented list, and finds the list row under the
 * pointer. Curves and bars descend the tree by recursion, while list drawing and list picking
 * share one row walk, so rows are picked where they were drawn. Display and picking of curves use
 * the same code: elements carry pick names, and pick mode drops those whose number would not fit.
 * The two modes and the anchor frame are shared by all canvases, so a mode lasts until it is
 * switched off. Except in list picking, which loads them itself, viewport and projection must be
 * loaded beforehand.
 */
#include "channels/chDisplay.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <algorithm>

#include "channels/channel_internal.h"
#include "channels/fast_sqrt.h"

namespace {

int32_t ShadowMode = 0;
int32_t PickMode = 0;
// Set by ChTrackDraw to the root's first frame before the rows are drawn; a channel without keys
// has no range of its own and puts its bar here.
float AnchorFrame = 0;

const short Shadow[3] = {0, 0, 0};
const short White[3] = {255, 255, 255};
const short SelectedKey[3] = {230, 230, 230};
const short TrackHandle[3] = {200, 200, 200};
const short CurrentKey[3] = {220, 220, 40};

// Most points one curve segment or extrapolation strip takes.
constexpr int32_t MaxStripPoints = 100000;

void Vertex(float x, float y) {
  const float v[2] = {x, y};
  v2f(v);
}

void Line(float x1, float y1, float x2, float y2) {
  bgnline();
  Vertex(x1, y1);
  Vertex(x2, y2);
  endline();
}

void Box(float x, float y, float hx, float hy, bool filled) {
  if (filled) rectf(x - hx, y - hy, x + hx, y + hy);
  else rect(x - hx, y - hy, x + hx, y + hy);
}

const short* CurveColour(ChannelStruct* ch) {
  if (ShadowMode) return Shadow;
  return ch->selected ? ch->selectedColour : ch->drawColour;
}

bool Pickable(const ChannelStruct* ch) {
  return !PickMode || (ch->pickId >= 0 && ch->pickId < ChPickMaxChannels);
}

// Key 8999 is the last one allowed: it takes name 9999, just below the first handle name, and its
// handles take 27998 and 27999, which still fit in a short.
bool KeyPickable(int32_t i) { return !PickMode || i < ChPickMaxKeys; }

// A line strip from `from` in steps of `step` (signed) while the frame stays on this side of
// `limit`, starting at the first step inside the visible range [left, right].
void Strip(ChannelStruct* ch, float from, float step, float limit, float left, float right) {
  bgnline();
  Vertex(from, ChGetInterpolatedValue(ch, from));
  int32_t n = 0;
  // Whole steps lying off screen are skipped. With from 100, step 1 and left 500, start is
  // floor(500 - 1 - 100) = 399, so sampling begins at frame 499, one step outside the view, and
  // the line from the first vertex to there stays invisible. A negative step does the same from
  // the right edge.
  double start = 1;
  if (step > 0 && left - step > from) start = std::floor((left - step - from) / step);
  if (step < 0 && right - step < from) start = std::floor((right - step - from) / step);
  if (start < 1) start = 1;
  for (double k = start; n < MaxStripPoints; k += 1, ++n) {
    // Computed from the step count in double rather than by adding step to f, so rounding errors
    // do not pile up over a long strip.
    float f = float(from + k * step);
    if (step > 0 ? f > limit : f < limit) break;
    Vertex(f, ChGetInterpolatedValue(ch, f));
    if (step > 0 ? f > right + step : f < left + step) break;
  }
  endline();
}

void TreeDraw(ChannelStruct* ch, CanvasStruct* canvas) {
  // A collapsed or hidden channel takes its whole subtree out of the spline view, whereas in the
  // track view a collapsed one keeps its own row.
  if (ch->collapsed || ch->hidden) return;
  if (ch->child) {
    for (ChannelStruct* c = ch->child; c; c = c->brother) TreeDraw(c, canvas);
    return;
  }
  // Tangents go first, so the curve and its key boxes are painted over them.
  ChSplineDrawTangents(ch, canvas, -1);
  ChSplineDrawOne(ch, canvas);
}

void Text(const char* text) { fmprstr(text); }

// Copies as much of the text as fits in size characters with the terminator.
void CopyCut(const std::string& text, char* out, size_t size) {
  // size must be at least 1, or size - 1 would wrap round. The cut counts bytes, and the
  // terminator always has room.
  size_t n = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

}  // namespace

void ChDisplaySetShadowMode(int32_t on) { ShadowMode = on; }

void ChDisplaySetPickMode(int32_t on) { PickMode = on; }

void ChDisplayFrameText(float frame, char out[ChFrameTextSize]) {
  // Floats from 2^23 upwards are whole, so the two-decimal form sees at most seven digits before
  // the point and both forms fit the buffer. 12 gives "12" and 12.5 gives "12.50".
  if (std::fabs(frame - std::rint(frame)) <= 0.001f)
    std::snprintf(out, ChFrameTextSize, "%g", double(frame));
  else
    std::snprintf(out, ChFrameTextSize, "%.2f", double(frame));
}

void ChDisplayTrackLabel(const char* name, float first, float last, char out[ChTrackLabelSize]) {
  char a[ChFrameTextSize], b[ChFrameTextSize];
  ChDisplayFrameText(first, a);
  ChDisplayFrameText(last, b);
  std::string text = name ? name : "";
  text += " [";
  text += a;
  if (first != last) {
    text += ",";
    text += b;
  }
  text += "]";
  CopyCut(text, out, ChTrackLabelSize);
}

void ChDisplayLeafText(const char* name, float value, char out[ChLeafTextSize]) {
  char g[ChLeafTextSize], f[ChLeafTextSize];
  int ng = std::snprintf(g, sizeof g, "%g", double(value));
  int nf = std::snprintf(f, sizeof f, "%.3f", double(value));
  std::string text = name ? name : "";
  text += " ";
  // snprintf returns the full length, so the lengths can be compared directly: 0.5 stays "0.5"
  // rather than "0.500", while 0.123456 becomes "0.123".
  text += ng <= nf ? g : f;
  CopyCut(text, out, ChLeafTextSize);
}

float ChDisplaySampleStep(CanvasStruct* canvas) {
  float step = 0, unused = 0;
  CcScreenToWorldDistance(canvas, 4, 0, &step, &unused);
  // A range running backwards gives a negative distance. The step must end up positive, because
  // the sampling loops divide by it and advance with it. With 1000 pixels over 100 frames it is
  // 0.4; over 10 frames it would be 0.04 and is raised to 0.1.
  step = std::fabs(step);
  return step >= 0.1f ? step : 0.1f;
}

void ChSplineDraw(ChannelStruct* channel, CanvasStruct* canvas) {
  if (!channel || !canvas) return;
  TreeDraw(channel, canvas);
}

void ChSplineDrawOne(ChannelStruct* ch, CanvasStruct* canvas) {
  if (!ch || !canvas || ch->child || ch->size <= 0 || !Pickable(ch)) return;
  float left = 0, right = 0;
  CcGetOrtho(canvas, &left, &right, nullptr, nullptr);
  // Half the size of a key box: 3 pixels turned into world units, so the boxes keep their size on
  // screen at any zoom.
  float hx = 0, hy = 0;
  CcScreenToWorldDistance(canvas, 3, 3, &hx, &hy);
  const float step = ChDisplaySampleStep(canvas);
  c3s(CurveColour(ch));
  const ChKeyStruct* k = ch->keys;
  const int32_t n = ch->size;
  for (int32_t i = 0; i + 1 < n; ++i) {
    // Keeps segments that merely touch the view. The test is negated so that a NaN frame, which
    // fails both comparisons, is skipped too.
    if (!(k[i + 1].frame >= left && k[i].frame <= right)) continue;
    switch (ch->interpType) {
      case ChInterpConstant:
        bgnline();
        Vertex(k[i].frame, k[i].value);
        Vertex(k[i + 1].frame, k[i].value);
        Vertex(k[i + 1].frame, k[i + 1].value);
        endline();
        break;
      case ChInterpLinear:
        Line(k[i].frame, k[i].value, k[i + 1].frame, k[i + 1].value);
        break;
      case ChInterpHermite: {
        bgnline();
        double start = 0;
        // Starts one step or so before the left edge. For a key at 0, left 500 and step 2, start
        // is floor(498 / 2) = 249 and the first sample lies at 498.
        if (left - step > k[i].frame) start = std::floor((left - step - k[i].frame) / step);
        int32_t count = 0;
        for (double s = start; count < MaxStripPoints; s += 1, ++count) {
          float f = float(k[i].frame + s * step);
          if (!(f < k[i + 1].frame) || f > right + step) break;
          Vertex(f, ChGetInterpolatedValue(ch, f));
        }
        // The samples stop short of the next key, so this vertex makes the curve meet it exactly.
        // If the loop stopped at the right edge instead, the closing line runs outside the view.
        Vertex(k[i + 1].frame, k[i + 1].value);
        endline();
        break;
      }
      default:
        break;
    }
  }
  const float first = k[0].frame, last = k[n - 1].frame;
  switch (ch->extrapType) {
    case ChExtrapConstant:
    case ChExtrapLinear:
      // Constant and linear extrapolation are straight, so the end key and the value at the view's
      // edge are enough; a cycle has to be sampled.
      if (left < first) Line(first, k[0].value, left, ChGetInterpolatedValue(ch, left));
      if (right > last) Line(last, k[n - 1].value, right, ChGetInterpolatedValue(ch, right));
      break;
    case ChExtrapCycle:
      if (left < first) Strip(ch, first, -step, left, left, right);
      if (right > last) Strip(ch, last, step, right, left, right);
      break;
    default:
      break;
  }
  for (int32_t i = 0; i < n; ++i) {
    if (!(k[i].frame >= left && k[i].frame <= right) || !KeyPickable(i)) continue;
    // Shadow mode overrides the key colours, and the last modified key stands out only while its
    // channel is selected.
    if (ShadowMode) c3s(Shadow);
    else if (!ch->selected) c3s(ch->drawColour);
    else c3s(i == ch->lastModifiedKey ? CurrentKey : SelectedKey);
    pushname(short(ChPickKeyBase + i));
    Box(k[i].frame, k[i].value, hx, hy, k[i].frameLock || k[i].valueLock);
    popname();
  }
}

void ChSplineDrawTangents(ChannelStruct* ch, CanvasStruct* canvas, int32_t key) {
  if (!ch || !canvas || ch->child || ch->size <= 0 || ch->interpType != ChInterpHermite ||
      !Pickable(ch))
    return;
  if (key < -1 || key >= ch->size) return;
  // The slopes are read straight from the keys below, so they must be brought up to date first.
  chinternal::RefreshCoefficients(ch);
  float left = 0, right = 0;
  CcGetOrtho(canvas, &left, &right, nullptr, nullptr);
  float hx = 0, hy = 0, lx = 0, ly = 0;
  CcScreenToWorldDistance(canvas, 3, 3, &hx, &hy);
  CcScreenToWorldDistance(canvas, 40, 40, &lx, &ly);
  if (lx == 0 || ly == 0) return;
  c3s(CurveColour(ch));
  const float L = 40;
  // Finds a handle's end 40 pixels from its key, whatever the zoom. a and b are the pixels covered
  // across and up by one frame along the tangent, and n is their length. If 40 pixels span 10
  // frames and 20 units, slope 1.5 gives a = 4, b = 3, n = 5 and dx = 8 frames: 32 pixels across
  // and 24 up.
  auto end = [&](float frame, float value, float slope, float sign, float* ex, float* ey) {
    float a = L / lx, b = slope * L / ly;
    float n = MathSqrtf(a * a + b * b);
    float dx = n > 0 ? L / n : 0;
    *ex = frame + sign * dx;
    *ey = value + sign * slope * dx;
  };
  int32_t from = key < 0 ? 0 : key, to = key < 0 ? ch->size - 1 : key;
  for (int32_t i = from; i <= to; ++i) {
    const ChKeyStruct& k = ch->keys[i];
    // Only the pass over the whole channel leaves out keys outside the view; a key asked for by
    // index is drawn wherever it is.
    if (key < 0 && !(k.frame >= left && k.frame <= right)) continue;
    if (!KeyPickable(i)) continue;
    float rx, ry, lxe, lye;
    end(k.frame, k.value, k.rightSlope, 1, &rx, &ry);
    end(k.frame, k.value, k.leftSlope, -1, &lxe, &lye);
    // The tangent lines carry the key's own name, so a hit on a line counts as the key and only
    // the boxes count as handles. Key 3 has handles 10006 (right) and 10007 (left).
    pushname(short(ChPickKeyBase + i));
    Line(k.frame, k.value, rx, ry);
    if (k.breakSlope) Line(k.frame, k.value, lxe, lye);
    popname();
    pushname(short(ChPickRightHandleBase + 2 * i));
    Box(rx, ry, hx, hy, !k.rightAutomaticSlope);
    popname();
    if (k.breakSlope) {
      pushname(short(ChPickLeftHandleBase + 2 * i));
      Box(lxe, lye, hx, hy, !k.leftAutomaticSlope);
      popname();
    }
  }
}

namespace {

void TrackRow(ChannelStruct* ch, CanvasStruct* canvas, float y, float h, float hx, float hy) {
  // The handles push their names on top of this one, so a hit on a handle reports the channel and
  // then the handle.
  loadname(ch->pickId);
  c3s(ch->drawColour);
  char label[ChTrackLabelSize];
  if (ChGetSize(ch) == 0) {
    rectf(AnchorFrame - 0.5f, y - 0.4f * h, AnchorFrame + 0.5f, y + 0.4f * h);
    cmov2(AnchorFrame + 0.5f + 4 * hx, y - 6);
    Text(ch->name ? ch->name : "");
    return;
  }
  const float first = ch->min, last = ch->max;
  // Such a bar would have no width, so it is widened by half a frame on each side.
  const bool oneFrame = (!ch->child && ch->size == 1) || (ch->child && !(last > first));
  if (oneFrame) {
    rectf(first - 0.5f, y - 0.4f * h, last + 0.5f, y + 0.4f * h);
  } else {
    rectf(first, y - 0.4f * h, last, y + 0.4f * h);
    if (!ch->child) {
      const short tick[3] = {short(ch->drawColour[0] * 0.6), short(ch->drawColour[1] * 0.6),
                             short(ch->drawColour[2] * 0.6)};
      c3s(tick);
      for (int32_t i = 0; i < ch->size; ++i)
        Line(ch->keys[i].frame, y - 0.4f * h, ch->keys[i].frame, y + 0.4f * h);
    }
  }
  if (ch->selected) {
    c3s(TrackHandle);
    if (oneFrame) {
      pushname(short(ChPickTrackMiddle));
      rectf(first - hx, y - hy, first + hx, y + hy);
      popname();
    } else {
      const float mid = (first + last) / 2;
      pushname(short(ChPickTrackStart));
      // The end handles sit outside the bar, 6 pixels wide each, and the label starts 12 pixels
      // past the last frame, clear of them.
      rectf(first - 2 * hx, y - hy, first, y + hy);
      popname();
      pushname(short(ChPickTrackMiddle));
      rectf(mid - hx, y - hy, mid + hx, y + hy);
      popname();
      pushname(short(ChPickTrackEnd));
      rectf(last, y - hy, last + 2 * hx, y + hy);
      popname();
    }
  }
  c3s(ch->selected ? ch->selectedColour : ch->drawColour);
  ChDisplayTrackLabel(ch->name, first, last, label);
  cmov2(last + 4 * hx, y - 6);
  Text(label);
  (void)canvas;
}

void TrackRows(ChannelStruct* ch, CanvasStruct* canvas, float* y, float h, float hx, float hy) {
  if (ch->hidden) return;
  // The row is stepped over even when pick mode leaves the channel out, so the rows below keep the
  // places they have on screen.
  if (Pickable(ch)) TrackRow(ch, canvas, *y, h, hx, hy);
  *y -= h;
  if (ch->collapsed) return;
  for (ChannelStruct* c = ch->child; c; c = c->brother) TrackRows(c, canvas, y, h, hx, hy);
}

// Calls fn(channel, depth, y) for every listed row of the hierarchy from root.
template <typename Fn>
void ForEachRow(ChannelStruct* root, int16_t y, int16_t rowHeight, Fn&& fn) {
  int32_t depth = 0;
  // Wider than the int16_t arguments: 2000 rows of 20 pixels already run past the range of 16
  // bits.
  int32_t rowY = y;
  for (ChannelStruct* ch = root; ch; ch = ChGetNext(root, ch, &depth)) {
    if (ChIsCollapsed(ch) || ChIsHidden(ch)) continue;
    if (fn(ch, depth, rowY)) return;
    rowY -= rowHeight;
  }
}

}  // namespace

void ChTrackDraw(ChannelStruct* root, CanvasStruct* canvas, int16_t y, int16_t rowHeight) {
  if (!root || !canvas) return;
  // The rows read min and max directly, so the ranges must be refreshed before anything is drawn.
  ChUpdateMinMax(root);
  AnchorFrame = root->min;
  float hx = 0, hy = 0;
  CcScreenToWorldDistance(canvas, 3, 3, &hx, &hy);
  float rowY = y;
  TrackRows(root, canvas, &rowY, rowHeight, hx, hy);
}

void ChHierarchyDraw(ChannelStruct* root, int16_t x, int16_t y, int16_t rowHeight,
                     int16_t indent, fmfonthandle font) {
  (void)font;
  if (!root) return;
  const int32_t h = rowHeight, w = h - 5;
  ForEachRow(root, y, rowHeight, [&](ChannelStruct* ch, int32_t depth, int32_t rowY) {
    pushmatrix();
    translate(float(x + depth * indent), float(rowY), 0);
    if (ch->child) {
      c3s(Shadow);
      bgnpolygon();
      // The arrow points right when collapsed and down when open. With rows of 20 pixels w is 15,
      // and the open arrow has the corners (15,10), (0,10) and (7,0).
      if (ch->collapsed) {
        const short a[2] = {short(w / 3), short(w)}, b[2] = {short(w / 3), 0},
                    c[2] = {short(w), short(w / 2)};
        v2s(a), v2s(b), v2s(c);
      } else {
        const short a[2] = {short(w), short(2 * w / 3)}, b[2] = {0, short(2 * w / 3)},
                    c[2] = {short(w / 2), 0};
        v2s(a), v2s(b), v2s(c);
      }
      endpolygon();
      c3s(ch->selected ? White : Shadow);
      cmov2i(h + 2, 2);
      Text(ch->name ? ch->name : "");
    } else {
      char text[ChLeafTextSize];
      ChDisplayLeafText(ch->name, ChGetCurrentValue(ch), text);
      c3s(ch->selected ? White : Shadow);
      cmov2i(2, 2);
      Text(text);
    }
    popmatrix();
    return false;
  });
}

ChannelStruct* ChHierarchyPicking(ChannelStruct* root, CanvasStruct* canvas, int16_t x,
                                  int16_t y, int16_t rowHeight, int16_t indent,
                                  fmfonthandle font, int32_t* part) {
  int32_t scratch = 0;
  if (!part) part = &scratch;
  *part = -1;
  if (!root || !canvas) return nullptr;
  picksize(6, 6);
  initnames();
  const float h = rowHeight;
  ChannelStruct* hit = nullptr;
  // Runs a separate pick pass for each row and stops at the first hit. x and y are the origin of
  // the list, as in ChHierarchyDraw, not the pointer.
  ForEachRow(root, y, rowHeight, [&](ChannelStruct* ch, int32_t depth, int32_t rowY) {
    short buffer[50] = {};
    CcViewport(canvas);
    gflush();
    pick(buffer, 50);
    pushmatrix();
    // Loaded after pick, because GL applies the picking region to projections set from then on;
    // loaded earlier, the rectangles would not be narrowed to the cursor.
    CcOrtho(canvas);
    translate(float(x + depth * indent), float(rowY), 0);
    const char* name = ch->name ? ch->name : "";
    const float nameWidth = float(fmgetstrwidth(font, name));
    // For a channel with children part 1 is the arrow and part 2 the name; for a leaf part 1 is
    // the name and part 2 the value.
    if (ch->child) {
      loadname(1);
      rectf(0, 0, h - 5, h - 5);
      loadname(2);
      rectf(h, 0, h + nameWidth + 2, h - 5);
    } else {
      char text[ChLeafTextSize], value[ChLeafTextSize];
      ChDisplayLeafText("", ChGetCurrentValue(ch), text);
      std::snprintf(value, sizeof value, "%s", text + 1);  // without the leading blank
      const float start = nameWidth + float(fmgetstrwidth(font, " "));
      loadname(1);
      rectf(0, 0, nameWidth + 2, h - 5);
      loadname(2);
      rectf(start, 0, start + float(fmgetstrwidth(font, value)) + 15, h - 5);
    }
    popmatrix();
    int32_t hits = endpick(buffer);
    // A hit record holds the number of names and then the names. If the pick region touches both
    // parts, the first record decides, which is part 1.
    if (hits > 0 && buffer[0] > 0) {
      *part = buffer[1];
      gflush();
      hit = ch;
      return true;
    }
    return false;
  });
  return hit;
}
