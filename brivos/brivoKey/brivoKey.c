/* Key: the front clip's pixels whose colour lies inside a box of RGB or YUV ranges replaced by
 * the back clip's. The ranges are typed or grown by sampling the front image in the module's
 * viewer; with Init on, the next sample sets both ends of all three ranges. */
#include <stddef.h>
#include <string.h>

#include "brivos/state.h"
#include "pluginhost/brivo.h"

/* Picks for each pixel either Buffers[0] or Buffers[1] and writes the choice to Buffers[4]; in YUV
   mode Buffers[2] and Buffers[3] hold the two frames converted. The control values are the shared
   state: the state file, viewer samples and the reset all write them, and BrivoProcess reads them
   afresh on each call. key_type says which box is in force for both rendering and sampling, and is
   set at initialisation and by the two colour space toggles. A callback that changes what is keyed
   returns a new rendering, or NULL when there is nothing new to show. */
void* KeySwapGUIValue6(int32_t reason, BrivoInfoStruct info);
void* KeySwapGUIValue9(int32_t reason, BrivoInfoStruct info);
void* KeyGenerateRGB(int32_t reason, BrivoInfoStruct info);
void* KeyGenerateYUV(int32_t reason, BrivoInfoStruct info);
void* KeyReset(int32_t reason, BrivoInfoStruct info);

#define RANGE(title, value, callback) {value, 0, 255, 1, 0, title, callback}

BrivoBooleanControl BrivoBoolean6 = {1, "RGB", KeySwapGUIValue6};
BrivoBooleanControl BrivoBoolean10 = {0, "YUV", KeySwapGUIValue9};
/* Init has no callback: switching it on changes nothing until the next sample, which switches it
   off again. */
BrivoBooleanControl BrivoBoolean7 = {0, "Init", NULL};  /* RGB */
BrivoBooleanControl BrivoBoolean11 = {0, "Init", NULL}; /* YUV */
/* Min starts at 255 and Max at 0, an empty range that no value can satisfy, so the result is the
   front clip until a range is opened. */
BrivoIntControl BrivoInt13 = RANGE("R Min %3d", 255, KeyGenerateRGB);
BrivoIntControl BrivoInt14 = RANGE("G Min %3d", 255, KeyGenerateRGB);
BrivoIntControl BrivoInt15 = RANGE("B Min %3d", 255, KeyGenerateRGB);
BrivoIntControl BrivoInt20 = RANGE("R Max %3d", 0, KeyGenerateRGB);
BrivoIntControl BrivoInt21 = RANGE("G Max %3d", 0, KeyGenerateRGB);
BrivoIntControl BrivoInt22 = RANGE("B Max %3d", 0, KeyGenerateRGB);
BrivoIntControl BrivoInt17 = RANGE("Y Min %3d", 255, KeyGenerateYUV);
BrivoIntControl BrivoInt18 = RANGE("U Min %3d", 255, KeyGenerateYUV);
BrivoIntControl BrivoInt19 = RANGE("V Min %3d", 255, KeyGenerateYUV);
BrivoIntControl BrivoInt24 = RANGE("Y Max %3d", 0, KeyGenerateYUV);
BrivoIntControl BrivoInt25 = RANGE("U Max %3d", 0, KeyGenerateYUV);
BrivoIntControl BrivoInt26 = RANGE("V Max %3d", 0, KeyGenerateYUV);
BrivoBooleanControl BrivoBoolean33 = {0, "  Reset", KeyReset};

/* Not part of State, so it has to be derived again from the toggles after a load. */
static int32_t key_type = 0; /* 0 RGB, 1 YUV */

/* The order here is the file's layout: four toggles of 1 byte and twelve values of 4 make 52
   bytes. Moving an entry makes existing files load into the wrong controls, and a total above
   BRIVO_STATE_MAX, 64, stops both reading and writing. */
static const BrivoStateField State[] = {
    BRIVO_STATE(BrivoBoolean6.value, 1),  BRIVO_STATE(BrivoBoolean7.value, 1),
    BRIVO_STATE(BrivoBoolean10.value, 1), BRIVO_STATE(BrivoBoolean11.value, 1),
    BRIVO_STATE_INT(BrivoInt13), BRIVO_STATE_INT(BrivoInt14),
    BRIVO_STATE_INT(BrivoInt15), BRIVO_STATE_INT(BrivoInt17),
    BRIVO_STATE_INT(BrivoInt18), BRIVO_STATE_INT(BrivoInt19),
    BRIVO_STATE_INT(BrivoInt20), BRIVO_STATE_INT(BrivoInt21),
    BRIVO_STATE_INT(BrivoInt22), BRIVO_STATE_INT(BrivoInt24),
    BRIVO_STATE_INT(BrivoInt25), BRIVO_STATE_INT(BrivoInt26)};
