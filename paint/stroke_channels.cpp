/*
 * Builds, sets up, copies and frees the channel tree that animates a paint stroke, and writes
 * values and keys into its leaves. One table describes the tree, and the build, default, clipping
 * and dispose routines walk it, so they agree on which slots exist. A tree has to be built, by
 * allocation or by copying, before defaults or clipping are applied, because those go straight
 * through the slots the build fills. Value writes set a leaf's current value first and then key it
 * at the shared geometry frame, which is also the frame at which new defaults are sampled.
 */
#include "paint/stroke_channels.h"

#include <initializer_list>

#include "channels/chEdit.h"
#include "paint/animation.h"

float paintGeometryFrameNumber = 1.0f;
// Compared with exactly 1 in keyWritten, so another non-zero value does not turn auto-key on.
int32_t paintGeometryAutoKey = 0;
int32_t paintGeometryAll = 0;
int32_t paintStrokeStateSaved = 0;

// Only stores the frame: no channel is evaluated or keyed until a later call uses it.
void p_setGeometryFrameNumber(float frame) { paintGeometryFrameNumber = frame; }
float p_getGeometryFrameNumber() { return paintGeometryFrameNumber; }

namespace {

using Slot = ChannelStruct* PaintStroke::*;

// One node of a stroke's tree, in link order; a null parent means the root. Groups have no
// default and no clipping.
struct Node {
  // Member pointer rather than an address, so one constant table serves every stroke through
  // stroke->*slot.
  Slot slot;
  const char* name;
  Slot parent;
  bool group;
  float defaultValue;
  bool clip;
  // Read only when clip is true; the other rows hold zeros here that mean nothing.
  float minimum, maximum;
};

// Top-level rows name this slot as their parent, so linking to the root goes through the same
// lookup as linking to a group.
constexpr Slot R = &PaintStroke::chRoot;

// G makes a group, L a leaf with a default but no range, and C a leaf with a default and a
// clipping range.
constexpr Node G(Slot s, const char* n, Slot p) { return {s, n, p, true, 0, false, 0, 0}; }
constexpr Node L(Slot s, const char* n, Slot p, float d) { return {s, n, p, false, d, false, 0, 0}; }
constexpr Node C(Slot s, const char* n, Slot p, float d, float lo, float hi) {
  return {s, n, p, false, d, true, lo, hi};
}

using S = PaintStroke;
// Row order matters: a group must come before the rows that name it as parent, since the build
// reads the parent's slot while linking. The gradient start's "r", for example, needs "gradient",
// "start" and "colour" above it, in that order. A new row is picked up by building, defaults,
// clipping and disposal, but p_selectStrokeChannel and
// p_setCurrentColourCenterToStrokeChannelDefault keep lists of their own.
constexpr Node kTree[] = {
    G(&S::chTransform, "transform", R),
    L(&S::chTX, "tx", &S::chTransform, 0),
    L(&S::chTY, "ty", &S::chTransform, 0),
    L(&S::chSX, "sx", &S::chTransform, 1),
    L(&S::chSY, "sy", &S::chTransform, 1),
    L(&S::chRZ, "rz", &S::chTransform, 0),
    L(&S::chCX, "cx", &S::chTransform, 0),
    L(&S::chCY, "cy", &S::chTransform, 0),
    G(&S::chBrush, "brush", R),
    C(&S::chBrushSize, "size", &S::chBrush, 100, 1, 512),
    C(&S::chBrushRate, "rate", &S::chBrush, 90, 1, 100),
    C(&S::chBrushPressure, "pressure", &S::chBrush, 100, 0, 100),
    C(&S::chBrushJitter, "jitter", &S::chBrush, 100, 0, 100),
    C(&S::chBrushDirection, "direction", &S::chBrush, 100, 0, 100),
    C(&S::chBrushRoll, "roll", &S::chBrush, 100, 0, 100),
    C(&S::chBrushColor, "color", &S::chBrush, 100, 0, 100),
    G(&S::chGradient, "gradient", R),
    G(&S::chGradStart, "start", &S::chGradient),
    L(&S::chGradStartX, "x", &S::chGradStart, 0),
    L(&S::chGradStartY, "y", &S::chGradStart, 0),
    G(&S::chGradStartColour, "colour", &S::chGradStart),
    C(&S::chGradStartR, "r", &S::chGradStartColour, 100, 0, 100),
    C(&S::chGradStartG, "g", &S::chGradStartColour, 100, 0, 100),
    C(&S::chGradStartB, "b", &S::chGradStartColour, 100, 0, 100),
    C(&S::chGradStartA, "a", &S::chGradStartColour, 100, 0, 100),
    G(&S::chGradEnd, "end", &S::chGradient),
    L(&S::chGradEndX, "x", &S::chGradEnd, 0),
    L(&S::chGradEndY, "y", &S::chGradEnd, 0),
    G(&S::chGradEndColour, "colour", &S::chGradEnd),
    C(&S::chGradEndR, "r", &S::chGradEndColour, 100, 0, 100),
    C(&S::chGradEndG, "g", &S::chGradEndColour, 100, 0, 100),
    C(&S::chGradEndB, "b", &S::chGradEndColour, 100, 0, 100),
    C(&S::chGradEndA, "a", &S::chGradEndColour, 100, 0, 100),
    G(&S::chColour1, "colour1", R),
    C(&S::chColour1R, "r", &S::chColour1, 100, 0, 100),
    C(&S::chColour1G, "g", &S::chColour1, 100, 0, 100),
    C(&S::chColour1B, "b", &S::chColour1, 100, 0, 100),
    G(&S::chColour2, "colour2", R),
    C(&S::chColour2R, "r", &S::chColour2, 100, 0, 100),
    C(&S::chColour2G, "g", &S::chColour2, 100, 0, 100),
    C(&S::chColour2B, "b", &S::chColour2, 100, 0, 100),
    G(&S::chColour3, "colour3", R),
    C(&S::chColour3R, "r", &S::chColour3, 100, 0, 100),
    C(&S::chColour3G, "g", &S::chColour3, 100, 0, 100),
    C(&S::chColour3B, "b", &S::chColour3, 100, 0, 100),
    G(&S::chShape, "shape", R),
    L(&S::chShapeN, "n", &S::chShape, 1),
    G(&S::chWireframe, "wireframe", R),
    L(&S::chWireWidth, "width", &S::chWireframe, 2),
    G(&S::chCutout, "cutout", R),
    G(&S::chEmboss, "emboss", &S::chCutout),
    C(&S::chEmbossOffset, "offset", &S::chEmboss, 2, 0, 10),
    C(&S::chEmbossLdir, "light dir", &S::chEmboss, 1, 0, 7),
    G(&S::chShadow, "shadow", &S::chCutout),
    L(&S::chShadShearX, "shear x", &S::chShadow, 0),
    L(&S::chShadShearY, "shear y", &S::chShadow, 0),
    L(&S::chShadScaleX, "scale x", &S::chShadow, 1),
    L(&S::chShadScaleY, "scale y", &S::chShadow, 1),
    C(&S::chShadSoftness, "softness", &S::chShadow, 0, 0, 200),
    C(&S::chShadColour, "colour", &S::chShadow, 100, 0, 100),
    G(&S::chFill, "fill", R),
    C(&S::chFillRange, "range", &S::chFill, 50, 1, 256),
    C(&S::chFillSoftness, "softness", &S::chFill, 100, 0, 100),
    // The default 255 lies outside the clipping range and is kept as it is.
    G(&S::chMask, "mask", R),
    C(&S::chMaskA, "a", &S::chMask, 255, 0, 100),
    G(&S::chText, "text", R),
    C(&S::chTextSize, "size", &S::chText, 50, 1, 2000),
    C(&S::chTextKern, "kern", &S::chText, 0, -1000, 1000),
    C(&S::chTextItalic, "italic", &S::chText, 0, -60, 60),
};

// Links the nodes under their fathers in table order, then collapses the groups (the channel
// library collapses only nodes that have children). `make` gives each node.
template <typename Make>
void buildTree(PaintStroke* stroke, Make make) {
  // The slots are overwritten without being freed, so a stroke that already owns a tree must be
  // disposed of first. An unnamed stroke gets a root with an empty name.
  stroke->chRoot = ChAllocate(stroke->name ? stroke->name : "");
  for (const Node& n : kTree) {
    ChannelStruct* node = make(n);
    // Stored before the next row is handled, because that row may look this node up as its parent.
    stroke->*n.slot = node;
    ChSetFather(node, stroke->*n.parent);
  }
  for (const Node& n : kTree)
    if (n.group) ChSetCollapsed(stroke->*n.slot, 1);
}

// Brings the leaf's keys into line with a current value that has just been set, so callers must
// set the value first. With auto-key off and no key at the frame, the keys stay untouched and only
// the current value has changed.
void keyWritten(ChannelStruct* leaf) {
  if (!leaf) return;
  const float frame = paintGeometryFrameNumber;
  if (paintGeometryAutoKey == 1) {
    ChKey(leaf, frame, 1);
    return;
  }
  const int32_t index = ChGetKeyIndexFromFrame(leaf, frame);
  // The key is moved to the geometry frame itself, which replaces its value and also removes any
  // small offset from that frame.
  if (index >= 0) ChMoveKey(leaf, index, frame, ChGetCurrentValue(leaf));
}

}  // namespace

