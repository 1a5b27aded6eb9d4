#include "paint/library_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/tools.h"
#include "base/message.h"
#include "frames/memory.h"
#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "imgproc/ip_filters.h"
#include "paint/brushes.h"
#include "paint/buffers.h"
#include "paint/controls.h"
#include "paint/crop.h"
#include "paint/entry.h"
#include "paint/geometry_files.h"
#include "paint/lookup.h"
#include "paint/modes.h"
#include "paint/paint.h"
#include "paint/palette.h"
#include "paint/parked.h"
#include "paint/paste.h"
#include "paint/paste_image.h"
#include "paint/show.h"
#include "paint/stamp.h"
#include "paint/stroke_list.h"
#include "paint/stroke_update.h"
#include "paint/zoom.h"
#include "platform/bytes/bigendian.h"
#include "platform/image/image.h"
#include "shell/graphics.h"
#include "shell/library.h"
#include "shell/menu.h"
#include "text/font.h"
#include "zevezazave/frameGeometry.h"

int32_t PaintLibraryMode = 0;

namespace {
constexpr LibraryDescriptor descriptor(char* name, void (*callback)(char*), char* directory,
                                       const char* extension) {
  return {{name, LibraryPathSize, 0, callback}, directory, extension};
}
void removeAll(char* name) { LibraryRemoveAll(name); }
}  // namespace

LibraryDescriptor PaintPictureLibrary[3] = {
    descriptor(PictureFileName, PaintLoadPicture, PictureDirectory, PictureExtension),
    descriptor(PictureFileName, PaintSavePicture, PictureDirectory, PictureExtension),
    descriptor(PictureFileName, removeAll, PictureDirectory, PictureExtension)};
LibraryDescriptor PaintMaskLibrary[3] = {descriptor(MaskFileName, PaintLoadMask, MaskDirectory, MaskExtension),
                                         descriptor(MaskFileName, PaintSaveMask, MaskDirectory, MaskExtension),
                                         descriptor(MaskFileName, removeAll, MaskDirectory, MaskExtension)};
LibraryDescriptor PaintCutoutLibrary[3] = {
    descriptor(CutoutFileName, PaintLoadCutout, CutoutDirectory, CutoutExtension),
    descriptor(CutoutFileName, PaintSaveCutout, CutoutDirectory, CutoutExtension),
    descriptor(CutoutFileName, removeAll, CutoutDirectory, CutoutExtension)};
LibraryDescriptor PaintCutSequenceLibrary[3] = {
    descriptor(CutoutFileName, PaintLoadCutSequence, CutoutDirectory, CutoutExtension),
    descriptor(CutoutFileName, PaintSaveCutSequence, CutoutDirectory, CutoutExtension),
    descriptor(CutoutFileName, PaintRemoveCutSequence, CutoutDirectory, CutoutExtension)};
LibraryDescriptor PaintPaletteLibrary[3] = {
    descriptor(PaletteFileName, PaintLoadPalette, PaletteDirectory, PaletteExtension),
    descriptor(PaletteFileName, PaintSavePalette, PaletteDirectory, PaletteExtension),
    descriptor(PaletteFileName, removeAll, PaletteDirectory, PaletteExtension)};
LibraryDescriptor PaintGeometryLibrary[3] = {
    descriptor(GeometryFileName, PaintLoadGeometry, GeometryDirectory, GeometryExtension),
    descriptor(GeometryFileName, PaintSaveGeometry, GeometryDirectory, GeometryExtension),
    descriptor(GeometryFileName, removeAll, GeometryDirectory, GeometryExtension)};
LibraryDescriptor PaintAutoPaintLibrary[3] = {
    descriptor(AutoPaintFileName, PaintLoadAutoPaint, AutoPaintDirectory, AutoPaintExtension),
    descriptor(AutoPaintFileName, PaintSaveAutoPaint, AutoPaintDirectory, AutoPaintExtension),
    descriptor(AutoPaintFileName, removeAll, AutoPaintDirectory, AutoPaintExtension)};
