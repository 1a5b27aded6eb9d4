// The curve editor's drawing: the list with its scroll bar, the spline and track views, the
// frame cursor, the key and tangent labels over the spline view, and the framing of a view.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "channels/chDisplay.h"
#include "channels/chEdit.h"
#include "channels/chEdit_internal.h"

namespace ceinternal {

namespace {

const short White[3] = {255, 255, 255};
const short Black[3] = {0, 0, 0};
const short BarColour[3] = {50, 50, 50};
const short Background[3] = {120, 120, 120};
const short SelectedMark[3] = {180, 180, 180};

void Line(float x1, float y1, float x2, float y2) {
  const float a[2] = {x1, y1}, b[2] = {x2, y2};
  bgnline();
  v2f(a);
  v2f(b);
  endline();
}

void ScrollBar(ChannelEditorStruct* e) {
  CanvasStruct* h = e->hierarchyCanvas;
  const float vl = h->viewportLeft, vr = h->viewportRight, vt = h->viewportTop;
  const float l = h->worldLeft, b = h->worldBottom, t = h->worldTop;
  const float bar = l + e->hierarchyWidth - 1;
  const int32_t content = int32_t(e->trackRowHeight) * ListedRows(e);
  c3s(BarColour);
  Line(bar, t, bar, b);
  if (!(t - b < content)) return;
  Line(bar - 10, t, bar - 10, b);
  pushmatrix();
  ortho2(vl, vr, vt - content, vt);
  rectf(bar - 10 + 1, t, bar - 1, b);
  c3s(SelectedMark);
  float y = vt - e->trackHeaderHeight;
  for (ChannelStruct* ch = e->topLevel; ch; ch = ChGetNext(e->topLevel, ch, nullptr)) {
    if (ChIsHidden(ch) || ChIsCollapsed(ch)) continue;
    if (ch->selected) rectf(bar - 10 + 3, y, bar - 3, y + e->trackRowHeight);
    y -= e->trackRowHeight;
  }
  popmatrix();
}

void CurveTree(ChannelEditorStruct* e, ChannelStruct* ch, bool picking, int32_t selectedPass) {
  if (ch->collapsed || ch->hidden) return;
  if (ch->child) {
    for (ChannelStruct* c = ch->child; c; c = c->brother) CurveTree(e, c, picking, selectedPass);
    return;
  }
  if ((ch->selected != 0) != (selectedPass != 0)) return;
  if (picking) {
    if (ch->pickId < 0 || ch->pickId >= ChPickMaxChannels) return;
    loadname(ch->pickId);
  }
  ChSplineDrawOne(ch, e->splineCanvas);
  switch (e->prefFlags[CeFlagTangents]) {
    case 1:
      ChSplineDrawTangents(ch, e->splineCanvas, -1);
      break;
    case 2:
      if (ch->selected && ch->lastModifiedKey >= 0)
        ChSplineDrawTangents(ch, e->splineCanvas, ch->lastModifiedKey);
      break;
    default:
      break;
  }
}

// Float steps a view keeps across at its bounds.
constexpr float ViewLeastSteps = 256;

float LeastViewSpan(float low, float high) {
  const float m = std::max(std::fabs(low), std::fabs(high));
  return ViewLeastSteps * (std::nextafter(m, INFINITY) - m);
}

// The span by which a view frames keys from low to high, with margins adding `share` of it:
// their own, or below 2 the view's current one. A view zoomed to nothing (or beyond the float
// range) has no span to lend, and 2 is taken instead; where floats are coarse the span grows
// until the view keeps its least width.
float FramingSpan(float low, float high, float current, float share) {
  const float least = LeastViewSpan(low, high);
  float span = high - low;
  if (span < 2.0f) {
    span = current;
    if (!(std::isfinite(span) && high - low + share * span >= least)) span = 2.0f;
  }
  if (high - low + share * span < least) span = least / share;
  return span;
}

// The label text at the key, x offset in pixels (or centred with a font), 12 pixels above.
void WriteLabel(ChannelEditorStruct* e, const char* text, float frame, float value,
                int16_t pixelsLeft) {
  float ox = 0, oy = 0;
  CcScreenToWorldDistance(e->splineCanvas, pixelsLeft, 12, &ox, &oy);
  c3s(Black);
  cmov2(frame + ox, value + oy);
  fmprstr(text);
}

}  // namespace

bool ViewRangeUsable(float low, float high) {
  return std::isfinite(low) && std::isfinite(high) && std::isfinite(high - low) &&
         high - low >= LeastViewSpan(low, high);
}

void DrawFrameCursor(ChannelEditorStruct* e, CanvasStruct* c, bool picking) {
  const float f = e->currentFrame;
  const float l = c->worldLeft, r = c->worldRight, b = c->worldBottom, t = c->worldTop;
  (void)l;
  (void)r;
  c3s(CursorDragging ? White : Black);
  if (FlagIsOne(e, CeFlagFrameCursor)) {
    float h = 0, unused = 0;
    CcScreenToWorldDistance(c, picking ? 5 : 2, 0, &h, &unused);
    rectf(f - h, t - (t - b) * 0.05f, f + h, t);
  }
  if (!picking) Line(f, b, f, t);
  if (e->font) {
    char text[16];
    // The frame rounded and held to the int32 range; a frame that is not a number reads 0.
    double v = std::isnan(f) ? 0.0 : double(f) + 0.5;
    if (v > 2147483647.0) v = 2147483647.0;
    if (v < -2147483648.0) v = -2147483648.0;
    std::snprintf(text, sizeof text, "%d", int32_t(v));
    int16_t half = int16_t(fmgetstrwidth(e->font, text) / 2);
    float wx = 0, wy = 0, unused = 0;
    CcScreenToWorldDistance(c, half, 0, &wx, &unused);
    CcScreenToWorldDistance(c, 0, -12, &unused, &wy);
    cmov2(f + wx, t + wy);
    fmprstr(text);
  }
}

void DrawCurves(ChannelEditorStruct* e, bool picking) {
  int32_t model = getsm();
  shademodel(FLAT);
  if (!picking) {
    linewidthf(1.0f);
    linesmooth(3);
    blendfunction(BF_SA, BF_MSA);
  }
  CurveTree(e, e->root, picking, 0);
  CurveTree(e, e->root, picking, 1);
  if (!picking) {
    blendfunction(BF_ONE, BF_ZERO);
    linesmooth(0);
  }
  shademodel(model);
}

void KeyLabel(ChannelEditorStruct* e) {
  pushviewport();
  pushmatrix();
  CcViewport(e->splineCanvas);
  CcOrtho(e->splineCanvas);
  const int32_t mode = e->prefFlags[CeFlagLabelMode];
  ChKeyStruct* key = ChGetKeyFromIndex(e->currentChannel, e->currentKey);
  if (mode != 0 && key) {
    char text[64] = "";
    const double f = key->frame, v = key->value;
    if (mode == 1) std::snprintf(text, sizeof text, "(%g, %.2f)", f, v);
    else if (mode == 2) std::snprintf(text, sizeof text, "(%g)", f);
    else if (mode == 3) std::snprintf(text, sizeof text, "(%.2f)", v);
    int16_t left = e->font ? int16_t(-(fmgetstrwidth(e->font, text) / 2)) : int16_t(-10);
    WriteLabel(e, text, key->frame, key->value, left);
  }
  popmatrix();
  popviewport();
  swapbuffers();
}

void TangentLabel(ChannelEditorStruct* e) {
  pushviewport();
  pushmatrix();
  CcViewport(e->splineCanvas);
  CcOrtho(e->splineCanvas);
  ChKeyStruct* key = ChGetKeyFromIndex(e->currentChannel, e->currentKey);
  if (e->prefFlags[CeFlagLabelMode] == 1 && key) {
    char text[64];
    const bool left = e->pickedPart == CePartLeftTangent;
    std::snprintf(text, sizeof text, "(%.2f)",
                  double(left ? ChKeyGetLeftVel(key) : ChKeyGetRightVel(key)));
    int16_t offset = e->pickedPart == CePartRightTangent && e->font
                         ? int16_t(-fmgetstrwidth(e->font, text))
                         : int16_t(0);
    WriteLabel(e, text, key->frame, key->value, offset);
  }
  popmatrix();
  popviewport();
  swapbuffers();
}

}  // namespace ceinternal

