/*
 * Stands between callers and the format modules: it checks arguments, clips rectangles to the
 * caller's planes and calls the chosen module through IM_Formats. The background, the LUT copies
 * and the detail text are global state that the modules use, so they must be set before the read
 * or write they are meant for. A write also passes through a per-thread record, by which the
 * module's call to IM_CreateFile gets a replacement file that is committed only after success.
 */
#include "imagefiles/im.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <optional>
#include <utility>

#include "imagefiles/f_alias.h"
#include "imagefiles/f_cineon.h"
#include "imagefiles/f_pixar.h"
#include "imagefiles/f_softimage.h"
#include "imagefiles/f_targa.h"
#include "imagefiles/f_tdi.h"
#include "imagefiles/f_tiff.h"
#include "imagefiles/f_wavefront.h"
#include "imagefiles/sgi.h"
#include "base/library_path.h"

// The index is the type number callers pass, and DetectOrder uses it too, so a new format must
// leave the existing positions alone.
IM_FormatEntry IM_Formats[IM_FormatCount] = {
    {"Alias", "als", IM_AliasInfo, IM_AliasLoad, IM_AliasSave, IM_AliasCompress},
    {"Cineon", "fido", IM_CineonInfo, IM_CineonLoad, IM_CineonSave, IM_CineonCompress},
    {"Pixar", "picio", IM_PixarInfo, IM_PixarLoad, IM_PixarSave, IM_PixarCompress},
    {"Sgi", "sgi", IM_SGIInfo, IM_SGILoad, IM_SGISave, IM_SGICompress},
    {"Softimage", "pic", IM_SoftInfo, IM_SoftLoad, IM_SoftSave, IM_SoftCompress},
    {"Targa", "tga", IM_TargaInfo, IM_TargaLoad, IM_TargaSave, IM_TargaCompress},
    {"Tdi", "tdi", IM_TDIInfo, IM_TDILoad, IM_TDISave, IM_TDICompress},
    {"Tiff", "tif", IM_TIFFInfo, IM_TIFFLoad, IM_TIFFSave, IM_TIFFCompress},
    {"Wavefront", "rla", IM_WaveInfo, IM_WaveLoad, IM_WaveSave, IM_WaveCompress},
};

const IM_ChannelEntry IM_Channels[3] = {{"BW", 1}, {"RGB", 3}, {"RGBA", 4}};

// Codes start at -1, so the entry for a code is at code + 1.
const IM_CompressionEntry IM_Compressions[4] = {
    {-1, "def", "Default"},
    {0, "none", "None"},
    {1, "rle", "Runlength-encoded"},
    {2, "lzw", "Lempel-Ziv & Welch"},
};

char IMErrBuf[IMErrBufSize] = "";
int32_t SetBackground = 1;
uint8_t BackClr[4] = {0, 0, 0, 0};
IMLut* InLut = nullptr;
IMLut* OutLut = nullptr;

namespace {

// The picture IM_WriteRect is writing on this thread: the first file its module creates
// (under the name given, or the one the format makes of it).
struct PendingWrite {
  std::optional<LibraryReplacement> file;
};
// Null outside IM_WriteRect. Being thread-local, it keeps a write on one thread from receiving
// another thread's file.
thread_local PendingWrite* Pending = nullptr;

constexpr int32_t DetectLimit = 50000;
// Tdi is tried last: its test accepts files that others recognise more precisely.
constexpr int32_t DetectOrder[IM_FormatCount] = {0, 1, 2, 3, 4, 5, 7, 8, 6};

const char* const ErrorTexts[20] = {
    "",
    "Invalid arguments passed to IM function",
    "Clipped image source rectangle is empty",
    "Unsupported image file format",
    "Unsupported image channel format",
    "Unsupported image compression format",
    "Unsupported bits per sample",
    "Unsupported image orientation",
    "File contains format feature that is not supported",
    "Cannot allocate memory",
    "Cannot open file",
    "Cannot close file",
    "Error reading file",
    "Error writing file",
    "Error while trying to seek in file",
    "Internal error",
    "Unexpected magic number in file header",
    "File is not a recognized image format",
    "LUT shorter than pixel range.  LUTs ignored.",
    "Numbers of LUTs and channels incompatible.  LUTs ignored.",
};

void clearDetail() { IMErrBuf[0] = 0; }
// A name that is there but is no regular file (a FIFO, a device, a directory) is not opened
// by any module: opening a FIFO would wait for a writer. A missing file is left to the module,
// which reports its own failure to open it.
bool notAFile(const char* name) {
  struct stat st;
  // stat follows symbolic links, so a link to a regular file is accepted.
  return stat(name, &st) == 0 && !S_ISREG(st.st_mode);
}
bool validType(int32_t type) { return type >= 0 && type < IM_FormatCount; }

// The old copy is freed first, so lut must not be the copy already held. If copying fails no LUT
// is left, and the caller is not told.
void replaceLut(IMLut** mine, const IMLut* lut) {
  IMLutFree(mine);
  if (!IMLutCopy(lut, mine)) *mine = nullptr;
}

}  // namespace

