// Plug-in setup files read strictly into a plug-in whose 64 slots all hold controls, every
// kind in turn (pop-ups of no items and of more than can be shown among them), with an
// animated channel for each number slot from 6 on, some sized with the frame, and a button
// title holding blanks. A strict read that fails leaves every control and channel as it
// was. One that succeeds is written out; that file reads back strictly and writes the same
// text again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "base/error.h"
#include "channels/channel.h"
#include "pluginhost/pluginhost.h"
#include "tests/fuzz/fuzz.h"
#include "zevezazave/frameGeometry.h"

namespace {

char Title[] = "Value %d", FloatTitle[] = "Amount %f", Item[] = "item";
BrivoPupControl Pups[BRIVO_CONTROL_SLOTS];
BrivoIntControl Ints[BRIVO_CONTROL_SLOTS];
BrivoFloatControl Floats[BRIVO_CONTROL_SLOTS];
BrivoColorControl Colors[BRIVO_CONTROL_SLOTS];
BrivoBooleanControl Booleans[BRIVO_CONTROL_SLOTS];
BrivoStringControl Strings[BRIVO_CONTROL_SLOTS];

void setUp() {
  static bool done = false;
  if (done) return;
  done = true;
  FrameWidth = 64;
  FrameHeight = 48;
  std::snprintf(BrivoSlotNames[0], BrivoPathSize, "Fuzz plug in");
  BrivoCurrentSlot = 0;
  constexpr int32_t sizes[3] = {0, BRIVO_HORIZONTAL_SIZE, BRIVO_VERTICAL_SIZE};
  for (int32_t slot = 0; slot < BRIVO_CONTROL_SLOTS; ++slot) {
    const int32_t kind = BrivoKindPup + slot % 6;
    void* control = nullptr;
    int32_t flags = 0;
    switch (kind) {
      case BrivoKindPup:
        Pups[slot] = {0, slot % 4 == 0 ? 0 : slot % 4 == 1 ? 3 : 25, nullptr, {}};
        for (char*& t : Pups[slot].titles) t = Item;
        control = &Pups[slot];
        break;
      case BrivoKindInt:
        flags = sizes[slot % 3];
        Ints[slot] = {slot, -1000, 1000, 1, flags, Title, nullptr};
        control = &Ints[slot];
        break;
      case BrivoKindFloat:
        flags = sizes[(slot + 1) % 3];
        Floats[slot] = {0.5f, -10.0f, 10.0f, 0.1f, flags, FloatTitle, nullptr};
        control = &Floats[slot];
        break;
      case BrivoKindColor:
        Colors[slot] = {0x00102030u, nullptr, {0, 0}};
        control = &Colors[slot];
        break;
      case BrivoKindBoolean:
        Booleans[slot] = {uint8_t(slot & 1), Title, nullptr};
        control = &Booleans[slot];
        break;
      default:
        Strings[slot] = {"text", Title, 0, nullptr};
        control = &Strings[slot];
        break;
    }
    BrivoControls[slot] = {kind, control, flags};
    BrivoAnimatable[slot] = slot >= 6 && (kind == BrivoKindInt || kind == BrivoKindFloat);
  }
  BrivoHighestSlot = BRIVO_CONTROL_SLOTS - 1;
  BrivoResetChannels(1);
}

// Everything a strict load may change, as text.
std::string state() {
  std::string s;
  char text[256];
  for (int32_t slot = 0; slot < BRIVO_CONTROL_SLOTS; ++slot) {
    switch (BrivoControls[slot].Kind) {
      case BrivoKindPup: std::snprintf(text, sizeof text, "%d", int(Pups[slot].value)); break;
      case BrivoKindInt: std::snprintf(text, sizeof text, "%d", int(Ints[slot].value)); break;
      case BrivoKindFloat: std::snprintf(text, sizeof text, "%a", double(Floats[slot].value)); break;
      case BrivoKindColor: std::snprintf(text, sizeof text, "%u", unsigned(Colors[slot].value)); break;
      case BrivoKindBoolean: std::snprintf(text, sizeof text, "%d", int(Booleans[slot].value)); break;
      default: std::snprintf(text, sizeof text, "'%.*s'", BRIVO_STRING_SIZE, Strings[slot].value); break;
    }
    s += text;
    if (ChannelStruct* c = BrivoChannels[slot]) {
      s += " [";
      for (int32_t k = 0; k < ChGetSize(c); ++k) {
        std::snprintf(text, sizeof text, " %a:%a", double(ChKeyGetFrame(ChGetKeyFromIndex(c, k))),
                      double(ChKeyGetValue(ChGetKeyFromIndex(c, k))));
        s += text;
      }
      s += " ]";
    }
    s += "\n";
  }
  return s;
}

// The written file without its creation date.
std::string written(const std::string& path) {
  BrivoWriteSetup(path.c_str(), false);
  return FuzzWithoutDates(FuzzReadAll(path));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  setUp();
  const std::string path = FuzzFile(data, size, "setup.Fuzz");
  const std::string before = state();
  try {
    BrivoReadSetup(path.c_str(), true);
  } catch (const ErrorUnwind& e) {
    if (e.number == BrivoErrorSetup && state() != before) FuzzFail("a failed strict load changed the plug-in");
    return 0;
  }
  for (int32_t slot = 0; slot < BRIVO_CONTROL_SLOTS; ++slot)
    if (BrivoControls[slot].Kind == BrivoKindPup && Pups[slot].count && Pups[slot].value >= Pups[slot].count)
      FuzzFail("a pop-up value outside its items");
  const std::string out = FuzzFile(nullptr, 0, "written.Fuzz");
  const std::string once = written(out);
  try {
    BrivoReadSetup(out.c_str(), true);
  } catch (const ErrorUnwind&) {
    FuzzFail("a written setup does not load strictly");
  }
  // Floats are written to three figures: the text, not the values, comes back the same.
  if (written(out) != once) FuzzFail("a written setup loads and writes otherwise");
  return 0;
}
