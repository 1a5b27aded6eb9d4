// Action setups of the older binary form, which are only read: a 124-byte big-endian header
// record under the setup's name holding a few settings, with the scene (".nodes"), the camera
// channels (".camera") and the layers (".layers") in companion files beside it.
//
// The header is decoded, and the companions read into scratch copies, before anything of the
// module changes: a companion that is there but cannot be read whole fails the load and leaves
// the module as it was. A missing companion does not fail it: the scene is then empty, the
// camera reset, the layers as they were. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t ActionOldHeaderSize = 124;
constexpr uint16_t ActionOldMagic = 0xFBF1;
constexpr float ActionOldVersion = 3.5f;

// The fields of a header record, as stored.
struct ActionOldHeader {
  int32_t currentFrame;
  int32_t frames;
  int32_t antiAliasingLevel;
  int32_t antiAliasingSoftness;  // a whole number
  int32_t quickResolution;
  int32_t playLock;
  int32_t motionBlur;
  int32_t motionBlurSamples;
  float motionBlurShutter;
};

// What a decode found wrong, as the error numbers that report it.
enum : int32_t {
  ActionOldHeaderRead = 0,
  ActionOldHeaderNotSetup = 450,   // shorter than the record, or another magic number
  ActionOldHeaderBadVersion = 451,
};

// Decodes the first ActionOldHeaderSize of size bytes into header (only when it is a header).
int32_t ActionOldHeaderDecode(const uint8_t* bytes, size_t size, ActionOldHeader* header);
// Takes the header's values into the module's settings and fields. A value outside what its
// row allows is not taken, except the softness and the quick resolution, which are held within
// their fields, and the current frame, which is held within the frame count.
void ActionOldHeaderApply(const ActionOldHeader& header);

// Reads the setup of name (a library name, or the full path of one): 1 when read. On failure
// 0 when interactive is clear, else an error report (ErrorUnix, 450, 451 or, for a damaged
// companion, 461, with the path).
int32_t ActionLoadOld(const char* name, int32_t interactive);
// The companions of the setup at path: the scene replaces the module's scene; the camera is
// reset and then takes the stored channels. 0 when the companion is there but could not be
// read whole (the scene is then empty, the camera reset).
int32_t ActionReadOldNodes(const char* path, int32_t interactive);
int32_t ActionReadOldCamera(const char* path);