void p_allocateStrokeChannels(PaintStroke* stroke) {
  if (!stroke) return;
  buildTree(stroke, [](const Node& n) { return ChAllocate(n.name); });
}

void p_setStrokeChannelDefaults(PaintStroke* stroke) {
  if (!stroke) return;
  for (const Node& n : kTree)
    if (!n.group) ChSetDefaultValue(stroke->*n.slot, n.defaultValue);
}

void p_setStrokeChannelClipping(PaintStroke* stroke) {
  if (!stroke) return;
  for (const Node& n : kTree)
    if (n.clip) ChSetValueClipping(stroke->*n.slot, 1, n.minimum, n.maximum);
}

// Groups are allocated anew and only leaves are copied, as copying a group as well as its leaves
// would not fit the one-node-per-row linking. The source needs a built tree, since its leaf slots
// are passed on unchecked.
void p_copyStrokeChannels(PaintStroke* source, PaintStroke* destination) {
  if (!source || !destination) return;
  buildTree(destination, [source](const Node& n) {
    return n.group ? ChAllocate(n.name) : ChCopy(source->*n.slot);
  });
}

void p_disposeStrokeChannels(PaintStroke* stroke) {
  if (!stroke) return;
  // The channel editor may be on one of the stroke's channels (stepping through its shapes
  // puts it there): it is left on none rather than on freed memory.
  for (ChannelStruct* c = CeGetCurrentChannel(PaintChe); c; c = ChGetFather(c)) {
    // The walk climbs from the edited channel towards its top node, so comparing with the roots
    // finds a leaf at any depth. It must run before the disposals below, as it reads the fathers
    // of nodes they free.
    bool ours = c == stroke->chRoot || c == stroke->saved.channels;
    for (ChannelStruct* parked : stroke->parkedChannels) ours = ours || c == parked;
    if (ours) {
      CeSetCurrentChannel(PaintChe, nullptr);
      break;
    }
  }
  for (ChannelStruct*& parked : stroke->parkedChannels) ChDispose(&parked);
  // The root has no row in the table, so the loop below does not reach its slot; it is handed over
  // by address here.
  ChDispose(&stroke->chRoot);
  // The tree's nodes went with the root: clear their slots too.
  for (const Node& n : kTree) stroke->*n.slot = nullptr;
  ChDispose(&stroke->saved.channels);
}