LibraryDescriptor PaintStampLibrary[2] = {
    descriptor(PictureFileName, PaintLoadStamp, PictureDirectory, PictureExtension),
    descriptor(PictureFileName, PaintSaveStamp, PictureDirectory, PictureExtension)};
LibraryDescriptor PaintSetLibrary[4] = {descriptor(SetFileName, LoadSet, SetDirectory, SetExtension),
                                        descriptor(SetFileName, SaveSet, SetDirectory, SetExtension),
                                        descriptor(SetFileName, SaveCurrentSet, SetDirectory, SetExtension),
                                        descriptor(SetFileName, removeAll, SetDirectory, SetExtension)};
LibraryDescriptor PaintGeometryTextFontLibraryLoad =
    descriptor(paintGeometryTextFont, PaintLoadGeometryTextFont, FontDirectory, FontExtension);
LibraryDescriptor PaintGeometryTextStringEntry = {
    {paintGeometryTextString, int16_t(sizeof paintGeometryTextString), 0, PaintGeometryTextStringChanged}, nullptr, ""};

void PaintGeometryTextStringChanged(char* text) {
  if (text != paintGeometryTextString) {
    const size_t n = strnlen(text, sizeof paintGeometryTextString - 1);
    std::memmove(paintGeometryTextString, text, n);
    paintGeometryTextString[n] = '\0';
  }
  p_updateStroke(PaintChangeTextString, 1, 1, 1);
}

void PaintGeometryTextStringAction() {}