// With *type at -1 the modules are tried in turn and *type receives the first that fits; otherwise
// only the named module is asked. Each attempt writes to the same outputs, so after code 17 they
// may hold values from a module that was passed over.
int IM_InfoGet(const char* name, int32_t* type, int32_t* width, int32_t* height,
               int32_t* channels, int32_t* compression, int32_t* orientation, int32_t verbose) {
  clearDetail();
  if (!name || !type || !width || !height || !channels || !compression) return 1;
  int32_t unused = 0;
  if (!orientation) orientation = &unused;
  if (notAFile(name)) return 10;
  if (*type != -1) {
    if (!validType(*type) || !IM_Formats[*type].info) return 3;
    return IM_Formats[*type].info(name, width, height, channels, compression, orientation,
                                  verbose);
  }
  for (int32_t t : DetectOrder) {
    IM_InfoFunc info = IM_Formats[t].info;
    if (!info) continue;
    if (info(name, width, height, channels, compression, orientation, verbose) != 0) continue;
    // A module may accept a foreign header by chance. Implausible sizes or codes send the search
    // on to the next module.
    if (*width < 0 || *width > DetectLimit || *height < 0 || *height > DetectLimit) continue;
    if (*channels < 0 || *channels > 2 || *compression < -1 || *compression > 2) continue;
    *type = t;
    return 0;
  }
  return 17;
}

int IM_Read(const char* name, int32_t type, IM_Image* image, int32_t x, int32_t y) {
  // Picture sides are 16-bit, so this covers the largest possible one; the clip in IM_ReadRect
  // reduces it to the planes.
  const IM_Rect all{0, 0, 32767, 32767};
  return IM_ReadRect(name, type, image, x, y, &all);
}

int IM_ReadRect(const char* name, int32_t type, IM_Image* image, int32_t x, int32_t y,
                const IM_Rect* rect) {
  clearDetail();
  if (!name || !image || !rect) return 1;
  if (image->width < 0 || image->height < 0 || rect->w < 0 || rect->h < 0) return 1;
  if (image->channels < -1 || image->channels > 2) return 1;
  IM_Rect dest{x, y, rect->w, rect->h};
  const IM_Rect planes{0, 0, image->width, image->height};
  // The clip also clears the detail text, so it has to come before the module's call, whose text
  // must survive. Its result can be ignored because negative sizes were refused above.
  IM_RectClip(&dest, &planes);
  if (dest.w <= 0 || dest.h <= 0) return 2;
  // What was cut from the left or bottom of the destination is skipped in the source as well. With
  // x = -10 and rect->x = 0, dest.x becomes 0 and sx becomes 10.
  int32_t sx = rect->x + (dest.x - x), sy = rect->y + (dest.y - y);
  if (!validType(type) || !IM_Formats[type].load) return 3;
  if (notAFile(name)) return 10;
  return IM_Formats[type].load(name, image, sx, sy, &dest);
}

int IM_Write(const char* name, int32_t type, IM_Image* image) {
  // Tested here because the size is read before IM_WriteRect can make its own check.
  if (!image) {
    clearDetail();
    return 1;
  }
  const IM_Rect all{0, 0, image->width, image->height};
  return IM_WriteRect(name, type, image, &all);
}

