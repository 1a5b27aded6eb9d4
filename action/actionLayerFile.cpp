// The layer block of the setup files and the old ".layers" files that held the same block.
//
// A block is read into a scratch list first and given to the layers only when it was read to
// its end: a damaged block then leaves the layers as they were instead of half replaced.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include "action/actionLayer.h"
#include "channels/chIO.h"
#include "channels/channel_io.h"

namespace {

// The order is the token number the handlers dispatch on.
enum : int {
  KwLayerCount,
  KwLayer,
  KwFrontClipID,
  KwFrontClipUID,
  KwFrontClipName,
  KwFrontClipSlip,
  KwFrontLock,
  KwFrontMode,
  KwMatteClipID,
  KwMatteClipUID,
  KwMatteClipName,
  KwMatteClipSlip,
  KwMatteMode,
  KwBackClipSlip,
  KwFrameWidth,
  KwFrameHeight,
  KwPixelAspectRatio,
  KwCropMode,
  KwAnimation,
  KwEnd,
  KwLayerEnd,
};
const char* const Keywords[] = {
    "LayerCount", "Layer", "FrontClipID", "FrontClipUID", "FrontClipName", "FrontClipSlip", "FrontLock",
    "FrontMode", "MatteClipID", "MatteClipUID", "MatteClipName", "MatteClipSlip", "MatteMode",
    "BackClipSlip", "FrameWidth", "FrameHeight", "PixelAspectRatio", "CropMode", "Animation", "End",
    "LayerEnd", nullptr};

// The scratch list being read and the slot its layer rules fill.
ActionLayerList* Staged = nullptr;
ActionLayer* StagedSlot = nullptr;
bool StagedBackSlip = false;

// A quoted name of any length keeps its first 63 characters; only the end of the file fails.
int ReadName(FILE* file, char (&name)[ActionLayerClipNameSize]) {
  if (ChGetEscapedString(file, name)) return 1;
  return std::feof(file) || std::ferror(file) ? 0 : 1;
}

int ReadIdentity(FILE* file, c_PbUId& id) {
  int32_t rest[2];
  int32_t host;
  if (!ChGetUID(file, &host, rest)) return 0;
  id = c_PbUId{host, rest[0], rest[1]};
  return 1;
}

// Modes index the three-way menu rows; a value outside them is a damaged block. An old matte
// mode 3 stands for matte on.
bool ModeValid(int32_t mode) { return mode >= 0 && mode <= 2; }

int LayerRule(FILE* file, int index) {
  ActionLayer& layer = *StagedSlot;
  int32_t value = 0;
  switch (index) {
    case KwFrontClipID:
    case KwMatteClipID: {
      if (!ChGetLong(file, &value)) return -1;
      (index == KwFrontClipID ? layer.Front : layer.Matte).ClipID.host = value;
      return 0;
    }
    case KwFrontClipUID: return ReadIdentity(file, layer.Front.ClipID) ? 0 : -1;
    case KwMatteClipUID: return ReadIdentity(file, layer.Matte.ClipID) ? 0 : -1;
    case KwFrontClipName: return ReadName(file, layer.Front.ClipName) ? 0 : -1;
    case KwMatteClipName: return ReadName(file, layer.Matte.ClipName) ? 0 : -1;
    case KwFrontClipSlip: return ChGetInt(file, &layer.Front.Slip) ? 0 : -1;
    case KwMatteClipSlip: return ChGetInt(file, &layer.Matte.Slip) ? 0 : -1;
    case KwFrontLock:
      if (!ChGetInt(file, &value)) return -1;
      layer.Front.Lock = layer.Matte.Lock = value;
      return 0;
    case KwFrontMode:
      if (!ChGetInt(file, &value) || !ModeValid(value)) return -1;
      layer.FrontMode = value;
      return 0;
    case KwMatteMode:
      if (!ChGetInt(file, &value)) return -1;
      if (value == 3) value = 1;
      if (!ModeValid(value)) return -1;
      layer.MatteMode = value;
      return 0;
    case KwCropMode: {
      layer.CropDirty = 1;
      if (!ChGetBoolean(file, &value)) return -1;
      layer.CropMode = value;
      return 0;
    }
    case KwAnimation: return ChReadGroupAscii(file, layer.channel) ? 0 : -1;
    case KwEnd: return 1;
    default: return 0;  // the list's own keywords and those of older blocks
  }
}

int BlockRule(FILE* file, int index) {
  int32_t value = 0;
  switch (index) {
    case KwLayer:
      if (!ChGetInt(file, &value) || value < 1 || value > ActionLayerSlots) return -1;
      StagedSlot = &Staged->Layers[value - 1];
      return ChTokenParseFile(file, Keywords, LayerRule) ? 0 : -1;
    case KwBackClipSlip:
      if (!ChGetInt(file, &Staged->Back.Slip)) return -1;
      StagedBackSlip = true;
      return 0;
    case KwEnd:
    case KwLayerEnd: return 1;
    default: return 0;
  }
}

// Passes over the words up to "ActionLayerFileVersion", its number, the rest of its line and
// the creation date's line; 0 when the file ends first or the number is missing.
int ReadHeader(FILE* file) {
  while (!ChGetToken(file, "ActionLayerFileVersion"))
    if (std::feof(file) || std::ferror(file)) return 0;
  float version = 0;
  if (!ChGetFloat(file, &version)) return 0;
  ChGetLine(file);
  ChGetLine(file);
  return 1;
}

// What a read gives the list: every slot as a file read leaves it, with the values read.
void Commit(ActionLayerList* list, ActionLayerList* staged) {
  ActionLayerResetForRead(list);
  for (int16_t i = 0; i < ActionLayerSlots; ++i) {
    ActionLayer& to = list->Layers[i];
    const ActionLayer& from = staged->Layers[i];
    for (auto [t, f] : {std::pair{&to.Front, &from.Front}, std::pair{&to.Matte, &from.Matte}}) {
      t->ClipID = f->ClipID;
      std::memcpy(t->ClipName, f->ClipName, sizeof t->ClipName);
      t->Slip = f->Slip;
      t->Lock = f->Lock;
    }
    to.FrontMode = from.FrontMode;
    to.MatteMode = from.MatteMode;
    to.CropMode = from.CropMode;
    ChCopyInnarsNoCB(from.channel, to.channel);
  }
  if (StagedBackSlip) list->Back.Slip = staged->Back.Slip;
}

int32_t ReadBlock(FILE* file) {
  ActionLayerList* list = ActionLayers;
  if (!file || !list || !ReadHeader(file)) return 0;
  ActionLayerList* staged = ActionLayersAllocate();
  if (!staged) return 0;
  ActionLayerChannelsInit(staged);
  ActionLayerResetForRead(staged);
  Staged = staged;
  StagedSlot = nullptr;
  StagedBackSlip = false;
  const int32_t ok = ChTokenParseFile(file, Keywords, BlockRule);
  if (ok) Commit(list, staged);
  Staged = nullptr;
  StagedSlot = nullptr;
  ActionLayersDispose(&staged);
  return ok;
}

// The old file of a setup: its name and ".layers", refused when it does not fit.
bool OldPath(const char* setupName, char (&path)[ActionLayerPathSize]) {
  if (!setupName) return false;
  const int n = std::snprintf(path, sizeof path, "%s.layers", setupName);
  return n > 0 && n < int(sizeof path);
}

}  // namespace