using namespace ceinternal;

void CeDraw(ChannelEditorStruct* e) {
  if (!e) return;
  CanvasStruct* h = e->hierarchyCanvas;
  if (e->prefFlags[CeFlagHierarchy]) {
    CcViewport(h);
    CcOrtho(h);
    c3s(Background);
    clear();
    ChHierarchyDraw(e->topLevel, int16_t(int32_t(h->worldLeft) + 10),
                    int16_t(h->viewportTop - e->trackHeaderHeight - 8), e->trackRowHeight,
                    e->hierarchyIndent, e->font);
    ScrollBar(e);
  }
  if (e->currentView) {
    CanvasStruct* s = e->splineCanvas;
    CcViewport(s);
    CcDraw(s);
    DrawFrameCursor(e, s, false);
    if (FlagIsOne(e, CeFlagShadow)) {
      // The shadow is drawn a pixel off; the range is put back as saved, since offsetting back
      // in float need not give the same edges (nor finite ones near the float limit).
      float was[4];
      CcGetOrtho(s, &was[0], &was[1], &was[2], &was[3]);
      float dx = 0, dy = 0;
      CcScreenToWorldDistance(s, -1, 1, &dx, &dy);
      CcOffsetOrtho(s, dx, dy);
      CcOrtho(s);
      ChDisplaySetShadowMode(1);
      DrawCurves(e, false);
      ChDisplaySetShadowMode(0);
      CcSetOrtho(s, was[0], was[1], was[2], was[3]);
      CcOrtho(s);
    }
    DrawCurves(e, false);
  } else {
    CanvasStruct* t = e->trackCanvas;
    CcViewport(t);
    CcDraw(t);
    DrawFrameCursor(e, t, false);
    ChTrackDraw(e->topLevel, t, int16_t(h->viewportTop - e->trackHeaderHeight),
                e->trackRowHeight);
  }
}