#define STATE_FIELDS ((int)(sizeof State / sizeof State[0]))

/* The three ranges of one colour space, first, second and third channel, with the slots of
 * their Min and Max controls. */
typedef struct KeyBox {
  BrivoIntControl* min[3];
  BrivoIntControl* max[3];
  int32_t minSlot[3], maxSlot[3];
} KeyBox;

static const KeyBox RGBBox = {{&BrivoInt13, &BrivoInt14, &BrivoInt15}, {&BrivoInt20, &BrivoInt21, &BrivoInt22},
                              {13, 14, 15}, {20, 21, 22}};
static const KeyBox YUVBox = {{&BrivoInt17, &BrivoInt18, &BrivoInt19}, {&BrivoInt24, &BrivoInt25, &BrivoInt26},
                              {17, 18, 19}, {24, 25, 26}};

/* Inside when each channel lies within its Min .. Max, tested Min then Max, channel by channel. */
static int inside(const KeyBox* box, int32_t a, int32_t b, int32_t c) {
  /* Both ends count as inside: with Min 100 and Max 120, 100 and 120 pass and 121 fails. A channel
     whose Min exceeds its Max rejects every pixel. */
  return a >= box->min[0]->value && a <= box->max[0]->value && b >= box->min[1]->value &&
         b <= box->max[1]->value && c >= box->min[2]->value && c <= box->max[2]->value;
}

/* If the file can't be read or holds a value out of range, the controls and key_type keep their
   initial values. RGB wins unless its toggle is off and the YUV one is on. */
int32_t BrivoInitialise(BrivoInfoStruct info) {
  /* The restored toggles decide the mode, so that a loaded state keys as it shows. */
  if (BrivoStateRead(info.SetupPath, State, STATE_FIELDS)) key_type = !BrivoBoolean6.value && BrivoBoolean10.value;
  return BRIVO_MODE_BOTH;
}

int32_t BrivoClips(void) { return 2; } /* front, back */

int32_t BrivoProcessStart(BrivoInfoStruct info) {
  memset(info.Buffers[4], 0, (size_t)info.FrameBytes);
  return 1;
}

void* BrivoProcess(BrivoInfoStruct info) {
  uint8_t* out = info.Buffers[4];
  const size_t bytes = (size_t)info.PixelCount * 3;
  if (key_type == 0) {
    const uint8_t* front = info.Buffers[0];
    const uint8_t* back = info.Buffers[1];
    for (size_t i = 0; i < bytes; i += 3) {
      /* Pixels are stored blue, green, red, so the red value tested against the first range is at
         i + 2. */
      const uint8_t* p = inside(&RGBBox, front[i + 2], front[i + 1], front[i]) ? back + i : front + i;
      out[i] = p[0], out[i + 1] = p[1], out[i + 2] = p[2];
    }
    return out;
  }
  if (key_type != 1) return NULL;
  /* Both frames are converted because the output mixes pixels of the two; it is then turned back
     to RGB in a single pass. */
  brivoToYUV(info.Buffers[0], info.Buffers[2]);
  brivoToYUV(info.Buffers[1], info.Buffers[3]);
  const uint8_t* front = info.Buffers[2];
  const uint8_t* back = info.Buffers[3];
  for (size_t i = 0; i < bytes; i += 3) {
    /* Y is byte 1, U byte 0, V byte 2. */
    const uint8_t* p = inside(&YUVBox, front[i + 1], front[i], front[i + 2]) ? back + i : front + i;
    out[i] = p[0], out[i + 1] = p[1], out[i + 2] = p[2];
  }
  /* Source and destination are the same buffer, so the keyed YUV pixels are replaced by their RGB
     form. */
  brivoFromYUV(out, out);
  return out;
}

void BrivoUnInitialise(BrivoInfoStruct info) { BrivoStateWrite(info.SetupPath, State, STATE_FIELDS); }

static void UpdateUserInterface(void) {
  static const int32_t slots[] = {6, 7, 10, 11, 13, 14, 15, 17, 18, 19, 20, 21, 22, 24, 25, 26, 33};
  for (size_t i = 0; i < sizeof slots / sizeof slots[0]; ++i) brivoControlUpdate(slots[i]);
}

/* One sample into `box`: with `init` on both ends of every range take it; otherwise each
 * range grows to it, Min first. 1 when a value changed. */