// 0 when a channel could not be written: the channel writer leaves an empty block for a
// channel holding a number no reader takes, and every layer is still written.
int32_t ActionLayerSave(FILE* file) {
  ActionLayerList* list = ActionLayers;
  if (!file || !list) return 1;
  int32_t written = 1;
  ChSetIndentLevel(0);
  ChSetIndentOffset(0);
  ChPutCR(file);
  ChPutString(file, "#");
  ChPutString(file, "# layers");
  ChPutString(file, "#");
  ChPutStringToken(file, "ActionLayerFileVersion", "1.0");
  const std::time_t now = std::time(nullptr);
  char date[64];
  if (!ctime_r(&now, date)) std::strcpy(date, "\n");
  ChPutStringToken(file, "CreationDate", date);  // the date ends its own line
  ChPutIntToken(file, Keywords[KwBackClipSlip], list->Back.Slip);
  ChPutIntToken(file, Keywords[KwLayerCount], list->MaxLayers);
  ChPutCR(file);
  for (int16_t i = 0; i < list->MaxLayers; ++i) {
    ActionLayer& layer = list->Layers[i];
    ChSetIndentLevel(0);
    ChPutIntToken(file, Keywords[KwLayer], i + 1);
    ChSetIndentLevel(1);
    if (ActionLayerIsPresent(&layer)) {
      ChPutEscapedStringToken(file, Keywords[KwFrontClipName], layer.Front.ClipName);
      ChPutUIDToken(file, Keywords[KwFrontClipUID], layer.Front.ClipID.host, layer.Front.ClipID.seconds,
                    layer.Front.ClipID.microseconds);
      ChPutIntToken(file, Keywords[KwFrontClipSlip], layer.Front.Slip);
      ChPutIntToken(file, Keywords[KwFrontMode], layer.FrontMode);
      ChPutEscapedStringToken(file, Keywords[KwMatteClipName], layer.Matte.ClipName);
      ChPutUIDToken(file, Keywords[KwMatteClipUID], layer.Matte.ClipID.host, layer.Matte.ClipID.seconds,
                    layer.Matte.ClipID.microseconds);
      ChPutIntToken(file, Keywords[KwMatteClipSlip], layer.Matte.Slip);
      ChPutIntToken(file, Keywords[KwMatteMode], layer.MatteMode);
      ChPutIntToken(file, Keywords[KwFrontLock], layer.Front.Lock);
      ChPutBooleanToken(file, Keywords[KwCropMode], layer.CropMode);
      ChPutString(file, Keywords[KwAnimation]);
      ChSetIndentOffset(2);
      if (!ChSaveGroupAscii(file, layer.channel)) written = 0;
      ChSetIndentOffset(0);
      ChSetIndentLevel(1);
    }
    ChPutString(file, Keywords[KwEnd]);
  }
  ChSetIndentLevel(0);
  ChPutString(file, Keywords[KwLayerEnd]);
  ChSetIndentLevel(0);
  ChSetIndentOffset(0);
  return written;
}

