/*
 * Builds, edits, resets, copies and compares colour correction records whose animatable values
 * live in channel trees. CorrAllocate makes a correction tree and a separate curves tree, then
 * stores pointers to their channels in the record so that accessors reach a leaf without a search.
 * An animated setter looks up its leaf through a range-checking helper and hands it to KeyedSet;
 * the matching getter takes the same lookup into ValueOr. Flags, range, crop and rewire are plain
 * fields with no keys, so resets, copies and comparisons treat them apart from the trees. Records
 * share a scratch record for motion comparison and a global frame size.
 */
#include "colour/corr.h"

#include <cstdlib>
#include <cstring>
#include <new>

int32_t CorrCurrentWidth = -1;
int32_t CorrCurrentHeight = -1;

namespace {

// Compared against a record at another frame by CorrCompareMotionValues; made on first use
// and kept.
Correction* CorrTemp = nullptr;

// Indexed like CorrLayer::colour, so the order here decides which group the one-based colour
// arguments reach: colour 1 becomes index 0, "red".
const char* const ColourGroupNames[3] = {"red", "green", "blue"};
const char* const HistChannelNames[4] = {"luminance", "red", "green", "blue"};
// The position is the second index of CorrLayer::levels and the "which" of LevelsChannel.
// BuildLayer also relies on the two maxima standing at 1 and 3 when it picks defaults.
const char* const LevelsNames[4] = {"min_input", "max_input", "min_output", "max_output"};

// Name and two colours of one tone curve, as red, green, blue from 0 to 255: one for normal
// drawing and one for when the curve is selected.
struct CurveColours {
  const char* name;
  int draw[3];
  int selected[3];
};
// Entry i describes Correction::curve[i]. Luminance has to stay first, because
// CorrComputeCurveLuts takes curve[0] as the shared curve and curve[1] to curve[3] as the colours.
const CurveColours CurveTable[4] = {
    {"luminance", {0, 0, 0}, {255, 255, 255}},
    {"red", {255, 100, 100}, {255, 0, 0}},
    {"green", {100, 255, 100}, {0, 255, 0}},
    {"blue", {100, 100, 255}, {0, 0, 255}},
};

// Makes the channels of a tree, remembering whether any allocation failed so that the
// record is given up as a whole.
struct TreeBuilder {
  // Once set it stays set, so CorrAllocate can make a run of channels and test for failure
  // afterwards instead of after each one.
  bool failed = false;

  ChannelStruct* node(ChannelStruct* parent, const char* name) {
    ChannelStruct* channel = ChAllocate(name);
    if (!channel) {
      failed = true;
      return nullptr;
    }
    // A null parent is passed for the two tree roots, "correction" and "curves".
    ChSetFather(channel, parent);
    return channel;
  }

