// The Oscon board frame layer: the board's frame-store slots as whole frames of the frame
// store's 24-bit layout. A board picture is rows of 4-byte pixels (byte 0 unused, then blue,
// green, red) at the board's resolution; the smaller of picture and frame is centred in the
// larger, bottom row first on both sides. Every operation returns 0 or a status below.
#pragma once

#include <cstdint>

struct SPROCKET;

struct OsconStruct {
  SPROCKET* handle;    // the provider handle; null when the provider could not be reached
  int32_t resolution;  // the provider's resolution code
  int32_t x, y, z;     // board picture width, height, bytes a pixel (4)
  int32_t frame_byte;  // x * 4 * y
  int32_t sx_min, sx_max, ox_min, ox_max;  // the column window, system and board, end exclusive
  int32_t sy_min, sy_max, oy_min, oy_max;  // the row window
};

constexpr int32_t OSCON_S_TEST_MALLOC = 1;
constexpr int32_t OSCON_S_RESOLUTION_STATE = 2;
constexpr int32_t OSCON_S_FRAME_READ_MALLOC = 3;
constexpr int32_t OSCON_S_FRAME_WRITE_MALLOC = 4;
constexpr int32_t OSCON_S_SGI_MALLOC = 5;
constexpr int32_t OSCON_S_SGI_READ = 6;
constexpr int32_t OSCON_S_IMAGE_MAGIC = 7;
constexpr int32_t OSCON_S_IMAGE_Z_NOT_3 = 8;
constexpr int32_t OSCON_S_IMAGE_MALLOC = 9;
constexpr int32_t OSCON_S_OPEN_ERROR = 10;
constexpr int32_t OSCON_S_IMAGE_OPEN = 11;
constexpr int32_t OSCON_S_IMAGE_READ = 12;
// A picture the board did not take: a frame write that would otherwise report success.
constexpr int32_t OSCON_S_IMAGE_WRITE = 13;

struct OsconErrorRow {
  int32_t code;
  const char* name;
};
// The statuses and their names, ended by a row of code 0 and no name.
extern const OsconErrorRow OsconErrorList[14];

// Trace and error output; every written frame checked against the board.
extern int32_t OsconDebug;
extern int32_t OsconDebugWriteVerify;

// Frame-buffer selectors: the frame store (slot by number), and the two display buffers.
constexpr int32_t OsconFrameStore = 2, OsconDisplay2 = 1, OsconDisplay1 = 0;

int32_t OsconOpen(OsconStruct* o, int32_t unused);
int32_t OsconClose(OsconStruct* o);
// Reads the provider's resolution code into the record; a code of 0-3 also sets the library's
// copy size and fills the geometry and the copy window, any other leaves those as they were.
int32_t OsconGetResolution(OsconStruct* o);
int32_t OsconFrameRead(OsconStruct* o, int32_t slot, uint8_t* frame);
int32_t OsconFrameWrite(OsconStruct* o, int32_t slot, const uint8_t* frame);
int32_t OsconGetImage(OsconStruct* o, int32_t selector, int32_t slot, uint8_t* picture);
int32_t OsconPutImage(OsconStruct* o, int32_t selector, int32_t slot, const uint8_t* picture);
int32_t OsconImageToSgi(OsconStruct* o, uint8_t* frame, const uint8_t* picture);
int32_t OsconImageToOscon(OsconStruct* o, uint8_t* picture, const uint8_t* frame);
// One axis of the copy window: the smaller size centred in the larger, the odd pixel of an
// odd difference at the far end.
void OsconSgiToOsconCoord(int32_t system, int32_t board, int32_t* sMin, int32_t* sMax, int32_t* oMin,
                          int32_t* oMax);
int32_t OsconError(OsconStruct* o, int32_t status, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int32_t OsconStateCheck(OsconStruct* o);
void OsconStateChange(int32_t index, long oldValue, long newValue);
// The write check: 0 when the board holds what was written, else 1.
int32_t OsconWriteVerify(OsconStruct* o, int32_t slot, const uint8_t* frame, const uint8_t* picture);
int32_t DebugCompareSgiOscon(OsconStruct* o, const uint8_t* frame, const uint8_t* picture);
int32_t DebugCompareSgiSgi(OsconStruct* o, const uint8_t* a, const uint8_t* b);
int32_t DebugCompareOsconOscon(OsconStruct* o, const uint8_t* a, const uint8_t* b);
void DebugVerifyPrintf(const char* pictureName, const uint8_t* picture, int32_t pictureIndex,
                       const char* frameName, const uint8_t* frame, int32_t frameIndex);