int32_t ActionLayerRead(FILE* file) { return ReadBlock(file); }

// The block passed over word by word; a clip name is read whole, so that a name holding the
// word "LayerEnd" does not end the block early.
int32_t ActionLayerSkipRead(FILE* file) {
  if (!file || !ReadHeader(file)) return 0;
  char word[256];
  for (;;) {
    if (!ChGetString(file, word)) {
      if (std::feof(file) || std::ferror(file)) return 0;
      continue;  // a word longer than any keyword
    }
    if (std::strcmp(word, Keywords[KwLayerEnd]) == 0) return 1;
    if (std::strcmp(word, Keywords[KwFrontClipName]) == 0 || std::strcmp(word, Keywords[KwMatteClipName]) == 0) {
      char name[ActionLayerClipNameSize];
      if (!ReadName(file, name)) return 0;
    }
  }
}

int32_t ActionLayerReadOld(const char* setupName) {
  char path[ActionLayerPathSize];
  if (!OldPath(setupName, path)) return 0;
  FILE* file = std::fopen(path, "r");
  if (!file) return 0;
  const int32_t ok = ReadBlock(file);
  std::fclose(file);
  return ok;
}

void ActionLayerRemoveFileOld(const char* setupName) {
  char path[ActionLayerPathSize];
  if (OldPath(setupName, path)) std::remove(path);
}