static int sample(const KeyBox* box, BrivoBooleanControl* init, const int32_t value[3], int update) {
  int changed = 0;
  if (init->value) {
    for (int c = 0; c < 3; ++c) {
      /* The comparison must come before the assignment below, or a change could never be seen. */
      changed |= box->min[c]->value != value[c] || box->max[c]->value != value[c];
      box->min[c]->value = box->max[c]->value = value[c];
    }
    /* Init serves one sample only; later ones grow the ranges. The full refresh that follows also
       shows the toggle going off. */
    init->value = 0;
    UpdateUserInterface();
    return changed;
  }
  for (int c = 0; c < 3; ++c) {
    /* One sample moves at most one end of a range. From the empty 255 .. 0, a first sample of 100
       lowers Min to 100 and a second one of 100 raises Max to 100; only then does the range hold
       100. */
    if (value[c] < box->min[c]->value) {
      box->min[c]->value = value[c];
      if (update) brivoControlUpdate(box->minSlot[c]);
      changed = 1;
    } else if (value[c] > box->max[c]->value) {
      box->max[c]->value = value[c];
      if (update) brivoControlUpdate(box->maxSlot[c]);
      changed = 1;
    }
  }
  return changed;
}

void* BrivoInteract(BrivoInfoStruct info, int32_t screenX, int32_t screenY, float pressure, float imageX, float imageY,
                    float zoom) {
  (void)screenX, (void)screenY, (void)zoom;
  /* Written as negated tests so that a NaN pressure or position is turned away too. */
  if (!(pressure > 0.0f)) return NULL;
  if (!(imageX >= 0.0f && imageX < (float)info.Width && imageY >= 0.0f && imageY < (float)info.Height)) return NULL;
  /* The position is cut down to whole pixels: at width 720, the point (10.7, 2.3) gives (2 * 720 +
     10) * 3 = 4350. */
  const size_t at = ((size_t)(int32_t)imageY * (size_t)info.Width + (size_t)(int32_t)imageX) * 3;
  if (at + 3 > (size_t)info.PixelCount * 3) return NULL;
  const uint8_t* p = info.Buffers[0] + at;
  int changed;
  if (key_type == 0) {
    const int32_t rgb[3] = {p[2], p[1], p[0]};
    changed = sample(&RGBBox, &BrivoBoolean7, rgb, 1);
  } else if (key_type == 1) {
    int32_t yuv[3];
    brivoRGBtoYUV(p[2], p[1], p[0], &yuv[0], &yuv[1], &yuv[2]);
    changed = sample(&YUVBox, &BrivoBoolean11, yuv, 0);
  } else {
    return NULL;
  }
  /* A drag calls this repeatedly, so the frame is rendered again only when a range really moved. */
  return changed ? BrivoProcess(info) : NULL;
}

void* KeyGenerateRGB(int32_t reason, BrivoInfoStruct info) {
  /* A YUV or RGB slider moved while its own toggle is off keeps its value but renders nothing. */
  if (!BrivoBoolean6.value) return NULL;
  return reason == 0 || reason == 1 ? BrivoProcess(info) : NULL;
}

void* KeyGenerateYUV(int32_t reason, BrivoInfoStruct info) {
  if (!BrivoBoolean10.value) return NULL;
  return reason == 0 || reason == 1 ? BrivoProcess(info) : NULL;
}

/* key_type must be set before KeyGenerateRGB is called, since the rendering it starts reads it. If
   the RGB toggle itself is now off, nothing is rendered. */
void* KeySwapGUIValue6(int32_t reason, BrivoInfoStruct info) {
  BrivoBoolean10.value = 0;
  brivoControlUpdate(10);
  key_type = 0;
  return KeyGenerateRGB(reason, info);
}

void* KeySwapGUIValue9(int32_t reason, BrivoInfoStruct info) {
  BrivoBoolean6.value = 0;
  brivoControlUpdate(6);
  key_type = 1;
  return KeyGenerateYUV(reason, info);
}

void* KeyReset(int32_t reason, BrivoInfoStruct info) {
  (void)reason;
  BrivoBoolean6.value = 1;
  BrivoBoolean10.value = BrivoBoolean7.value = BrivoBoolean11.value = 0;
  /* With the ranges of both colour spaces empty, neither mode takes a pixel from the back clip. */
  for (int c = 0; c < 3; ++c) {
    RGBBox.min[c]->value = YUVBox.min[c]->value = 255;
    RGBBox.max[c]->value = YUVBox.max[c]->value = 0;
  }
  void* shown = BrivoProcess(info);
  UpdateUserInterface();
  return shown;
}