namespace {

// Canvas pixel bytes.
constexpr int Blue = 1, Green = 2, Red = 3;

uint8_t* pixel(uint8_t* buffer, int32_t x, int32_t y) {
  return buffer + (size_t(y) * size_t(FrameWidth) + size_t(x)) * 4;
}

uint16_t* row(int16_t* buffer) { return reinterpret_cast<uint16_t*>(buffer); }

// Opens the picture for reading with every row inside the file.
IMAGE* openPicture(const char* path) {
  IMAGE* image = iopen(path, "r");
  if (!image) PaintUnreadable(path);
  if (image->reader.checkRows() != SgiStatus::Ok) {
    iclose(image);
    errno = EIO;
    ErrorUnix("%s", path);
  }
  return image;
}

// Where a picture of w x h lands on the frame: it is centred, read from (sx, sy) and placed
// at (dx, dy), cw x ch pixels of it.
struct Placement {
  int32_t sx, sy, dx, dy, cw, ch;
};
Placement centred(int32_t w, int32_t h) {
  const int32_t ox = (w - FrameWidth) / 2, oy = (h - FrameHeight) / 2;
  return {std::max(ox, 0), std::max(oy, 0), std::max(-ox, 0), std::max(-oy, 0), std::min<int32_t>(w, FrameWidth),
          std::min<int32_t>(h, FrameHeight)};
}

// The frame store's working rows for `width` samples; wider rows than they can hold fail.
bool workingRows(uint32_t width, bool alpha) {
  if (width > 32767) return false;
  return (alpha ? MemoryAllocateRGBA(int16_t(width)) : MemoryAllocateRGB(int16_t(width))) != 0;
}

// Decodes every row a load reads (rows sy .. sy + rows - 1 of channels 0 .. count - 1) before
// anything is changed: a row inside the file may still not decode to the picture's width, and
// a damaged picture must change nothing. One that does not abandons the load.
void decodeRows(IMAGE* image, int32_t sy, int32_t rows, uint32_t count, const char* path) {
  std::vector<uint16_t> row(image->xsize);
  for (uint32_t c = 0; c < count; ++c)
    for (int32_t r = 0; r < rows; ++r)
      if (image->reader.readRow16(uint32_t(sy + r), c, row.data()) != SgiStatus::Ok) {
        MemoryFreeRGBA();
        iclose(image);
        errno = EIO;
        ErrorUnix("%s", path);
      }
}

// Row `y` of channels 0 .. count - 1 into the working rows; a row that cannot be decoded
// (checked before, so only a failing library) abandons the load.
void readRows(IMAGE* image, uint32_t y, uint32_t count, const char* path) {
  int16_t* rows[4] = {MemoryRedBuffer, MemoryGreenBuffer, MemoryBlueBuffer, MemoryAlphaBuffer};
  for (uint32_t c = 0; c < count; ++c)
    if (getrow(image, row(rows[c]), y, c) != 0) {
      MemoryFreeRGBA();
      iclose(image);
      errno = EIO;
      ErrorUnix("%s", path);
    }
}

// The three frame-sized 32-bit buffers to 24 bits and back, each in place through IP_Buffer.
void toDepth(uint8_t* buffer, int16_t from, int16_t to) {
  std::memcpy(IP_Buffer, buffer, size_t(FrameWidth) * FrameHeight * size_t(from / 8));
  IP_PixSizeChange_Buffer(IP_Buffer, buffer, from, to);
}

// The picture matted over the mask source by the mask, as mask mode 2 paints.
void matteOverMaskSource() {
  uint8_t* buffers[3] = {PaintDestination, PaintMaskSource, PaintMask};
  for (uint8_t* b : buffers) toDepth(b, 32, 24);
  IP_Matte_Buffer(PaintDestination, PaintMaskSource, PaintMask, PaintDestination, 1, 0, 1.0f, 0);
  for (uint8_t* b : buffers) toDepth(b, 24, 32);
}

// The crop box, kept inside the frame.
struct Box {
  int32_t left, right, bottom, top;
  int32_t width() const { return right - left + 1; }
  int32_t height() const { return top - bottom + 1; }
};
Box cropBox() {
  Box b{PaintCropLeftNumeric.Value, PaintCropRightNumeric.Value, PaintCropBottomNumeric.Value,
        PaintCropTopNumeric.Value};
  b.left = std::clamp(b.left, 0, FrameWidth - 1);
  b.right = std::clamp(b.right, b.left, FrameWidth - 1);
  b.bottom = std::clamp(b.bottom, 0, FrameHeight - 1);
  b.top = std::clamp(b.top, b.bottom, FrameHeight - 1);
  return b;
}

// A picture of w x h for writing into `file`, the replacement of the one at `path`. The
// picture closes a descriptor of its own.
IMAGE* createPicture(LibraryReplacement& file, const char* path, uint32_t dim, int32_t w, int32_t h,
                     uint32_t channels) {
  const int fd = file.duplicate();
  if (fd < 0) ErrorUnix("%s", path);
  IMAGE* image = fiopen(fd, "w", RLE(1), dim, uint32_t(w), uint32_t(h), channels);
  if (!image) {
    errno = EINVAL;
    ErrorUnix("%s", path);
  }
  if (!workingRows(uint32_t(w), true)) {
    iclose(image);
    Error(PaintErrorPictureRows, path);
  }
  return image;
}

// The picture is written at the close: a full disk shows here. Then it takes the place of
// the one at `path`.
void closePicture(IMAGE* image, LibraryReplacement& file, const char* path) {
  MemoryFreeRGBA();
  if (iclose(image) != 0 || !file.commit()) ErrorUnix("%s", path);
}

// The proxy of a saved picture: inside the crop box the picture (in mask mode 2 blended to the
// menu background by the mask), the menu background around it.
void savePictureProxy(const char* path, const Box& box, bool masked) {
  if (!IP_Buffer) return;
  const uint32_t back = MenuColors[1].Display;  // red in the low byte
  const uint8_t bg[4] = {0, uint8_t(back >> 16), uint8_t(back >> 8), uint8_t(back)};
  std::vector<uint8_t> proxy(size_t(FrameWidth) * FrameHeight * 4);
  for (int32_t y = 0; y < FrameHeight; ++y)
    for (int32_t x = 0; x < FrameWidth; ++x) {
      uint8_t* o = proxy.data() + (size_t(y) * FrameWidth + x) * 4;
      if (x < box.left || x > box.right || y < box.bottom || y > box.top) {
        std::memcpy(o, bg, 4);
        continue;
      }
      const uint8_t* p = pixel(PaintDestination, x, y);
      const uint32_t m = masked ? pixel(PaintMask, x, y)[Red] : 0;
      for (int c = Blue; c <= Red; ++c) o[c] = uint8_t((p[c] * (255 - m) + bg[c] * m) / 255);
    }
  IP_PixSizeChange_Buffer(proxy.data(), IP_Buffer, 32, 24);
  LibrarySaveProxy(path, IP_Buffer);
}

void writePasteFile(PaintPaste* paste, const char* path) {
  MessageDisplay(PaintMessageCutoutSave, path);
  p_writePasteImage(paste, path);
  p_makePasteProxy(paste, path);
  LibrarySetPermissions(path);
}

// The bare file name up to its last ".": a frame file of a sequence names the sequence.
void sequenceBase(char* base, size_t size) {
  std::snprintf(base, size, "%s", Library_File);
  if (char* dot = std::strrchr(base, '.')) *dot = '\0';
}

void framePath(const char* base, int32_t n, char* path) {
  char name[LibraryPathSize + 16];  // room for the frame number: a name too long fails in the path
  std::snprintf(name, sizeof name, "%s.%d", base, n);
  LibraryMakePath(CutoutDirectory, CutoutExtension, name, path);
}

// The frame files from `first` on, with their proxies, that an earlier and longer sequence
// saved under the name left: the load reads up to the first missing number and would take
// them for frames of the sequence saved.
void removeFramesFrom(const char* base, int32_t first) {
  char path[LibraryPathSize];
  for (int32_t n = first;; ++n) {
    framePath(base, n, path);
    if (!CheckFileExists(path)) break;
    MessageDisplay(PaintMessageCutoutRemove, path);
    if (LibraryRemove(path) != 0) ErrorUnix("%s", path);
    std::remove((std::string(path) + ProxyFileExtension).c_str());
  }
}

// A sequence read from a single file becomes that file's image: its one member's pixels move
// into the sequence record, which turns into a single paste.
void singleFromSequence(PaintPaste* sequence) {
  PaintPaste* frame = sequence->members;
  if (!frame) return;
  p_unlinkPaste(&sequence->members, frame);
  std::swap(sequence->data, frame->data);
  std::swap(sequence->outline, frame->outline);
  std::swap(sequence->outline_count, frame->outline_count);
  sequence->width = frame->width, sequence->height = frame->height, sequence->depth = frame->depth;
  sequence->origin_x = frame->origin_x, sequence->origin_y = frame->origin_y;
  sequence->kind = PaintPasteSingle;
  sequence->start_frame = sequence->end_frame = 0;
  p_disposePaste(&frame);
  paintCurrentPaste = sequence;
}

// A frame that cannot be read abandons the whole sequence: the sequence made for it goes
// with the frames read so far, and the current paste is the one before the load.
void dropSequence(PaintPaste* sequence, PaintPaste* current) {
  while (PaintPaste* frame = sequence->members) {
    p_unlinkPaste(&sequence->members, frame);
    p_disposePaste(&frame);
  }
  p_unlinkPaste(&paintPasteList, sequence);
  p_disposePaste(&sequence);
  paintCurrentPaste = current;
}

}  // namespace