// Each value is sampled from its channel at the geometry frame, so set that frame before calling.
// Empty slots are skipped.
void p_setCurrentColourCenterToStrokeChannelDefault(PaintStroke* stroke) {
  if (!stroke) return;
  ChannelStruct* leaves[] = {stroke->chCX,       stroke->chCY,       stroke->chColour1R,
                             stroke->chColour1G, stroke->chColour1B, stroke->chColour2R,
                             stroke->chColour2G, stroke->chColour2B, stroke->chColour3R,
                             stroke->chColour3G, stroke->chColour3B};
  for (ChannelStruct* leaf : leaves)
    if (leaf) ChSetDefaultValue(leaf, ChGetInterpolatedValue(leaf, paintGeometryFrameNumber));
}

void p_selectStrokeChannel(PaintStroke* list, int32_t selected, float version) {
  for (PaintStroke* s = list; s; s = s->next) {
    // Holds every leaf except the mask and text ones, plus a single group, the transform.
    ChannelStruct* always[] = {
        s->chTX,           s->chTY,           s->chSX,           s->chSY,
        s->chRZ,           s->chCX,           s->chCY,           s->chTransform,
        s->chBrushSize,    s->chBrushRate,    s->chBrushPressure, s->chBrushJitter,
        s->chBrushDirection, s->chBrushRoll,  s->chBrushColor,   s->chGradStartX,
        s->chGradStartY,   s->chGradStartR,   s->chGradStartG,   s->chGradStartB,
        s->chGradStartA,   s->chGradEndX,     s->chGradEndY,     s->chGradEndR,
        s->chGradEndG,     s->chGradEndB,     s->chGradEndA,     s->chColour1R,
        s->chColour1G,     s->chColour1B,     s->chColour2R,     s->chColour2G,
        s->chColour2B,     s->chColour3R,     s->chColour3G,     s->chColour3B,
        s->chShapeN,       s->chWireWidth,    s->chEmbossOffset, s->chEmbossLdir,
        s->chShadShearX,   s->chShadShearY,   s->chShadScaleX,   s->chShadScaleY,
        s->chShadSoftness, s->chShadColour,   s->chFillRange,    s->chFillSoftness};
    for (ChannelStruct* c : always) ChSetSelected(c, selected);
    // The test is strict: version 3.5 itself yields 0, even when selected is 1.
    const int32_t later = version > 3.5f ? selected : 0;
    for (ChannelStruct* c : {s->chMaskA, s->chTextSize, s->chTextKern, s->chTextItalic})
      ChSetSelected(c, later);
  }
}

