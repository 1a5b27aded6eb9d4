// Paint module: the library locations the configuration gives, set-up and shut-down as
// start-up calls them, the sub-windows of colour-index graphics, the screen area the canvas is
// given, the morph brush outline and the brush calls the colour picker paints its palette with.
#pragma once

#include <cstdint>

#include "base/config.h"
#include "paint/brushdab.h"  // DrawBrush, which the colour picker paints its palette with
#include "paint/crop.h"
#include "shell/menu.h"

struct Viewer;

// Library locations: for each kind a directory, the file library's name buffer and the file
// extension. Directories start empty; the configuration fills them.
constexpr int PaintDirectorySize = 1024;  // up to 1023 characters and a zero
constexpr int PaintExtensionSize = 20;    // up to 19 characters and a zero
extern char BrushDirectory[PaintDirectorySize], BrushFileName[PaintDirectorySize],
    BrushExtension[PaintExtensionSize];
extern char MediumDirectory[PaintDirectorySize], MediumFileName[PaintDirectorySize],
    MediumExtension[PaintExtensionSize];
extern char PaperDirectory[PaintDirectorySize], PaperFileName[PaintDirectorySize],
    PaperExtension[PaintExtensionSize];
extern char SetDirectory[PaintDirectorySize], SetFileName[PaintDirectorySize],
    SetExtension[PaintExtensionSize];
extern char PictureDirectory[PaintDirectorySize], PictureFileName[PaintDirectorySize],
    PictureExtension[PaintExtensionSize];
extern char MaskDirectory[PaintDirectorySize], MaskFileName[PaintDirectorySize],
    MaskExtension[PaintExtensionSize];
extern char CutoutDirectory[PaintDirectorySize], CutoutFileName[PaintDirectorySize],
    CutoutExtension[PaintExtensionSize];
extern char PaletteDirectory[PaintDirectorySize], PaletteFileName[PaintDirectorySize],
    PaletteExtension[PaintExtensionSize];
extern char GeometryDirectory[PaintDirectorySize], GeometryFileName[PaintDirectorySize],
    GeometryExtension[PaintExtensionSize];
extern char AutoPaintDirectory[PaintDirectorySize], AutoPaintFileName[PaintDirectorySize],
    AutoPaintExtension[PaintExtensionSize];
extern char SequenceDirectory[PaintDirectorySize], SequenceFileName[PaintDirectorySize],
    SequenceExtension[PaintExtensionSize];
extern const char GeometryIconExtension[];  // "geomicon", not configurable
// 1 once the configuration asked for wide-screen painting ("Paint"); the canvas set-up
// decides the wide canvas by the viewer alone.
extern int32_t PaintConfigWideScreen;

// Menu rows and configuration keywords: "Brush", "Medium", "Paper", "Set", "Picture", "Mask",
// "Cutout", "Palette", "Geometry", "AutoPaint", "Sequence" (directory, extension) and "Paint".
// An argument too long for its array is reported with its keyword and leaves the array as it
// was.
extern MenuFunctionRecord PaintMenuFunctions[];
extern const ConfigCommand PaintConfigCommands[];
int PaintConfig(const char* line);

// Start-up loads the brush library and the geometry icons; without either it ends the program.
void PaintInit();
void PaintUnInit();
// The action of the paint library items: PaintSaveBuffers, the paint sub-windows closed, the
// file library opened on the item's descriptor, the keyboard entry cleared.
void PaintLibraryFileInit();

// The screen area given to the canvas (inclusive corners; width = XX - X + 1), set when paint
// starts: the whole viewer area while PaintWideScreen is 1, else the frame's own rectangle.
extern int16_t PaintFrameBufferX, PaintFrameBufferXX, PaintFrameBufferY, PaintFrameBufferYY,
    PaintFrameBufferWidth, PaintFrameBufferHeight;
extern int32_t PaintWideScreen;
// Graphics identifiers of the canvas, palette and brush-editor sub-windows of colour-index
// graphics; -1 when closed.
extern int32_t PaintGID, PaintPaletteGID, PaintBrushEditGID;
// Closes the canvas, palette and brush-editor sub-windows, or the last two only; nothing in
// RGB graphics.
void PaintWindowCloseAll();
void PaintWindowClosePaletteBrush();
void PaintWindowClosePalette();
void PaintWindowCloseBrushEdit();

// The paint module's viewer, made at start-up.
extern Viewer* paintVu;

// The outline of morph brushes: 33 points (x, y) of a circle of diameter 1 centred on
// (0.5, 0.5); point 32 repeats point 0.
constexpr int MorphBrushPoints = 33;
extern float MorphBrushShape[MorphBrushPoints][2];
// The morph disc: point i of 32 round the unit circle centred on (0.5, 0.5); the last is the first.
void MorphBrushShapeInit();

// The colour picker's hold on the brush: size and pressure are the values of BrushSizeNumeric
// and BrushPressureNumeric (paint/controls.h), passed as their low 16 bits.
void colorPickerGetSize(int16_t* size);
void colorPickerSetSize(int16_t size);
void colorPickerGetPressure(int16_t* pressure);
void colorPickerSetPressure(int16_t pressure);