void PaintUnreadable(const char* path) {
  if (access(path, R_OK) == 0) errno = EIO;
  ErrorUnix("%s", path);
}

void PaintLoadPicture(char* name) {
  char path[LibraryPathSize];
  LibraryMakePath(PictureDirectory, PictureExtension, name, path);
  MessageDisplay(PaintMessagePictureLoad, path);
  IMAGE* image = openPicture(path);
  const uint32_t channels = image->zsize;
  if (channels < 3) {
    iclose(image);
    Error(PaintErrorPictureChannels, path);
  }
  const Placement at = centred(int32_t(image->xsize), int32_t(image->ysize));
  if (!workingRows(image->xsize, true)) {
    iclose(image);
    Error(PaintErrorPictureRows, path);
  }
  const int32_t mode = MaskMode == 1 && channels < 4 ? 0 : MaskMode;
  const uint32_t read = mode == 1 ? 4 : 3;
  decodeRows(image, at.sy, at.ch, read, path);
  if (mode == 1) MaskInMemory();
  const int shift = (image->type & 0xFF) == 2 ? 8 : 0;  // two bytes a sample: the high one
  for (int32_t r = 0; r < at.ch; ++r) {
    readRows(image, uint32_t(at.sy + r), read, path);
    for (int32_t x = 0; x < at.cw; ++x) {
      const size_t s = size_t(at.sx + x);
      uint8_t* p = pixel(PaintDestination, at.dx + x, at.dy + r);
      p[Red] = uint8_t(uint16_t(MemoryRedBuffer[s]) >> shift);
      p[Green] = uint8_t(uint16_t(MemoryGreenBuffer[s]) >> shift);
      p[Blue] = uint8_t(uint16_t(MemoryBlueBuffer[s]) >> shift);
      if (mode == 1) pixel(PaintMask, at.dx + x, at.dy + r)[Red] = uint8_t(uint16_t(MemoryAlphaBuffer[s]) >> shift);
    }
  }
  MemoryFreeRGBA();
  iclose(image);
  if (mode == 2) matteOverMaskSource();
  CanvasModified = 1;
  if (mode == 1) MaskModified = 1;
  PaintCropLeftNumeric.Value = at.dx;
  PaintCropRightNumeric.Value = at.dx + at.cw - 1;
  PaintCropBottomNumeric.Value = at.dy;
  PaintCropTopNumeric.Value = at.dy + at.ch - 1;
}

