// Action layer blocks read into a list whose 100 slots are all bound and written. A read
// that fails must leave every slot, its channels and the back slip as they were; a block
// that was read is written again, and that text reads back to itself.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "action/actionLayer.h"
#include "model/clip_desktop.h"
#include "tests/fuzz/fuzz.h"

namespace {

ClipRecord Bound{};

void bindAll() {
  for (ActionLayer& layer : ActionLayers->Layers) layer.Front.ClipPtr = layer.Matte.ClipPtr = &Bound;
}

void setUp() {
  if (ActionLayers) return;
  ActionLayers = ActionLayersAllocate();
  if (!ActionLayers) FuzzFail("no list");
  ActionLayersInit(ActionLayers, 1);
  ActionLayerChannelsInit(ActionLayers);
  ActionLayers->MaxLayers = ActionLayerSlots;  // every slot is written
  ActionLayers->Back.Slip = 3;
  ActionLayers->Layers[4].FrontMode = 2;
  ActionLayerSetAttribute(4, ActionLayerCropTop, 7, 1, 2);
  bindAll();
}

// The whole list as its block gives it, the creation date left out. (A read back takes the
// block as written: a quoted name may run into the dated line.)
std::string state() { return FuzzWithoutDates(FuzzWritten(ActionLayerSave)); }

int32_t read(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) FuzzFail("no input file");
  const int32_t ok = ActionLayerRead(f);
  std::fclose(f);
  bindAll();
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  setUp();
  const std::string before = state();
  if (!read(FuzzFile(data, size, "block"))) {
    if (state() != before) FuzzFail("a failed read changed the layers");
    return 0;
  }
  const std::string written = FuzzWritten(ActionLayerSave);
  const std::string again = FuzzFile(reinterpret_cast<const uint8_t*>(written.data()), written.size(), "again");
  if (!read(again)) FuzzFail("a written block does not read back");
  FuzzSame(FuzzWithoutDates(written), state(), "a written block reads back differently");
  return 0;
}