  // A leaf with its default and, when minimum < maximum, its value clipping.
  ChannelStruct* leaf(ChannelStruct* parent, const char* name, float minimum, float maximum,
                      float defaultValue) {
    ChannelStruct* channel = node(parent, name);
    if (!channel) return nullptr;
    if (minimum < maximum) ChSetValueClipping(channel, 1, minimum, maximum);
    // This records the default. The step that brings the finished tree to its defaults is the
    // ChResetToDefault at the end of CorrAllocate.
    ChSetDefaultValue(channel, defaultValue);
    return channel;
  }
};

constexpr float NoClip = 0.0f;  // minimum and maximum equal: no value clipping

// Fills one layer's pointers while creating the channels under its group. The four layers get the
// same channels, so code can loop over them without special cases; the master differs just in
// showing its hue shift.
void BuildLayer(TreeBuilder& b, ChannelStruct* group, CorrLayer& layer, bool master) {
  layer.hueShift = b.leaf(group, "hue_shift", NoClip, NoClip, 0);
  // The leaf exists in the other layers too but is hidden there, and CorrCompareHueShift looks at
  // layer 0 alone.
  if (!master) ChSetHidden(layer.hueShift, 1);
  layer.saturation = b.leaf(group, "saturation", -1000, 1000, 100);
  layer.hueBalance = b.leaf(group, "hue_balance", NoClip, NoClip, 0);
  layer.gainBalance = b.leaf(group, "gain_balance", 0, 100, 0);
  for (int i = 0; i < 3; ++i) {
    CorrColourChannels& colour = layer.colour[i];
    colour.group = b.node(group, ColourGroupNames[i]);
    // The lower limit of 0.01 keeps gamma above zero.
    colour.gamma = b.leaf(colour.group, "gamma", 0.01f, 10, 1);
    colour.gain = b.leaf(colour.group, "gain", 0, 1000, 100);
    colour.offset = b.leaf(colour.group, "offset", -256, 256, 0);
  }
  layer.gamma = b.leaf(group, "gamma", 0.01f, 10, 1);
  layer.contrast = b.leaf(group, "contrast", 0, 1000, 100);
  layer.gain = b.leaf(group, "gain", 0, 1000, 100);
  layer.offset = b.leaf(group, "offset", -256, 256, 0);
  layer.histogram = b.node(group, "histogram");
  for (int i = 0; i < 4; ++i) {
    layer.histChannel[i] = b.node(layer.histogram, HistChannelNames[i]);
    for (int j = 0; j < 4; ++j) {
      // Indices 1 and 3 are max_input and max_output, so a new channel maps 0..255 onto 0..255:
      // min_input 0, max_input 255, min_output 0, max_output 255.
      const float defaultValue = (j == 1 || j == 3) ? 255.0f : 0.0f;
      layer.levels[i][j] = b.leaf(layer.histChannel[i], LevelsNames[j], 0, 255, defaultValue);
    }
  }
  layer.histCurrentChannel = 0;
}

// The plain settings a reset and a fresh record share.
void ClearFlags(Correction* c) {
  // CorrResetBasics calls this as well, so a reset of the basics also clears suppression,
  // cropping, matte inversion and rewiring. A field added here is affected by both resets.
  c->negative = 0;
  c->monochrome = 0;
  for (int32_t& s : c->suppress) s = 0;
  c->cropBox = 0;
  c->cropLeft = c->cropRight = c->cropBottom = c->cropTop = 0;
  c->invertMatte = 0;
  // Each output takes its own source channel: red from 0, green from 1, blue from 2.
  c->rewire[0] = 0;
  c->rewire[1] = 1;
  c->rewire[2] = 2;
}

void ResetRange(Correction* c) {
  c->blackPoint = 0;
  c->whitePoint = 255;
  c->blackSlope = -0.01f;
  c->whiteSlope = 0.01f;
}

// Carries over what lies outside the correction tree: the plain settings and the contents of the
// curves tree. Both copy functions end here, so a new plain setting has to be added here, and in
// CompareGroup if it should count as a difference. Name, auto key, frame and layer are left to the
// caller.
void CopySettings(const Correction* s, Correction* d) {
  d->negative = s->negative;
  d->monochrome = s->monochrome;
  for (int i = 0; i < 6; ++i) d->suppress[i] = s->suppress[i];
  d->blackPoint = s->blackPoint;
  d->whitePoint = s->whitePoint;
  d->blackSlope = s->blackSlope;
  d->whiteSlope = s->whiteSlope;
  d->cropBox = s->cropBox;
  d->cropLeft = s->cropLeft;
  d->cropRight = s->cropRight;
  d->cropBottom = s->cropBottom;
  d->cropTop = s->cropTop;
  d->invertMatte = s->invertMatte;
  for (int i = 0; i < 3; ++i) d->rewire[i] = s->rewire[i];
  ChCopyInnars(s->curves, d->curves);
}

bool ValidLayer(int32_t layer) { return layer >= 0 && layer < CorrLayerCount; }
bool ValidIndex(int32_t index, int32_t count) { return index >= 0 && index < count; }

// The channel a layer-only accessor reaches; null for a null record or a layer out of range.
using LayerLeaf = ChannelStruct* CorrLayer::*;
// The pointer to member selects which leaf to return, so one range check serves all the layer-wide
// accessors. The null result makes KeyedSet do nothing and ValueOr give its fallback.
ChannelStruct* LayerChannel(Correction* c, int32_t layer, LayerLeaf leaf) {
  if (!c || !ValidLayer(layer)) return nullptr;
  return c->layer[layer].*leaf;
}

// A colour group's leaf; colour 1 red, 2 green, 3 blue.
using ColourLeaf = ChannelStruct* CorrColourChannels::*;
ChannelStruct* ColourChannel(Correction* c, int32_t layer, int32_t colour, ColourLeaf leaf) {
  if (!c || !ValidLayer(layer) || colour < 1 || colour > 3) return nullptr;
  // Colours count from 1 but the array from 0: blue, 3, is colour[2]. A colour of 0 has been
  // refused above.
  return c->layer[layer].colour[colour - 1].*leaf;
}

// A levels leaf: which is 0 min_input, 1 max_input, 2 min_output, 3 max_output.
ChannelStruct* LevelsChannel(Correction* c, int32_t layer, int32_t channel, int which) {
  // The layer and channel come from callers and are checked here; "which" is not, as the accessors
  // in this file pass constants from 0 to 3.
  if (!c || !ValidLayer(layer) || !ValidIndex(channel, 4)) return nullptr;
  return c->layer[layer].levels[channel][which];
}

// Every animated setter: the frame is read first, the channel library clips the value, and
// auto key keys that leaf alone.
void KeyedSet(Correction* c, ChannelStruct* leaf, float value) {
  if (!c || !leaf) return;
  // Held in a local so that the key lands on the frame that was current on entry, even if
  // currentFrame changes while ChSetValue runs.
  const float frame = c->currentFrame;
  ChSetValue(leaf, value);
  if (c->autoKey) ChKey(leaf, frame, 1);
}

// The fallback stands for a missing leaf and need not match the leaf's default. Saturation starts
// at 100, for instance, while CorrGetSaturation falls back to 1.0 for a null record or a bad
// layer.
float ValueOr(ChannelStruct* leaf, float fallback) {
  return leaf ? ChGetCurrentValue(leaf) : fallback;
}

int32_t SameValues(ChannelStruct* a, ChannelStruct* b) { return ChCompareCurrentValues(a, b); }

// Every layer's channels that one comparison group names are equal.
template <typename Fn>
int32_t EveryLayer(Correction* a, Correction* b, Fn&& same) {
  // Stops at the first layer that differs. Callers must pass two non-null records;
  // CorrCompareCurrentValues checks that before any comparison starts.
  for (int i = 0; i < CorrLayerCount; ++i) {
    if (!same(a->layer[i], b->layer[i])) return 0;
  }
  return 1;
}

// Returns 1 for equal and 0 for different. The groups overlap in no fixed way with the resets:
// basics here includes the histogram but not saturation or hue shift, while CorrResetBasics does
// the reverse.
int32_t CompareGroup(Correction* a, Correction* b, int32_t group) {
  switch (group) {
    case CorrCompareAll: {
      // The root comparison stands for the hue shift, basics, saturation and balance groups, whose
      // leaves are all in that tree. The list below adds just the groups stored outside it.
      if (!SameValues(a->root, b->root)) return 0;
      const int32_t rest[] = {CorrCompareSuppress, CorrCompareRange,     CorrCompareRewire,
                              CorrCompareCurves,   CorrCompareNegative,  CorrCompareCrop};
      for (int32_t g : rest) {
        // None of the listed groups is CorrCompareAll, so the recursion goes one level deep and
        // ends.
        if (!CompareGroup(a, b, g)) return 0;
      }
      return 1;
    }
    case CorrCompareHueShift:
      return SameValues(a->layer[0].hueShift, b->layer[0].hueShift);
    case CorrCompareBasics:
      return EveryLayer(a, b, [](const CorrLayer& x, const CorrLayer& y) {
        for (int i = 0; i < 3; ++i) {
          if (!SameValues(x.colour[i].group, y.colour[i].group)) return false;
        }
        return SameValues(x.gamma, y.gamma) && SameValues(x.contrast, y.contrast) &&
               SameValues(x.gain, y.gain) && SameValues(x.offset, y.offset) &&
               SameValues(x.histogram, y.histogram);
      });
    case CorrCompareSaturation:
      return EveryLayer(a, b, [](const CorrLayer& x, const CorrLayer& y) {
        return SameValues(x.saturation, y.saturation) != 0;
      });
    case CorrCompareBalance:
      return EveryLayer(a, b, [](const CorrLayer& x, const CorrLayer& y) {
        return SameValues(x.hueBalance, y.hueBalance) && SameValues(x.gainBalance, y.gainBalance);
      });
    case CorrCompareRange:
      // Slopes are compared exactly, without a tolerance, so values that differ by a rounding
      // error count as different.
      return a->blackPoint == b->blackPoint && a->whitePoint == b->whitePoint &&
             a->blackSlope == b->blackSlope && a->whiteSlope == b->whiteSlope;
    case CorrCompareSuppress:
      // The arrays hold int32_t without padding, so equal bytes mean equal values. Flags are
      // stored as given, which means that 1 and 2 compare as different although both are non-zero.
      return std::memcmp(a->suppress, b->suppress, sizeof a->suppress) == 0;
    case CorrCompareRewire:
      return std::memcmp(a->rewire, b->rewire, sizeof a->rewire) == 0;
    case CorrCompareCurves:
      return ChCompareChannels(a->curves, b->curves);
    case CorrCompareNegative:
      return a->negative == b->negative && a->monochrome == b->monochrome;
    case CorrCompareCrop:
      return a->cropBox == b->cropBox && a->cropLeft == b->cropLeft &&
             a->cropRight == b->cropRight && a->cropBottom == b->cropBottom &&
             a->cropTop == b->cropTop && a->invertMatte == b->invertMatte;
    default:
      // An unknown group has nothing to compare and therefore counts as equal.
      return 1;
  }
}

// A curve level rounded as the kernels expect: the integer part of value + 0.5.
uint16_t ThroughCurve(ChannelStruct* curve, uint16_t level) {
  // The curve's frame axis serves as the input level: level 64 asks for the curve's value at frame
  // 64. A result of 127.6 becomes 128.1 and is cut to 128. The 0..255 value clipping set in
  // CorrAllocate is what the curves are given to stay within the table range.
  return static_cast<uint16_t>(ChGetInterpolatedValue(curve, static_cast<float>(level)) + 0.5f);
}

}  // namespace