void PaintLoadMask(char* name) {
  char path[LibraryPathSize];
  LibraryMakePath(MaskDirectory, MaskExtension, name, path);
  MessageDisplay(PaintMessageMaskLoad, path);
  IMAGE* image = openPicture(path);
  if (image->zsize != 3) {
    iclose(image);
    Error(PaintErrorPictureChannels, path);
  }
  const Placement at = centred(int32_t(image->xsize), int32_t(image->ysize));
  if (!workingRows(image->xsize, false)) {
    iclose(image);
    Error(PaintErrorPictureRows, path);
  }
  decodeRows(image, at.sy, at.ch, 1, path);
  // The parked mask first, so that what the file does not cover is the current mask and a
  // later fetch does not replace what is read here.
  MaskInMemory();
  const int shift = (image->type & 0xFF) == 2 ? 8 : 0;
  for (int32_t r = 0; r < at.ch; ++r) {
    readRows(image, uint32_t(at.sy + r), 1, path);
    for (int32_t x = 0; x < at.cw; ++x) {
      uint8_t* p = pixel(PaintMask, at.dx + x, at.dy + r);
      p[Blue] = p[Green] = p[Red] = uint8_t(uint16_t(MemoryRedBuffer[at.sx + x]) >> shift);
    }
  }
  MemoryFreeRGB();
  iclose(image);
  MaskModified = 1;
  if (!GraphicsRGB) DisplayDestMaskModified = 1;
}

