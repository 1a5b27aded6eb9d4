// Timewarp setup files, loaded by name from the scratch folder into the module's channels. A
// load that succeeds keeps the frame count within its field; it is saved, the saved file
// loads again to the same channels and values, and saves the same text (the date aside).
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "base/error.h"
#include "channels/channel.h"
#include "effects/timewarp.h"
#include "tests/fuzz/fuzz.h"

namespace {

struct Values {
  int32_t fields, frames, trail;
  bool operator==(const Values&) const = default;
};
Values values() { return {TimewarpFieldMode, TimewarpFramesNumeric.Value, TimewarpTrailMode}; }

ChannelStruct* load(const char* name) {
  try {
    return TimewarpLoadChannel(name, 0);
  } catch (const ErrorUnwind&) {
    FuzzFail("a load raised an error");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = FuzzFile(data, size, "setup.timewarp");
  const std::string dir = path.substr(0, path.rfind('/'));
  std::snprintf(TimewarpDirectory, sizeof TimewarpDirectory, "%s", dir.c_str());
  TimewarpMakeChannels();
  if (!load("setup")) return 0;
  if (TimewarpFramesNumeric.Value < TimewarpFramesNumeric.Min || TimewarpFramesNumeric.Value > TimewarpFramesNumeric.Max)
    FuzzFail("a frame count outside its field");
  ChannelStruct* first = ChCopy(TimewarpChannels[0]);
  const Values read = values();
  TimewarpSave("saved", "", 1);
  TimewarpFieldMode = TimewarpTrailMode = 0;
  TimewarpFramesNumeric.Value = 10;
  TimewarpResetChannels();
  if (!load("saved")) FuzzFail("a saved setup does not load");
  if (!ChCompareChannels(TimewarpChannels[0], first)) FuzzFail("a saved setup loads other channels");
  if (!(values() == read)) FuzzFail("a saved setup loads other values");
  ChDispose(&first);
  TimewarpSave("again", "", 1);
  if (FuzzWithoutDates(FuzzReadAll(dir + "/saved.timewarp")) != FuzzWithoutDates(FuzzReadAll(dir + "/again.timewarp")))
    FuzzFail("a saved setup saves different text");
  return 0;
}
