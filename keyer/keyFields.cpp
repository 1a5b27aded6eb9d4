// The binding between the channel tree "Keyer" and the keyer menu's value fields: a node's
// client data is its field; fields reach leaves (keyed at the current frame with automatic
// keying), and channel changes reach the fields and decide what is recomputed.
#include <cstring>
#include <string>

#include "channels/chEdit.h"
#include "channels/channel.h"
#include "keyer/keyInstance.h"
#include "shell/menu_draw.h"

// Ties numeric records to channel nodes in both directions. An edited record is found again by
// walking the current instance's tree for the node whose client data is that record, and its
// number is set there. In the other direction a channel update interpolates the leaf, then
// compares channel values with the fields still held in KeyRows, rebuilds tables and raises
// KeyDirty flags. KeyCurrent selects the instance throughout, and without one the comparison and
// redraw do nothing.
ChannelStruct* KeyAddChannel(const char* name, ChannelStruct* father, void* field) {
  ChannelStruct* c = ChAllocate(name);
  if (father) ChSetFather(c, father);
  ChSetUpdateCallback(c, KeyChannelUpdate, field);
  // KeyFieldToChannel finds a node by this pointer, so a node without it cannot be reached from
  // its field.
  ChSetClientData(c, field);
  return c;
}

// The letter replaces the first character of the name rather than going before it: 'G' with "Red"
// gives "Ged". An empty name stays empty.
ChannelStruct* KeyAddLeaf(ChannelStruct* father, char letter, const char* name, void* field,
                          float minimum, float maximum) {
  std::string own = name;
  if (!own.empty()) own[0] = letter;
  ChannelStruct* c = KeyAddChannel(own.c_str(), father, field);
  ChSetValueClipping(c, 1, minimum, maximum);
  ChSetDefaultValue(c, 0.0f);
  return c;
}

// The value is set even without a current instance; only the key depends on one.
void KeyChannelSetValue(ChannelStruct* channel, float value) {
  ChSetValue(channel, value);
  if (KeyCurrent && KeyCurrent->autoKey) ChKey(channel, KeyCurrentFrame(), 1);
}

void KeyFieldToChannel(void* field, int32_t kind) {
  // A null field has to stop here, or it would match the first node that has null client data.
  if (!field || !KeyCurrent) return;
  ChannelStruct* top = CeGetTopLevelChannel(KeyCurrent->editor);
  int32_t depth = 0;
  for (ChannelStruct* c = top; c; c = ChGetNext(top, c, &depth)) {
    if (ChGetClientData(c) != field) continue;
    const NumericRecord* f = static_cast<const NumericRecord*>(field);
    // For kind 0x100 the pointer is a bare int32, not a record, so `f` may be dereferenced only
    // for the other kinds.
    const float value = kind == 0x400 ? f->FloatValue
                        : kind == 0x100 ? float(*static_cast<const int32_t*>(field))
                                        : float(f->Value);
    KeyChannelSetValue(c, value);
    // The first match in walk order ends the search, so a field shared by two nodes sets only the
    // earlier one.
    return;
  }
}

void KeyIntFieldToChannel(void* field) { KeyFieldToChannel(field, 0x200); }

void KeySetIntField(NumericRecord* field, float value) {
  if (!field) return;
  // Stored before the call because the channel's value is read back from the record; the cast
  // drops the fraction, so 2.9 becomes 2 and -2.9 becomes -2.
  field->Value = int32_t(value);
  KeyIntFieldToChannel(field);
}

float KeyFieldStep(ChannelStruct* channel, int32_t kind) {
  const auto* f = static_cast<const NumericRecord*>(ChGetClientData(channel));
  // Other kinds, such as the bare integers of 0x100, have no record to take a step from.
  if (!f || (kind != 0x200 && kind != 0x400)) return 1.0f;
  return f->Step;
}

void KeyChannelUpdate(ChannelStruct* channel, float frame) {
  if (channel && !ChIsGroup(channel)) ChSetValue(channel, ChGetInterpolatedValue(channel, frame));
  // Set even when the comparison below finds no difference, as when a value moves by less than a
  // whole unit.
  KeyDirty.matteStale = 1;
  KeyCheckChanges();
}

namespace {
int32_t Trunc(ChannelStruct* c) { return int32_t(ChGetCurrentValue(c)); }
// Compares whole numbers: a channel going from 12.0 to 12.9 still matches a field of 12.
bool Differs(ChannelStruct* c, const NumericRecord& f) { return Trunc(c) != f.Value; }

bool KeyChanged(const KeySpaceChannels& c, const KeySpaceState& s, const KeySpaceFields& f,
                const int32_t bytes[3]) {
  ChannelStruct* const keys[3] = {c.key1, c.key2, c.key3};
  ChannelStruct* const leaves[3][4] = {{c.lowTol1, c.highTol1, c.lowSoft1, c.highSoft1},
                                       {c.lowTol2, c.highTol2, c.lowSoft2, c.highSoft2},
                                       {c.lowTol3, c.highTol3, c.lowSoft3, c.highSoft3}};
  const int32_t flags[3] = {s.flag1, s.flag2, s.flag3};
  for (int i = 0; i < 3; ++i) {
    // A component whose flag is off is skipped with its tolerances and softness, so changes there
    // ask for no rebuild.
    if (!flags[i]) continue;
    // `bytes[i]` says which byte of the packed colour holds this key: with 2, 0x804020 is shifted
    // by 16 and gives 0x80, or 128.
    const int32_t shown = int32_t((f.keyColour >> (8 * bytes[i])) & 0xFF);
    if (int32_t(uint8_t(Trunc(keys[i]))) != shown) return true;
    const NumericRecord* fields[4] = {&f.lowTol[i], &f.highTol[i], &f.lowSoft[i], &f.highSoft[i]};
    for (int j = 0; j < 4; ++j)
      if (Differs(leaves[i][j], *fields[j])) return true;
  }
  return false;
}
}  // namespace