void PaintSavePicture(char* name) {
  const Box box = cropBox();
  char path[LibraryPathSize];
  LibraryMakePath(PictureDirectory, PictureExtension, name, path);
  if (!LibraryCheckOverwrite(path)) return;
  MessageDisplay(PaintMessagePictureSave, path);
  const bool masked = MaskMode == 2;
  const uint32_t channels = masked ? 4 : 3;
  LibraryReplacement file(path);
  IMAGE* image = createPicture(file, path, masked ? 4 : 3, box.width(), box.height(), channels);
  int16_t* rows[4] = {MemoryRedBuffer, MemoryGreenBuffer, MemoryBlueBuffer, MemoryAlphaBuffer};
  for (int32_t r = 0; r < box.height(); ++r) {
    for (int32_t x = 0; x < box.width(); ++x) {
      const uint8_t* p = pixel(PaintDestination, box.left + x, box.bottom + r);
      rows[0][x] = p[Red], rows[1][x] = p[Green], rows[2][x] = p[Blue];
      if (masked) rows[3][x] = pixel(PaintMask, box.left + x, box.bottom + r)[Red];
    }
    for (uint32_t c = 0; c < channels; ++c) putrow(image, row(rows[c]), uint32_t(r), c);
  }
  closePicture(image, file, path);
  savePictureProxy(path, box, masked);
  LibrarySetPermissions(path);
}

void PaintSaveMask(char* name) {
  char path[LibraryPathSize];
  LibraryMakePath(MaskDirectory, MaskExtension, name, path);
  if (!LibraryCheckOverwrite(path)) return;
  MessageDisplay(PaintMessageMaskSave, path);
  if (IP_Buffer) IP_CopyChannel_Buffer(PaintMask, IP_Buffer, IP_RED, 7, 32, 24);
  LibraryReplacement file(path);
  IMAGE* image = createPicture(file, path, 3, FrameWidth, FrameHeight, 3);
  for (int32_t y = 0; y < FrameHeight; ++y) {
    for (int32_t x = 0; x < FrameWidth; ++x) MemoryRedBuffer[x] = pixel(PaintMask, x, y)[Red];
    for (uint32_t c = 0; c < 3; ++c) putrow(image, row(MemoryRedBuffer), uint32_t(y), c);
  }
  closePicture(image, file, path);
  p_setResetFrameBufferCoord(1, 0, 0, 0, 0);
  if (IP_Buffer) LibrarySaveProxy(path, IP_Buffer);
  LibrarySetPermissions(path);
  p_setResetFrameBufferCoord(0, 0, 0, 0, 0);
}

void PaintLoadCutout(char* name) {
  char path[LibraryPathSize];
  LibraryMakePath(CutoutDirectory, CutoutExtension, name, path);
  char file[LibraryPathSize];
  std::snprintf(file, sizeof file, "%s", Library_File);
  MessageDisplay(PaintMessageCutoutLoad, path);
  p_readPasteImage(file, path, nullptr, 0);
  p_cleanPasteList(paintCutPasteStrokes);
}

void PaintLoadCutSequence(char* name) {
  char path[LibraryPathSize], base[LibraryPathSize];
  LibraryMakePath(CutoutDirectory, CutoutExtension, name, path);
  sequenceBase(base, sizeof base);
  // The frames lie beside the chosen file, in the directory a typed name gives; the paste
  // takes the bare name.
  const std::string beside = LibraryLastDirectory() + base;
  PaintPaste* sequence = nullptr;
  PaintPaste* const current = paintCurrentPaste;
  int32_t frames = 0;
  // A frame that cannot be read, or whose name cannot be made (one digit more), fails the load
  // with no part of the sequence left.
  try {
    for (;; ++frames) {
      framePath(beside.c_str(), frames, path);
      if (!CheckFileExists(path)) break;
      MessageDisplay(PaintMessageCutoutLoad, path);
      if (!sequence) {
        sequence = p_addPaste(0.0f, 0.0f, 0, 0, 4, PaintPasteSequence, base);
        if (!sequence) return;
      }
      p_readPasteImage(base, path, sequence, frames);
    }
  } catch (const ErrorUnwind&) {
    if (sequence) dropSequence(sequence, current);
    throw;
  }
  if (frames == 1) singleFromSequence(sequence);
  else if (frames >= 2) p_setPasteSequenceStartEnd(sequence, 0, int16_t(std::min(frames - 1, 32767)));
}

