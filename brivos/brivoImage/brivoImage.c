/* Image: one of four whole-frame operations through the host's services (box blur,
 * monochrome, negative, a rotation of the colour channels), chosen by four toggles that act
 * as radio buttons. */
#include <stddef.h>
#include <string.h>

#include "brivos/state.h"
#include "pluginhost/brivo.h"

/* Turns the input in buffer 0 into a result in buffer 1, for the host's processing and for the
   controls alike. A toggle's callback goes through choose, which clears the other toggles and then
   calls BrivoProcess; the two blur sliders reach it through KeyGenerateFrame. The control values
   are the state shared by all of these, read at initialisation and written back in
   BrivoUnInitialise. */
void* KeySwapGUIValue6(int32_t reason, BrivoInfoStruct info);
void* KeySwapGUIValue7(int32_t reason, BrivoInfoStruct info);
void* KeySwapGUIValue8(int32_t reason, BrivoInfoStruct info);
void* KeySwapGUIValue9(int32_t reason, BrivoInfoStruct info);
void* KeyGenerateFrame(int32_t reason, BrivoInfoStruct info);

BrivoBooleanControl BrivoBoolean6 = {1, "Blur", KeySwapGUIValue6};
BrivoBooleanControl BrivoBoolean7 = {0, "Monochrome", KeySwapGUIValue7};
BrivoBooleanControl BrivoBoolean8 = {0, "Negative", KeySwapGUIValue8};
BrivoBooleanControl BrivoBoolean9 = {0, "Rotate", KeySwapGUIValue9};
BrivoIntControl BrivoInt13 = {1, 1, 100, 1, 0, "Horizontal %3d", KeyGenerateFrame};
BrivoIntControl BrivoInt14 = {1, 1, 100, 1, 0, "Vertical   %3d", KeyGenerateFrame};

static const BrivoStateField State[] = {BRIVO_STATE(BrivoBoolean6.value, 1), BRIVO_STATE(BrivoBoolean7.value, 1),
                                        BRIVO_STATE(BrivoBoolean8.value, 1), BRIVO_STATE(BrivoBoolean9.value, 1),
                                        BRIVO_STATE_INT(BrivoInt13), BRIVO_STATE_INT(BrivoInt14)};
#define STATE_FIELDS ((int)(sizeof State / sizeof State[0]))

int32_t BrivoInitialise(BrivoInfoStruct info) {
  BrivoStateRead(info.SetupPath, State, STATE_FIELDS);
  return BRIVO_MODE_BOTH;
}

int32_t BrivoClips(void) { return 1; }

int32_t BrivoProcessStart(BrivoInfoStruct info) {
  memset(info.Buffers[1], 0, (size_t)info.FrameBytes);
  return 1;
}

void* BrivoProcess(BrivoInfoStruct info) {
  uint8_t** b = info.Buffers;
  brivoCursorBusy();
  /* The order of the tests settles a conflict: if the state read back has both BrivoBoolean6 and
     BrivoBoolean8 on, the blur runs and the negative is ignored. */
  if (BrivoBoolean6.value) {
    brivoBlur(b[0], b[1], BrivoInt13.value, BrivoInt14.value, 4); /* red, green and blue of 24-bit pixels */
  } else if (BrivoBoolean7.value) {
    brivoMonochrome(b[0], b[1]);
  } else if (BrivoBoolean8.value) {
    brivoNegative(b[0], b[1]);
  } else if (BrivoBoolean9.value) {
    brivoMessage("Mapping  R->G   G->B   B->R");
    brivoCopyBuffer(b[0], b[2]);
    /* Each channel moves up one place and the last wraps round, so channel values 10, 20, 30
       become 30, 10, 20. */
    brivoCopyChannel(b[2], 0, 24, b[1], 1, 24);
    brivoCopyChannel(b[2], 1, 24, b[1], 2, 24);
    brivoCopyChannel(b[2], 2, 24, b[1], 0, 24);
  } else {
    /* With every toggle off there is no picture to hand back, so the caller gets NULL instead of
       buffer 1. */
    return NULL;
  }
  return b[1];
}

void BrivoUnInitialise(BrivoInfoStruct info) { BrivoStateWrite(info.SetupPath, State, STATE_FIELDS); }

void* BrivoInteract(BrivoInfoStruct info, int32_t screenX, int32_t screenY, float pressure, float imageX, float imageY,
                    float zoom) {
  (void)info, (void)screenX, (void)screenY, (void)pressure, (void)imageX, (void)imageY, (void)zoom;
  return NULL;
}

/* The toggle of `slot` (6 .. 9) chosen: the other three off. */
static void* choose(int32_t slot, BrivoInfoStruct info) {
  /* The chosen toggle's own value is not set here; BrivoProcess acts on whatever it holds when the
     callback runs. */
  BrivoBooleanControl* toggles[4] = {&BrivoBoolean6, &BrivoBoolean7, &BrivoBoolean8, &BrivoBoolean9};
  for (int32_t s = 6; s <= 9; ++s)
    if (s != slot) {
      /* Slots count from 6 but the array from 0, so slot 8 is toggles[2]; the update call takes
         the slot number. */
      toggles[s - 6]->value = 0;
      brivoControlUpdate(s);
    }
  return BrivoProcess(info);
}

void* KeySwapGUIValue6(int32_t reason, BrivoInfoStruct info) {
  (void)reason;
  return choose(6, info);
}
void* KeySwapGUIValue7(int32_t reason, BrivoInfoStruct info) {
  (void)reason;
  return choose(7, info);
}
void* KeySwapGUIValue8(int32_t reason, BrivoInfoStruct info) {
  (void)reason;
  return choose(8, info);
}
void* KeySwapGUIValue9(int32_t reason, BrivoInfoStruct info) {
  (void)reason;
  return choose(9, info);
}

void* KeyGenerateFrame(int32_t reason, BrivoInfoStruct info) {
  /* Other reasons return NULL without processing, whereas the toggle callbacks ignore the reason
     and process every time. */
  return reason == 0 || reason == 1 ? BrivoProcess(info) : NULL;
}