// ---- life cycle ----

Correction* CorrAllocate(const char* name) {
  // Value-initialisation sets all pointers to null and numbers to zero, so CorrDispose can be
  // called on a record that is only partly built.
  Correction* c = new (std::nothrow) Correction{};
  if (!c) return nullptr;
  // The record keeps its own copy, made by strdup and therefore released with free. A null name is
  // replaced first, since strdup needs a string to read.
  c->name = strdup(name ? name : "");
  c->autoKey = 1;
  c->currentFrame = 0.0f;
  c->currentLayer = 0;

  TreeBuilder b;
  c->root = b.node(nullptr, "correction");
  c->masterGroup = b.node(c->root, "master");
  c->highlightsGroup = b.node(c->root, "hightlights");  // the spelling files carry
  c->midtonesGroup = b.node(c->root, "midtones");
  c->shadowsGroup = b.node(c->root, "shadows");

  ClearFlags(c);
  ResetRange(c);

  c->curves = b.node(nullptr, "curves");
  for (int i = 0; i < 4; ++i) {
    c->curve[i] = b.node(c->curves, CurveTable[i].name);
    const int* d = CurveTable[i].draw;
    const int* s = CurveTable[i].selected;
    ChSetColour(c->curve[i], d[0], d[1], d[2]);
    ChSetSelectedColour(c->curve[i], s[0], s[1], s[2]);
  }
  // Tested before going on because the steps below work on the curves and groups just made. A
  // failed name copy gives up the record in the same way.
  if (b.failed || !c->name) {
    CorrDispose(&c);
    return nullptr;
  }
  // Both axes of a curve run from 0 to 255: the value is the output level and the frame is the
  // input level. The limits are set before CorrResetCurves places the end keys.
  ChSetValueClipping(c->curves, 1, 0, 255);
  ChSetFrameClipping(c->curves, 1, 0, 255);
  CorrResetCurves(c);

  // The order here is that of the layer index (master, shadows, midtones, highlights), not the
  // order in which the groups were added to the tree. Changing it would make layer arguments reach
  // the wrong group.
  ChannelStruct* const layerGroups[CorrLayerCount] = {c->masterGroup, c->shadowsGroup,
                                                      c->midtonesGroup, c->highlightsGroup};
  for (int i = 0; i < CorrLayerCount; ++i) BuildLayer(b, layerGroups[i], c->layer[i], i == 0);
  // The flag is tested again because BuildLayer allocates many more channels after the first test.
  if (b.failed) {
    CorrDispose(&c);
    return nullptr;
  }
  ChResetToDefault(c->root);
  // The recursive call comes first, so that the root can then be opened again while the groups
  // below it stay collapsed.
  ChSetCollapsedRec(c->root, 1);
  ChSetCollapsed(c->root, 0);
  return c;
}

