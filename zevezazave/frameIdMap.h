// The frame-id map: for every frame of the partition open at start-up, the identity of its
// contents, kept in this process and saved to ".frameidmap" in the partition's directory
// (magic 0xAC1DD1CE, the entry count, then 16 bytes a frame, big-endian, mode 0600).
#pragma once

#include <cstdint>

#include "zevezazave/frameId.h"

constexpr uint32_t FRAME_ID_MAP_MAGIC = 0xAC1DD1CE;

extern "C" {

// Makes the map of the current partition (once per process), loads the file, forgets the
// ids of unreferenced frames and writes the file back: 0, or -1.
int initFrameIdMap(int32_t frameCount);
int32_t getFrameIdMapSize();
const FrameId& getFrameId(int32_t frameNb);
void setFrameId(int32_t frameNb, const FrameId& frameId);
int32_t getFrameNb(const FrameId& frameId);
void resetFrameId(int32_t frameNb);
void recoverFrameId(int32_t frameNb);
// The frames from 10 on that hold an id, in frame order or (sort non-zero) oldest first.
int32_t scanFrameIdMap(int32_t* table, int32_t tableSize, int sort);
int saveFrameIdMap();
int deleteFrameIdMap(const char* directory);

}  // extern "C"
