/*
 * Ties the paint module to the rest of the program: configuration keywords, the menu function
 * table, start-up and shut-down, sub-window closing and the colour picker's access to the brush.
 * PaintConfig matches a line against PaintConfigCommands, whose library handlers fill the
 * directory and extension buffers. A menu item works through its PaintMenuFunctions row, which
 * points at the setting it edits and the functions that act on it. PaintInit sets up the viewer,
 * brushes and palette in a set order, and PaintUnInit saves the palette and closes the windows.
 * The three window ids are shared with the closing functions, which do nothing in RGB graphics.
 */
#include "paint/paint.h"

#include <cmath>
#include <numbers>

#include "base/error.h"
#include "base/eval.h"
#include "base/message.h"
#include "frames/memory.h"
#include "paint/animation.h"
#include "paint/brush_library.h"
#include "paint/brushedit.h"
#include "paint/brushes.h"
#include "paint/brushset.h"
#include "paint/canvas_dispatch.h"
#include "paint/canvas.h"
#include "paint/controls.h"
#include "paint/correct.h"
#include "paint/crop.h"
#include "paint/dab_rules.h"
#include "paint/canvas_loop.h"
#include "paint/paint_keys.h"
#include "paint/parked.h"
#include "paint/prepare.h"
#include "paint/shapes.h"
#include "paint/display.h"
#include "paint/entry.h"
#include "paint/geometry.h"
#include "paint/geometry_commands.h"
#include "paint/geometry_cut.h"
#include "paint/geometry_edit.h"
#include "paint/geometry_create.h"
#include "paint/geometry_mode.h"
#include "paint/geometry_settings.h"
#include "paint/modes.h"
#include "paint/resets.h"
#include "paint/library_files.h"
#include "paint/navigation.h"
#include "paint/palette.h"
#include "paint/roll.h"
#include "paint/fill.h"
#include "paint/stroke_channels.h"
#include "paint/floodfill.h"
#include "paint/flows.h"
#include "paint/grid.h"
#include "paint/runs.h"
#include "paint/undo.h"
#include "paint/zoom.h"
#include "paint/save_buffers.h"
#include "paint/show.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "shell/library.h"
#include "shell/menu_draw.h"
#include "shell/menu_window.h"
#include "shell/pointer.h"
#include "shell/viewer.h"

// Directory and file name have no initialiser, so as globals they start as empty strings, while
// the extension starts with a default, written without its dot. libraryPath can replace the
// directory and the extension when the configuration is read; the file name has no keyword of its
// own.
char BrushDirectory[PaintDirectorySize], BrushFileName[PaintDirectorySize], BrushExtension[PaintExtensionSize] = "brush";
char MediumDirectory[PaintDirectorySize], MediumFileName[PaintDirectorySize],
    MediumExtension[PaintExtensionSize] = "medium";
char PaperDirectory[PaintDirectorySize], PaperFileName[PaintDirectorySize], PaperExtension[PaintExtensionSize] = "paper";
char SetDirectory[PaintDirectorySize], SetFileName[PaintDirectorySize], SetExtension[PaintExtensionSize] = "set";
// Pictures, masks and cutouts all start with the extension sgi but own separate buffers, so a
// configuration line for one leaves the other two alone.
char PictureDirectory[PaintDirectorySize], PictureFileName[PaintDirectorySize],
    PictureExtension[PaintExtensionSize] = "sgi";
char MaskDirectory[PaintDirectorySize], MaskFileName[PaintDirectorySize], MaskExtension[PaintExtensionSize] = "sgi";
char CutoutDirectory[PaintDirectorySize], CutoutFileName[PaintDirectorySize], CutoutExtension[PaintExtensionSize] = "sgi";
char PaletteDirectory[PaintDirectorySize], PaletteFileName[PaintDirectorySize],
    PaletteExtension[PaintExtensionSize] = "pal";
char GeometryDirectory[PaintDirectorySize], GeometryFileName[PaintDirectorySize],
    GeometryExtension[PaintExtensionSize] = "geom";
char AutoPaintDirectory[PaintDirectorySize], AutoPaintFileName[PaintDirectorySize],
    AutoPaintExtension[PaintExtensionSize] = "auto";
char SequenceDirectory[PaintDirectorySize], SequenceFileName[PaintDirectorySize],
    SequenceExtension[PaintExtensionSize] = "seq";
// Fixed: the array is const and has no row in Libraries, so a Geometry configuration line can
// change GeometryExtension but leaves the icon extension as it is.
const char GeometryIconExtension[] = "geomicon";
// Raised to 1 by a Paint configuration line. Nothing in this file lowers it again, so one such
// line is enough and its place among the others does not matter. PaintWideScreen below is a
// separate variable that the configuration handler does not touch.
int32_t PaintConfigWideScreen = 0;

// X and XX are the left and right edges and Y and YY the bottom and top: PaintWindowCloseAll
// passes them to Window_close in the places where the palette's left, right, bottom and top go.
int16_t PaintFrameBufferX = 0, PaintFrameBufferXX = 0, PaintFrameBufferY = 0, PaintFrameBufferYY = 0,
        PaintFrameBufferWidth = 0, PaintFrameBufferHeight = 0;
int32_t PaintWideScreen = 0;
// Window ids of the canvas, the palette and the brush editor, -1 before a window has been opened.
// The closing functions pass their addresses, not their values, so Window_close can change the id
// it is given. The three must stay separate variables, since the palette and the brush editor can
// be closed while the canvas stays.
int32_t PaintGID = -1, PaintPaletteGID = -1, PaintBrushEditGID = -1;
// Null until PaintInit has run; code that uses the viewer has to come after it.
Viewer* paintVu = nullptr;
// Outline points as x, y pairs in a unit square, each coordinate between 0 and 1. They are all 0
// until MorphBrushShapeInit fills them during PaintInit.
float MorphBrushShape[MorphBrushPoints][2];

// ---- configuration ----

namespace {

constexpr int MessagePaintStart = 121;

// Pairs a configuration keyword with the global buffers it sets. The pointers refer to the arrays
// above and nothing is copied, so writing through a row changes the live setting. The row carries
// no sizes: libraryPath assumes PaintDirectorySize and PaintExtensionSize, and an array of another
// size must not be listed here.
struct LibraryKind {
  const char* keyword;
  char* directory;
  char* extension;
};
// The position in this list is the row's identity, used as the template argument of libraryPath
// and libraryRow. Eleven entries give the numbers 0 to 10. A new library needs an entry here and a
// libraryRow with its number in PaintConfigCommands; without the second its keyword has no
// handler. Reordering does no harm as long as every number from 0 to 10 is still listed there.
constexpr LibraryKind Libraries[] = {
    {"Brush", BrushDirectory, BrushExtension},          {"Medium", MediumDirectory, MediumExtension},
    {"Paper", PaperDirectory, PaperExtension},          {"Set", SetDirectory, SetExtension},
    {"Picture", PictureDirectory, PictureExtension},    {"Mask", MaskDirectory, MaskExtension},
    {"Cutout", CutoutDirectory, CutoutExtension},       {"Palette", PaletteDirectory, PaletteExtension},
    {"Geometry", GeometryDirectory, GeometryExtension}, {"AutoPaint", AutoPaintDirectory, AutoPaintExtension},
    {"Sequence", SequenceDirectory, SequenceExtension},
};

// One handler per library, made by the compiler from its number. ConfigCommand stores a plain
// function without arguments, so the handler cannot be told at run time which library it serves;
// the number is built in instead. libraryPath<4>, for example, works on PictureDirectory and
// PictureExtension.
template <int Kind>
void libraryPath() {
  const LibraryKind& k = Libraries[Kind];
  // The two arguments are taken independently, and a null one leaves its buffer alone. If a
  // Picture line gives EvalChar[1] as "/shots" and EvalChar[2] is null, the directory is replaced
  // and the extension stays as it was, sgi by default. The keyword and the argument's role go to
  // ConfigCopyArgument along with the buffer size.
  if (EvalChar[1]) ConfigCopyArgument(k.directory, PaintDirectorySize, EvalChar[1], k.keyword, "directory");
  if (EvalChar[2]) ConfigCopyArgument(k.extension, PaintExtensionSize, EvalChar[2], k.keyword, "extension");
}

// Keeps the keyword and its handler together: both come from the same Kind, so a row cannot name
// one library and fill another.
template <int Kind>
constexpr ConfigCommand libraryRow() {
  return {Libraries[Kind].keyword, 2, 0, libraryPath<Kind>};
}

// Whatever argument follows the keyword Paint, the flag becomes 1, since EvalChar is not read.
void wideScreen() { PaintConfigWideScreen = 1; }

}  // namespace

