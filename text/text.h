// The text module (titles in layers over a background frame): its configuration, state and
// defaults, start-up, entry and exit, the menu rows that edit layers and their attributes,
// the viewer's hooks, and the animation controls (channel editor, frame fields, navigation,
// time line and playback). The font library's set-up lives beside it (text/font.h).
#pragma once

#include <cstdint>
#include <cstdio>

#include "base/config.h"
#include "base/numeric_record.h"
#include "channels/chEdit.h"
#include "shell/library.h"
#include "shell/menu.h"
#include "text/doc/txGen.h"

struct Viewer;

extern int32_t FontInstallFlag;  // -F: scan the font library at start-up

void FontInit();
void FontUnInit();
void TextInit();
void TextUnInit();

extern MenuFunctionRecord FontMenuFunctions[];
extern MenuFunctionRecord TextMenuFunctions[];
extern const ConfigCommand FontConfigCommands[];
int FontConfig(const char* line);
extern const ConfigCommand TextConfigCommands[];
int TextConfig(const char* line);

// ---- configuration and buffers ----

constexpr int TextBufferSize = 1024;
extern char TextDirectory[TextBufferSize];  // the text page library ("Text")
extern char TextFileName[TextBufferSize];
extern char TextExtension[TextBufferSize];       // "ttg"
extern char TextExtensionAscii[TextBufferSize];  // "txt"
extern char FontDefaultNameText[TextBufferSize];  // "TextDefaultFont", "Times-Roman"
extern char textFontName[TextBufferSize];         // the module's current font
extern LibraryDescriptor TextFontLibraryLoad;

// ---- objects and frames ----

extern TxGen* textGen;
extern ChannelEditorStruct* textChannelEditor;
extern Viewer* textViewer;
extern uint8_t* textBackFrame;    // the background frame, 24-bit (32-bit without 24-bit reads)
extern uint8_t* textResultFrame;  // rendered frames

// ---- numeric fields ----

extern NumericRecord textFontSize, textItalic, textKerning, textLeftIndent, textLeftMargin,
    textRightMargin, textLeading, textSeparation, textDocWidth, textFillOpacity, textOutOpacity,
    textDropOpacity, textGridSize, textAALevel, textFrame, textFrames;
extern NumericRecord textChannelValue;  // float: a typed channel value

// ---- flags and choices ----

extern int32_t textUpdateMode, textPlayLock, textAutoKey, textFieldMode, textSafeAction,
    textSafeTitle, textGridSnap, textGridOn, textGridRealSize, textLoadMultipleSetup,
    textShowResult, textShowKeyboard, textStyle, textUnderline, textOutline, textFill,
    textDropShadow, textJustification, textDocCentre, textParaCentre, textDocFrameCentre,
    textLayering, textCutCopy, TextSubMenuMode, textFirstEntry, textInitDone, textQuickDraw,
    textResultShown;
extern uint32_t textFillColour, textOutColour, textDropColour;  // 24-bit, red in the low byte
extern int32_t textChannelEditorShown, textChannelMode, textInterpType, textExtrapType;

// Message numbers of the module.
enum : int {
  TextMessageStart = 520,
  TextMessageProcess = 521,
  TextMessageLoading = 522,
  TextMessageSaving = 523,
  TextMessageResetConfirm = 524,
  TextMessageDeleteConfirm = 525,
};

// ---- state, defaults, entry and exit ----

// The 32-bit colour word of a layer: the colour in the low three bytes, the opacity (0 to
// 100, clamped) as alpha in the high byte.
uint32_t TextPackColour(uint32_t colour, int32_t opacity);
void TextUnpackColour(uint32_t word, uint32_t* colour, int32_t* opacity);
// The font, size, slant, style and colours typed text gets next.
void TextDefaultFontUpdate();
void TextApplyDefaults();
void TextEnter();
// On the first entry only: a layer pressed into being at the frame's centre.
void TextPlaceFirstLayer();
void TextEnd();
// The front clip's frame n (from 1; the last one past the end) as the background, read
// only when it is not the frame read last; nothing for a clip without frames.
void TextLoadBackground(int32_t n);
void TextRedraw();

// ---- the viewer and the layers ----

void TextViewerDisplay();
// The picture item's display: on the animation page the viewer's window stops short of the
// channel editor, so that clearing the picture leaves the editor drawn; on the other pages, and
// once the module is left, the viewer's own window comes back.
void TextPictureDisplay();
void TextViewerPick();
void TextKeyboard(int16_t key);
void TextSpecialKey(int16_t code);
void TextPickDocument(TxDoc* doc);
void TextGhost(int32_t);
void TextGenDisplay(void*);
void TextLoadFont(char* file);

// The handlers of the attribute rows.
void TextFontSizeChanged();
void TextItalizeChanged();
void TextKerningChanged();
void TextRulerChanged();
void TextDocWidthChanged();
void TextSeparationChanged();
void TextStyleChanged(int32_t toggle, int32_t bit);
void TextFillColourChanged();
void TextOutColourChanged();
void TextDropColourChanged();
void TextDocCentreChanged();
void TextDocFrameCentreChanged();
void TextParaCentreChanged();
void TextLayeringChanged();
void TextCutCopyChanged();
void TextPaste();
void TextDeleteCur();
void TextDeleteAll();
void TextPrevDoc();
void TextNextDoc();
void TextSetMenuModes();
void TextGridSet();
void TextSetupResetAll();

