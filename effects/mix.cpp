/*
 * Takes a front and a back clip, hands them to the module framework through MixInfo and blends
 * their pictures by a share in percent. MixSelect and MixSame go on to process the clip at once,
 * while MixEdit stops after the setup with the animated curve in use. The framework calls back
 * through the function pointers in MixInfo: MixRender works out the shares and remembers them, and
 * MixCheck compares them with the curve to tell whether a frame must be rendered again.
 */
#include "effects/mix.h"

#include "channels/chEdit.h"
#include "channels/channel.h"
#include "effects/dissolve.h"
#include "effects/effects.h"
#include "zevezazave/frameGeometry.h"
#include "base/error.h"
#include "shell/menu_draw.h"

constexpr int ErrorNoSavedSelection = 331;
constexpr int16_t RolesFrontBackDestination = 35, RoleDestinationOnly = 32;

namespace {

ModuleInfoStruct mixRecord() {
  ModuleInfoStruct i;
  i.name = "MIX";
  i.display = 15;
  i.setMenu = 1;
  i.autoKey = 1;
  i.quick = 0;
  i.interpType = 1;
  i.extrapType = 0;
  i.render = MixRender;
  i.check = MixCheck;
  i.defaultKeys = MixSetDefaultKeys;
  i.reset = MixResetAll;
  return i;
}

// The shares of the last picture drawn, for the frame and its second field. Shares lie within
// 0..1, so -1 matches none and makes MixCheck ask for a render.
float rendered1 = -1.0f, rendered2 = -1.0f;

float mixValue(float frame) { return ChGetInterpolatedValue(MixChannel, frame); }

// The front and back clips and frames of the selection just made or restored.
void takeSelection() {
  MixInfo.clip[0] = FrontClipPtr;
  MixInfo.clip[1] = BackClipPtr;
  MixInfo.role[0] = &FrontClipPtr;
  MixInfo.role[1] = &BackClipPtr;
  MixInfo.frontFrame = FrontFrame;
  MixInfo.backFrame = BackFrame;
}

}  // namespace

ModuleInfoStruct MixInfo = mixRecord();
int32_t MixOperation = 0;
ChannelStruct* MixChannel = nullptr;
ModuleParamRecord MixParam = {{{.FloatValue = 50.0f}, {.FloatMin = 0.0f}, {.FloatMax = 100.0f}, 0.1f}, nullptr};
ModuleParamRecord MixQuickParam = {{{.FloatValue = 50.0f}, {.FloatMin = 0.0f}, {.FloatMax = 100.0f}, 0.1f}, nullptr};
ClipSet MixClipSet = {};
int32_t MixSameFlag = 0;
char MixName[1024] = "None";
char MixFileName[1024] = "";

// Can run again without allocating twice, but each run puts the curve back to its defaults. The
// channel must exist before MixChannelDefault, which would otherwise set no keys, and the backup
// comes last so that it holds those defaults.
void MixInit() {
  if (!MixInfo.channelEditor) MixInfo.channelEditor = CeAllocate();
  ModuleInit(&MixInfo, 3);
  if (!MixChannel) {
    MixChannel = ChAllocate("Mix");
    ChSetUpdateCallback(MixChannel, ModuleUpdateCallback, &MixParam);
    MixParam.channel = MixChannel;
    ChSetSelected(MixChannel, 1);
    CeAddChannel(MixInfo.channelEditor, MixChannel);
    CeSetTopLevelChannel(MixInfo.channelEditor, MixChannel);
  }
  MixChannelDefault();
  ModuleBackup(&MixInfo, 1);
}

void MixUnInit() {}

void MixChannelDefault() {
  MixInfo.interpType = 1;
  MixInfo.extrapType = 0;
  MixSetDefaultKeys(1);
}

