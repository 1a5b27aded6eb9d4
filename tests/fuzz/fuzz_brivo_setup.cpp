// Plug-in setup files, read strictly (a load from the module's setup rows) and leniently (a
// plug-in's brivoLoadSetup) into a plug-in with a control of every kind and two animated
// controls, one sized with the frame. A strict read that fails must leave every control and
// channel as it was; whatever a read leaves is written out again.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/error.h"
#include "channels/channel.h"
#include "pluginhost/pluginhost.h"
#include "tests/fuzz/fuzz.h"
#include "zevezazave/frameGeometry.h"

namespace {

char pupA[] = "a", pupB[] = "b", pupC[] = "c";
char intTitle[] = "Blur: %d", floatTitle[] = "Mix: %f", boolTitle[] = "On", stringTitle[] = "Name: %s";
BrivoPupControl Pup = {1, 3, nullptr, {pupA, pupB, pupC}};
BrivoBooleanControl Boolean = {1, boolTitle, nullptr};
BrivoStringControl Text = {"name", stringTitle, 0, nullptr};
BrivoIntControl Int = {5, 0, 100, 1, BRIVO_VERTICAL_SIZE, intTitle, nullptr};
BrivoFloatControl Float = {0.5f, 0.0f, 1.0f, 0.1f, BRIVO_HORIZONTAL_SIZE, floatTitle, nullptr};
BrivoColorControl Color = {0x00FF8040u, nullptr, {0, 0}};

void bind(int32_t slot, int32_t kind, void* control, int32_t flags) {
  BrivoControls[slot] = {kind, control, flags};
  BrivoAnimatable[slot] = slot >= 6 && (kind == BrivoKindInt || kind == BrivoKindFloat);
  BrivoHighestSlot = std::max(BrivoHighestSlot, slot);
}

void setUp() {
  static bool done = false;
  if (done) return;
  done = true;
  FrameWidth = 64;
  FrameHeight = 48;
  std::snprintf(BrivoSlotNames[0], BrivoPathSize, "Fuzz");
  BrivoCurrentSlot = 0;
  bind(0, BrivoKindPup, &Pup, 0);
  bind(1, BrivoKindBoolean, &Boolean, 0);
  bind(2, BrivoKindString, &Text, 0);
  bind(6, BrivoKindInt, &Int, Int.flags);
  bind(7, BrivoKindFloat, &Float, Float.flags);
  bind(8, BrivoKindColor, &Color, 0);
  BrivoResetChannels(1);
}

// Everything a load may change, as text.
std::string state() {
  char text[512];
  std::snprintf(text, sizeof text, "%d %d %s %d %a %u", int(Pup.value), int(Boolean.value), Text.value, int(Int.value),
                double(Float.value), unsigned(Color.value));
  std::string s = text;
  for (int32_t slot : {6, 7}) {
    ChannelStruct* c = BrivoChannels[slot];
    s += " |";
    for (int32_t k = 0; k < ChGetSize(c); ++k) {
      std::snprintf(text, sizeof text, " %a:%a", double(ChKeyGetFrame(ChGetKeyFromIndex(c, k))),
                    double(ChKeyGetValue(ChGetKeyFromIndex(c, k))));
      s += text;
    }
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  setUp();
  const std::string path = FuzzFile(data, size, "setup.Fuzz");
  for (bool strict : {true, false}) {
    const std::string before = state();
    bool failed = false;
    try {
      BrivoReadSetup(path.c_str(), strict);
    } catch (const ErrorUnwind& e) {
      failed = true;
      if (strict && e.number == BrivoErrorSetup && state() != before) FuzzFail("a failed strict load changed the plug-in");
    }
    if (Pup.value < 0 || Pup.value >= Pup.count) FuzzFail("a pop-up value outside its items");
    if (std::strlen(Text.value) >= BRIVO_STRING_SIZE) FuzzFail("a string without its end");
    if (!failed || !strict) {
      const std::string out = FuzzFile(nullptr, 0, "written.Fuzz");
      BrivoWriteSetup(out.c_str(), false);
    }
  }
  return 0;
}