void PaintRemoveCutSequence(char* name) {
  char path[LibraryPathSize], base[LibraryPathSize];
  LibraryMakePath(CutoutDirectory, CutoutExtension, name, path);
  sequenceBase(base, sizeof base);
  // The frames lie beside the chosen file, in the directory a typed name gives.
  const std::string beside = LibraryLastDirectory() + base;
  framePath(beside.c_str(), 0, path);
  if (CheckFileExists(path)) LibraryCheckRemove(path);
  for (int32_t n = 0;; ++n) {
    framePath(beside.c_str(), n, path);
    if (!CheckFileExists(path)) break;
    MessageDisplay(PaintMessageCutoutRemove, path);
    if (std::remove(path) != 0) ErrorUnix("%s", path);
  }
}

void PaintSaveCutout(char* name) {
  const char* current = p_getCurrentPasteName();
  if (!current) return;
  char path[LibraryPathSize], file[LibraryPathSize];
  LibraryMakePath(CutoutDirectory, CutoutExtension, name, path);
  // A sequence's frames go beside the file named, where its load looks for them.
  std::snprintf(file, sizeof file, "%s%s", LibraryLastDirectory().c_str(), Library_File);
  PaintPaste* paste = p_getPasteByName(current);
  const bool sequence = paste && paste->kind == PaintPasteSequence && paste->start_frame <= paste->end_frame;
  if (sequence) {
    // A sequence is kept only as its numbered frames, which the save replaces and trims: the
    // question is about frame 0's file, as the sequence's removal asks.
    char first[LibraryPathSize];
    framePath(file, 0, first);
    // The question, and the name offered again after a refusal, are the sequence's own.
    LibraryMakePath(CutoutDirectory, CutoutExtension, name, path);
    if (!LibraryCheckOverwrite(first)) return;
  } else if (!LibraryCheckOverwrite(path)) {
    return;
  }
  MessageDisplay(PaintMessageCutoutSave, path);
  if (!paste) return;
  if (sequence) {
    // Members are held from the first frame on, and the files are numbered from 0 as the
    // sequence load reads them, whatever frame the sequence starts at. Every frame is written
    // before any takes its file's place: a save that fails at one keeps the sequence there
    // as it was, never a mix of the two.
    struct Frame {
      PaintPaste* paste;
      std::string path;
      std::unique_ptr<LibraryReplacement> file;  // null: no picture to write
    };
    std::vector<Frame> frames;
    const int32_t count = paste->end_frame - paste->start_frame + 1;
    for (int32_t n = 0; n < count; ++n) {
      PaintPaste* frame = p_getPasteBySequenceName(paste->name, n);
      if (!frame) continue;
      framePath(file, n, path);
      MessageDisplay(PaintMessageCutoutSave, path);
      frames.push_back({frame, path, p_writePasteImageHidden(frame, path)});
    }
    for (Frame& f : frames)
      if (f.file && !f.file->commit()) ErrorUnix("%s", f.path.c_str());
    for (const Frame& f : frames) {
      p_makePasteProxy(f.paste, f.path.c_str());
      LibrarySetPermissions(f.path.c_str());
    }
    removeFramesFrom(file, count);
    return;
  }
  writePasteFile(paste, path);
}

void PaintSaveCutSequence(char* name) { PaintSaveCutout(name); }

void PaintLoadStamp(char* name) {
  char path[LibraryPathSize];
  LibraryMakePath(PictureDirectory, PictureExtension, name, path);
  MessageDisplay(PaintMessagePictureLoad, path);
  PaintReadStampImage(path);
}

void PaintSaveStamp(char* name) {
  char path[LibraryPathSize];
  LibraryMakePath(PictureDirectory, PictureExtension, name, path);
  if (!LibraryCheckOverwrite(path)) return;
  MessageDisplay(PaintMessagePictureSave, path);
  PaintWriteStampImage(path);
}

// ---- palettes ----

