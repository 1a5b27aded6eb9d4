// The clip calls of libvexa: a clip of a clip library opened by name, its frames read and
// written as width x height x depth bytes, rows from the bottom up. They attach to the frame
// store beside the main program and answer busy (1) while another process holds the volume
// lock, as the main program does while it plays or records. Clips of different partitions
// of one volume may be open at once; in a process that opened a volume and a partition
// itself, only clips of that partition open. Frames written are new frames of the
// partition; the clip's new frame list goes at close into a clip segment file beside its
// library, which the main program takes into the library.
#pragma once

#include <cstdint>

constexpr int ClipDescriptorSize = 2084;
constexpr int ClipDescriptorPrivateSize = 2060;

// Filled by ClipOpen; the first 2060 bytes and the last word are the library's.
struct ClipDescriptor {
  unsigned char priv[ClipDescriptorPrivateSize];
  int32_t width;   // pixels a row
  int32_t height;  // rows
  int32_t depth;   // bytes a pixel: 3 (blue, green, red) or 4 (alpha, blue, green, red)
  int32_t bytes;   // bytes of one frame
  int32_t frames;  // frames of the clip at open
  int32_t word;
};
static_assert(sizeof(ClipDescriptor) == ClipDescriptorSize);

extern "C" {
// name: "<clip library pathname>@<clip name>[@<creation date and time>]"; mode "r" or "w".
// 0, or -1 when the clip, its library, the frame store or memory cannot be had.
int ClipOpen(ClipDescriptor* clip, const char* name, const char* mode);
// Frame `frame` (from 1) into buffer (at least bytes bytes). 0 read, 1 busy, -1 failure (a
// frame of the clip that is not a picture frame of the partition too).
int ClipReadFrame(ClipDescriptor* clip, int32_t frame, void* buffer);
// Frame `frame` (1 to the current count + 1, which appends) from buffer. 0, 1 busy, -1.
int ClipWriteFrame(ClipDescriptor* clip, int32_t frame, const void* buffer);
// Closes the clip; a written clip's frames go into its clip segment file. 0 or -1.
int ClipClose(ClipDescriptor* clip);
}