// ---- the editing view (drawing of the layers over the background) ----

// screen 1: the camera for the viewer; 0: for the frame-buffer area.
void TextCameraSetup(int32_t screen);
// The camera's matrix, evaluated inside a matrix push and pop.
void TextCameraMatrix(MathMatrix m);
void TextViewerDraw();
void TextDrawSafeFrames();

// ---- rendering and processing into clips ----

// The pixels of the background, the result and the frames read back: 24-bit where the
// graphics read 24-bit pixels, else 32-bit.
int16_t TextFramePixelSize();
// The anti-aliasing level the renders take, 1 to 4: n x n jittered samples a pixel.
int32_t TextAALevel();
// The identity matrix and the viewport of a tile of the frame-buffer area (0 the whole frame,
// 3 to 6 the quarters of a frame twice the area's size, 1 leaves it), under the frame mask.
void TextSetTileViewport(int32_t tile);
// The background frame written into the tile's red, green and blue: one pass's backdrop.
void TextDrawBackground(int32_t tile);
// The tile's samples, each drawn over the background, summed in the graphics accumulation
// buffer and read into dest with alpha 0xFF.
void TextRenderAcbuf(uint8_t* dest, int32_t tile);
// Each sample drawn over the background and summed in the software accumulator at 32 bits a
// pixel (every tile when frames are shown in quarters); the mean goes into dest.
void TextRenderSoft(uint8_t* dest);
// All layers at their current state over the background into dest (24-bit pixels when the
// graphics read 24-bit pixels, else 32-bit).
void TextRenderFrame(uint8_t* dest);
// Second action of "TextResult": the result of the current frame shown, or the editing view.
void TextPreview();
// Renders the current frame to the last into a new clip on the destination reel; a press
// ends it with error 5, keeping the frames written.
void TextProcess();
// The result clip: begun, one frame appended (0-based index), or ended.
void TextWriteFrame(uint8_t* buffer, int32_t begin, int32_t end, int32_t index);

// ---- page files ----

extern LibraryDescriptor TextPageLibraryLoad, TextAsciiLibraryLoad, TextPageLibrarySave,
    TextPageLibraryRemove;
// The frame format a page was saved in, as its header gave it; -1 where it gave none.
extern int32_t textSavedWidth, textSavedHeight;
extern float textSavedAspect;
// The header of the module's settings that opens a page.
void TextSaveHeader(FILE* file);
// 1 when the file opens with a page header read up to "End", else 0.
int32_t TextLoadHeader(FILE* file);
// The header reader's callback: 0 goes on, 1 at "End", -1 when a value cannot be read.
int32_t TextHeaderToken(FILE* file, int index);
// Scales the layers of a page saved for another frame format to the current one.
void TextRescaleSetup();
// The library callbacks.
void TextLoadSetup(char* name);
void TextSaveSetup(char* name);
void TextLoadAscii(char* name);
void TextRemove(char* name);

// ---- animation controls ----

void TextChannelEditorInit();
void TextChannelEditorDisplay();
void TextChannelEditorPress();
void TextCopyScreenToBack(int32_t whole);
void TextChannelEditorDraw();
void TextChannelExpose(ChannelEditorStruct* editor, int32_t redrawViewer, int32_t full);
void TextChannelModeSet();
// The editor's edit mode of a "TextChannelMode" value: 6, 7 and 8 give 7, 8 and 6.
int32_t TextChannelEditMode(int32_t menuValue);
void TextChannelCursor();
// The cursor number TextChannelCursor shows for an editor shown (or not) in an edit mode.
int32_t TextChannelCursorFor(int32_t shown, int32_t editMode);
void TextChannelValueEdit(ChannelEditorStruct* editor);
// One step of a value drag: the pressure-weighted motion, halved toward zero.
int32_t TextChannelDragStep(int32_t dx, int32_t pressure);
void TextChannelValueKeypad(int32_t code);
void TextFrameKeypad(int32_t code);
void TextFramesKeypad(int32_t code);
void TextGoFrame(float frame, int32_t update);
void TextRefreshFrame();
void TextResetChannels();
void TextSetKey();
void TextRemoveKey();
void TextUndo();
void TextToggleViews();
void TextFrameAll();
void TextFrameSelection();
void TextResetSelected();
void TextResetAll();
void TextInterpTypeSet();
void TextExtrapTypeSet();
void TextCopyChannel();
void TextPasteChannel();
void TextFirst();
void TextLast();
void TextStepBackward();
void TextStepForward();
void TextPreviousKey();
void TextNextKey();
void TextBackward();
void TextForward();
void TextTimeLine();
// The frame under pointer x on a time line from left, width pixels wide, for frames 1 to
// count: 1 left of it, count from its right edge on.
int32_t TextTimeLineFrame(int32_t x, int32_t left, int32_t width, int32_t count);
void TextTimeLineDraw();
