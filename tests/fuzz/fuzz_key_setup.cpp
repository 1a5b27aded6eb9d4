// Keyer setup files read into a fresh instance, with setups rescaled to the frame size (which
// differs from the one seeds were saved at) and no companion files beside the input. A setup
// read up to "End" keeps its ranged settings within their ranges, and is saved (with its
// companions), read into a second instance and saved again: both saves must be the same files.
#include <cstdint>
#include <cstdio>
#include <string>

#include "colour/colour.h"
#include "colour/corrFile.h"
#include "desktop/desktop.h"
#include "keyer/keyInstance.h"
#include "keyer/keyModule.h"
#include "shell/library.h"
#include "tests/fuzz/fuzz.h"
#include "zevezazave/frameGeometry.h"

namespace {

// The instance saved at `path`: the setup and its two companions, as text.
std::string saved(KeyStruct* k, const std::string& path) {
  if (!KeySaveSetup(k, path.c_str())) FuzzFail("a setup read could not be saved");
  std::string s = FuzzReadAll(path);
  for (const std::string& companion : {std::string(".Front.") + ColourExtension, std::string(".Mask")})
    s += "\n--\n" + FuzzReadAll(path + companion);
  return s;
}

bool withinRanges(const KeyStruct* k) {
  return k->keyRange >= 0 && k->keyRange <= 3 && k->displayMode >= 0 && k->displayMode <= 6 && k->chanChannel >= 0 &&
         k->chanChannel <= 2 && k->curvesSupp >= 0 && k->curvesSupp <= 1 && k->maskMode >= 0 && k->maskMode <= 3;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool done = [] {
    FrameWidth = 720, FrameHeight = 576;
    SystemScaleSetups = 1;
    KeyClock = CorrClock = [] { return 86400L; };
    return true;
  }();
  (void)done;
  // Fresh instances: a load keeps the settings its file does not name.
  KeyStruct* k[2] = {KeyOpen(), KeyOpen()};
  if (!k[0] || !k[1]) FuzzFail("no instance");
  const std::string path = FuzzFile(data, size, "fuzz.key");
  if (KeyLoadSetup(k[0], path.c_str())) {
    if (!withinRanges(k[0])) FuzzFail("a setting outside its range");
    const std::string firstPath = FuzzFile(nullptr, 0, "first.key");
    const std::string first = saved(k[0], firstPath);
    if (!KeyLoadSetup(k[1], firstPath.c_str())) FuzzFail("a saved setup does not read back");
    FuzzSame(first, saved(k[1], FuzzFile(nullptr, 0, "second.key")), "a setup read back saves other files");
  }
  for (KeyStruct*& instance : k) KeyClose(&instance);
  return 0;
}
