/*
 * Imports video from OMF files into new clips and exports clips to such files, one frame at a time
 * through the OMF kit. On import, OMFReadFrame turns the file's current sample into a picture
 * stored bottom row first, and OMFLoadClip resizes it, crops it to the frame and appends it to a
 * clip. OMFSaveClip goes the other way, cutting a box from the stored frame and writing its rows
 * top first with the outer colour bytes swapped. Both work in the shared frame buffer pool, so
 * whatever those buffers held is overwritten. A failing export closes its file before raising the
 * error, while a failing import leaves the file open for its caller.
 */
#include "cliplib/omf.h"

#include <fcntl.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "cliplib/userFile.h"
#include "desktop/clip_render.h"
#include "desktop/desktop.h"
#include "platform/image/filterzoom.h"
#include "base/error.h"
#include "base/eval.h"
#include "base/message.h"
#include "shell/pointer.h"
#include "zevezazave/frameGeometry.h"
#include "frames/memory.h"

// The columns are the resolution code stored in the file, the scale given to OMFSetJPEGTables, and
// the number of fields in a sample. Exports choose a row by index and imports look it up by code:
// index 3 is code 15, scale 40, two fields.
const OMFAVREntry OMFAVRTable[5] = {{31, 15, 1}, {41, 27, 1}, {42, 10, 1}, {15, 40, 2}, {16, 15, 2}};

char OMFDirectory[OMFNameSize] = "";
char OMFExtension[OMFExtensionSize] = "";
char OMFFileName[OMFNameSize] = "";
char OMFClipName[OMFNameSize] = "";
int32_t OMFFileNameSet = 0, OMFClipNameSet = 0;
int32_t OMFOper = 0;
int32_t OMFJPEGState = 0;
// As an index, OMFAVRNone fails the range test of the export functions, which then write the box
// at its own size instead of a table resolution.
int32_t OMFAVR = OMFAVRNone;
omfHdl_t OMFFile = nullptr;
omfMediaDesc* OMFMediaDesc = nullptr;
int32_t OMFFrames = 0;
int32_t OMFCurrentFrame = 0;
int32_t OMFImageWidth = 0, OMFImageHeight = 0;
uint8_t* OMFImageBuffer = nullptr;
int32_t OMFResizeWidth = 0, OMFResizeHeight = 0;
uint8_t* OMFResizeBuffer = nullptr;
int64_t OMFFreeSpace = 0;
int32_t OMFPreview = 0;
int32_t OMFResizeFilter = 0;

// Quantizer steps in zigzag order, lowest frequencies first, so they must not be rearranged into
// rows of eight. OMFSetJPEGTables multiplies them by scale / 50, which makes these the steps of
// scale 50.
const uint16_t OMFJPEGLuminance[64] = {16,  11,  12,  14,  12,  10,  16,  14,  13,  14,  18,  17,  16,
                                       19,  24,  40,  26,  24,  22,  22,  24,  49,  35,  37,  29,  40,
                                       58,  51,  61,  60,  57,  51,  56,  55,  64,  72,  92,  78,  64,
                                       68,  87,  69,  55,  56,  80,  109, 81,  87,  95,  98,  103, 104,
                                       103, 62,  77,  113, 121, 112, 100, 120, 92,  101, 103, 99};