void CeFrameCanvas(ChannelEditorStruct* e, int32_t mode) {
  if (!e) return;
  if (e->currentView) {
    CanvasStruct* s = e->splineCanvas;
    float f0 = 0, f1 = 0, v0 = 0, v1 = 0;
    int32_t frames = ChFrameRange(e->root, &f0, &f1, mode, 1);
    int32_t values = ChValueRange(e->root, &v0, &v1, mode, 1);
    if (frames && values) {
      const float span = FramingSpan(f0, f1, s->worldRight - s->worldLeft, 0.4f);
      const float vspan = FramingSpan(v0, v1, s->worldTop - s->worldBottom, 0.4f);
      const float m = 0.2f * span, mv = 0.2f * vspan;
      // Keys farther apart than a float range spans leave the view as it is.
      if (ViewRangeUsable(f0 - m, f1 + m) && ViewRangeUsable(v0 - mv, v1 + mv))
        CcSetOrtho(s, f0 - m, f1 + m, v0 - mv, v1 + mv);
    } else if (SplineFirstFraming) {
      CcSetOrtho(s, -10, 110, -50, 50);
      SplineFirstFraming = 0;
    }
    return;
  }
  CanvasStruct* t = e->trackCanvas;
  float f0 = 0, f1 = 0;
  if (ChFrameRange(e->root, &f0, &f1, mode, 0)) {
    const float span = FramingSpan(f0, f1, t->worldRight - t->worldLeft, 0.6f);
    const float l = f0 - (0.3f * span - 0.1f * span), r = f1 + (0.3f * span + 0.1f * span);
    if (ViewRangeUsable(l, r)) CcSetOrthoLeftRight(t, l, r);
  } else if (TrackFirstFraming) {
    CcSetOrthoLeftRight(t, -10, 110);
    TrackFirstFraming = 0;
  }
}
