// Solid 3D lettering in Action: a line of text set in an outline font, extruded to a depth
// and optionally bevelled along a profile drawn in a small curve editor of its own, added to
// the scene as a polyhedra list under a new axis or rebuilt into the selected one. The text
// parameters go to and come from "atext" files of the Action library. Main thread only.
#pragma once

#include <cstdint>
#include <cstdio>

#include "base/numeric_record.h"
#include "shell/keyboard.h"
#include "shell/library.h"

struct ChannelEditorStruct;
struct ChannelStruct;
struct gePHedron;

constexpr int32_t ActionTextStringSize = 1000;
constexpr int32_t ActionTextFontNameSize = 1024;
constexpr int32_t ActionTextBevelSamples = 25;

// The values of the text rows.
extern char ActionTextString[ActionTextStringSize];
extern char ActionTextFontName[ActionTextFontNameSize];
extern TextFieldRecord ActionTextStringField;
extern NumericRecord ActionTextSizeNumeric, ActionTextKerningNumeric, ActionTextItalicNumeric,
    ActionTextDepthNumeric;
extern LibraryDescriptor ActionLibraryLoadTextFont;
// The curve editor of the bevel profile; null until ActionTextBevelInit.
extern ChannelEditorStruct* ActionTextBevelEditor;
// Names new polyhedra lists "poly%d"; every maker of polyhedra lists in the scene shares it.
extern int16_t ActionPolyhedraCounter;

// The "atext" file on an open file: the writer is false when the bevel curve could not be
// written; the reader non-zero when it began "Module ActionText" and its keyword loop ended at
// "End".
bool ActionTextWrite(FILE* file);
int32_t ActionTextRead(FILE* file);
// The library operations on the text files. A text file that cannot be read whole is error
// 461 and leaves the text's values and the bevel curve as they were.
void ActionTextSaveFile(const char* name);
void ActionTextLoadFile(const char* name);

// The profile of channel sampled at n points from the front (x 0) to the depth into points
// (2n floats), then thinned where a point lies on the line of its neighbours: the number of
// points kept, 2 to n (0 when n is below 2).
int32_t ActionTextBevelSample(ChannelStruct* channel, int32_t n, float* points);
// The polyhedra of the current text (the caller frees the array, not the polyhedra) and their
// number; null when nothing could be built.
gePHedron** ActionTextBuild(int32_t* count);

// Loads the font quietly or not; the name the text subsystem read becomes the font name.
void ActionTextFontLoad(const char* name, int32_t silent);
void ActionTextFontPicked(char* name);

// The bevel curve editor and its one channel, made once at the module's start-up.
void ActionTextBevelInit();
ChannelStruct* ActionTextBevelChannel();
// Puts the bevel curve into its reset state: hermite, no easing, keys of 0 at 0, 50 and
// 100, the end keys locked in frame and against deletion.
void ActionTextBevelResetCurve(ChannelStruct* channel);

// The rows. The bevel curve row takes the cursor of the channel editor's edit mode, which the
// channel mode gives the bevel curve editor too.
void ActionTextCreate();
void ActionTextReplace();
void ActionTextBevelDisplay();
void ActionTextBevelPress();
void ActionTextFrameAll();
void ActionTextUndo();
void ActionTextReset();