void PaintReadPaletteFile(const char* path) {
  if (!CheckFileExists(path)) return;
  bool notRegular = false;
  const int fd = FdOpenRegular(path, &notRegular);
  if (fd < 0) {
    if (notRegular) Error(PaintErrorPaletteFile, path);
    ErrorUnix("%s", path);
  }
  auto readAll = [fd](uint8_t* to, size_t n) {
    size_t got = 0;
    while (got < n) {
      const ssize_t r = read(fd, to + got, n - got);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return ssize_t(-1);
      if (r == 0) break;
      got += size_t(r);
    }
    return ssize_t(got);
  };
  auto fail = [fd](int number, const char* p) {
    close(fd);
    Error(number, p);
  };
  uint8_t header[PaletteFileHeaderSize];
  const ssize_t h = readAll(header, sizeof header);
  if (h < 0) {
    const int e = errno;
    close(fd);
    errno = e;
    ErrorUnix("%s", path);
  }
  if (size_t(h) < sizeof header || be::get16(header) != PaletteFileMagic) fail(PaintErrorPaletteFile, path);
  // A version that is no number is no version this reader knows either.
  if (!(be::getf32(header + 4) <= PaletteFileVersion)) fail(PaintErrorPaletteVersion, path);
  std::vector<uint8_t> body(PaletteDataBytes);
  const ssize_t b = readAll(body.data(), body.size());
  if (b < 0) {
    const int e = errno;
    close(fd);
    errno = e;
    ErrorUnix("%s", path);
  }
  // A short body is a damaged file: the palette stays as it was.
  if (size_t(b) < body.size()) fail(PaintErrorPaletteFile, path);
  close(fd);
  std::memcpy(Palette, body.data(), body.size());
  PaletteModified = 1;
}

void PaintWritePaletteFile(const char* path) {
  LibraryReplacement file(path);
  const int fd = file.fd();
  if (fd < 0) ErrorUnix("%s", path);
  std::vector<uint8_t> bytes(PaletteFileHeaderSize, 0);
  be::put16(bytes.data(), PaletteFileMagic);
  be::putf32(bytes.data() + 4, PaletteFileVersion);
  bytes.insert(bytes.end(), Palette, Palette + PaletteDataBytes);
  size_t put = 0;
  while (put < bytes.size()) {
    const ssize_t w = write(fd, bytes.data() + put, bytes.size() - put);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (w == 0) errno = ENOSPC;
      ErrorUnix("%s", path);
    }
    put += size_t(w);
  }
  if (!file.commit()) ErrorUnix("%s", path);
  p_makePaletteProxy(PaletteRight, PaletteLeft, PaletteBottom, PaletteTop, Palette, path);
  LibrarySetPermissions(path);
}

void PaintLoadPaletteQuiet(const char* name) {
  char path[LibraryPathSize];
  LibraryMakePath(PaletteDirectory, PaletteExtension, name, path);
  PaintReadPaletteFile(path);
}

void PaintSavePaletteQuiet(const char* name) {
  char path[LibraryPathSize];
  LibraryMakePath(PaletteDirectory, PaletteExtension, name, path);
  PaintWritePaletteFile(path);
}

void PaintLoadPalette(char* name) {
  char path[LibraryPathSize];
  LibraryMakePath(PaletteDirectory, PaletteExtension, name, path);
  MessageDisplay(PaintMessagePaletteLoad, path);
  PaintReadPaletteFile(path);
}

void PaintSavePalette(char* name) {
  char path[LibraryPathSize];
  LibraryMakePath(PaletteDirectory, PaletteExtension, name, path);
  MessageDisplay(PaintMessagePaletteSave, path);
  PaintWritePaletteFile(path);
}

void PaintLoadGeometryTextFont(char* name) {
  char path[LibraryPathSize];
  LibraryMakePath(FontDirectory, FontExtension, name, path);
  FontLoadSilent(Library_File);
  if (fontLastNameRead) {
    const size_t n = strnlen(fontLastNameRead, sizeof paintGeometryTextFont - 1);
    std::memcpy(paintGeometryTextFont, fontLastNameRead, n);
    paintGeometryTextFont[n] = '\0';
  }
  p_updateStroke(69, 1, 1, 1);
}
