// The status file: a 68-byte big-endian record of a few display and mode choices, kept in
// the clip directory of the current frame-store partition, read at start-up and written at
// shut-down.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

extern char StatusDirectory[1024];
extern const char StatusFileName[];  // ".status"
constexpr int StatusFileSize = 68;

// The values the file carries, in file order.
struct StatusValues {
  int32_t ClipDisplayMode, ReelMenu, ImageFileType, ImageCompression, HelpMode, ProxyType,
      ProxyAspectEnable, AutoSaveDelay, VideoFieldDominance, FramesPerSecond, PointerRate,
      PointerThreshold, GraphicsMultiSampleEnable, SystemScaleSetups;
};

// The record's bytes, and its reading: false for a short record, a wrong magic or a
// version other than 1.0 (`why` then names the fault as the messages do).
std::vector<uint8_t> StatusEncode(const StatusValues& values);
bool StatusDecode(const uint8_t* bytes, size_t size, StatusValues* values, const char** why);

void StatusLoad();
void StatusSave();
