// The pieces of the tests that spoil a channel so no setup reader takes it, and check that the
// save refused leaves the file saved before, and nothing beside it: the ways to spoil a key or a
// hermite leaf, the names in a folder, and Alt held so a save overwrites without asking.
#pragma once

#include <filesystem>
#include <limits>
#include <set>
#include <string>

#include "channels/channel.h"
#include "platform/irisgl/device.h"
#include "platform/irisgl/internal.h"

// The names in a folder.
inline std::set<std::string> namesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// A key value that is no number, the spoil most tests need.
inline void spoilKeyValue(ChKeyStruct* key) { key->value = std::numeric_limits<float>::quiet_NaN(); }

// Ways to put by hand, into one key, a number no setup reader takes.
struct UnwritableKey {
  const char* what;
  void (*spoil)(ChKeyStruct* key);
};
inline const UnwritableKey kUnwritableKeys[] = {
    {"a key value that is no number", spoilKeyValue},
    {"a key frame at infinity", [](ChKeyStruct* key) { key->frame = std::numeric_limits<float>::infinity(); }},
};

// Ways to put by hand, into a hermite leaf holding two keys, a number no setup reader takes.
struct UnwritableChannel {
  const char* what;
  void (*spoil)(ChannelStruct* leaf);
};
inline const UnwritableChannel kUnwritableChannels[] = {
    {"a key value that is no number", [](ChannelStruct* leaf) { spoilKeyValue(ChGetKeyFromIndex(leaf, 1)); }},
    {"a key frame at infinity",
     [](ChannelStruct* leaf) { ChGetKeyFromIndex(leaf, 1)->frame = std::numeric_limits<float>::infinity(); }},
    {"a slope at infinity",
     [](ChannelStruct* leaf) { ChGetKeyFromIndex(leaf, 0)->rightSlope = -std::numeric_limits<float>::infinity(); }},
    {"a current value that is no number",
     [](ChannelStruct* leaf) { leaf->value = std::numeric_limits<float>::quiet_NaN(); }},
};

// Alt held while it lives: a save overwrites an existing file without asking.
struct AltHeld {
  AltHeld() { irisgl::detail::pushEvent(LEFTALTKEY, 1); }
  ~AltHeld() { irisgl::detail::pushEvent(LEFTALTKEY, 0); }
  AltHeld(const AltHeld&) = delete;
  AltHeld& operator=(const AltHeld&) = delete;
};
