// The icon libraries loaded at start-up: the brush library (brush files with their records and
// 8-bit images, shown as a scrolling strip) and the geometry-type icons (a strip choosing the
// geometry primitive), their file formats and their menu handlers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shell/scroll_button.h"

// A brush's attributes as brush files store them (456 bytes, big-endian).
constexpr int BrushPressurePoints = 101;  // pressures 0 to 100
constexpr int BrushAttributes = 8;        // size, rate, pressure, noise, jitter, direction, roll, colour
struct BrushRecord {
  int16_t editor;                           // 0 for brushes made by the brush editor
  int32_t pressure[BrushPressurePoints];    // pressure curve
  int16_t value[BrushAttributes];           // attribute values
  int32_t source[BrushAttributes];          // attribute sources 0 to 7
};
constexpr size_t BrushRecordBytes = 456;
constexpr size_t BrushFileHeaderBytes = 528;
constexpr uint16_t BrushFileMagic = 0xFAFB;
constexpr float BrushFileVersion = 3.5f;
constexpr int BrushSourceCount = 8;
void BrushRecordEncode(const BrushRecord& record, uint8_t out[BrushRecordBytes]);
// Sources outside 0 .. 7 are stored as 0: they index the brush evaluator tables.
BrushRecord BrushRecordDecode(const uint8_t in[BrushRecordBytes]);
// The 528-byte header of a brush file of side x side pixels.
void BrushFileHeaderEncode(const BrushRecord& record, uint16_t side, uint8_t out[BrushFileHeaderBytes]);

constexpr size_t GeometryIconHeaderBytes = 76;

// The brush records, parallel to BrushesButton's entries.
extern BrushRecord* Brushes;
// The strips: brushes (selection PaintBrush), geometry icons (selection paintGeometryIconType)
// and papers (selection PaintPaperSelection, no entries). Entries are square 8-bit images with
// the pixel shift 24, one value a pixel word.
extern ScrollButton BrushesButton, GeometryButton, PapersButton;
constexpr int PaintBrushNameSize = 200;
extern char PaintBrushName[PaintBrushNameSize];  // the selected brush's name
extern int16_t paintGeometryIconType, PaintPaperSelection;

// Fatal start-up errors: no geometry icons (380, directory), no memory for them (381), no
// brushes (382, directory), no memory for the brushes (383), no directory configured for a
// library (384, its configuration keyword), no memory for an icon image (385).
constexpr int PaintErrorNoGeometryIcons = 380, PaintErrorGeometryIconMemory = 381, PaintErrorNoBrushes = 382,
              PaintErrorBrushMemory = 383, PaintErrorNoLibraryDirectory = 384, PaintErrorGeometryImageMemory = 385;

void PaintBrushLibraryLoad();
void PaintGeometryIconLoad();
// Reads one brush file into entry and record `index`; returns the image bytes. An unreadable or
// short file is a system error with the path, fatal unless `fatal` is false (a file the user
// names), and leaves the entry as it was.
int32_t PaintBrushFileRead(const char* path, int32_t index, bool fatal = true);
// Writes brush `index` to a brush file (mode 0660); failures are ErrorUnix with the path.
void PaintBrushFileWrite(const char* path, int32_t index);

// The geometry primitive an icon of the geometry strip chooses: icon 0 line (8), 1 rectangle
// (0), 2 circle (1), 3 ellipse (2), 4 triangle (4), 5 polygon (5), 6 fill (3), 7 text (7); -1
// for any other icon, which leaves the primitive.
int32_t PaintGeometryPrimitiveForIcon(int32_t icon);

// Menu handlers of the strips.
void PaintBrushes();
void PaintBrushesDisplay();
void PaintBrushesScroll();
void PaintGeometryTypes();
void PaintGeometryTypesDisplay();
void PaintGeometryTypesScroll();
// The strip callbacks: a brush or a geometry type was picked.
void PaintBrushPicked();
void PaintGeometryTypePicked();