void CorrDispose(Correction** correction) {
  if (!correction || !*correction) return;
  Correction* c = *correction;
  // The two roots own their trees, so the channel pointers in the layers and in curve[] are views
  // and are not disposed of one by one. The caller's pointer is cleared at the end, which makes a
  // second call with it harmless.
  std::free(c->name);
  ChDispose(&c->root);
  ChDispose(&c->curves);
  delete c;
  *correction = nullptr;
}

// ---- resets ----

void CorrReset(Correction* c) {
  if (!c) return;
  ChResetToDefault(c->root);
  ChClear(c->root);
  // The curves are a tree of their own, which the two calls on the root do not reach.
  CorrResetCurves(c);
  ClearFlags(c);
  ResetRange(c);
}

void CorrResetBasics(Correction* c) {
  if (!c) return;
  // Goes through the leaves one at a time instead of resetting the layer group, because the
  // balance and histogram channels have their own resets and must keep their values here.
  for (CorrLayer& layer : c->layer) {
    ChReset(layer.hueShift);
    ChReset(layer.saturation);
    for (CorrColourChannels& colour : layer.colour) ChReset(colour.group);
    ChReset(layer.gamma);
    ChReset(layer.contrast);
    ChReset(layer.gain);
    ChReset(layer.offset);
  }
  ClearFlags(c);
}