void KeyCheckChanges() {
  KeyStruct* k = KeyCurrent;
  if (!k) return;
  const KeyChannels& c = k->channels;
  KeyMenuValues& r = KeyRows;
  // These tests must all finish before KeyToMenus, since they look for fields that lag behind
  // their channels. A width behind a switch that is off does not count.
  const bool filter = k->keyInFilter && (Differs(c.keyInBlurWidth, r.filterWidth) ||
                                         Differs(c.keyInBlurHeight, r.filterHeight));
  const bool matte = (k->erodeOn && Differs(c.erodeWidth, r.erodeWidth)) ||
                     (k->shrinkOn && Differs(c.shrinkWidth, r.shrinkWidth)) || Differs(c.gain, r.gain) ||
                     Differs(c.lift, r.lift) || Differs(c.histoMinIn, r.histoMinIn) ||
                     Differs(c.histoMaxIn, r.histoMaxIn) || Differs(c.histoMinOut, r.histoMinOut) ||
                     Differs(c.histoMaxOut, r.histoMaxOut) ||
                     (k->matteFilter && (Differs(c.matteBlurWidth, r.matteFilterWidth) ||
                                         Differs(c.matteBlurHeight, r.matteFilterHeight)));
  bool key = false;
  // Only the selected key range is compared; a value outside 0 to 3 leaves `key` false.
  switch (k->keyRange) {
    case 0: key = KeyChanged(c.rgb, k->rgb, r.rgb, KeySpaceKeyBytes[0]); break;
    case 1: key = KeyChanged(c.yuv, k->yuv, r.yuv, KeySpaceKeyBytes[1]); break;
    case 2: key = KeyChanged(c.hls, k->hls, r.hls, KeySpaceKeyBytes[2]); break;
    case 3: key = Differs(c.softness, r.diffSoft); break;
    default: break;
  }
  const bool maskBlur = k->maskOn && k->maskFilter &&
                        (Differs(c.maskBlurWidth, r.maskFilterWidth) ||
                         Differs(c.maskBlurHeight, r.maskFilterHeight));
  if (float(Trunc(c.maskShapes)) != r.maskTiming.FloatValue) {
    KeyMaskShapeAtFrame();
    KeyDirty.maskStale = KeyDirty.outputsStale = 1;
  }
  KeyToMenus();
  // The filtered key-in feeds the conversion and that feeds the matte, so a new width makes all
  // three stale.
  if (filter) KeyDirty.filterStale = KeyDirty.keyInStale = KeyDirty.matteStale = 1;
  if (matte) {
    KeyBuildOutputLut();
    KeyDirty.matteStale = 1;
  }
  if (key) {
    KeyBuildLuts();
    KeyDirty.matteStale = 1;
  }
  // The mask blur leaves the matte's own flag alone: only the mask and the outputs are redone.
  if (maskBlur) {
    KeyMaskShapeAtFrame();
    KeyDirty.maskStale = KeyDirty.outputsStale = 1;
  }
}

void KeyFrameChanged() {
  KeyCheckChanges();
  if (!KeyCurrent) return;
  // The interpolation call names no lasso, so the mask's must be made current first.
  LassoSet(KeyCurrent->maskLasso);
  LassoKeyInterp(KeyCurrent->maskInterp);
  KeyMatteCurveNumbers();
}

// Redraws just the fields belonging to the menu now open, chosen by `setMenu` and `matteMenu`;
// combinations not listed redraw the frame field alone.
void KeyRefreshFields() {
  KeyStruct* k = KeyCurrent;
  if (!k) return;
  KeyMenuValues& r = KeyRows;
  const auto redraw = [](const void* field) { MenuUpdate(field, 0); };
  if (k->setMenu == 0) {
    redraw(&r.filterWidth);
    redraw(&r.filterHeight);
  } else if (k->setMenu == 1 && k->matteMenu == 0) {
    // The bounds keep `keyRange` a valid index into the three spaces.
    if (k->keyRange >= 0 && k->keyRange <= 2) {
      KeySpaceFields* spaces[3] = {&r.rgb, &r.yuv, &r.hls};
      KeySpaceFields& s = *spaces[k->keyRange];
      for (NumericRecord* group : {s.lowTol, s.highTol, s.lowSoft, s.highSoft})
        for (int i = 0; i < 3; ++i) redraw(&group[i]);
      redraw(&s.keyColour);
    } else if (k->keyRange == 3) {
      redraw(&r.diffSoft);
    }
  } else if (k->setMenu == 1 && k->matteMenu == 1) {
    for (const NumericRecord* f : {&r.erodeWidth, &r.shrinkWidth, &r.matteFilterWidth, &r.matteFilterHeight,
                                   &r.histoMinIn, &r.histoMaxIn, &r.histoMinOut, &r.histoMaxOut})
      redraw(f);
  } else if (k->setMenu == 1 && k->matteMenu == 3) {
    redraw(&r.maskFilterWidth);
    redraw(&r.maskFilterHeight);
  } else if (k->setMenu == 3) {
    redraw(reinterpret_cast<const void*>(&KeyChEditDisplay));
  }
  redraw(&r.frame);
}
