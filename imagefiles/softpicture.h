// The picture library of the Softimage format: a big-endian header (magic, version, comment,
// "PICT", size, aspect, fields), a chained list of channel packets, then one scanline a row,
// top row first, each the concatenation of every packet's data for the row, raw, pure
// run-length or mixed run-length.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr uint32_t PictureMagic = 0x5380F634;
constexpr uint32_t PictureId = 0x50494354;  // "PICT"
constexpr float RELEASE_NUMBER = 0.0f;
constexpr int PictureCommentSize = 80;
constexpr int PictureHeaderSize = 104;  // up to the first channel packet

// Packet types (the low four bits of the type byte) and channel mask bits.
constexpr uint8_t PacketRaw = 0, PacketPure = 1, PacketMixed = 2;
constexpr uint8_t PacketRed = 0x80, PacketGreen = 0x40, PacketBlue = 0x20, PacketAlpha = 0x10;

struct ChannelPacket {
  uint8_t size;  // bits a channel value
  uint8_t type;
  uint8_t mask;
  ChannelPacket* next;
};

// Planes and cursors in the order red, green, blue, alpha; an absent channel has none.
struct Picture {
  int16_t width, height;
  float ratio;
  int16_t fields;
  uint8_t* planes[4];
  uint8_t* cursors[4];
};

Picture* pictureAllocate();
// Frees the planes that are present and the record; 1.
int pictureDispose(Picture** picture);
void channelPacketDispose(ChannelPacket** packets);

// Opens `name` and reads the header into `picture` and the packet list into *packets. The
// open file, or none; `status` (when given) receives 0, 10 when the file cannot be opened,
// its magic or id is wrong or it ends inside the header or packet list, 8 when two packets
// name the same channel (each channel has one row to fill), 9 when memory is short.
FILE* pictureReadFileHeader(const char* name, Picture* picture, ChannelPacket** packets,
                            int* status = nullptr);
// Creates `name` (mode 0644, no symbolic link followed) and writes the header and the list at
// *packets, first building there the default list when it is empty: one mixed packet of red,
// green and blue, and a mixed alpha packet when the picture has an alpha plane.
FILE* pictureWriteFileHeader(const char* name, Picture* picture, ChannelPacket** packets);
// One scanline of every packet at the cursors, which advance by the width. The reader gives
// 0 when a packet's data ended early or did not decode (the rest of the file then counts as
// ended), else 1; the writer 0 when a write fails.
int pictureReadScanline(FILE* file, Picture* picture, const ChannelPacket* packets);
int pictureWriteScanline(FILE* file, Picture* picture, const ChannelPacket* packets);
// A whole picture with a plane for every channel a packet names; none on failure.
Picture* pictureReadFile(const char* name);
// The header (the default list when `packets` is empty) and every scanline; 1, or 0 when
// the file cannot be made or written.
int pictureWriteFile(const char* name, Picture* picture, ChannelPacket* packets);

// The 88 bytes before the id: 0 when the magic is wrong or the file is short, else the id
// that follows; version and comment (80 bytes) are stored when asked for.
uint32_t headerReadBinary(FILE* file, float* version, char* comment);
// The magic, the version and the comment (cut to 80 bytes, "No comment..." when none); 1, or
// 0 when the write fails.
int headerWriteBinary(FILE* file, const char* comment);

// One scanline of one packet: `count` channels (1 to 4) in red, green, blue, alpha order, a
// none pointer dropping its channel. Readers give 1, or 0 when the data ended or (mixed) a
// group passed the row's end, which also moves the file to its end; writers 1, or 0 when
// the write fails.
int channelsReadRaw(FILE* file, int32_t width, int32_t count, uint8_t* const channels[]);
int channelsReadPure(FILE* file, int32_t width, int32_t count, uint8_t* const channels[]);
int channelsReadMixed(FILE* file, int32_t width, int32_t count, uint8_t* const channels[]);
int channelsWriteRaw(FILE* file, int32_t width, int32_t count, const uint8_t* const channels[]);
int channelsWritePure(FILE* file, int32_t width, int32_t count, const uint8_t* const channels[]);
int channelsWriteMixed(FILE* file, int32_t width, int32_t count,
                       const uint8_t* const channels[]);

// The encoded scanline of the mixed and pure writers into `out` (room for
// width * (count + 1) + 8 bytes); the bytes produced.
int32_t SoftEncodeMixed(int32_t width, int32_t count, const uint8_t* const channels[],
                        uint8_t* out);
int32_t SoftEncodePure(int32_t width, int32_t count, const uint8_t* const channels[],
                       uint8_t* out);