void CorrResetBalance(Correction* c) {
  if (!c) return;
  for (CorrLayer& layer : c->layer) {
    ChReset(layer.hueBalance);
    ChReset(layer.gainBalance);
  }
  // Called once after the loop, so the update callback on the root sees all four layers already
  // reset.
  ChCallUpdateCallback(c->root, c->currentFrame);
}

void CorrResetHistogram(Correction* c) {
  if (!c) return;
  for (CorrLayer& layer : c->layer) ChReset(layer.histogram);
  ChCallUpdateCallback(c->root, c->currentFrame);
}

void CorrResetCurves(Correction* c) {
  if (!c) return;
  // Old keys have to go first: the loop at the end takes key indices 0 and 1 to be the two end
  // keys, which holds only when no other keys remain.
  ChClear(c->curves);
  ChSetEaseInOut(c->curves, 0);
  ChSetInterpType(c->curves, ChInterpHermite);
  // Value and key are set on the group and apply to the four curves below it. The result is a key
  // of value 0 at frame 0 and one of value 255 at frame 255, so an input level such as 100 comes
  // out as 100.
  ChSetValue(c->curves, 0);
  ChKey(c->curves, 0, 1);
  ChSetValue(c->curves, 255);
  ChKey(c->curves, 255, 1);
  for (ChannelStruct* curve : c->curve) {
    // The locks keep both ends of the curve in place, so that it stays defined over the whole
    // 0..255 input range.
    ChKeySetDeleteLock(ChGetKeyFromIndex(curve, 0), 1);
    ChKeySetDeleteLock(ChGetKeyFromIndex(curve, 1), 1);
  }
}

// ---- copies and comparisons ----

void CorrCopyAllValues(Correction* source, Correction* destination) {
  // The destination keeps its name and its own channel pointers. Those pointers lead into its own
  // tree, so contents are copied between the trees; assigning the structs would leave the
  // destination pointing into the source.
  if (!source || !destination) return;
  destination->autoKey = source->autoKey;
  destination->currentFrame = source->currentFrame;
  destination->currentLayer = source->currentLayer;
  ChCopyInnars(source->root, destination->root);
  for (int i = 0; i < CorrLayerCount; ++i)
    destination->layer[i].histCurrentChannel = source->layer[i].histCurrentChannel;
  CopySettings(source, destination);
}

void CorrCopyCurrentValues(Correction* source, Correction* destination) {
  if (!source || !destination) return;
  // Takes over current values of the correction tree, whereas CorrCopyAllValues copies the tree's
  // contents. The destination's auto key, frame, layer and shown levels channels stay as they
  // were.
  ChCopyCurrentValues(source->root, destination->root);
  CopySettings(source, destination);
}

int32_t CorrCompareCurrentValues(Correction* a, Correction* b, int32_t group) {
  if (!a || !b) return 0;
  return CompareGroup(a, b, group);
}

