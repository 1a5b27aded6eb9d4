// The keyer and colour corrections a layer may carry, and the correction of the back clip,
// kept beside an Action setup in files of their owners' own formats: base.N.key (with the
// keyer's own base.N.key.Front.correct and base.N.key.Mask), base.N.Front.correct,
// base.N.Matte.correct and base.Back.correct, where base is the setup's path without its
// extension and N the layer's slot + 1. Also the resets that drop them.
//
// All work on the list ActionLayers points at and do nothing without one. Missing files are
// not faults: loading skips them and removal ignores them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t ActionLayerSetupPathSize = 1024;

// Which file of a layer ActionLayerSetupPath names.
enum ActionLayerSetupFile : int32_t {
  ActionLayerKeyerFile = 0,
  ActionLayerFrontCorrectFile = 1,
  ActionLayerMatteCorrectFile = 2,
  ActionLayerBackCorrectFile = 3,  // the slot is not used
};

// The file name into destination (ActionLayerSetupPathSize bytes); 0, with destination
// empty, when it does not fit or an argument is null.
int32_t ActionLayerSetupPath(char* destination, const char* base, ActionLayerSetupFile file, int16_t slot);

// The keyers of every present layer, each file given the library's permissions. The path of
// the first that could not be written, with errno set, or empty when all were.
std::string ActionLayerSaveKeyer(const char* base);
// Every usable slot whose keyer file exists gets a keyer (opened when it has none) loaded
// from it, present or not: a slot keeps it for when its clips are bound. A keyer opened for a
// file that then does not load is closed again; the correction loader does the same.
void ActionLayerLoadKeyer(const char* base);
// The keyer files of every usable slot and their companions.
void ActionLayerRemoveKeyer(const char* base);
// Every layer file a setup of that base name can have, in a fixed order: the back correction,
// then for each of the ActionLayerSlots slots the keyer (with the keyer's own companions) and
// the front and matte corrections. A name that would not fit a path buffer is left out.
std::vector<std::string> ActionLayerSetupFiles(const char* base);

// The back correction, then the front and matte corrections of every present layer; the path
// of the first that could not be written, with errno set, or empty when all were.
std::string ActionLayerSaveCorrect(const char* base);
// The back, front and matte corrections whose files exist, created when missing. A file that
// does not load leaves its correction as it was (none where there was none); the path of the
// first such file, or empty when all that exist loaded.
std::string ActionLayerLoadCorrect(const char* base);
void ActionLayerRemoveCorrect(const char* base);
// The keyer and correction files of every usable slot that the savers above do not write
// for the current list: no present layer, or no keyer, front or matte correction; the back
// correction's file without a back correction. What they do write replaces its file whole,
// so a save that fails on one keeps the previous save's file.
void ActionLayerRemoveUnsaved(const char* base);

// Drop the keyer, the front or the matte correction of a slot (every slot when i is
// negative), making the layer's frames read again without it; slots without one are left
// as they are.
void ActionKeyerResetSetup(int16_t i);
void ActionCorrectResetFrontSetup(int16_t i);
void ActionCorrectResetMatteSetup(int16_t i);
// Drops the back correction; the back frame is read again in every case.
void ActionCorrectResetBackSetup();