int IM_WriteRect(const char* name, int32_t type, IM_Image* image, const IM_Rect* rect) {
  clearDetail();
  if (!name || !image || !rect) return 1;
  if (image->width < 0 || image->height < 0 || rect->w < 0 || rect->h < 0) return 1;
  // Unlike a read, a write has no file to take the layout from, so -1 is refused.
  if (image->channels < 0 || image->channels > 2) return 1;
  IM_Rect r = *rect;
  const IM_Rect planes{0, 0, image->width, image->height};
  IM_RectClip(&r, &planes);
  if (r.w <= 0 || r.h <= 0) return 2;
  if (!validType(type) || !IM_Formats[type].save) return 3;
  // The module makes its file through IM_CreateFile: it is written beside the picture it
  // replaces and put in its place only when the module reports the picture whole.
  PendingWrite write;
  // Restores the outer record on every way out, so one write may run inside another. It is
  // declared after write and destroyed before it, so Pending never points to a record that is
  // gone.
  struct Writing {
    PendingWrite* outer;
    ~Writing() { Pending = outer; }
  } writing{std::exchange(Pending, &write)};
  const int code = IM_Formats[type].save(name, image, &r);
  // Codes 18 and 19 are warnings about LUTs; the picture is complete and must still be committed.
  const bool whole = code == 0 || code >= 18;
  if (whole && write.file && !write.file->commit()) return 11;
  return code;
}

// Moves the lower edge up first, then cuts the upper edge from the new position. x = -10, w = 100
// within 0..50 becomes x = 0, w = 90, then w = 50. Rectangles that do not meet end with a size of
// zero or less, which callers must test, since the result is still 0. The sums are 64-bit because
// x + w can pass the 32-bit range.
int IM_RectClip(IM_Rect* rect, const IM_Rect* bounds) {
  clearDetail();
  if (rect->w < 0 || rect->h < 0 || bounds->w < 0 || bounds->h < 0) return 1;
  int64_t d = int64_t(rect->x) - bounds->x;
  if (d < 0) {
    rect->w = int32_t(rect->w + d);
    rect->x = bounds->x;
  }
  int64_t e = (int64_t(bounds->x) + bounds->w) - (int64_t(rect->x) + rect->w);
  if (e < 0) rect->w = int32_t(rect->w + e);
  d = int64_t(rect->y) - bounds->y;
  if (d < 0) {
    rect->h = int32_t(rect->h + d);
    rect->y = bounds->y;
  }
  e = (int64_t(bounds->y) + bounds->h) - (int64_t(rect->y) + rect->h);
  if (e < 0) rect->h = int32_t(rect->h + e);
  return 0;
}

// An unknown type gives 0, the code for no compression.
int IM_Compress(int32_t type, int32_t wanted) {
  clearDetail();
  if (!validType(type) || !IM_Formats[type].compress) return 0;
  return IM_Formats[type].compress(wanted);
}

const char* IM_TypeName(int32_t type) { return validType(type) ? IM_Formats[type].name : nullptr; }
const char* IM_TypeExt(int32_t type) { return validType(type) ? IM_Formats[type].ext : nullptr; }
const char* IM_ChannelName(int32_t code) {
  return code >= 0 && code <= 2 ? IM_Channels[code].name : nullptr;
}
int IM_NumChans(int32_t code) { return code >= 0 && code <= 2 ? IM_Channels[code].count : -1; }
const char* IM_CompressName(int32_t code) {
  return code >= -1 && code <= 2 ? IM_Compressions[code + 1].name : nullptr;
}
const char* IM_CompressDescrip(int32_t code) {
  return code >= -1 && code <= 2 ? IM_Compressions[code + 1].description : nullptr;
}
const char* IM_ErrorStr(int32_t code) {
  return code >= 0 && code < 20 ? ErrorTexts[code] : nullptr;
}
// Null means the last call left no detail. The text is overwritten by later calls, so it must be
// used or copied before them.
const char* IM_ErrorSupplemental() { return IMErrBuf[0] ? IMErrBuf : nullptr; }

void IM_Read_BackgroundON(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
  clearDetail();
  SetBackground = 1;
  BackClr[0] = red;
  BackClr[1] = green;
  BackClr[2] = blue;
  BackClr[3] = alpha;
}

void IM_Read_BackgroundOFF() {
  clearDetail();
  SetBackground = 0;
}

void IM_Read_LUT(const IMLut* lut) {
  clearDetail();
  replaceLut(&InLut, lut);
}

void IM_Write_LUT(const IMLut* lut) {
  clearDetail();
  replaceLut(&OutLut, lut);
}

void IM_Verbose(int32_t flag) {
  clearDetail();
  IM_TIFFVerbose(flag);
}

int IM_CreateFile(const char* name) {
  // Only the first file of a write is a replacement. Calls outside IM_WriteRect, and further files
  // of the same save, are created directly.
  if (!Pending || Pending->file) return LibraryCreate(name, false, 0644);
  Pending->file.emplace(name, 0644);
  // The module closes this descriptor itself when its save ends, before IM_WriteRect commits the
  // file.
  return Pending->file->duplicate();
}