int32_t CorrCompareMotionValues(Correction* c, float frameA, float frameB) {
  if (!c) return 0;
  // The scratch record is created once and reused by later calls. If it cannot be made the result
  // is 0, the same as for differing values.
  if (!CorrTemp) CorrTemp = CorrAllocate("temp");
  if (!CorrTemp) return 0;
  // Frame B is evaluated first and saved, then frame A, which leaves the record's tree at frame A
  // as callers expect. The plain settings are copied along, so they compare equal and a difference
  // comes from the animated values. The record's currentFrame field is not written here.
  ChUpdateMotion(c->root, frameB);
  CorrCopyCurrentValues(c, CorrTemp);
  ChUpdateMotion(c->root, frameA);
  return CorrCompareCurrentValues(c, CorrTemp, CorrCompareAll);
}

int32_t CorrComputeCurveLuts(Correction* c, uint16_t* lut) {
  if (!c || !lut) return 0;
  // The caller's buffer holds 3 * 256 = 768 entries: red from 0, green from 256, blue from 512. It
  // is both input and output, so it must be filled before the call, with each entry equal to its
  // index for a plain table.
  uint16_t* tables[3] = {lut, lut + CorrLutSize, lut + 2 * CorrLutSize};
  int32_t changed = 0;
  for (int i = 0; i < CorrLutSize; ++i) {
    for (int t = 0; t < 3; ++t) {
      uint16_t v = ThroughCurve(c->curve[t + 1], tables[t][i]);
      // The luminance curve works on the result of the colour curve. Swapping the two would give
      // other levels whenever the curves are not straight.
      v = ThroughCurve(c->curve[0], v);
      tables[t][i] = v;
      // The comparison is with the index, not with the entry's earlier value. An entry 10 that
      // came in as 20 and passes unchanged through identity curves still sets the result to 1.
      if (v != i) changed = 1;
    }
  }
  return changed;
}

void CorrSetCurrentResolution(int32_t width, int32_t height) {
  CorrCurrentWidth = width;
  CorrCurrentHeight = height;
}

// ---- channels ----

ChannelStruct* CorrGetChannel(Correction* c) { return c ? c->root : nullptr; }
ChannelStruct* CorrGetCurves(Correction* c) { return c ? c->curves : nullptr; }

ChannelStruct* CorrGetCurve(Correction* c, int32_t which) {
  if (!c || !ValidIndex(which, 4)) return nullptr;
  return c->curve[which];
}

// ---- plain settings ----

void CorrSetCurrentFrame(Correction* c, float frame) {
  // Just notes the frame that KeyedSet will key at. The tree is not evaluated, so the getters go
  // on returning the values it already had.
  if (c) c->currentFrame = frame;
}
float CorrGetCurrentFrame(Correction* c) { return c ? c->currentFrame : 0.0f; }

void CorrSetCurrentLayer(Correction* c, int32_t layer) {
  // Remembered for callers; the accessors here take their layer as an argument and do not consult
  // this field.
  if (c) c->currentLayer = layer;
}
int32_t CorrGetCurrentLayer(Correction* c) { return c ? c->currentLayer : 0; }

void CorrSetAutoKey(Correction* c, int32_t on) {
  if (c) c->autoKey = on;
}
int32_t CorrGetAutoKey(Correction* c) { return c ? c->autoKey : 0; }

void CorrSetHistCurrentChannel(Correction* c, int32_t layer, int32_t channel) {
  if (c && ValidLayer(layer)) c->layer[layer].histCurrentChannel = channel;
}
int32_t CorrGetHistCurrentChannel(Correction* c, int32_t layer) {
  return c && ValidLayer(layer) ? c->layer[layer].histCurrentChannel : 0;
}

void CorrSetRange(Correction* c, int32_t blackPoint, int32_t whitePoint, float blackSlope,
                  float whiteSlope) {
  if (!c) return;
  c->blackPoint = blackPoint;
  c->whitePoint = whitePoint;
  c->blackSlope = blackSlope;
  c->whiteSlope = whiteSlope;
}

void CorrGetRange(Correction* c, int32_t* blackPoint, int32_t* whitePoint, float* blackSlope,
                  float* whiteSlope) {
  // A null record leaves the outputs untouched, and a null output pointer is skipped, so a caller
  // can ask for some of the values only.
  if (!c) return;
  if (blackPoint) *blackPoint = c->blackPoint;
  if (whitePoint) *whitePoint = c->whitePoint;
  if (blackSlope) *blackSlope = c->blackSlope;
  if (whiteSlope) *whiteSlope = c->whiteSlope;
}

// ---- animated values ----

