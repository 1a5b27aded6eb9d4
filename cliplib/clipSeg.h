// The partition clip tools: the frame references a partition's clip files hold, the listing
// of its clip libraries, clips found by a textual clip path, and clip segment files, the
// small stand-alone records of one clip ("%s@%s@%d.clipseg": library path, clip name, date)
// written beside a clip library and later taken into it. Everything but absorbClipFiles is
// also exported by libvexa for the clip tools. The functions report through the codes below
// and never raise errors.
#pragma once

#include <cstdint>

class FrameRefMapSA;

enum ClipLibMgtErrors {
  CLIPLIBMGT_OK = 0,
  CLIPLIBMGT_SCAN = 1,
  CLIPLIBMGT_OPEN_LIBRARY = 2,
  CLIPLIBMGT_READ_TOC = 3,
  CLIPLIBMGT_SEG_PATH = 4,
  CLIPLIBMGT_SEG_NOT_FOUND = 5,
  CLIPLIBMGT_MEMORY = 6,
  CLIPLIBMGT_CREATE_FILE = 7,
  CLIPLIBMGT_OPEN_FILE = 8,
  CLIPLIBMGT_CLOSE_FILE = 9,
  CLIPLIBMGT_MAGIC = 10,
  CLIPLIBMGT_READ_HEADER = 11,
  CLIPLIBMGT_READ_TABLE = 12,
  CLIPLIBMGT_WRITE_HEADER = 13,
  CLIPLIBMGT_WRITE_TABLE = 14,
};

constexpr uint32_t ClipSegMagic = 0xAC1DC0DE;
constexpr int ClipSegNameSize = 1024;
constexpr int ClipSegHeaderSize = 1036;  // magic, name, date, frame count
constexpr int VideoSegPathSize = 1024;

// One clip: a video segment of a clip library or the contents of a clip segment file. Made
// by getVideoSegInfo and readClipFile, freed with deleteVideoSegInfo.
struct VideoSegInfo {
  char libraryPath[VideoSegPathSize];  // the clip library that holds or will hold the clip
  char name[ClipSegNameSize];
  char* description;  // heap copies or null
  char* comment;
  int32_t date;  // seconds since 1970
  int32_t width, height, depth;  // the library archive's frame size, 0 from a clip segment file
  int32_t nbFrames;
  int32_t* frames;  // heap array of nbFrames partition frame numbers, in clip order
};

// The clip tools' interface, exported unmangled by libvexa.
extern "C" {

// Counts the clip files of the clip directory `directory` into the partition's new map: a
// reference on every frame of each ".library" and ".clipseg" file, a shield on every frame of
// ".desktop". Frame numbers outside 10 to the partition's frame count are reported on
// standard error and skipped. 0, or the first file's non-zero code.
int initPartitionFrameRefMap(FrameRefMapSA* map, const char* directory);
// Prints the clips of every clip library of the directory on standard output.
int listPartitionVideoSeg(const char* directory);
// Splits "library@clip[@date]": the library path up to the first at sign, the rest split at
// its last at sign. Each output has room for VideoSegPathSize characters. 0, or 4 without an
// at sign.
int chopSegPath(const char* clipPath, char* libraryPath, char* clipName, char* date);
// Finds the clip of `clipPath` (the latest of its name, or the one of the given date).
int getVideoSegInfo(const char* clipPath, VideoSegInfo*& info);
void deleteVideoSegInfo(VideoSegInfo*& info);
// The clip segment file of `info` in its library's directory. The file is new (an existing
// name, a symbolic link too, is refused), mode 0600, and a partly written one is deleted. It
// is written whole under its name ending in ".partial" for ".clipseg" and only then given its
// own name, so a writer killed on the way leaves at most that temporary, which no clip-file
// scan reads.
int writeClipFile(const VideoSegInfo* info);
// The clip segment file `fileName` in a new record; its library path is the file name up to
// its first at sign (the whole name when it has none). Only a regular file is read: a
// symbolic link, a named pipe or a directory gives code 8.
int readClipFile(const char* fileName, VideoSegInfo*& info);
// The text of a code, in one static buffer; the system error texts are those of the last
// failing call.
const char* getClipLibMgtError(int code);
// The file name writeClipFile uses for `info` ("_" for each "/" of the clip name, which the
// header keeps), or false when it does not fit `size`.
bool clipSegFileName(const VideoSegInfo* info, char* out, int size);

}  // extern "C"

// Takes every clip segment file written for the clip library `libraryPath` into the current
// clip library (through a clip made on reel 17) and deletes the file. A frame of a file that
// is outside the partition or holds no reference is left out.
int absorbClipFiles(const char* libraryPath);