ChannelStruct* p_makeAnimHier(PaintStroke* list, int32_t all) {
  if (!list) return nullptr;
  ChannelStruct* group = ChAllocate("geometry");
  if (!group) return nullptr;
  // The test is for exactly 1, both for all and for a stroke's selected flag. If no stroke
  // qualifies, the result is a group without children, not null.
  for (PaintStroke* s = list; s; s = s->next)
    if (all == 1 || s->selected == 1) ChSetFather(s->chRoot, group);
  return group;
}

void p_freeAnimHier(ChannelStruct** group) {
  if (!group || !*group) return;
  // The link must be cut before the dispose, which frees a node along with those below it and
  // would otherwise take the strokes' own roots.
  ChCutLink(*group);
  ChDispose(group);
}

void p_setStrokeChannelValue(ChannelStruct** slot, float value) {
  if (!slot || !*slot) return;
  ChSetValue(*slot, value);
  keyWritten(*slot);
}

void p_setStrokeChannelValues(ChannelStruct** slot1, ChannelStruct** slot2, ChannelStruct** slot3,
                              float value1, float value2, float value3) {
  ChannelStruct** slots[] = {slot1, slot2, slot3};
  const float values[] = {value1, value2, value3};
  // All three values are set before the first leaf is keyed. A missing slot is passed over without
  // affecting the other two.
  for (int i = 0; i < 3; ++i)
    if (slots[i] && *slots[i]) ChSetValue(*slots[i], values[i]);
  for (ChannelStruct** slot : slots)
    if (slot) keyWritten(*slot);
}

void p_setStrokeChannelColour(ChannelStruct** slot1, ChannelStruct** slot2, ChannelStruct** slot3,
                              uint32_t colour) {
  // Maps a byte from 0-255 to 0-100, the clipping range of the colour leaves. The word 0x0000FF80
  // gives red 128 / 2.55, about 50.2, green 255 / 2.55 = 100 and blue 0. Bits 24-31 are ignored.
  auto percent = [colour](int shift) { return float(double((colour >> shift) & 0xFF) / 2.55); };
  p_setStrokeChannelValues(slot1, slot2, slot3, percent(0), percent(8), percent(16));
}