const uint16_t OMFJPEGChrominance[64] = {17, 18, 18, 24, 21, 24, 47, 26, 26, 47, 99, 66, 56, 66, 99, 99,
                                         99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                         99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                         99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

namespace {

// The Huffman tables of the same annex (code counts of lengths 1 to 16, then the values).
const uint8_t DcLuminanceBits[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
const uint8_t DcChrominanceBits[16] = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
// Shared by both DC tables: the code counts of each add up to 12, the number of values here.
// Counts and values must be changed together.
const uint8_t DcValues[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
// These counts add up to 162, the length of the value list that goes with them; the chrominance
// pair below keeps the same rule.
const uint8_t AcLuminanceBits[16] = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d};
const uint8_t AcLuminanceValues[162] = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71,
    0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72,
    0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37,
    0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
    0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3,
    0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3,
    0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2,
    0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};
const uint8_t AcChrominanceBits[16] = {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77};
const uint8_t AcChrominanceValues[162] = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13, 0x22,
    0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1,
    0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36,
    0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58,
    0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
    0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a,
    0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba,
    0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda,
    0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

// Raises the kit's last error without closing the file. The import path uses it, where the file
// belongs to the caller.
[[noreturn]] void KitError() { Error(OMFErrorKit, omfGetErrorString(omfGetErrorCode())); }

// Closes a file that an export gives up: one that got no frame keeps what it held.
void CloseGivingUp(omfHdl_t file) {
  // This must come first, because it needs the handle that the close gives up.
  omfAbandonUnwritten(file);
  omfCloseFile(file);
}

[[noreturn]] void CloseAndKitError(omfHdl_t file) {
  // The text names the failure that made the close necessary, not the close itself.
  static char text[512];
  // The text is copied before the close, since closing calls the kit again and could replace the
  // error. The buffer is static so that the text outlives this function when Error leaves by an
  // exception.
  std::snprintf(text, sizeof text, "%s", omfGetErrorString(omfGetErrorCode()));
  CloseGivingUp(file);
  Error(OMFErrorKit, text);
}

// One channel of a picture as the resampler reads and writes it.
struct Channel {
  const uint8_t* source;
  // Widths count pixels while rows count bytes, padding included, so padded and unpadded pictures
  // go through the same callbacks.
  int32_t sourceWidth, sourceRow;
  uint8_t* dest;
  int32_t destWidth, destRow;
  int32_t channel;
};

// Hands the resampler one colour plane: it starts at the channel's byte in row y and steps three
// bytes a pixel, widening each value to 16 bits.
void ChannelSource(void* context, int16_t* row, int32_t y) {
  const auto* c = static_cast<const Channel*>(context);
  const uint8_t* p = c->source + size_t(y) * size_t(c->sourceRow) + size_t(c->channel);
  for (int32_t x = 0; x < c->sourceWidth; ++x) row[x] = p[size_t(x) * 3];
}

void ChannelSink(void* context, const int16_t* row, int32_t y) {
  const auto* c = static_cast<const Channel*>(context);
  uint8_t* p = c->dest + size_t(y) * size_t(c->destRow) + size_t(c->channel);
  for (int32_t x = 0; x < c->destWidth; ++x) {
    // A filter with negative lobes can overshoot near sharp edges. Without the clamp a result of
    // 262 would wrap to 6, a dark dot in a bright area, instead of staying at 255.
    const int16_t v = row[x];
    p[size_t(x) * 3] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
  }
}

int OpenAsUser(const char* path, int flags, bool create) { return UserFileOpen(path, flags, create, 0660, nullptr); }

}  // namespace

void OMFPath() {
  const char* directory = EvalChar[1] ? EvalChar[1] : "";
  const char* extension = EvalChar[2] ? EvalChar[2] : "";
  // The test is >= because the terminating NUL needs a byte too: an extension of exactly the
  // array's size is refused.
  if (std::strlen(extension) >= sizeof OMFExtension) ErrorFatal(OMFErrorExtension, extension);
  std::snprintf(OMFDirectory, sizeof OMFDirectory, "%s", directory);
  std::snprintf(OMFExtension, sizeof OMFExtension, "%s", extension);
}

const ConfigCommand OMFConfigCommands[] = {{"OMF", 2, 0, OMFPath}, {nullptr, 0, 0, nullptr}};
int OMFConfig(const char* line) { return ConfigParseCommands(line, OMFConfigCommands); }

// Must run before a file is opened through the kit for that open to go through UserFileOpen.
void OMFUseUserFiles() { omfOpenHook = OpenAsUser; }

// Bytes in a row of 3-byte pixels, rounded up to a multiple of four when pad is set. A width of 5
// gives 15 bytes unpadded and 16 padded; a width of 4 gives 12 either way.
int32_t OMFRowBytes(int32_t width, int32_t pad) {
  const int32_t bytes = width * 3;
  return pad ? (bytes + 3) & ~3 : bytes;
}

// Exchanges the first and third byte of each pixel, so the same function serves import and export.
// All three bytes are read before any is written, which lets source and dest be the same row.
void OMFSwapPixels(const uint8_t* source, uint8_t* dest, int32_t pixels) {
  for (int32_t i = 0; i < pixels; ++i, source += 3, dest += 3) {
    const uint8_t a = source[0], b = source[1], c = source[2];
    dest[0] = c;
    dest[1] = b;
    dest[2] = a;
  }
}

// Maps the filter choice to the numbers OMFResize understands: 0 gives 5 (Mitchell), 1 gives 3
// (triangle) and anything else gives 1 (impulse).
int32_t OMFFilterType(int32_t resizeFilter) { return resizeFilter == 0 ? 5 : resizeFilter == 1 ? 3 : 1; }

int32_t OMFAVRIndex(int32_t code) {
  for (int32_t i = 0; i < 5; ++i)
    if (OMFAVRTable[i].code == code) return i;
  return -1;
}

// Leaves desc describing the first video object and returns 1. Objects count from 1, and one whose
// description cannot be read is passed over. After a 0, desc may hold the description of an object
// that is not video, so it must not be used.
int32_t OMFFindVideoMedia(omfHdl_t file, omfMediaDesc* desc) {
  const int32_t n = omfGetNumMediaObjects(file);
  for (int32_t i = 1; i <= n; ++i) {
    int32_t kind = 0;
    if (omfGetNthMediaDesc(file, i, &kind, desc) == 0 && kind == omfKindVideo) return 1;
  }
  return 0;
}

// Reads one sample from where the file stands, so the caller sets the frame number first. The raw
// sample goes into the pool pages right after the picture's own, which means the memory behind
// image is overwritten as well. The height returned can differ from the descriptor's: fields are
// doubled and padding lines dropped.
void OMFReadFrame(omfHdl_t file, const char* name, omfMediaDesc* desc, int32_t padRows, uint8_t* image,
                  int32_t* width, int32_t* height, int32_t* pages) {
  omfSoftwareCodec(file, 1);
  const int32_t w = desc->width, h = desc->height;
  const int32_t layout = desc->layout;
  const bool fields = layout == omfLayoutOneField || layout == omfLayoutTwoFields;
  // All four conditions must hold before padding is cut off; a file that merely has the same size
  // keeps all its lines.
  const bool avr = w == OMFAVRWidth && h == OMFAVRFieldHeight && desc->compression == omfCompressionJPEG &&
                   OMFAVRIndex(desc->avrCode) >= 0;
  int32_t outHeight = fields ? 2 * h : h;
  const int32_t rowBytes = OMFRowBytes(w, padRows);
  if (w <= 0 || h <= 0 || w > OMFMaxImageSize || outHeight > OMFMaxImageSize || FramePageSize <= 0)
    Error(OMFErrorRoom, name);
  const int64_t bytes = int64_t(outHeight) * rowBytes;
  // Rounded up to whole pages, and the room test below asks for two such runs, one for the picture
  // and one for the raw sample. With pages of 1,000,000 bytes, a picture of 1,200,000 takes 2
  // pages and needs 4 free from image to the end of the pool.
  const int64_t runPages = (bytes + FramePageSize - 1) / FramePageSize;
  const int64_t room = int64_t(MemoryTotalBuffers) * FramePageSize - (image - FrameA);
  if (image < FrameA || room < 2 * runPages * FramePageSize) Error(OMFErrorRoom, name);
  uint8_t* raw = image + runPages * FramePageSize;
  int32_t read = 0;
  if (omfReadSamples(file, 1, raw, int32_t(runPages * FramePageSize), &read) != 0) KitError();
  // Clears the padding at the row ends too, which the row copies below do not write.
  std::memset(image, 0, size_t(bytes));
  const size_t sourceRow = size_t(w) * 3;
  const size_t skip = avr && fields ? size_t(OMFAVRPadBytes) : 0;
  const int32_t lines = h - (skip ? OMFAVRPadLines : 0);
  // Each field line makes two picture rows, so every padding line dropped takes two rows off the
  // height.
  if (skip) outHeight -= 2 * OMFAVRPadLines;
  auto row = [&](int32_t r) { return image + size_t(r) * size_t(rowBytes); };
  if (layout == omfLayoutOneField) {
    for (int32_t k = 0; k < lines; ++k) {
      OMFSwapPixels(raw + skip + size_t(k) * sourceRow, row(outHeight - 1 - 2 * k), w);
      std::memcpy(row(outHeight - 2 - 2 * k), row(outHeight - 1 - 2 * k), sourceRow);
    }
  } else if (layout == omfLayoutTwoFields) {
    const uint8_t* first = raw + skip;
    // The second field starts after all h lines of the first, its padding included, and then skips
    // padding of its own.
    const uint8_t* second = raw + size_t(h) * sourceRow + skip;
    for (int32_t k = 0; k < lines; ++k) {
      // The second field supplies the top row and the first field the row beneath it, matching the
      // order in which OMFSaveClip splits a picture.
      OMFSwapPixels(second + size_t(k) * sourceRow, row(outHeight - 1 - 2 * k), w);
      OMFSwapPixels(first + size_t(k) * sourceRow, row(outHeight - 2 - 2 * k), w);
    }
  } else {
    for (int32_t k = 0; k < h; ++k) OMFSwapPixels(raw + size_t(k) * sourceRow, row(h - 1 - k), w);
  }
  *width = w;
  *height = outHeight;
  *pages = int32_t(runPages);
}

// Both rectangles have inclusive corners in one common coordinate plane, and each buffer holds
// just its own rectangle. The overlap is copied and the rest of dest becomes zero. With source
// columns 10 to 19 and dest columns 0 to 14, columns 10 to 14 are copied, 15 bytes a row. An empty
// rectangle returns with dest untouched.
void OMFCopyRect(const uint8_t* source, int32_t sx1, int32_t sy1, int32_t sx2, int32_t sy2, int32_t sourcePad,
                 int32_t dx1, int32_t dy1, int32_t dx2, int32_t dy2, int32_t destPad, uint8_t* dest) {
  const int32_t sw = sx2 - sx1 + 1, dw = dx2 - dx1 + 1, dh = dy2 - dy1 + 1;
  if (sw <= 0 || dw <= 0 || dh <= 0 || sy2 < sy1) return;
  const int32_t sourceRow = OMFRowBytes(sw, sourcePad), destRow = OMFRowBytes(dw, destPad);
  std::memset(dest, 0, size_t(destRow) * size_t(dh));
  const int32_t x1 = sx1 > dx1 ? sx1 : dx1, x2 = sx2 < dx2 ? sx2 : dx2;
  const int32_t y1 = sy1 > dy1 ? sy1 : dy1, y2 = sy2 < dy2 ? sy2 : dy2;
  if (x1 > x2 || y1 > y2) return;
  const size_t n = size_t(x2 - x1 + 1) * 3;
  for (int32_t y = y1; y <= y2; ++y)
    std::memcpy(dest + size_t(y - dy1) * size_t(destRow) + size_t(x1 - dx1) * 3,
                source + size_t(y - sy1) * size_t(sourceRow) + size_t(x1 - sx1) * 3, n);
}

void OMFResize(const uint8_t* source, uint8_t* dest, int32_t sourceWidth, int32_t sourceHeight, int32_t sourcePad,
               int32_t destWidth, int32_t destHeight, int32_t destPad, int32_t filter) {
  const int32_t destRow = OMFRowBytes(destWidth, destPad);
  if (destWidth <= 0 || destHeight <= 0) return;
  // Cleared after the size test, since a negative size would turn into a huge byte count. An empty
  // source then leaves a black picture.
  std::memset(dest, 0, size_t(destRow) * size_t(destHeight));
  if (sourceWidth <= 0 || sourceHeight <= 0) return;
  const int32_t kind = filter == 5 ? FilterMitchell : filter == 3 ? FilterTriangle : FilterImpulse;
  // The resampler handles one plane at a time, so three passes fill the interleaved pixels.
  for (int32_t c = 0; c < 3; ++c) {
    Channel ch{source, sourceWidth, OMFRowBytes(sourceWidth, sourcePad), dest, destWidth, destRow, c};
    filterzoom(ChannelSource, ChannelSink, &ch, sourceWidth, sourceHeight, destWidth, destHeight, kind, 1.0f);
  }
}

// Loads frames first to last, inclusive, into a new clip that becomes the front clip. Returns 0
// when all are loaded and 1 when the pointer stopped the import; errors are passed on after
// tidying up. The image pointer must lie in the frame pool, as OMFReadFrame requires, and
// resizeRoom is the number of bytes available at resize.
int32_t OMFLoadClip(omfHdl_t file, omfMediaDesc* desc, const char* fileName, const char* clipName, int32_t filter,
                    int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t first, int32_t last, uint8_t* image,
                    uint8_t* resize, int64_t resizeRoom, uint8_t* result, void (*progress)(int32_t frame)) {
  const int32_t boxWidth = x2 - x1 + 1, boxHeight = y2 - y1 + 1;
  if (boxWidth <= 0 || boxHeight <= 0) Error(OMFErrorRoom, fileName);
  ClipStruct* const front = FrontClipPtr;
  ClipStruct* clip = ReelAllocateClip(DestinationReel, 0, DestinationClip);
  FrontClipPtr = clip;
  double rate = desc->sampleRate;
  // Written as a negated test so that a NaN rate becomes 0 as well, since neither NaN nor an
  // oversized value can be converted to 16 bits. The fraction is dropped: 29.97 is stored as 29.
  if (!(rate >= 0)) rate = 0;
  clip->FramesPerSecond = int16_t(rate > 32767 ? 32767 : rate);
  std::snprintf(clip->Name, sizeof clip->Name, "%s", clipName);
  std::snprintf(clip->AbbreviatedName, sizeof clip->AbbreviatedName, "%s", clipName);
  const int32_t count = last - first + 1;
  // An import stopped on an error keeps the clip with the frames loaded so far; a clip that
  // got none goes, and the front clip is the one before.
  try {
    for (int32_t f = first, k = 1; f <= last; ++f, ++k) {
      MessageDisplay(OMFMessageLoad, fileName, k, count);
      if (omfSetFrameNumber(file, f) != 0) KitError();
      int32_t w = 0, h = 0, pages = 0;
      OMFReadFrame(file, fileName, desc, 1, image, &w, &h, &pages);
      const uint8_t* picture = image;
      if (w != boxWidth || h != boxHeight) {
        // The resized picture must fit the pool after the image.
        if (int64_t(OMFRowBytes(boxWidth, 1)) * boxHeight > resizeRoom) Error(OMFErrorRoom, fileName);
        OMFResize(image, resize, w, h, 1, boxWidth, boxHeight, 1, filter);
        picture = resize;
      }
      // The box keeps its position x1, y1 within the frame: parts beyond the frame are cut off,
      // and frame areas outside the box are black.
      OMFCopyRect(picture, x1, y1, x2, y2, 1, 0, 0, FrameWidth - 1, FrameHeight - 1, 1, result);
      // The frame is taken before its entry is added: a full store leaves the clip holding
      // the frames loaded so far, and an entry the clip cannot take gives the frame back.
      const int32_t no = clipstore::allocFreeFrame();
      if (no < 0) Error(OMFErrorStoreFull);
      ClipRenderAppend(clip, nullptr, no);
      if (ModelNeighbours.WriteFrame) ModelNeighbours.WriteFrame(no, result);
      if (progress) progress(f);
      // Tested after the frame is stored, so a stopped import keeps a clip of whole frames.
      if (PointerRead()) {
        ReelCenterClip(DestinationReel, DestinationClip, 0);
        return 1;
      }
    }
  } catch (...) {
    // The clip is found again by its address, searching from the end of the reel, and at ends at
    // -1 if the reel no longer holds it.
    int16_t at = ReelClipCount(DestinationReel) - 1;
    while (at >= 0 && ReelClipAt(DestinationReel, at) != clip) --at;
    if (at >= 0 && clip->Frames == 0) {
      ClipDelete(DestinationReel, at);
      // Without this the front clip pointer would still refer to the clip just deleted.
      FrontClipPtr = front;
    } else {
      ReelCenterClip(DestinationReel, DestinationClip, 0);
    }
    throw;
  }
  ReelCenterClip(DestinationReel, DestinationClip, 0);
  return 0;
}

void OMFSetJPEGTables(omfHdl_t file, int32_t scale) {
  if (scale < 1 || scale > 100) {
    // This path returns with the file still open; OMFSaveClip tests the kit's error code right
    // after the call and closes it there.
    OMErrorCode = OMF_ERR_JPEG_SCALE;
    return;
  }
  uint16_t luminance[64], chrominance[64];
  auto scaled = [scale](uint16_t entry) {
    // Divides by 50 with rounding, a remainder of exactly 25 going down. Step 16 at scale 15 gives
    // 240, which is 4 remainder 40, so 5; step 17 at scale 25 gives 425, which is 8 remainder 25,
    // so 8. At scale 100 the largest step, 121, becomes 242 and still fits a byte.
    const int32_t product = int32_t(entry) * scale;
    int32_t q = product / 50 + (product % 50 >= 26 ? 1 : 0);
    // A zero step would divide by zero in the coder; 1 keeps the coefficient as it is.
    return uint16_t(q < 1 ? 1 : q);
  };
  for (int k = 0; k < 64; ++k) {
    luminance[k] = scaled(OMFJPEGLuminance[k]);
    chrominance[k] = scaled(OMFJPEGChrominance[k]);
  }
  if (omfSetJPEGComprTables(file, 0, luminance, DcLuminanceBits, DcValues, AcLuminanceBits, AcLuminanceValues) != 0 ||
      omfGetErrorCode() != 0)
    CloseAndKitError(file);
  if (omfSetJPEGComprTables(file, 1, chrominance, DcChrominanceBits, DcValues, AcChrominanceBits,
                            AcChrominanceValues) != 0 ||
      omfGetErrorCode() != 0)
    CloseAndKitError(file);
}

// Fills the descriptor and returns the byte size of one uncompressed sample, which OMFSaveClip
// passes to the write. A full frame of 320 by 240 gives 230,400 bytes, and a two-field layout
// counts its field height twice.
int32_t OMFSetExportDesc(omfMediaDesc* desc, const ClipRecord* clip, const char* fileName, char* clipName,
                         int32_t avr, int32_t jpeg, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                         int32_t* scale) {
  *desc = omfMediaDesc{};
  desc->kind = 1;
  desc->bitsPerPixel = 24;
  // The descriptor holds pointers to the caller's strings, so both must stay alive while it is in
  // use.
  desc->name = clipName;
  desc->fileName = const_cast<char*>(fileName);
  desc->sampleRate = clip ? double(clip->FramesPerSecond) : 0.0;
  if (avr >= 0 && avr < OMFAVRNone) {
    desc->width = int16_t(OMFAVRWidth);
    desc->height = int16_t(OMFAVRFieldHeight);
    desc->compression = omfCompressionJPEG;
    desc->avrCode = OMFAVRTable[avr].code;
    *scale = OMFAVRTable[avr].scale;
    desc->layout = OMFAVRTable[avr].fields == 2 ? omfLayoutTwoFields : omfLayoutOneField;
  } else {
    desc->layout = omfLayoutFullFrame;
    desc->width = int16_t(x2 - x1 + 1);
    desc->height = int16_t(y2 - y1 + 1);
    desc->avrCode = 0;
    desc->compression = jpeg ? omfCompressionJPEG : omfCompressionNone;
    *scale = 50;
  }
  return (desc->layout == omfLayoutTwoFields ? 2 : 1) * int32_t(desc->height) * int32_t(desc->width) *
         ((desc->bitsPerPixel + 7) / 8);
}

// Returns the error number that would stop an export, or 0. It changes neither file nor clip. Size
// problems are reported ahead of an empty range.
int32_t OMFSaveRefusal(const ClipRecord* clip, int32_t first, int32_t last, int32_t avr, int32_t x1, int32_t y1,
                       int32_t x2, int32_t y2) {
  const int32_t boxWidth = x2 - x1 + 1, boxHeight = y2 - y1 + 1;
  if (boxWidth <= 0 || boxHeight <= 0 || boxWidth > OMFMaxImageSize || boxHeight > OMFMaxImageSize ||
      FramePageSize <= 0)
    return OMFErrorRoom;
  // The resolutions are resized and laid out in frame buffers of the pool.
  if (avr >= 0 && avr < OMFAVRNone &&
      (int64_t(OMFAVRWidth) * 480 * 3 > FramePageSize ||
       int64_t(OMFAVRTable[avr].fields) * OMFAVRWidth * OMFAVRFieldHeight * 3 > FramePageSize))
    return OMFErrorRoom;
  // Clamps local copies, so OMFSaveClip repeats the step for itself. For a clip of 10 frames, a
  // request for -3 to 99 becomes 0 to 9, while 12 to 20 becomes 12 to 9 and is refused.
  if (clip && last > clip->Frames - 1) last = clip->Frames - 1;
  if (first < 0) first = 0;
  if (!clip || last < first) return OMFErrorNoFrames;
  return 0;
}

// Returns 0 when the range is written and 1 when the pointer stopped it, with the file left open
// for the caller to close in both cases. On an error the file is already closed, and the caller
// must not close it again.
int32_t OMFSaveClip(ClipRecord* clip, int32_t first, int32_t last, omfHdl_t file, const char* fileName,
                    char* clipName, int32_t avr, int32_t jpeg, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                    void (*progress)(int32_t frame)) {
  const bool useAvr = avr >= 0 && avr < OMFAVRNone;
  const int32_t boxWidth = x2 - x1 + 1, boxHeight = y2 - y1 + 1;
  if (const int32_t refusal = OMFSaveRefusal(clip, first, last, avr, x1, y1, x2, y2)) {
    CloseGivingUp(file);
    Error(refusal, fileName);
  }
  // The box and the raw sample are built in frame buffers of the pool, or in memory of their
  // own when the box is larger than one of them.
  const size_t boxBytes = size_t(boxWidth) * size_t(boxHeight) * 3;
  std::unique_ptr<uint8_t[]> boxMemory, sampleMemory;
  // A table resolution needs FrameD for the resized picture, so its box goes to FrameE. FrameA
  // holds the stored frame and FrameC the sample to be written.
  uint8_t* boxCopy = useAvr ? FrameE : FrameD;
  uint8_t* sample = FrameC;
  if (boxBytes > size_t(FramePageSize)) {
    // Allocation without exceptions lets a shortage reach the close below; a thrown bad_alloc
    // would leave the file open.
    boxMemory.reset(new (std::nothrow) uint8_t[boxBytes]);
    if (!useAvr) sampleMemory.reset(new (std::nothrow) uint8_t[boxBytes]);
    if (!boxMemory || (!useAvr && !sampleMemory)) {
      CloseGivingUp(file);
      Error(OMFErrorRoom, fileName);
    }
    boxCopy = boxMemory.get();
    if (!useAvr) sample = sampleMemory.get();
  }
  omfMediaDesc desc;
  int32_t scale = 50;
  const int32_t frameBytes = OMFSetExportDesc(&desc, clip, fileName, clipName, avr, jpeg, x1, y1, x2, y2, &scale);
  omfMediaHdl_t media = 0;
  if (omfSetMediaDesc(&media, file, omfKindVideo, &desc, 0) != 0) CloseAndKitError(file);
  omfSoftwareCodec(file, 1);
  if (desc.compression == omfCompressionJPEG) OMFSetJPEGTables(file, scale);
  // Also catches a failure of the codec call, whose result is not looked at, and a scale refused
  // by OMFSetJPEGTables.
  if (omfGetErrorCode() != 0) CloseAndKitError(file);
  // The refusal test above has already established that there is a clip and that the clamped range
  // holds at least one frame.
  if (clip && last > clip->Frames - 1) last = clip->Frames - 1;
  if (first < 0) first = 0;
  const int32_t count = last - first + 1;
  const size_t row = size_t(OMFAVRWidth) * 3;
  // An error raised by the frame store or the caller's progress closes the file before it
  // goes on, so that the file keeps its table and the frames written before (or, before the
  // first, what it held). The kit's own errors close it through CloseAndKitError, outside
  // these guards.
  const auto closingOnError = [file](auto&& step) {
    try {
      step();
    } catch (...) {
      CloseGivingUp(file);
      throw;
    }
  };
  for (int32_t f = first, k = 1; f <= last; ++f, ++k) {
    MessageDisplay(OMFMessageSave, fileName, k, count);
    if (ModelNeighbours.ReadFrame) closingOnError([&] { ModelNeighbours.ReadFrame(clip->Frame[f].No, FrameA); });
    if (useAvr) {
      OMFCopyRect(FrameA, 0, 0, FrameWidth - 1, FrameHeight - 1, 0, x1, y1, x2, y2, 0, boxCopy);
      uint8_t* out = FrameC;
      // The sample opens with zeroed padding, the same number of bytes that OMFReadFrame skips at
      // the start of a field.
      std::memset(out, 0, size_t(OMFAVRPadBytes));
      out += OMFAVRPadBytes;
      if (OMFAVRTable[avr].fields == 1) {
        OMFResize(boxCopy, FrameD, boxWidth, boxHeight, 0, OMFAVRWidth, 240, 0, 5);
        // Runs from the highest row down because row 239 is the top of the picture and the file
        // wants the top first.
        for (int32_t r = 239; r >= 0; --r, out += row) OMFSwapPixels(FrameD + size_t(r) * row, out, OMFAVRWidth);
      } else {
        OMFResize(boxCopy, FrameD, boxWidth, boxHeight, 0, OMFAVRWidth, 480, 0, 5);
        // The first field holds the second, fourth ... rows from the top; the second the others.
        for (int32_t r = 478; r >= 0; r -= 2, out += row) OMFSwapPixels(FrameD + size_t(r) * row, out, OMFAVRWidth);
        // The second field gets its own padding, since the reader skips it in both fields.
        std::memset(out, 0, size_t(OMFAVRPadBytes));
        out += OMFAVRPadBytes;
        for (int32_t r = 479; r >= 0; r -= 2, out += row) OMFSwapPixels(FrameD + size_t(r) * row, out, OMFAVRWidth);
      }
    } else {
      OMFCopyRect(FrameA, 0, 0, FrameWidth - 1, FrameHeight - 1, 0, x1, y1, x2, y2, 0, boxCopy);
      const size_t boxRow = size_t(boxWidth) * 3;
      uint8_t* out = sample;
      for (int32_t r = boxHeight - 1; r >= 0; --r, out += boxRow) OMFSwapPixels(boxCopy + size_t(r) * boxRow, out, boxWidth);
    }
    omfWriteSamples(file, 1, useAvr ? FrameC : sample, frameBytes);
    if (progress) closingOnError([&] { progress(f); });
    // Covers the write above too: its result is not used, and the kit's error code is read here,
    // after the progress call.
    if (omfGetErrorCode() != 0) CloseAndKitError(file);
    // The frame is complete in the file at this point, so stopping here leaves a shorter export
    // made of whole frames.
    if (PointerRead()) return 1;
  }
  return 0;
}