void CorrSetHueShift(Correction* c, int32_t layer, float value) {
  KeyedSet(c, LayerChannel(c, layer, &CorrLayer::hueShift), value);
}
float CorrGetHueShift(Correction* c, int32_t layer) {
  return ValueOr(LayerChannel(c, layer, &CorrLayer::hueShift), 0.0f);
}

void CorrSetSaturation(Correction* c, int32_t layer, float value) {
  KeyedSet(c, LayerChannel(c, layer, &CorrLayer::saturation), value);
}
float CorrGetSaturation(Correction* c, int32_t layer) {
  return ValueOr(LayerChannel(c, layer, &CorrLayer::saturation), 1.0f);
}

void CorrSetHueBalance(Correction* c, int32_t layer, float value) {
  KeyedSet(c, LayerChannel(c, layer, &CorrLayer::hueBalance), value);
}
float CorrGetHueBalance(Correction* c, int32_t layer) {
  return ValueOr(LayerChannel(c, layer, &CorrLayer::hueBalance), 0.0f);
}

void CorrSetGainBalance(Correction* c, int32_t layer, float value) {
  KeyedSet(c, LayerChannel(c, layer, &CorrLayer::gainBalance), value);
}
float CorrGetGainBalance(Correction* c, int32_t layer) {
  return ValueOr(LayerChannel(c, layer, &CorrLayer::gainBalance), 0.0f);
}

void CorrSetGammaRGB(Correction* c, int32_t layer, int32_t colour, float value) {
  KeyedSet(c, ColourChannel(c, layer, colour, &CorrColourChannels::gamma), value);
}
float CorrGetGammaRGB(Correction* c, int32_t layer, int32_t colour) {
  return ValueOr(ColourChannel(c, layer, colour, &CorrColourChannels::gamma), 1.0f);
}

void CorrSetGainRGB(Correction* c, int32_t layer, int32_t colour, float value) {
  KeyedSet(c, ColourChannel(c, layer, colour, &CorrColourChannels::gain), value);
}
float CorrGetGainRGB(Correction* c, int32_t layer, int32_t colour) {
  return ValueOr(ColourChannel(c, layer, colour, &CorrColourChannels::gain), 100.0f);
}

void CorrSetOffsetRGB(Correction* c, int32_t layer, int32_t colour, float value) {
  KeyedSet(c, ColourChannel(c, layer, colour, &CorrColourChannels::offset), value);
}
float CorrGetOffsetRGB(Correction* c, int32_t layer, int32_t colour) {
  return ValueOr(ColourChannel(c, layer, colour, &CorrColourChannels::offset), 0.0f);
}

void CorrSetGamma(Correction* c, int32_t layer, float value) {
  KeyedSet(c, LayerChannel(c, layer, &CorrLayer::gamma), value);
}
float CorrGetGamma(Correction* c, int32_t layer) {
  return ValueOr(LayerChannel(c, layer, &CorrLayer::gamma), 1.0f);
}

void CorrSetContrast(Correction* c, int32_t layer, float value) {
  KeyedSet(c, LayerChannel(c, layer, &CorrLayer::contrast), value);
}
float CorrGetContrast(Correction* c, int32_t layer) {
  return ValueOr(LayerChannel(c, layer, &CorrLayer::contrast), 0.0f);
}

void CorrSetBrightness(Correction* c, int32_t layer, float value) {
  KeyedSet(c, LayerChannel(c, layer, &CorrLayer::gain), value);
}
float CorrGetBrightness(Correction* c, int32_t layer) {
  return ValueOr(LayerChannel(c, layer, &CorrLayer::gain), 0.0f);
}

void CorrSetOffset(Correction* c, int32_t layer, float value) {
  KeyedSet(c, LayerChannel(c, layer, &CorrLayer::offset), value);
}
float CorrGetOffset(Correction* c, int32_t layer) {
  return ValueOr(LayerChannel(c, layer, &CorrLayer::offset), 0.0f);
}

void CorrSetHistMinInput(Correction* c, int32_t layer, int32_t channel, float value) {
  KeyedSet(c, LevelsChannel(c, layer, channel, 0), value);
}
float CorrGetHistMinInput(Correction* c, int32_t layer, int32_t channel) {
  return ValueOr(LevelsChannel(c, layer, channel, 0), 0.0f);
}