// The row with the null keyword ends the table. ConfigParseCommands is given only the pointer and
// no count, so this row must stay last and new commands go before it.
const ConfigCommand PaintConfigCommands[] = {
    libraryRow<0>(), libraryRow<1>(), libraryRow<2>(), libraryRow<3>(), libraryRow<4>(),  libraryRow<5>(),
    libraryRow<6>(), libraryRow<7>(), libraryRow<8>(), libraryRow<9>(), libraryRow<10>(), {"Paint", 1, 0, wideScreen},
    {nullptr, 0, 0, nullptr},
};
// The result is handed on as it comes, so its meaning is the one ConfigParseCommands gives it. The
// handler of a matching row writes straight into the globals above.
int PaintConfig(const char* line) { return ConfigParseCommands(line, PaintConfigCommands); }

namespace {
// Shows the slots of a record in order, which helps in reading the rows written out in full below:
// name, kind, attribute bits, value, action, second action, row value, display function, pick
// function and ghost function. A plain button edits no value, so that slot is null and its work is
// all in the action. Buttons that draw themselves, such as PaletteBox, are written out because
// this helper leaves the display slot empty.
constexpr MenuFunctionRecord paintButton(const char* name, uint32_t attributes, void (*action)()) {
  return {name, MENU_BUTTON, attributes, nullptr, action, nullptr, 0, nullptr, MenuPickRect, nullptr};
}
// The brush attribute fields: their handlers (the pointer rate, the selected strokes) come with
// the attribute controls.
constexpr MenuFunctionRecord paintNumeric(const char* name, uint32_t attributes, NumericRecord* value,
                                          uint32_t kind = MENU_INT) {
  // Both action slots are null, so a change only alters the NumericRecord and takes effect when
  // other code next reads it; ImpressionSamples works this way. A field that must act at once
  // needs paintNumericAction or paintNumericEdit. The kind is MENU_INT unless given, and
  // PaintLineAngle is the one row using this helper that passes MENU_FLOAT.
  return {name, kind, attributes, value, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr};
}
// A field whose plain action runs after each change.
constexpr MenuFunctionRecord paintNumericAction(const char* name, NumericRecord* value, void (*action)()) {
  // The action gets no argument and so cannot tell a drag step from a finished entry; it has to be
  // fit to run after either. The four crop fields use it, left and bottom with
  // PaintCropLowerLimit, right and top with PaintCropUpperLimit, so each function serves two
  // fields.
  return {name, MENU_INT, 0x226, value, action, nullptr, 0, nullptr, MenuPickRect, nullptr};
}
// A setting the engine alone edits: no action.
constexpr MenuFunctionRecord paintValue(const char* name, uint32_t kind, uint32_t attributes, int32_t* value,
                                        int32_t rowValue = 0) {
  // The row value is what the row stands for among rows that share one variable.
  // paintGeometryFieldMode and paintGeometryFrameMode both point at paintGeometryField with row
  // values 1 and 0, so they are two views of one setting. The variable may be null:
  // PaintGeometryType passes none.
  return {name, kind, attributes, value, nullptr, nullptr, rowValue, nullptr, MenuPickRect, nullptr};
}
// An attribute field whose handler takes the keypad's reason (editing starts, a drag step, the
// drag's end, an entry).
constexpr MenuFunctionRecord paintNumericEdit(const char* name, NumericRecord* value, void (*changed)(int32_t),
                                              uint32_t attributes = 0x226, uint32_t kind = MENU_INT) {
  // The handler goes in the same slot as a plain action, but its int32_t parameter carries the
  // keypad's reason. The kind must agree with the member other code reads: the five transform
  // fields and the two shadow scales pass MENU_FLOAT, and p_loadStrokeArgs reads FloatValue for
  // exactly those seven and Value for the rest of its numeric fields. Changing the kind of a row
  // means changing its readers as well.
  return {name, kind, attributes, value, changed, nullptr, 0, nullptr, MenuPickRect, nullptr};
}
// The source items rebind the evaluators; copying the source into the selected strokes comes
// with the stroke update of the graphics page.
// A library item: its descriptor's browser.
constexpr MenuFunctionRecord paintLibraryItem(const char* name, LibraryDescriptor* library, uint32_t attributes = 0x28e,
                                              void (*action)() = PaintLibraryFileInit) {
  // The value slot carries the descriptor, because the action has no parameter through which to
  // receive it. Rows may share one: BrushEditLoad and BrushPressureLoad both use
  // PaintFilterLibrary[1]. The index has no common meaning across libraries: 2 is the removal
  // entry for pictures but the current-set save in PaintSetLibrary, whose removal entry is 3. The
  // paintGeometryTextString row is the one that replaces the default action with its own.
  return {name, MENU_STRING, attributes, library, action, nullptr, 0, nullptr, MenuPickRect, nullptr};
}
constexpr MenuFunctionRecord paintLibraryMode(const char* name, int32_t mode) {
  // Load, save, remove and grab share PaintLibraryMode with row values 0 to 3, so picking one
  // replaces the other. No action is attached: a pick only stores the number.
  return {name, MENU_INT, 0x213, &PaintLibraryMode, nullptr, nullptr, mode, nullptr, MenuPickRect, nullptr};
}
constexpr MenuFunctionRecord paintSource(const char* name, uint32_t attributes, int32_t* source,
                                         void (*toStrokes)()) {
  // SetDrawBrushFunctions is the first action for each row made here, so the evaluators are
  // rebound whichever source changed, while the second action differs per row and passes the new
  // source to the selected strokes. The BrushColorSource row is written out in full because its
  // variable is BrushColorTmpSource, a menu position, with BrushColorSourceAction in the first
  // slot. The source that p_loadStrokeArgs records is BrushColorSource, so the two must not be
  // mixed up.
  return {name, MENU_INT, attributes, source, SetDrawBrushFunctions, toStrokes, 0, nullptr, MenuPickRect, nullptr};
}
// A geometry setting whose change the selected strokes take (second action).
constexpr MenuFunctionRecord geometrySetting(const char* name, uint32_t kind, uint32_t attributes, int32_t* value,
                                             void (*after)(), int32_t rowValue = 0) {
  // The function sits in the second action slot and the first stays null: the second action comes
  // after the engine has stored the row's value, so the function reads the new setting. It may be
  // null, as for paintGeometryTackType. The rows for add, edit, select, copy, pop and push share
  // paintGeometryEditType with row values 0, 2, 3, 8, 9 and 10, and all run
  // p_updateGeometryEditType.
  return {name, kind, attributes, value, nullptr, after, rowValue, nullptr, MenuPickRect, nullptr};
}
}  // namespace

