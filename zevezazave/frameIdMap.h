// The frame-id map: for every frame of the current partition, the identity of its contents,
// kept in this process and saved to ".frameidmap" in the partition's directory (magic
// 0xAC1DD1CE, the entry count, then 16 bytes a frame, big-endian, mode 0600). The map belongs
// to the partition it was made on: closing that partition saves and frees it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zevezazave/frameId.h"

constexpr uint32_t FRAME_ID_MAP_MAGIC = 0xAC1DD1CE;

extern "C" {

// Makes the map of the current partition (once for each opening), loads the file, forgets
// the ids of unreferenced frames and writes the file back: 0, or -1.
int initFrameIdMap(int32_t frameCount);
int32_t getFrameIdMapSize();
// Exported by libvexa under its C name, though a reference is no C type.
#ifdef __clang__
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif
const FrameId& getFrameId(int32_t frameNb);
#ifdef __clang__
#pragma clang diagnostic pop
#endif
void setFrameId(int32_t frameNb, const FrameId& frameId);
int32_t getFrameNb(const FrameId& frameId);
void resetFrameId(int32_t frameNb);
void recoverFrameId(int32_t frameNb);
// The frames from 10 on that hold an id, in frame order or (sort non-zero) oldest first.
int32_t scanFrameIdMap(int32_t* table, int32_t tableSize, int sort);
int saveFrameIdMap();
int deleteFrameIdMap(const char* directory);

}  // extern "C"

// Saves the map when changed and frees it, as its partition is closed; nothing without a map.
void forgetFrameIdMap();

// The bytes of a map file, as the map is loaded and saved. Decoding fills map[0 .. taken)
// with the first min(count, mapSize) entries and leaves the rest as it was; it returns the
// number taken, -1 when the bytes end before the header or the entries taken, -2 on a wrong
// magic. Encoding writes the magic, mapSize and every entry.
int32_t FrameIdMapDecode(const uint8_t* bytes, size_t size, FrameId* map, int32_t mapSize);
std::vector<uint8_t> FrameIdMapEncode(const FrameId* map, int32_t mapSize);
