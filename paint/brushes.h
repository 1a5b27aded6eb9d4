// Brushes, media, filters, papers and brush sets: the paint module's current choices, the
// pointer rate that follows the brush size and the handlers of their menu items.
#pragma once

#include <cstdint>

#include "effects/filter.h"

constexpr int PaintNameSize = 1024;  // setup names: up to 1023 characters and a zero

extern int16_t PaintBrush;          // index of the selected brush
extern int16_t PreviousPaintBrush;  // the brush selected before; -1 until one was selected
extern int16_t BrushSize;           // side in pixels of the selected brush's image
// 0 solid, 1 clone, 2 restore, 3 wash, 4 shade, 5 smear, 6 drag, 7 morph, 8 impression,
// 9 recursive clone, 10 stamp.
extern int32_t PaintMedium;
// The medium radio group as shown (0 solid, 1 clone, 2 restore, 3 custom) and the custom
// medium chosen in its list (0 to 7: the media from wash, PaintCustomMedium + 3).
extern int32_t PaintDisplayMedium, PaintCustomMedium;
// The value the stamp button is redrawn by.
extern int32_t PaintStampMediumDummy;
extern int32_t PaintFilter;  // 1 while the paint filter is on
// The filter setup the brush loop uses, and the name buffer of the filter library request.
extern char PaintFilterName[PaintNameSize];
extern char PaintLibraryFilterName[PaintNameSize];
// The filter group the filter setup is loaded into; its name starts as "Untitled".
extern struct FilterGroup PaintFilterGroup;
// Loads the filter setup at path into PaintFilterGroup. A setup may fill only part of the
// group (a file cut short, a block that stops early, fewer binary records): it is read into a
// cleared group, so that nothing of the setup loaded before is left where it does not reach.
// A setup that cannot be read leaves PaintFilterGroup as it was. Quiet as LoadFilterInTo; 1
// when loaded.
int PaintLoadFilterGroup(const char* path, int quiet);
// The filter library request ([0], in FilterDirectory with extension "filter") and the brush
// editor's load and save requests ([1], [2]).
struct LibraryDescriptor;
extern LibraryDescriptor PaintFilterLibrary[3];
// The value of the paper items.
extern int32_t PaintPapersValue;
// The current brush set (1 to 5); the set the live settings last belonged to (0 forces the
// next selection to load); 1 in PaintSetEditFlag stores the live settings back into a set when
// another is chosen.
extern int32_t PaintSet, PaintPreviousSet;
extern int32_t PaintSetEditFlag;
// The path of the brush-set file last loaded or saved.
extern char PaintSetName[PaintNameSize];
// The pause after a set file is saved, in ticks of 10 ms (sginap; a test may count them).
extern long (*PaintSetNap)(long ticks);
// Texture environment (modulate by the drawing colour) and texture properties of the brush
// texture, both ending with their null token.
extern const float PaintTevProps[], BrushTextureProps[];
constexpr int32_t PaintBrushTexture = 1, PaintBrushTextureEnvironment = 1;

// Makes PaintBrush the current brush. With Ctrl alone held the live attributes are stored into
// the previous brush and the new brush's attributes loaded; the first selection loads them
// too; otherwise the attributes stay and only the shape and pressure curve change.
void PaintSelectBrush();
// BrushSize from the selected brush; in RGB graphics texture 1 becomes the brush: intensity
// 255, alpha the brush image.
void setupBrushTexture();
void PaintResizeBrush();
// Smear and the media after it become solid; a custom medium past shade becomes wash.
void p_checkMedium();
// The pointer interpolation rate from the brush side, the size and the rate controls; the
// argument is not read.
void PaintSetRate(int32_t size);
// The canvas buffers prepared again when the medium lays the paint colour.
void PaintColourChanged();

// Menu handlers.
void PaintMediumSelect();
void PaintCustomMediumSelect();
void PaintStampImage();
void PaintStampImageDisplay();
void PaintFilterToggle();
void PaintFilterChosen(char* name);
void PaintSetEdit();
void PaintSetSelect();
void LoadSet(char* name);
void SaveSet(char* name);
// The set file of `name` becomes the sets' name, and is read when there is one.
void LoadSetIfThere(char* name);
void SaveCurrentSet(char* name);
void PaintIncSize();
void PaintDecSize();
// The size steps of PaintIncSize and PaintDecSize.
int32_t p_increasedBrushSize(int32_t v);
int32_t p_decreasedBrushSize(int32_t v);
// The paper items and the paper strip's callback do nothing.
void PaintPapers();
void PaintPapersDisplay();
void PaintPaper();
void PaintPapersScroll();
void PaintPaperPicked();