// With `all` at 0 the curve is reset only if its channel is selected; the channel editor is
// refreshed either way, except in quick mode.
void MixSetDefaultKeys(int32_t all) {
  if (!MixChannel) return;
  if (all || ChGetSelected(MixChannel)) {
    ChClear(MixChannel);
    ChSetInterpType(MixChannel, MixInfo.interpType);
    ChSetExtrapType(MixChannel, MixInfo.extrapType);
    ChSetValue(MixChannel, 50.0f);
    ChKey(MixChannel, 1.0f, 1);
    ChSetValueClipping(MixChannel, 1, MixParam.numeric.FloatMin, MixParam.numeric.FloatMax);
    ChSetSelected(MixChannel, 1);
  }
  if (!MixInfo.quick && MixInfo.channelEditor) {
    CeFrameCanvas(MixInfo.channelEditor, 1);
    CeSetCurrentChannel(MixInfo.channelEditor, MixChannel);
  }
}

void MixResetAll(ModuleInfoStruct*) {
  MixOperation = 0;
  MixChannelDefault();
}

void MixSelect() {
  MixInfo.quick = 1;
  MixSameFlag = 0;
  ClipSet* set = ClipSelect(RolesFrontBackDestination, 6);
  if (!set) return;
  ClipSetSave(&MixClipSet);
  takeSelection();
  MixSetup();
  ModuleProcess();
}

// Leaves MixInfo.quick alone, so the share comes from the quick value or the curve, whichever the
// command before it chose.
void MixSame() {
  if (!MixClipSet.Valid) Error(ErrorNoSavedSelection);
  ClipSetFind(&MixClipSet);
  // Only a selection found again is one for the next Mix edit to work on.
  MixSameFlag = 1;
  takeSelection();
  if (!ClipSelect(RoleDestinationOnly, 1)) ErrorAbort();
  MixSetup();
  ModuleProcess();
}

void MixEdit() {
  // After a Mix same its clips are found again, not taken from the records it kept: one may
  // have been deleted since and its record freed.
  if (MixSameFlag) ClipSetFind(&MixClipSet);
  else ClipSetSave(&MixClipSet);
  takeSelection();
  if (!ClipSelect(RoleDestinationOnly, 1)) ErrorAbort();
  MixInfo.quick = 0;
  MixSetup();
}

void MixSetup() {
  if (!MixChannel) MixInit();
  ModuleSetup(&MixInfo);
  MixUpdate();
  ModuleBackup(&MixInfo, 1);
}

void MixUpdate() {
  // MixCheck does not compare MixOperation, so a change of operation alone would go unnoticed if
  // the old shares were kept.
  rendered1 = rendered2 = -1.0f;
  ModuleUpdateSetup(&MixInfo);
}

void MixRender(int32_t frame, int32_t draw) {
  ModuleInfoStruct& info = MixInfo;
  float m1 = 0, m2 = 0;
  if (info.quick) {
    m1 = m2 = MixQuickParam.numeric.FloatValue / 100.0f;
  } else {
    m1 = mixValue(float(frame)) / 100.0f;
    // The second field lies half a frame later: with the curve at 20 on frame 10 and 21 on 10.5,
    // m1 is 0.20 and m2 0.21. Without field mode both are 0.20.
    m2 = info.fieldMode ? mixValue(float(frame) + 0.5f) / 100.0f : m1;
    MixParam.numeric.FloatValue = m1 * 100.0f;
    MenuUpdate(&MixParam, 1);
  }
  // Without drawing, only the menu's value follows the frame; the remembered shares must still
  // describe the last picture drawn.
  if (!draw) return;
  DissolveMixPictures(info.buffer[0], info.buffer[1], info.result, m1, m2, int16_t(MixOperation));
  rendered1 = m1;
  rendered2 = m2;
}

int32_t MixCheck(int32_t frame) {
  if (frame != MixInfo.rendered) return 1;
  // The same division as in MixRender, so an unchanged curve gives exactly the same float and
  // needs no tolerance.
  if (mixValue(float(frame)) / 100.0f != rendered1) return 1;
  return MixInfo.fieldMode && mixValue(float(frame) + 0.5f) / 100.0f != rendered2 ? 1 : 0;
}
