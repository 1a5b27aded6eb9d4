// The per-layer keyer and colour-correction setup files of an Action setup, and their resets.
#include "action/actionLayerSetups.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "action/actionLayer.h"
#include "colour/colour.h"
#include "colour/corr.h"
#include "desktop/desktop.h"
#include "keyer/keyInstance.h"
#include "keyer/keyModule.h"
#include "shell/library.h"

namespace {

// Moves the keyers and colour corrections of the current ActionLayers list to and from separate
// files beside a setup, one file per slot and kind plus one for the shared back clip.
// ActionLayerSetupPath builds the file names for saving, loading, listing and removing, so these
// agree on where a slot's data lives. Savers and loaders carry on after a failure; the savers and
// the correction loader return the first path that failed, empty when none did. The resets drop
// the objects in memory and mark frames as unread, leaving the files alone.
constexpr const char* FrontName = "ActionFront";
constexpr const char* MatteName = "ActionMatte";
constexpr const char* BackName = "ActionBack";

// Opened read-only and closed at once.
bool Exists(const char* path) {
  // A file that exists but cannot be opened for reading counts as missing too, and the loaders
  // then skip it without reporting a failure.
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// The usable slots of the current list, 0 without one.
int16_t UsableSlots() { return ActionLayers != nullptr ? ActionLayers->MaxLayers : 0; }

// The slots a reset acts on: one in range, or all 100.
template <typename F>
void ForSlots(int16_t i, F f) {
  if (ActionLayers == nullptr) return;
  // A negative index reaches slots beyond MaxLayers as well, unlike the savers and loaders, which
  // stop at UsableSlots. An index of 100 or more does nothing.
  if (i < 0) {
    for (ActionLayer& layer : ActionLayers->Layers) f(layer);
  } else if (i < ActionLayerSlots) {
    f(ActionLayers->Layers[i]);
  }
}

// A correction file loaded into *correction, created under name when missing; false when the
// file is there but does not load. A file that does not load leaves the correction as it was,
// or none.
bool LoadCorrection(const char* path, Correction** correction, const char* name) {
  // Savers write a file only for a correction that exists, so a missing file is normal and counts
  // as success. The correction already in memory stays; nothing here clears it.
  if (!Exists(path)) return true;
  if (*correction) return ColourIndirectLoadSetupWhole(path, *correction) != 0;
  // The new correction is handed to the layer only after its file has loaded, so a failed load
  // leaves the pointer null instead of holding a default correction.
  Correction* made = CorrAllocate(name);
  if (made && ColourIndirectLoadSetup(path, made)) {
    *correction = made;
    return true;
  }
  CorrDispose(&made);
  return false;
}

// Keeps the first path that could not be written, and the errno of its failure.
void SaveCorrection(const char* base, ActionLayerSetupFile file, int16_t slot, Correction* correction,
                    std::string& failed, int& error) {
  char path[ActionLayerSetupPathSize];
  if (correction != nullptr && ActionLayerSetupPath(path, base, file, slot) &&
      !ColourIndirectSaveSetup(path, correction) && failed.empty()) {
    // Later files are still attempted after a failure, and their calls may change errno, so its
    // value is kept here for the caller to restore at the end.
    failed = path;
    error = errno;
  }
}

void RemoveFile(const char* base, ActionLayerSetupFile file, int16_t slot) {
  char path[ActionLayerSetupPathSize];
  if (ActionLayerSetupPath(path, base, file, slot)) std::remove(path);
}

// A slot's keyer file with the keyer's own companions, under the keyer file's name.
void RemoveKeyerFiles(const char* base, int16_t slot) {
  char path[ActionLayerSetupPathSize];
  // The companion names are derived from the keyer path, so without a valid path there is nothing
  // to remove.
  if (!ActionLayerSetupPath(path, base, ActionLayerKeyerFile, slot)) return;
  std::remove(path);
  for (const std::string& companion : {KeyFrontCompanion(path), KeyMaskCompanion(path)})
    if (!companion.empty()) std::remove(companion.c_str());
}

}  // namespace

// Slots count from 0 but file names from 1: base "shot" with slot 4 gives "shot.5.Front." and the
// colour extension for a front correction. The back file carries no number and ignores slot. On
// failure the result is 0 and a non-null destination holds an empty string.
int32_t ActionLayerSetupPath(char* destination, const char* base, ActionLayerSetupFile file, int16_t slot) {
  if (destination == nullptr) return 0;
  destination[0] = '\0';
  if (base == nullptr) return 0;
  const int number = slot + 1;
  // Stays -1 for a file kind outside the switch, which the length check below then refuses.
  int n = -1;
  switch (file) {
    case ActionLayerKeyerFile:
      n = std::snprintf(destination, ActionLayerSetupPathSize, "%s.%d.%s", base, number, KeyExtension);
      break;
    case ActionLayerFrontCorrectFile:
      n = std::snprintf(destination, ActionLayerSetupPathSize, "%s.%d.Front.%s", base, number, ColourExtension);
      break;
    case ActionLayerMatteCorrectFile:
      n = std::snprintf(destination, ActionLayerSetupPathSize, "%s.%d.Matte.%s", base, number, ColourExtension);
      break;
    case ActionLayerBackCorrectFile:
      n = std::snprintf(destination, ActionLayerSetupPathSize, "%s.Back.%s", base, ColourExtension);
      break;
  }
  // snprintf returns the length the whole name needs, so a value equal to the buffer size already
  // means a lost last character. A cut name is refused because it could match some other file,
  // which the removers would then delete.
  if (n < 0 || n >= ActionLayerSetupPathSize) {
    destination[0] = '\0';
    return 0;
  }
  return 1;
}

// Lists candidate names without looking at the disk or at the current layers. It covers all 100
// slots, so it can return up to 1 + 100 * (3 + 2) = 501 paths: the back file, then three files and
// at most two keyer companions per slot.
std::vector<std::string> ActionLayerSetupFiles(const char* base) {
  std::vector<std::string> files;
  char path[ActionLayerSetupPathSize];
  auto add = [&](ActionLayerSetupFile file, int16_t slot) {
    if (!ActionLayerSetupPath(path, base, file, slot)) return;
    files.emplace_back(path);
    if (file == ActionLayerKeyerFile)
      for (const std::string& companion : {KeyFrontCompanion(path), KeyMaskCompanion(path)})
        if (!companion.empty()) files.push_back(companion);
  };
  add(ActionLayerBackCorrectFile, 0);
  for (int16_t slot = 0; slot < ActionLayerSlots; ++slot)
    for (ActionLayerSetupFile file : {ActionLayerKeyerFile, ActionLayerFrontCorrectFile, ActionLayerMatteCorrectFile})
      add(file, slot);
  return files;
}

// ---- keyers ----

std::string ActionLayerSaveKeyer(const char* base) {
  char path[ActionLayerSetupPathSize];
  std::string failed;
  int error = 0;
  for (int16_t i = 0; i < UsableSlots(); ++i) {
    ActionLayer* layer = ActionLayerGetFromIndex(i);
    if (layer == nullptr || layer->Keyer == nullptr || !ActionLayerSetupPath(path, base, ActionLayerKeyerFile, i))
      continue;
    if (KeySaveSetup(layer->Keyer, path)) {
      LibrarySetPermissions(path);
    } else if (failed.empty()) {
      failed = path;
      error = errno;
    }
  }
  // Set last, because calls made for later slots can disturb errno. It is 0 when no save failed.
  errno = error;
  return failed;
}

void ActionLayerLoadKeyer(const char* base) {
  char path[ActionLayerSetupPathSize];
  for (int16_t i = 0; i < UsableSlots(); ++i) {
    // Taken by slot rather than by presence, since a setup's keyers may be loaded before the
    // layer's clips are bound.
    ActionLayer* layer = ActionLayerGetSlot(i);
    if (layer == nullptr || !ActionLayerSetupPath(path, base, ActionLayerKeyerFile, i) || !Exists(path)) continue;
    // Noted before KeyOpen fills the pointer, so that a failed load closes only a keyer opened
    // here and keeps one the layer already had.
    const bool created = layer->Keyer == nullptr;
    if (created) layer->Keyer = KeyOpen();
    // A file that does not load leaves no keyer behind where there was none: a default keyer
    // would key the layer's front.
    if (layer->Keyer != nullptr && !KeyLoadSetup(layer->Keyer, path) && created) KeyClose(&layer->Keyer);
  }
}

void ActionLayerRemoveKeyer(const char* base) {
  for (int16_t i = 0; i < UsableSlots(); ++i) RemoveKeyerFiles(base, i);
}

// ---- corrections ----

std::string ActionLayerSaveCorrect(const char* base) {
  std::string failed;
  int error = 0;
  if (ActionLayers == nullptr) return failed;
  SaveCorrection(base, ActionLayerBackCorrectFile, 0, ActionLayers->BackCorrection, failed, error);
  for (int16_t i = 0; i < UsableSlots(); ++i) {
    ActionLayer* layer = ActionLayerGetFromIndex(i);
    if (layer == nullptr) continue;
    SaveCorrection(base, ActionLayerFrontCorrectFile, i, layer->FrontCorrection, failed, error);
    SaveCorrection(base, ActionLayerMatteCorrectFile, i, layer->MatteCorrection, failed, error);
  }
  errno = error;
  return failed;
}

std::string ActionLayerLoadCorrect(const char* base) {
  std::string failed;
  if (ActionLayers == nullptr) return failed;
  char path[ActionLayerSetupPathSize];
  auto load = [&](ActionLayerSetupFile file, int16_t slot, Correction** correction, const char* name) {
    // The first failing path is kept and the remaining files are still loaded, so one damaged file
    // does not cost the other layers their corrections.
    if (ActionLayerSetupPath(path, base, file, slot) && !LoadCorrection(path, correction, name) && failed.empty())
      failed = path;
  };
  load(ActionLayerBackCorrectFile, 0, &ActionLayers->BackCorrection, BackName);
  for (int16_t i = 0; i < UsableSlots(); ++i) {
    ActionLayer* layer = ActionLayerGetSlot(i);
    if (layer == nullptr) continue;
    load(ActionLayerFrontCorrectFile, i, &layer->FrontCorrection, FrontName);
    load(ActionLayerMatteCorrectFile, i, &layer->MatteCorrection, MatteName);
  }
  return failed;
}

void ActionLayerRemoveCorrect(const char* base) {
  RemoveFile(base, ActionLayerBackCorrectFile, 0);
  for (int16_t i = 0; i < UsableSlots(); ++i) {
    RemoveFile(base, ActionLayerFrontCorrectFile, i);
    RemoveFile(base, ActionLayerMatteCorrectFile, i);
  }
}

// Removes the files of slots for which the savers have nothing to write; a leftover file would
// otherwise bring an old keyer or correction back at the next load. It judges by what is in
// memory, so a file whose saving failed is kept. Without a list only the back file is removed.
void ActionLayerRemoveUnsaved(const char* base) {
  if (ActionLayers == nullptr || ActionLayers->BackCorrection == nullptr)
    RemoveFile(base, ActionLayerBackCorrectFile, 0);
  for (int16_t i = 0; i < UsableSlots(); ++i) {
    const ActionLayer* layer = ActionLayerGetFromIndex(i);
    if (layer == nullptr || layer->Keyer == nullptr) RemoveKeyerFiles(base, i);
    if (layer == nullptr || layer->FrontCorrection == nullptr) RemoveFile(base, ActionLayerFrontCorrectFile, i);
    if (layer == nullptr || layer->MatteCorrection == nullptr) RemoveFile(base, ActionLayerMatteCorrectFile, i);
  }
}

// ---- resets ----

void ActionKeyerResetSetup(int16_t i) {
  ForSlots(i, [](ActionLayer& layer) {
    if (layer.Keyer == nullptr) return;
    KeyClose(&layer.Keyer);
    // Both frames are read again, now without the keyer.
    layer.Front.CurrentFrame = layer.Matte.CurrentFrame = -1;
    // AlphaChanged and both Dirty flags are raised as well, since the keyer's removal affects the
    // built picture and not just the frames read.
    layer.Front.Dirty = layer.Matte.Dirty = 1;
    layer.AlphaChanged = 1;
  });
}

void ActionCorrectResetFrontSetup(int16_t i) {
  ForSlots(i, [](ActionLayer& layer) {
    if (layer.FrontCorrection == nullptr) return;
    CorrDispose(&layer.FrontCorrection);
    // Both the module-wide frame number and the layer's own are set to -1. Slots without a
    // correction return earlier, so their frames are not read again for nothing.
    CurrentFrontFrame = -1;
    layer.Front.CurrentFrame = -1;
  });
}

void ActionCorrectResetMatteSetup(int16_t i) {
  ForSlots(i, [](ActionLayer& layer) {
    if (layer.MatteCorrection == nullptr) return;
    CorrDispose(&layer.MatteCorrection);
    // The matte correction also shapes the front's alpha, so the front is read again too.
    CurrentMatteFrame = -1;
    layer.Matte.CurrentFrame = layer.Front.CurrentFrame = -1;
  });
}

void ActionCorrectResetBackSetup() {
  if (ActionLayers == nullptr) return;
  CorrDispose(&ActionLayers->BackCorrection);
  CurrentBackFrame = -1;
  ActionLayers->Back.CurrentFrame = -1;
}
