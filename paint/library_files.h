// The paint libraries: the file-library descriptors of the Load, Save and Remove items of
// pictures, masks, cut-outs, cut sequences, palettes, geometry, auto-paint, stamps, brush sets
// and the geometry text font, and the callbacks that read and write pictures, masks, cut-outs
// (as pastes), stamps and palettes. Geometry and auto-paint files are paint/geometry_files.h.
//
// Pictures and masks are run-length SGI pictures of one byte a sample, file row 0 the lowest
// row. A picture holds the crop box of the canvas: red, green, blue (dimension 3), or with the
// mask in use (mask mode 2) a fourth channel of the mask value (dimension 4). A mask holds the
// whole frame, the mask value in all three channels.
//
// A palette file is big-endian: magic 0xFAF2 (2 bytes), 2 reserved, the version as an IEEE
// float (3.5), 96 reserved, then the first 262144 bytes of the palette.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct LibraryDescriptor;

// The group of library items the library page shows: 0 load, 1 save, 2 remove, 3 grab.
extern int32_t PaintLibraryMode;

// The descriptors, one an item: load, save and remove (stamps: load and save; sets: load,
// save, save current and remove; the font: load).
extern LibraryDescriptor PaintPictureLibrary[3], PaintMaskLibrary[3], PaintCutoutLibrary[3],
    PaintCutSequenceLibrary[3], PaintPaletteLibrary[3], PaintGeometryLibrary[3], PaintAutoPaintLibrary[3],
    PaintStampLibrary[2], PaintSetLibrary[4], PaintGeometryTextFontLibraryLoad;

constexpr int PaintMessagePictureLoad = 123, PaintMessageMaskLoad = 124, PaintMessageCutoutLoad = 125,
              PaintMessagePaletteLoad = 126, PaintMessagePictureSave = 132, PaintMessageMaskSave = 133,
              PaintMessageCutoutSave = 134, PaintMessagePaletteSave = 135, PaintMessageCutoutRemove = 152;
constexpr int PaintErrorPictureChannels = 393;  // a picture of fewer than 3, a mask of other than 3 (path)
constexpr int PaintErrorPictureRows = 394;      // no memory for the working rows (path)
constexpr int PaintErrorPaletteFile = 396;      // not a palette file, or a short one (path)
constexpr int PaintErrorPaletteVersion = 397;   // saved by a newer version (path)

constexpr uint16_t PaletteFileMagic = 0xFAF2;
constexpr float PaletteFileVersion = 3.5f;
constexpr size_t PaletteFileHeaderSize = 104;

// Raises the system error for a paint library file that could not be read: a file that opens
// but does not read as what it should be is an input error (EIO).
[[noreturn]] void PaintUnreadable(const char* path);

// Library callbacks, each with the chosen name. Every failure is reported with the path and
// abandons the operation (Error, ErrorUnix); a declined overwrite writes nothing.
//
// The picture is centred on the frame (a wider one read from column (W - FrameWidth) / 2, a
// smaller one placed there), the crop box becomes the area read. Mask mode 1 with 4 channels
// reads the fourth into the mask; mode 2 mattes the picture over the mask source by the mask.
// A damaged picture changes nothing.
void PaintLoadPicture(char* name);
void PaintLoadMask(char* name);
void PaintSavePicture(char* name);
void PaintSaveMask(char* name);
// A cut-out becomes the current paste, named after the file; pastes no cut-paste stroke uses
// are dropped, the current one kept.
void PaintLoadCutout(char* name);
void PaintSaveCutout(char* name);
// Sequences are the files "<base>.<n>" from n = 0 to the first one missing; any of them
// chooses the sequence. One file gives a single-image paste. A frame that cannot be read
// leaves the pastes and the current paste as they were.
void PaintLoadCutSequence(char* name);
void PaintSaveCutSequence(char* name);
void PaintRemoveCutSequence(char* name);
void PaintLoadStamp(char* name);
void PaintSaveStamp(char* name);
void PaintLoadPalette(char* name);
void PaintSavePalette(char* name);
// Without a message: start-up loads the palette "current", the end of paint and shut-down
// save it.
void PaintLoadPaletteQuiet(const char* name);
void PaintSavePaletteQuiet(const char* name);
// Nothing for a missing file. A wrong magic, a short body or a name that is not a regular file
// is error 396 and a version above 3.5 error 397, the palette unchanged; else the palette is
// read and marked modified.
void PaintReadPaletteFile(const char* path);
void PaintWritePaletteFile(const char* path);


// The font named by the chosen file becomes the geometry text font of the selected strokes.
void PaintLoadGeometryTextFont(char* name);
// The text entry of text strokes: it edits paintGeometryTextString, and an edit's end gives the
// new text to the selected strokes. The item's own action does nothing.
extern LibraryDescriptor PaintGeometryTextStringEntry;
void PaintGeometryTextStringChanged(char* text);
void PaintGeometryTextStringAction();