// Every function the paint menus can name, in the order the menu files list them.
MenuFunctionRecord PaintMenuFunctions[] = {
    paintButton("PaintSelect", 0x29a, PaintSelect),
    {"PaintSame", MENU_BUTTON, 0x21a, nullptr, PaintSame, ErrorAbort, 0, nullptr, MenuPickRect, nullptr},
    {"PaintClipSelect", MENU_INT, 0x213, &PaintClipSelect, nullptr, PaintClipSelectChanged, 0, nullptr, MenuPickRect, nullptr},
    paintButton("PaintEnd", 0x29a, PaintEnd),
    {"BrushMenu", MENU_INT, 0x0, &BrushMenu, BrushEditInit, nullptr, 0, nullptr, nullptr, nullptr},
    {"Swipe3Y", MENU_INT, 0x0, &Swipe3Y, nullptr, nullptr, 1, nullptr, nullptr, nullptr},
    {"SwipeY", MENU_TOGGLE, 0x0, &SwipeY, nullptr, nullptr, 1, nullptr, nullptr, nullptr},
    {"PaintCanvas", MENU_BUTTON, 0x0, nullptr, PaintCanvasAction, nullptr, 0, PaintCanvasDisplay, PaintCanvasPick, PaintCanvasGhost},
    {"Palette", MENU_BUTTON, 0x2, nullptr, PalettePick, nullptr, 0, PaletteDisplay, MenuPickRect, PaletteGhost},
    paintButton("Wipe", 0x21a, Wipe),
    {"WipeMedium", MENU_TOGGLE, 0x243, &WipeMedium, nullptr, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"FillMedium", MENU_TOGGLE, 0x243, &FillMedium, nullptr, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"PaletteBox", MENU_BUTTON, 0x202, nullptr, PaletteBox, nullptr, 0, PaletteBoxDisplay, MenuPickRect, nullptr},
    {"PaletteGraduatedBox", MENU_BUTTON, 0x212, &PaletteGraduatedBoxItem, PaletteGraduatedBoxAction, nullptr, 0, PaletteGraduatedBoxDisplay, MenuPickRect, nullptr},
    {"PaletteType", MENU_TOGGLE, 0x213, &PaletteType, PaletteTypeAction, nullptr, 1, nullptr, MenuPickRect, nullptr},
    // The two display-mode rows stay buttons: their items push and pop the graphics page, which the
    // engine does for buttons and not for value items.
    paintButton("PaintPaint", 0x212, PaintPaint),
    {"PaintSetup", MENU_INT, 0x213, &PaintDisplayMenu, PaintSetup, nullptr, 4, nullptr, MenuPickRect, nullptr},
    {"PaintColor", MENU_COLOR, 0x206, &PaintColor, PaintColorPicked, nullptr, 0, PaintColorDisplay, MenuPickRect, nullptr},
    {"MaskColor", MENU_INT, 0x212, &MaskColor, MaskColorAction, nullptr, 0, MenuDrawColor, MenuPickRect, nullptr},
    {"WipeColor", MENU_INT, 0x212, &WipeColor, WipeColorAction, nullptr, 0, MenuDrawColor, MenuPickRect, nullptr},
    {"PaintBrushes", MENU_INT, 0x202, nullptr, PaintBrushes, nullptr, 0, PaintBrushesDisplay, MenuPickRect, nullptr},
    {"PaintBrushName", MENU_TEXT, 0x9a, PaintBrushName, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"PaintBrush", MENU_INT, 0x243, nullptr, PaintSelectBrush, nullptr, 0, nullptr, MenuPickRect, nullptr},
    paintButton("PaintBrushesScroll", 0x2, PaintBrushesScroll),
    {"BrushEditImage", MENU_BUTTON, 0x2, nullptr, BrushEditImagePick, nullptr, 0, BrushEditImageDisplay, MenuPickRect, BrushEditImageGhost},
    paintButton("BrushEditUpdate", 0x21a, BrushEditUpdate),
    paintButton("BrushEditNew", 0x21a, BrushEditNew),
    paintButton("BrushEditMono", 0x21a, BrushEditMono),
    paintButton("BrushEditReset", 0x21a, BrushEditReset),
    paintButton("BrushEditInvert", 0x21a, BrushEditInvert),
    paintButton("BrushEditGrab", 0x21a, BrushEditGrab),
    paintButton("BrushEditRectGrab", 0x21a, BrushEditRectGrab),
    paintButton("BrushEditBlur", 0x21a, BrushEditBlur),
    {"BrushEditIOType", MENU_INT, 0x213, &BrushEditType.ioType, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"BrushEditChannelEditMode", MENU_INT, 0x213, &BrushEditType.channelEditMode, nullptr, BrushEditChannelEditMode, 0, nullptr, MenuPickRect, nullptr},
    {"BrushEditChannelEdit", MENU_BUTTON, 0x29a, nullptr, BrushEditChannelEditPick, nullptr, 0, BrushEditChannelEditDisplay, MenuPickRect, BrushEditChannelEditGhost},
    {"BrushEditGaussCurve", MENU_BUTTON, 0x29a, nullptr, nullptr, nullptr, 0, BrushEditGaussCurveDisplay, MenuPickRect, nullptr},
    paintLibraryItem("BrushEditLoad", &PaintFilterLibrary[1]),
    paintLibraryItem("BrushEditSave", &PaintFilterLibrary[2]),
    {"BrushEditType", MENU_TOGGLE, 0x213, &BrushEditType.editType, BrushEditTypeAction, nullptr, 1, nullptr, MenuPickRect, nullptr},
    paintButton("BrushPressureReset", 0x21a, BrushPressureReset),
    paintLibraryItem("BrushPressureLoad", &PaintFilterLibrary[1]),
    paintLibraryItem("BrushPressureSave", &PaintFilterLibrary[2]),
    paintButton("BrushPressureUpdate", 0x21a, BrushPressureUpdate),
    {"PaintCustomMediumType", MENU_INT, 0x213, &PaintCustomMedium, PaintCustomMediumSelect, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"PaintCustomMedium", MENU_INT, 0x243, &PaintDisplayMedium, PaintMediumSelect, nullptr, 3, nullptr, MenuPickRect, nullptr},
    {"PaintSolid", MENU_INT, 0x243, &PaintDisplayMedium, PaintMediumSelect, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"PaintClone", MENU_INT, 0x243, &PaintDisplayMedium, PaintMediumSelect, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"PaintRestore", MENU_INT, 0x243, &PaintDisplayMedium, PaintMediumSelect, nullptr, 2, nullptr, MenuPickRect, nullptr},
    {"PaintStampImage", MENU_BUTTON, 0x2, &PaintStampMediumDummy, PaintStampImage, nullptr, 0, PaintStampImageDisplay, MenuPickRect, nullptr},
    {"PaintSet1", MENU_INT, 0x213, &PaintSet, PaintSetSelect, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"PaintSet2", MENU_INT, 0x213, &PaintSet, PaintSetSelect, nullptr, 2, nullptr, MenuPickRect, nullptr},
    {"PaintSet3", MENU_INT, 0x213, &PaintSet, PaintSetSelect, nullptr, 3, nullptr, MenuPickRect, nullptr},
    {"PaintSet4", MENU_INT, 0x213, &PaintSet, PaintSetSelect, nullptr, 4, nullptr, MenuPickRect, nullptr},
    {"PaintSet5", MENU_INT, 0x213, &PaintSet, PaintSetSelect, nullptr, 5, nullptr, MenuPickRect, nullptr},
    {"PaintSetEdit", MENU_TOGGLE, 0x243, &PaintSetEditFlag, PaintSetEdit, nullptr, 1, nullptr, MenuPickRect, nullptr},
    paintLibraryItem("PaintFilterName", &PaintFilterLibrary[0], 0x68e),
    {"PaintFilter", MENU_TOGGLE, 0x243, &PaintFilter, PaintFilterToggle, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"PaintPapers", MENU_INT, 0x202, &PaintPapersValue, PaintPapers, nullptr, 0, PaintPapersDisplay, MenuPickRect, nullptr},
    {"PaintPaper", MENU_INT, 0x243, &PaintPapersValue, PaintPaper, nullptr, 0, nullptr, MenuPickRect, nullptr},
    paintButton("PaintPapersScroll", 0x2, PaintPapersScroll),
    paintButton("PaintResetRollFrame", 0x21a, PaintResetRollFrame),
    paintNumericEdit("PaintRollX", &PaintRollXNumeric, PaintRollX),
    paintNumericEdit("PaintRollY", &PaintRollYNumeric, PaintRollY),
    paintNumericEdit("PaintShiftX", &PaintShiftXNumeric, PaintShiftX),
    paintNumericEdit("PaintShiftY", &PaintShiftYNumeric, PaintShiftY),
    paintNumericEdit("BrushSize", &BrushSizeNumeric, BrushSizeChanged),
    paintNumericEdit("BrushRate", &BrushRateNumeric, BrushRateChanged),
    paintNumericEdit("BrushPressure", &BrushPressureNumeric, BrushPressureChanged),
    paintNumericEdit("BrushJitter", &BrushJitterNumeric, BrushJitterChanged),
    paintNumericEdit("BrushDirection", &BrushDirectionNumeric, BrushDirectionChanged),
    paintNumericEdit("BrushRoll", &BrushRollNumeric, BrushRollChanged, 0x2226),
    paintNumericEdit("BrushColor", &BrushColorNumeric, BrushColorChanged),
    paintSource("BrushSizeSource", 0x213, &BrushSizeSource, p_updateBrushSizeSource),
    paintSource("BrushRateSource", 0x213, &BrushRateSource, p_updateBrushRateSource),
    paintSource("BrushPressureSource", 0x213, &BrushPressureSource, p_updateBrushPressureSource),
    paintSource("BrushNoiseSource", 0x213, &BrushNoiseSource, p_updateBrushNoiseSource),
    paintSource("BrushJitterSource", 0x213, &BrushJitterSource, p_updateBrushJitterSource),
    paintSource("BrushDirectionSource", 0x213, &BrushDirectionSource, p_updateBrushDirectionSource),
    paintSource("BrushRollSource", 0x2213, &BrushRollSource, p_updateBrushRollSource),
    {"BrushColorSource", MENU_INT, 0x213, &BrushColorTmpSource, BrushColorSourceAction, p_updateBrushColourSource, 0, nullptr, MenuPickRect, nullptr},
    {"MaskDraw", MENU_INT, 0x212, &MaskMode, PaintMaskModeAction, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"MaskUse", MENU_INT, 0x212, &MaskMode, PaintMaskModeAction, nullptr, 2, nullptr, MenuPickRect, nullptr},
    {"PaintShow", MENU_TOGGLE, 0x213, &PaintShow, PaintShowAction, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"PaintShowSource", MENU_INT, 0x213, &PaintShowSource, PaintShowSourceAction, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"PaintShowTransp", MENU_TOGGLE, 0x243, &PaintShowTransp, PaintShowTranspAction, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"PaintReverseMaskLock", MENU_TOGGLE, 0x243, &PaintReverseMaskLock, PaintReverseMaskLockAction, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"PaintReverseMask", MENU_TOGGLE, 0x213, &PaintReverseMask, nullptr, PaintReverseMaskAction, 1, nullptr, MenuPickRect, nullptr},
    paintButton("ReverseMask", 0x21a, ReverseMask),
    paintButton("ReverseMaskClip", 0x21a, ReverseMaskClip),
    paintNumeric("ImpressionSamples", 0x226, &ImpressionSamplesNumeric),
    paintButton("SavePictureMask", 0x21a, SavePictureMask),
    paintButton("RestorePicture", 0x21a, RestorePicture),
    paintButton("PreviewBuffer", 0x21a, PreviewBuffer),
    {"PaintSetSpacing", MENU_TOGGLE, 0x243, &PaintSpacing, nullptr, PaintSetSpacing, 1, nullptr, MenuPickRect, nullptr},
    paintValue("PaintSetContAirbrush", MENU_TOGGLE, 0x243, &PaintContAirbrush, 1),
    paintButton("PaintAutoMask", 0x21a, PaintAutoMask),
    {"PaintAutoMaskColour1", MENU_BUTTON, 0x21a, nullptr, PaintAutoMaskColour1, nullptr, 0, PaintAutoMaskColour1Display, MenuPickRect, nullptr},
    {"PaintAutoMaskColour2", MENU_BUTTON, 0x21a, nullptr, PaintAutoMaskColour2, nullptr, 0, PaintAutoMaskColour2Display, MenuPickRect, nullptr},
    paintNumeric("PaintAutoGain", 0x226, &PaintAutoGainNumeric),
    {"PaintBoth", MENU_TOGGLE, 0x213, &PaintBoth, PaintBothAction, nullptr, 1, nullptr, MenuPickRect, nullptr},
    paintNumericEdit("PaintMaskNumeric", &PaintMaskNumeric, PaintMaskNumericChanged),
    paintButton("PaintFirst", 0x21a, PaintFirst),
    paintButton("PaintPreviousKey", 0x21a, PaintPreviousKey),
    paintButton("PaintStepBackward", 0x21a, PaintStepBackward),
    paintButton("PaintBackward", 0x21a, PaintBackward),
    paintButton("PaintForward", 0x21a, PaintForward),
    paintButton("PaintStepForward", 0x21a, PaintStepForward),
    paintButton("PaintNextKey", 0x21a, PaintNextKey),
    paintButton("PaintLast", 0x21a, PaintLast),
    {"PaintFrame", MENU_INT, 0x236, &PaintFrameNumeric, PaintFrame, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"PaintFrames", MENU_INT, 0x236, &PaintFramesNumeric, PaintFrames, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"PaintTimeLine", MENU_BUTTON, 0x212, &PaintFrameNumeric, PaintTimeLine, nullptr, 0, PaintTimeLineDisplay, MenuPickRect, nullptr},
    paintButton("PaintZoomIn", 0x21a, PaintZoomIn),
    paintButton("PaintZoomOut", 0x21a, PaintZoomOut),
    paintButton("PaintPan", 0x21a, PaintPan),
    paintButton("PaintZoomHome", 0x21a, PaintZoomHome),
    paintButton("PaintIncSize", 0x21a, PaintIncSize),
    paintButton("PaintDecSize", 0x21a, PaintDecSize),
    paintButton("PaintCropReset", 0x9a, PaintCropReset),
    paintNumericAction("PaintCropLeft", &PaintCropLeftNumeric, PaintCropLowerLimit),
    paintNumericAction("PaintCropRight", &PaintCropRightNumeric, PaintCropUpperLimit),
    paintNumericAction("PaintCropBottom", &PaintCropBottomNumeric, PaintCropLowerLimit),
    paintNumericAction("PaintCropTop", &PaintCropTopNumeric, PaintCropUpperLimit),
    {"PaintLibrary", MENU_INT, 0x213, &PaintDisplayMenu, PaintLibrary, nullptr, 3, nullptr, MenuPickRect, nullptr},
    paintLibraryMode("PaintLoad", 0),
    paintLibraryMode("PaintSave", 1),
    paintLibraryMode("PaintRemove", 2),
    paintLibraryMode("PaintGrab", 3),
    paintLibraryItem("LoadPicture", &PaintPictureLibrary[0]),
    paintLibraryItem("LoadMask", &PaintMaskLibrary[0]),
    paintLibraryItem("LoadCutout", &PaintCutoutLibrary[0]),
    paintLibraryItem("LoadPalette", &PaintPaletteLibrary[0]),
    paintLibraryItem("LoadGeometry", &PaintGeometryLibrary[0]),
    paintLibraryItem("LoadAutoPaint", &PaintAutoPaintLibrary[0]),
    paintLibraryItem("LoadSet", &PaintSetLibrary[0]),
    paintLibraryItem("LoadCutSeq", &PaintCutSequenceLibrary[0]),
    paintLibraryItem("LoadStamp", &PaintStampLibrary[0]),
    paintLibraryItem("SavePicture", &PaintPictureLibrary[1]),
    paintLibraryItem("SaveMask", &PaintMaskLibrary[1]),
    paintLibraryItem("SaveCutout", &PaintCutoutLibrary[1]),
    paintLibraryItem("SavePalette", &PaintPaletteLibrary[1]),
    paintLibraryItem("SaveGeometry", &PaintGeometryLibrary[1]),
    paintLibraryItem("SaveAutoPaint", &PaintAutoPaintLibrary[1]),
    paintLibraryItem("SaveSet", &PaintSetLibrary[1]),
    paintLibraryItem("SaveCurrentSet", &PaintSetLibrary[2]),
    paintLibraryItem("SaveCutSeq", &PaintCutSequenceLibrary[1]),
    paintLibraryItem("SaveStamp", &PaintStampLibrary[1]),
    paintLibraryItem("RemovePicture", &PaintPictureLibrary[2]),
    paintLibraryItem("RemoveMask", &PaintMaskLibrary[2]),
    paintLibraryItem("RemoveCutout", &PaintCutoutLibrary[2]),
    paintLibraryItem("RemovePalette", &PaintPaletteLibrary[2]),
    paintLibraryItem("RemoveGeometry", &PaintGeometryLibrary[2]),
    paintLibraryItem("RemoveAutoPaint", &PaintAutoPaintLibrary[2]),
    paintLibraryItem("RemoveSet", &PaintSetLibrary[3]),
    paintLibraryItem("RemoveCutSeq", &PaintCutSequenceLibrary[2]),
    paintButton("GrabPicture", 0x29a, GrabPicture),
    paintButton("GrabMask", 0x29a, GrabMask),
    paintButton("GrabCutout", 0x29a, GrabCutout),
    paintButton("PaintGraphics", 0x212, PaintGraphics),
    {"PaintGeometryTypes", MENU_INT, 0x202, nullptr, PaintGeometryTypes, nullptr, 0, PaintGeometryTypesDisplay, MenuPickRect, nullptr},
    paintValue("PaintGeometryType", MENU_INT, 0x243, nullptr),
    paintButton("PaintGeometryTypesScroll", 0x2, PaintGeometryTypesScroll),
    paintButton("deleteGeometry", 0x21a, p_deleteGeometry),
    paintButton("selectGeometry", 0x21a, p_selectGeometry),
    paintButton("selectAllGeometry", 0x21a, p_selectAllGeometry),
    paintButton("selectNoneGeometry", 0x21a, p_selectNoneGeometry),
    paintButton("nextGeometryShape", 0x21a, p_nextGeometryShape),
    paintButton("previousGeometryShape", 0x21a, p_previousGeometryShape),
    paintButton("deleteGeometryShape", 0x21a, p_deleteGeometryShape),
    paintButton("addGeometryShape", 0x21a, p_addGeometryShape),
    paintButton("hideSelectedGeometry", 0x21a, p_hideSelectedGeometry),
    paintButton("hideUnselectedGeometry", 0x21a, p_hideUnselectedGeometry),
    paintButton("unhideGeometry", 0x21a, p_unhideGeometry),
    paintButton("processGeometry", 0x21a, p_processGeometry),
    paintButton("tackGeometry", 0x21a, p_tackGeometry),
    paintButton("saveStrokeGeometry", 0x21a, p_saveGeometry),
    paintButton("restoreStrokeGeometry", 0x21a, p_restoreGeometry),
    paintValue("paintGeometryFieldMode", MENU_TOGGLE, 0x343, &paintGeometryField, 1),
    paintValue("paintGeometryFrameMode", MENU_TOGGLE, 0x343, &paintGeometryField, 0),
    geometrySetting("paintGeometryTackType", MENU_INT, 0x213, &paintGeometryTackType, nullptr),
    {"paintGeometryTypeStatus", MENU_INT, 0x0, &paintGeometryType, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
    geometrySetting("paintGeometryDrawType", MENU_INT, 0x213, &paintGeometryDrawType, p_updateGeometryDrawType),
    geometrySetting("paintLineGeometryDrawType", MENU_INT, 0x213, &paintLineGeometryDrawType, p_updateLineGeometryDrawType),
    geometrySetting("paintMultiLineGeometry", MENU_TOGGLE, 0x243, &paintMultiLineGeometry, nullptr, 1),
    geometrySetting("paintGeometryGradient", MENU_INT, 0x213, &paintGeometryGradient, p_updateGeometryGradient),
    geometrySetting("paintGeometryOpenPoly", MENU_TOGGLE, 0x243, &paintGeometryOpenPoly, p_updateGeometryAuxDrawType, 1),
    geometrySetting("paintGeometryExtrudeColour", MENU_TOGGLE, 0x243, &paintGeometryExtrudeColour, p_updateGeometryAuxDrawType, 1),
    {"paintGeometryRegen", MENU_TOGGLE, 0x243, &paintGeometryRegen, nullptr, p_updateGeometry, 1, nullptr, MenuPickRect, nullptr},
    {"paintGeometryAll", MENU_TOGGLE, 0x243, &paintGeometryAll, PaintGeometrySelectAllChange, nullptr, 1, nullptr, MenuPickRect, nullptr},
    paintValue("paintGeometryAutoKey", MENU_TOGGLE, 0x243, &paintGeometryAutoKey, 1),
    paintValue("paintGeometryAutoPolyPoint", MENU_TOGGLE, 0x243, &paintGeometryAutoPolyPoint, 1),
    geometrySetting("paintGeometryInterpType", MENU_INT, 0x213, &paintGeometryInterpType, p_updateGeometryInterpType),
    geometrySetting("paintGeometryShapeInterpType", MENU_INT, 0x213, &paintGeometryShapeInterpType, p_updateGeometryShapeInterpType),
    {"paintGeometryDisplayType", MENU_INT, 0x213, &paintGeometryDisplayType, p_changeGeometryDisplayType, nullptr, 0, nullptr, MenuPickRect, nullptr},
    geometrySetting("paintGeometryEditType", MENU_INT, 0x213, &paintGeometryEditType, p_updateGeometryEditType),
    {"paintGeometrySelection", MENU_INT, 0x226, &paintGeometrySelectionNumeric, paintGeometrySelectionChanged, nullptr, 0, PaintGeometrySelectionDisplay, MenuPickRect, nullptr},
    paintButton("PaintDecSelection", 0x21a, PaintDecSelection),
    paintButton("PaintIncSelection", 0x21a, PaintIncSelection),
    paintNumeric("paintGeometryCount", 0x226, &paintGeometryCountNumeric),
    paintNumeric("paintGeometryAntialias", 0x226, &paintGeometryAntialiasNumeric),
    paintNumeric("paintGeometryPasteStep", 0x2226, &paintGeometryPasteStepNumeric),
    paintNumeric("paintGeometryPolyPoints", 0x226, &paintGeometryPolyPointsNumeric),
    paintNumericEdit("paintGeometryWireWidth", &paintGeometryWireWidthNumeric, PaintStrokeAttributeChanged<PaintChangeWireWidth>),
    paintButton("paintConvertPrimitive", 0x21a, paintConvertPrimitive),
    paintNumericEdit("paintGeometryTextSize", &paintGeometryTextSizeNumeric, PaintStrokeAttributeChanged<PaintChangeTextSize>),
    paintNumericEdit("paintGeometryTextKern", &paintGeometryTextKernNumeric, PaintStrokeAttributeChanged<PaintChangeTextKern>),
    paintNumericEdit("paintGeometryTextItalize", &paintGeometryTextItalizeNumeric, PaintStrokeAttributeChanged<PaintChangeTextItalic>),
    paintLibraryItem("paintGeometryTextString", &PaintGeometryTextStringEntry, 0x206, PaintGeometryTextStringAction),
    paintLibraryItem("paintGeometryTextLoadFont", &PaintGeometryTextFontLibraryLoad, 0x9a),
    geometrySetting("PaintAutoGotoEdit", MENU_TOGGLE, 0x243, &paintAutoGotoEdit, nullptr, 1),
    paintNumericEdit("paintGeometryStartFrame", &paintGeometryStartFrameNumeric, PaintStrokeAttributeChanged<PaintChangeStartFrame>),
    paintNumericEdit("paintGeometryEndFrame", &paintGeometryEndFrameNumeric, PaintStrokeAttributeChanged<PaintChangeEndFrame>),
    paintValue("paintGeometryPrefAllObjects", MENU_TOGGLE, 0x243, &paintGeometryPrefAllObjects, 1),
    geometrySetting("paintGeometryPrefPointInk", MENU_TOGGLE, 0x243, &paintGeometryPrefPointInk, nullptr, 1),
    paintValue("paintGeometryPrefSolidLine", MENU_TOGGLE, 0x243, &paintGeometryPrefSolidLine, 1),
    paintValue("paintGeometryPrefControlPoints", MENU_TOGGLE, 0x243, &paintGeometryPrefControlPoints, 1),
    paintValue("paintGeometryPrefTangentPoints", MENU_TOGGLE, 0x243, &paintGeometryPrefTangentPoints, 1),
    paintValue("paintGeometryPrefThickLine", MENU_TOGGLE, 0x243, &paintGeometryPrefThickLine, 1),
    geometrySetting("paintGeometryPixelRatio", MENU_INT, 0x213, &paintGeometryPixelRatio, p_updateGeometryPixelRatio, 1),
    geometrySetting("paintGeometryEdit", MENU_INT, 0x203, &paintGeometryEditType, p_updateGeometryEditType, 2),
    geometrySetting("paintGeometryAdd", MENU_INT, 0x203, &paintGeometryEditType, p_updateGeometryEditType, 0),
    geometrySetting("paintGeometrySelect", MENU_INT, 0x203, &paintGeometryEditType, p_updateGeometryEditType, 3),
    geometrySetting("paintGeometryCopy", MENU_INT, 0x203, &paintGeometryEditType, p_updateGeometryEditType, 8),
    geometrySetting("paintGeometryPush", MENU_INT, 0x203, &paintGeometryEditType, p_updateGeometryEditType, 10),
    geometrySetting("paintGeometryPop", MENU_INT, 0x203, &paintGeometryEditType, p_updateGeometryEditType, 9),
    {"paintGeometryEditSubType", MENU_INT, 0x0, &paintGeometryEditSubType, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
    {"paintGeometryEditAttributes", MENU_INT, 0x203, &paintGeometryEditSubType, nullptr, paintGeometryEditSubTypeChanged, 0, nullptr, MenuPickRect, nullptr},
    {"paintGeometryEditAnimation", MENU_INT, 0x203, &paintGeometryEditSubType, nullptr, paintGeometryEditSubTypeChanged, 1, nullptr, MenuPickRect, nullptr},
    {"paintGeometryEditTransform", MENU_INT, 0x203, &paintGeometryEditSubType, nullptr, paintGeometryEditSubTypeChanged, 2, nullptr, MenuPickRect, nullptr},
    {"paintGeometryEditShapes", MENU_INT, 0x203, &paintGeometryEditSubType, nullptr, paintGeometryEditSubTypeChanged, 3, nullptr, MenuPickRect, nullptr},
    {"paintGeometryEditHiding", MENU_INT, 0x203, &paintGeometryEditSubType, nullptr, paintGeometryEditSubTypeChanged, 4, nullptr, MenuPickRect, nullptr},
    paintButton("resetTransformSEFrameGeometryConfirm", 0x21a, p_resetTransformSEFrameGeometryConfirm),
    paintNumericEdit("TransformTX", &paintGeometryTransformTXNumeric, PaintStrokeAttributeChanged<PaintChangePositionX>, 0x226, MENU_FLOAT),
    paintNumericEdit("TransformTY", &paintGeometryTransformTYNumeric, PaintStrokeAttributeChanged<PaintChangePositionY>, 0x226, MENU_FLOAT),
    paintNumericEdit("TransformSX", &paintGeometryTransformSXNumeric, PaintStrokeAttributeChanged<PaintChangeScaleX>, 0x226, MENU_FLOAT),
    paintNumericEdit("TransformSY", &paintGeometryTransformSYNumeric, PaintStrokeAttributeChanged<PaintChangeScaleY>, 0x226, MENU_FLOAT),
    paintNumericEdit("TransformRZ", &paintGeometryTransformRZNumeric, PaintStrokeAttributeChanged<PaintChangeRotation>, 0x226, MENU_FLOAT),
    paintValue("paintSubMenu", MENU_TOGGLE, 0x213, &paintSubMenu, 1),
    {"PaintAnimationChannelEdit", MENU_BUTTON, 0x29a, &PaintChe, PaintAnimationChannelEdit, nullptr, 0, PaintAnimationChannelEditDisplay, MenuPickRect, PaintAnimationChannelEditGhost},
    {"paintGeometryAnimEditMode", MENU_INT, 0x213, &paintGeometryAnimEditMode, nullptr, paintGeometryAnimEditModeChanged, 0, nullptr, MenuPickRect, nullptr},
    {"paintGeometryAnimInterp", MENU_INT, 0x213, &paintGeometryAnimInterp, nullptr, paintGeometryAnimInterpChanged, 0, nullptr, MenuPickRect, nullptr},
    {"paintGeometryAnimExtrap", MENU_INT, 0x213, &paintGeometryAnimExtrap, nullptr, paintGeometryAnimExtrapChanged, 0, nullptr, MenuPickRect, nullptr},
    paintButton("resetSelectAnim", 0x21a, resetSelectAnim),
    paintButton("resetAllAnim", 0x21a, resetAllAnim),
    paintButton("frameSelectAnim", 0x21a, frameSelectAnim),
    paintButton("frameAllAnim", 0x21a, frameAllAnim),
    paintButton("undoAnim", 0x21a, undoAnim),
    paintButton("nextAnim", 0x21a, nextAnim),
    paintButton("previousAnim", 0x21a, previousAnim),
    paintButton("removeKeyAnim", 0x21a, removeKeyAnim),
    paintButton("setKeyAnim", 0x21a, setKeyAnim),
    {"trackAnim", MENU_TOGGLE, 0x213, &trackAnim, nullptr, trackAnimChanged, 1, nullptr, MenuPickRect, nullptr},
    paintButton("copyChannel", 0x21a, copyChannel),
    paintButton("pasteChannel", 0x21a, pasteChannel),
    paintValue("PaintWashShadeType", MENU_INT, 0x213, &paintWashShadeType),
    {"PaintGridLockType", MENU_INT, 0x213, &paintGridLockType, nullptr, PaintGridLockType, 0, nullptr, MenuPickRect, nullptr},
    {"PaintGridLockTypeStatus", MENU_INT, 0x0, &paintGridLockType, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
    {"PaintGuideType", MENU_INT, 0x213, &PaintGuideType, nullptr, PaintGuideTypeAction, 0, nullptr, MenuPickRect, nullptr},
    {"PaintGridXRes", MENU_INT, 0x226, &PaintGridXRes, {PaintGridXResAction}, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"PaintGridYRes", MENU_INT, 0x226, &PaintGridYRes, {PaintGridYResAction}, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"PaintCanvasMode", MENU_INT, 0x0, &PaintCanvasMode, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
    {"PaintCanvasPaintMode", MENU_INT, 0x21a, &PaintCanvasMode, PaintCanvasPaintMode, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"PaintCanvasGeometryMode", MENU_INT, 0x21a, &PaintCanvasMode, PaintCanvasGeometryMode, nullptr, 2, nullptr, MenuPickRect, nullptr},
    {"PaintCanvasAutoPaintMode", MENU_INT, 0x21a, &PaintCanvasMode, PaintCanvasAutoPaintMode, nullptr, 3, nullptr, MenuPickRect, nullptr},
    {"PaintCanvasFillMode", MENU_INT, 0x21a, &PaintCanvasMode, PaintCanvasFillMode, nullptr, 4, nullptr, MenuPickRect, nullptr},
    {"PaintCanvasRollMode", MENU_INT, 0x21a, &PaintCanvasMode, PaintCanvasRollMode, nullptr, 5, nullptr, MenuPickRect, nullptr},
    paintValue("PaintCanvasGeomMode", MENU_INT, 0x213, &PaintCanvasGeomMode),
    paintValue("PaintCanvasGeomEqualSides", MENU_TOGGLE, 0x213, &PaintCanvasGeomEqualSides, 1),
    paintButton("PaintUndo", 0x21a, PaintUndo),
    {"PaintFillColourSpace", MENU_INT, 0x213, &PaintFillColourSpace, p_updateGeometryFillColourSpace, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"PaintFillChannelR", MENU_TOGGLE, 0x243, &PaintFillChannelR, p_updateGeometryFillChannel, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"PaintFillChannelG", MENU_TOGGLE, 0x243, &PaintFillChannelG, p_updateGeometryFillChannel, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"PaintFillChannelB", MENU_TOGGLE, 0x243, &PaintFillChannelB, p_updateGeometryFillChannel, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"PaintFillChannelU", MENU_TOGGLE, 0x243, &PaintFillChannelU, p_updateGeometryFillChannel, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"PaintFillChannelY", MENU_TOGGLE, 0x243, &PaintFillChannelY, p_updateGeometryFillChannel, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"PaintFillChannelV", MENU_TOGGLE, 0x243, &PaintFillChannelV, p_updateGeometryFillChannel, nullptr, 1, nullptr, MenuPickRect, nullptr},
    paintNumericEdit("FillRange", &FillRangeNumeric, FillRangeChanged),
    paintNumericEdit("FillSoftness", &FillSoftnessNumeric, FillSoftnessChanged),
    {"PaintBoundaryFill", MENU_TOGGLE, 0x213, &PaintBoundaryFill, PaintBoundaryFillAction, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"FillPickBoundary", MENU_TOGGLE, 0x243, &FillPickBoundary, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    paintNumeric("FillBoundaryPickR", 0x226, &BFillPickRNumeric),
    paintNumeric("FillBoundaryPickG", 0x226, &BFillPickGNumeric),
    paintNumeric("FillBoundaryPickB", 0x226, &BFillPickBNumeric),
    paintNumeric("PaintLineAngle", 0x226, &PaintLineAngle, MENU_FLOAT),
    paintValue("PaintLineConstraint", MENU_INT, 0x213, &PaintLineConstraint),
    paintValue("PaintLineMultiple", MENU_TOGGLE, 0x213, &PaintLineMultiple, 1),
    paintButton("PaintAutoPaint", 0x21a, PaintAutoPaint),
    paintValue("PaintAutoType", MENU_INT, 0x213, &PaintAutoType),
    paintValue("PaintAutoDirection", MENU_INT, 0x213, &PaintAutoDirection),
    paintValue("PaintAutoUser", MENU_INT, 0x213, &PaintAutoUser),
    {"PaintAutoUserPlay", MENU_INT, 0x21a, &PaintAutoUser, PaintAutoUserPlay, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"PaintAutoUserRecord", MENU_INT, 0x21a, &PaintAutoUser, PaintAutoUserRecord, nullptr, 0, nullptr, MenuPickRect, nullptr},
    paintValue("PaintAutoImage", MENU_INT, 0x213, &PaintAutoImage),
    paintNumeric("PaintAutoRandom", 0x226, &PaintAutoRandom),
    paintNumeric("PaintAutoWriteOn", 0x226, &PaintAutoWriteOn),
    paintButton("PaintAutoProcess", 0x21a, PaintAutoProcess),
    paintValue("PaintAutoPlayOffset", MENU_TOGGLE, 0x213, &PaintAutoPlayOffset, 1),
    paintValue("PaintAutoPlayByDistance", MENU_TOGGLE, 0x243, &PaintAutoPlayByDistance, 1),
    {"PaintAutoPlayByStroke", MENU_TOGGLE, 0x243, &PaintAutoPlayByStroke, nullptr, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"PaintAutoPlayBackward", MENU_TOGGLE, 0x243, &PaintAutoPlayBackward, nullptr, nullptr, 1, nullptr, MenuPickRect, nullptr},
    paintButton("PaintCorrectPaste", 0x21a, p_correctPaste),
    paintButton("PaintCorrectResetPaste", 0x21a, p_correctResetPaste),
    paintLibraryItem("PaintCorrectPasteName", &paintCorrectPasteLibrary[0], 0x68e),
    paintButton("PaintCorrectBack", 0x21a, p_correctBack),
    paintButton("PaintCorrectFront", 0x21a, p_correctFront),
    paintButton("PaintCorrectSave", 0x21a, p_correctSave),
    paintButton("PaintCorrectDest", 0x21a, p_correctDest),
    paintButton("PaintCorrectMask", 0x21a, p_correctMask),
    paintButton("PaintCorrectMaskSave", 0x21a, p_correctMaskSave),
    paintButton("PaintCorrectResetBack", 0x21a, p_correctResetBack),
    paintButton("PaintCorrectResetFront", 0x21a, p_correctResetFront),
    paintButton("PaintCorrectResetSave", 0x21a, p_correctResetSave),
    paintButton("PaintCorrectResetDest", 0x21a, p_correctResetDest),
    paintButton("PaintCorrectResetMask", 0x21a, p_correctResetMask),
    paintButton("PaintCorrectResetMaskSave", 0x21a, p_correctResetMaskSave),
    paintLibraryItem("PaintCorrectFrontName", &paintCorrectPasteLibrary[1], 0x68e),
    paintLibraryItem("PaintCorrectBackName", &paintCorrectPasteLibrary[2], 0x68e),
    paintLibraryItem("PaintCorrectDestName", &paintCorrectPasteLibrary[3], 0x68e),
    paintLibraryItem("PaintCorrectMaskName", &paintCorrectPasteLibrary[4], 0x68e),
    paintLibraryItem("PaintCorrectSaveName", &paintCorrectPasteLibrary[5], 0x68e),
    paintLibraryItem("PaintCorrectMaskSaveName", &paintCorrectPasteLibrary[6], 0x68e),
    paintButton("PaintKey", 0x21a, p_key),
    paintButton("PaintResetKey", 0x21a, p_resetKey),
    {"PaintKeySource", MENU_INT, 0x213, &paintKeySource, nullptr, p_callKeyBuffers, 0, nullptr, MenuPickRect, nullptr},
    paintLibraryItem("PaintKeyName", &paintCorrectPasteLibrary[7]),
    {"PaintCutPaste", MENU_INT, 0x213, &PaintDisplayMenu, PaintCutPaste, nullptr, 2, nullptr, MenuPickRect, nullptr},
    geometrySetting("PaintKeepCutSelected", MENU_TOGGLE, 0x243, &paintKeepCutSelected, nullptr, 1),
    geometrySetting("PaintTextureCutPaste", MENU_TOGGLE, 0x243, &paintTextureCutPaste, nullptr, 1),
    {"rectCutGeometry", MENU_TOGGLE, 0x213, &paintRectGeometryCut, nullptr, p_selectRectGeometryCut, 1, nullptr, MenuPickRect, nullptr},
    {"polyCutGeometry", MENU_TOGGLE, 0x213, &paintPolyGeometryCut, nullptr, p_selectPolyGeometryCut, 1, nullptr, MenuPickRect, nullptr},
    paintButton("cutGeometry", 0x21a, p_cutGeometry),
    paintButton("cutFrame", 0x21a, p_cutFrame),
    paintButton("pasteGeometry", 0x21a, p_pasteGeometry),
    geometrySetting("paintGeometryDropShadow", MENU_INT, 0x213, &paintGeometryDropShadow, p_updateGeometryAuxDrawType, 1),
    geometrySetting("paintGeometryPasteBlendType", MENU_INT, 0x213, &paintGeometryPasteBlendType, p_updateGeometryPasteBlendType, 1),
    paintNumericEdit("paintGeometryShadShearX", &paintGeometryShadShearXNumeric, PaintStrokeAttributeChanged<PaintChangeShadowShearX>),
    paintNumericEdit("paintGeometryShadShearY", &paintGeometryShadShearYNumeric, PaintStrokeAttributeChanged<PaintChangeShadowShearY>),
    paintNumericEdit("paintGeometryShadScaleX", &paintGeometryShadScaleXNumeric, PaintStrokeAttributeChanged<PaintChangeShadowScaleX>, 0x226, MENU_FLOAT),
    paintNumericEdit("paintGeometryShadScaleY", &paintGeometryShadScaleYNumeric, PaintStrokeAttributeChanged<PaintChangeShadowScaleY>, 0x226, MENU_FLOAT),
    paintNumericEdit("paintGeometryShadSoftness", &paintGeometryShadSoftnessNumeric, PaintStrokeAttributeChanged<PaintChangeShadowSoftness>),
    paintNumericEdit("paintGeometryShadColour", &paintGeometryShadColourNumeric, PaintStrokeAttributeChanged<PaintChangeShadowColour>),
    paintNumericEdit("paintGeometryEmbossOffset", &paintGeometryEmbossOffsetNumeric, PaintStrokeAttributeChanged<PaintChangeEmbossOffset>),
    paintNumericEdit("paintGeometryEmbossLdir", &paintGeometryEmbossLdirNumeric, PaintStrokeAttributeChanged<PaintChangeEmbossLightDirection>),
    paintValue("paintGeometryCutSequence", MENU_TOGGLE, 0x243, &paintGeometryCutSequence, 1),
    paintValue("paintGeometryCutMedium", MENU_TOGGLE, 0x243, &paintGeometryCutMedium, 1),
    paintNumeric("PaintFrameRate", 0x226, &PaintFrameRateNumeric),
    paintValue("PaintFlipType", MENU_INT, 0x213, &PaintFlipType),
    paintButton("PaintPlay", 0x21a, PaintPlay),
    paintButton("PaintPlayFromDdr", 0x21a, PaintPlayFromDdr),
    {"PaintPlayOn", MENU_TOGGLE, 0x0, &PaintPlayOn, nullptr, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"PaintWait", MENU_TOGGLE, 0x2, &PaintWait, nullptr, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"PaintDelayPrepare", MENU_TOGGLE, 0x4243, &PaintDelayPrepare, nullptr, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"PaintSetupMode", MENU_INT, 0x0, &PaintSetupMode, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
    {"PaintSetupPrefMode", MENU_INT, 0x21a, &PaintSetupMode, PaintSetupPrefMode, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"PaintSetupGridGuideMode", MENU_INT, 0x21a, &PaintSetupMode, PaintSetupGridGuideMode, nullptr, 3, nullptr, MenuPickRect, nullptr},
    {"PaintSetupCCMode", MENU_INT, 0x21a, &PaintSetupMode, PaintSetupCCMode, nullptr, 4, nullptr, MenuPickRect, nullptr},
    {"PaintSetupFlipbookMode", MENU_INT, 0x21a, &PaintSetupMode, PaintSetupFlipbookMode, nullptr, 5, nullptr, MenuPickRect, nullptr},
    {"PaintSetupRenderingMode", MENU_INT, 0x21a, &PaintSetupMode, PaintSetupRenderingMode, nullptr, 2, nullptr, MenuPickRect, nullptr},
    paintButton("PaintResetAll", 0x21a, PaintResetAll),
    paintButton("PaintResetCanvasConfirm", 0x21a, PaintResetCanvasConfirm),
    paintButton("PaintResetAutoConfirm", 0x21a, PaintResetAutoConfirm),
    paintButton("PaintResetFillConfirm", 0x21a, PaintResetFillConfirm),
    paintButton("PaintResetGeomConfirm", 0x21a, PaintResetGeomConfirm),
    paintButton("PaintResetRollConfirm", 0x21a, PaintResetRollConfirm),
    {"PaintDisplayMenu", MENU_INT, 0x0, &PaintDisplayMenu, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
    MENU_TABLE_END};

// ---- start-up and shut-down ----

void MorphBrushShapeInit() {
  for (int i = 0; i < MorphBrushPoints; ++i) {
    // One full turn takes 32 steps, fixed here and not tied to MorphBrushPoints. Point 0 has angle
    // 0 and point 8 has pi / 2; a point 32 places after another falls on the same spot up to
    // rounding. If the number of points changes, the 32 has to be considered too, or the outline
    // covers a different part of the circle.
    const double a = 2.0 * (double(float(i)) / 32.0 * std::numbers::pi);
    // Halving the cosine and sine and adding 0.5 moves the circle from -1 .. 1 into 0 .. 1,
    // centred on (0.5, 0.5). Point 0 is (1, 0.5), point 8 is (0.5, 1) and point 16 is (0, 0.5).
    // The sum is done in double and narrowed to float only when stored.
    MorphBrushShape[i][0] = float(0.5 + 0.5 * std::cos(a));
    MorphBrushShape[i][1] = float(0.5 + 0.5 * std::sin(a));
  }
}

// Builds up the module's state so that each step finds what it needs: the brush library before a
// brush is selected, the palette storage before the palette is read, and the paint contexts last.
// A new step belongs after the state it reads. The crop and the pixel ratio are put to their
// starting values here, so anything set in them earlier is lost.
void PaintInit() {
  // Shown first, so that the message is up while the loading steps below run.
  MessageDisplay(MessagePaintStart);
  // The viewer is kept in paintVu as well as handed to ViewingSetViewer, so paint code can still
  // reach its own viewer if a different one is set later.
  paintVu = ViewingOpen();
  ViewingSetViewer(paintVu);
  PaintAnimationInit();
  BrushEditSetup();
  MorphBrushShapeInit();
  PaintCropReset();
  PaintBrushLibraryLoad();
  PaintGeometryIconLoad();
  // Palette is a pointer and has to refer to its storage before colours can be read or written
  // through it; paletteWord in paint/modes.cpp answers 0 while it is null.
  Palette = Palette_Buffer;
  // The name is the one PaintUnInit saves under, so a palette changed in one session comes back in
  // the next. The two strings have to stay the same.
  PaintLoadPaletteQuiet("current");
  PaintSelectBrush();
  paintGeometryPixelRatio = 1;
  // Storing the number is not enough. On the menu, the paintGeometryPixelRatio row runs
  // p_updateGeometryPixelRatio after the value changes; no row is picked here, so the ratio is
  // applied by a direct call.
  p_changePixelRatio(paintGeometryPixelRatio);
  // Goes last, so each context is handled with the brush, palette and pixel ratio already set. The
  // loop variable is a reference: without it p_getPaintContext would be given the address of a
  // temporary copy instead of the stored context.
  for (PaintContext& set : gPaintContext) p_getPaintContext(&set);
}

void PaintUnInit() {
  // PaletteModified guards the write, so a session that left the palette alone does not touch the
  // saved one. An edited palette replaces what was stored under the name.
  if (PaletteModified) PaintSavePaletteQuiet("current");
  // In RGB graphics this returns at once, since the closing functions act only on separate
  // windows.
  PaintWindowCloseAll();
}

// The action of every paint library item: the canvas goes into its buffers and the
// sub-windows close before the file library opens on the item's descriptor.
void PaintLibraryFileInit() {
  // The order matters in colour-index graphics: PaintWindowCloseAll closes the canvas window too,
  // and paint that is so far only on the screen must be read into memory before it disappears.
  PaintSaveBuffers();
  PaintWindowCloseAll();
  // Takes no argument, so this one function can serve every row that keeps the default library
  // action; which files are browsed depends on the descriptor in the picked row's value slot.
  LibraryFileInit();
  // Discards what is still waiting in the keyboard once the library call is over, so that
  // left-over keys are not taken as paint commands.
  KeyboardClear();
}

void PaintWindowClosePalette() {
  // RGB graphics has no separate palette window, so there is nothing to close and PaintPaletteGID
  // keeps its value.
  if (GraphicsRGB) return;
  Window_close(PaletteLeft, PaletteRight, PaletteBottom, PaletteTop, nullptr, 0, &PaintPaletteGID);
}

void PaintWindowCloseBrushEdit() {
  if (GraphicsRGB) return;
  // The bounds come from BrushEditType, the record that also holds the editor's modes, so they
  // must still describe the open window at this point. Changing them for a new layout belongs
  // after the close.
  Window_close(BrushEditType.left, BrushEditType.right, BrushEditType.bottom, BrushEditType.top, nullptr, 0,
               &PaintBrushEditGID);
}

// Needs no RGB test of its own because both calls make it. The canvas window stays open, which is
// why the page rows of paint/modes.cpp can use this function where PaintWindowCloseAll would take
// the canvas away.
void PaintWindowClosePaletteBrush() {
  PaintWindowClosePalette();
  PaintWindowCloseBrushEdit();
}

void PaintWindowCloseAll() {
  // The test is needed here as well, although the call at the end repeats it: the canvas window is
  // closed directly by Window_close, and without the test that would happen in RGB graphics too.
  if (GraphicsRGB) return;
  // Passes the viewer's background colour where the palette and the brush editor pass 0. The
  // canvas goes first and the two sub-windows after it; a caller that still wants its picture must
  // have saved it by now, as PaintLibraryFileInit does.
  Window_close(PaintFrameBufferX, PaintFrameBufferXX, PaintFrameBufferY, PaintFrameBufferYY, nullptr,
               ViewingGetBackColor(), &PaintGID);
  PaintWindowClosePaletteBrush();
}

// ---- the colour picker's brush ----

void colorPickerGetSize(int16_t* size) {
  // Nothing is written through a null pointer. The field is wider than the answer, so the size
  // comes back intact only while it fits in a signed 16-bit number, up to 32767.
  if (size) *size = int16_t(BrushSizeNumeric.Value);
}
// Writes the number straight into the field. The handler of the BrushSize row, BrushSizeChanged,
// is not run and no limit is applied here, so the caller supplies a size the field can hold and
// sees to any redraw.
void colorPickerSetSize(int16_t size) { BrushSizeNumeric.Value = size; }
void colorPickerGetPressure(int16_t* pressure) {
  // Pressure follows the same rules as the size: a null pointer is skipped, and the value must fit
  // in 16 bits to come back unchanged.
  if (pressure) *pressure = int16_t(BrushPressureNumeric.Value);
}
// Like colorPickerSetSize, this bypasses the row's handler, here BrushPressureChanged, so whatever
// that handler does for a menu change does not happen.
void colorPickerSetPressure(int16_t pressure) { BrushPressureNumeric.Value = pressure; }