void CorrSetHistMaxInput(Correction* c, int32_t layer, int32_t channel, float value) {
  KeyedSet(c, LevelsChannel(c, layer, channel, 1), value);
}
float CorrGetHistMaxInput(Correction* c, int32_t layer, int32_t channel) {
  return ValueOr(LevelsChannel(c, layer, channel, 1), 0.0f);
}

void CorrSetHistMinOutput(Correction* c, int32_t layer, int32_t channel, float value) {
  KeyedSet(c, LevelsChannel(c, layer, channel, 2), value);
}
float CorrGetHistMinOutput(Correction* c, int32_t layer, int32_t channel) {
  return ValueOr(LevelsChannel(c, layer, channel, 2), 0.0f);
}

void CorrSetHistMaxOutput(Correction* c, int32_t layer, int32_t channel, float value) {
  KeyedSet(c, LevelsChannel(c, layer, channel, 3), value);
}
float CorrGetHistMaxOutput(Correction* c, int32_t layer, int32_t channel) {
  return ValueOr(LevelsChannel(c, layer, channel, 3), 0.0f);
}

void CorrGetHistMinMax(Correction* c, int32_t layer, int32_t channel, int32_t* minInput,
                       int32_t* maxInput, int32_t* minOutput, int32_t* maxOutput) {
  // The lookup serves as the argument check for all four levels, so the loop can then index the
  // array directly.
  if (!LevelsChannel(c, layer, channel, 0)) return;
  int32_t* out[4] = {minInput, maxInput, minOutput, maxOutput};
  for (int j = 0; j < 4; ++j) {
    // The levels are clipped to 0..255, so the truncation is always in range.
    if (out[j]) *out[j] = static_cast<int32_t>(ChGetCurrentValue(c->layer[layer].levels[channel][j]));
  }
}

// ---- flags and settings ----

void CorrSetNegative(Correction* c, int32_t on) {
  // Flags like this one are plain fields: auto key does not apply, and one value holds for all
  // frames.
  if (c) c->negative = on;
}
int32_t CorrGetNegative(Correction* c) { return c ? c->negative : 0; }

void CorrSetGrayScale(Correction* c, int32_t on) {
  // Shares the CorrCompareNegative group with the negative flag, so a change to either makes that
  // group differ.
  if (c) c->monochrome = on;
}
int32_t CorrGetGrayScale(Correction* c) { return c ? c->monochrome : 0; }

void CorrSetSuppress(Correction* c, int32_t which, int32_t on) {
  if (c && ValidIndex(which, 6)) c->suppress[which] = on;
}
int32_t CorrGetSuppress(Correction* c, int32_t which) {
  return c && ValidIndex(which, 6) ? c->suppress[which] : 0;
}

void CorrSetCropping(Correction* c, int32_t cropBox, int32_t left, int32_t right, int32_t bottom,
                     int32_t top) {
  if (!c) return;
  // The margins are stored even when the crop box flag is 0, so they survive while cropping is
  // switched off. Values are taken as given.
  c->cropBox = cropBox;
  c->cropLeft = left;
  c->cropRight = right;
  c->cropBottom = bottom;
  c->cropTop = top;
}

int32_t CorrGetCropping(Correction* c, int32_t* left, int32_t* right, int32_t* bottom, int32_t* top) {
  if (!c) return 0;
  if (left) *left = c->cropLeft;
  if (right) *right = c->cropRight;
  if (bottom) *bottom = c->cropBottom;
  if (top) *top = c->cropTop;
  return c->cropBox;
}

void CorrSetInvertMatte(Correction* c, int32_t on) {
  // Compared as part of the CorrCompareCrop group, together with the crop margins.
  if (c) c->invertMatte = on;
}
int32_t CorrGetInvertMatte(Correction* c) { return c ? c->invertMatte : 0; }

void CorrRenderSetRewire(Correction* c, int32_t red, int32_t green, int32_t blue) {
  if (!c) return;
  // The position is the output and the value is its source: red 2, green 1, blue 0 swaps red and
  // blue, and 0, 1, 2 leaves the channels as they are.
  c->rewire[0] = red;
  c->rewire[1] = green;
  c->rewire[2] = blue;
}

void CorrRenderGetRewire(Correction* c, int32_t* red, int32_t* green, int32_t* blue) {
  if (!c) return;
  if (red) *red = c->rewire[0];
  if (green) *green = c->rewire[1];
  if (blue) *blue = c->rewire[2];
}
