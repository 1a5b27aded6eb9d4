// The text setups of the 3D DVE and the layer composite as their modules load them: the
// settings, then the motion paths and the channel tree, rescaled to the frame size (which
// differs from the one seeds were saved at). A file whose settings are refused (it then goes to
// the old binary reader, which cannot take a file that starts as text) must leave the settings,
// paths and channels as they were; numeric settings stay within their fields' limits; a setup
// read is written out, read into a fresh state and written again, and both writings must be the
// same text.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "channels/chPath.h"
#include "channels/channel.h"
#include "desktop/desktop.h"
#include "tests/fuzz/fuzz.h"

struct FuzzModuleSetup {
  // What the module's target gives, once.
  std::vector<int32_t*> fields;                // the settings a setup stores
  std::vector<const NumericRecord*> limited;   // numeric settings with their limits
  ChannelStruct* tree = nullptr;               // the editor's channel tree
  std::vector<ChPathStruct*> paths;            // the motion paths
  std::function<int32_t(FILE*)> readSettings;  // 0 when the settings are refused
  std::function<void(FILE*)> readAnimation, writeSettings, writeAnimation;
  const char* scratchName = "fuzz.setup";

  // Takes the fresh state: the fields' values, a copy of the tree and the paths' dimensions.
  void keepFresh() {
    for (int32_t* f : fields) freshFields.push_back(*f);
    freshTree = ChCopy(tree);
    for (ChPathStruct* p : paths) freshDimensions.push_back(p->dimension);
  }

  void run(const uint8_t* data, size_t size) {
    fresh();
    // The fresh state as text, the same before every input.
    static const std::string before = state();
    if (!read(data, size)) {
      FuzzSame(before, state(), "a refused setup changed the state");
      return;
    }
    for (const NumericRecord* n : limited)
      if (n->Value < n->Min || n->Value > n->Max) FuzzFail("a setting outside its field's limits");
    const std::string first = written(), undated = state();
    fresh();
    if (!read(reinterpret_cast<const uint8_t*>(first.data()), first.size()))
      FuzzFail("a written setup does not read back");
    FuzzSame(undated, state(), "a setup read back writes another text");
  }

 private:
  std::vector<int32_t> freshFields, freshDimensions;
  ChannelStruct* freshTree = nullptr;

  void fresh() {
    for (size_t i = 0; i < fields.size(); ++i) *fields[i] = freshFields[i];
    ChCopyInnars(freshTree, tree);
    for (size_t i = 0; i < paths.size(); ++i) {
      ChPathClear(paths[i]);
      ChPathSetClosed(paths[i], 0);
      paths[i]->dimension = freshDimensions[i];
    }
  }

  // Settings, paths and channels as the module writes them.
  std::string written() {
    return FuzzWritten([this](FILE* f) {
      writeSettings(f);
      writeAnimation(f);
    });
  }
  std::string state() { return FuzzWithoutDates(written()); }

  // Reads as the module's load does; whether the settings were taken.
  bool read(const uint8_t* data, size_t size) {
    FILE* f = std::fopen(FuzzFile(data, size, scratchName).c_str(), "r");
    if (!f) FuzzFail("cannot open the scratch file");
    const bool ok = readSettings(f) != 0;
    if (ok) readAnimation(f);
    std::fclose(f);
    return ok;
  }
};
