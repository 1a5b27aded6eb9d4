// The brush editor: in place of the palette, an editable grey picture of the current brush (the
// editor image) that can be painted into, grabbed from the canvas, generated from a radial
// profile or a Gaussian and worked with Mono, Invert and Blur; a one-dimensional curve in a
// channel editor shapes the profile or is the brush's pressure curve. Update writes the image
// back into the current brush, New appends a brush, Load and Save go to brush and curve files.
#pragma once

#include <cstdint>

struct ChannelStruct;
struct ChannelEditorStruct;
struct CanvasStruct;

constexpr int BrushEditNameSize = 1024;

struct BrushEditRecord {
  int32_t editType;                   // 0 brush profile, 1 pressure curve
  int16_t left, right, bottom, top;   // the editor image on the screen (inclusive)
  int32_t initialised;                // 1 once the image storage was first cleared
  int32_t ioType;                     // 0 brush image, 1 curve, 2 both
  int32_t channelEditMode;
  char name[BrushEditNameSize];
};
extern BrushEditRecord BrushEditType;
// 1 while the brush editor takes the palette's place in the paint menu; it is shown on the
// menu page of this name, pushed over the paint page.
extern int32_t BrushMenu;
constexpr const char BrushEditPage[] = "PaintBrushPage";

// The editor image: width x height packed pixels (0xAABBGGRR, red in the low byte), rows from
// the bottom. It has its own allocation and follows the editor rectangle; only the colour bytes
// carry the picture.
extern uint32_t* BrushEditPixels;
extern int32_t BrushEditWidth, BrushEditHeight;
// Sizes the editor image for width x height pixels (contents undefined after a change); 0 when
// the allocation failed, which keeps the old image.
int32_t BrushEditResizeImage(int32_t width, int32_t height);

// The curve's channel editor, its canvas and the curve ("BrushEdit", 0..1 both ways, Hermite).
extern ChannelEditorStruct* BrushEditEditor;
extern CanvasStruct* BrushEditCanvas;
extern ChannelStruct* BrushEditChannel;

// Messages of the load and save.
constexpr int BrushEditMessageLoad = 129, BrushEditMessageSave = 138, BrushEditMessageLoadCurve = 363,
              BrushEditMessageSaveCurve = 364;
// The held-key masks that change what Apply does: the Gaussian brush and the profile noise.
constexpr int32_t BrushEditKeyGauss = 0x1000, BrushEditKeyNoise = 0x2000;
// Side of the images Update and New give the brush.
constexpr int32_t BrushEditBrushSide = 128;

// Shows the brush editor or the palette by BrushMenu.
void BrushEditInit();
// Creates the channel editor and the curve; once, at paint start-up.
void BrushEditSetup();
// The Gaussian profile value at x of a profile `width` wide reaching `amplitude`.
int32_t gauss(int32_t x, float width, int32_t amplitude);
// The curve into the editor image (profile or Gaussian) or into BrushPressureMap.
void BrushEditApplyCurve();
// The canvas rectangle x1..x2, y1..y2 (screen, inclusive) into the width x height editor image.
void BrushEditGrabArea(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width, int32_t height);
void BrushEditMakeMono();
void BrushEditExpose(ChannelEditorStruct* editor, int32_t swap, int32_t apply);
// Keys (0, 0) and (1, 1).
void BrushEditCurveReset();
void BrushEditLoadFile(char* name);
void BrushEditSaveFile(char* name);
// The browser's proxy of a brush: the s x s image (FrameDepth bytes a pixel) centred in a frame.
void BrushEditSaveProxy(const uint8_t* image, int32_t side, const char* path);

// The pointer reader of the paint module's curve editors: PointerGet, after a wait for the next
// change when the pen has not moved since the last read (a replayed pen moves on only while the
// program waits; a live one returns at once).
void PaintEditorPointer(int16_t* x, int16_t* y, int16_t* pressure);

// Menu handlers.
void BrushEditImageDisplay();
void BrushEditImageGhost(int32_t);
void BrushEditImagePick();
void BrushEditUpdate();
void BrushEditNew();
void BrushEditMono();
void BrushEditReset();
void BrushEditInvert();
void BrushEditGrab();
void BrushEditRectGrab();
void BrushEditBlur();
void BrushEditChannelEditMode();
void BrushEditChannelEditDisplay();
void BrushEditChannelEditPick();
void BrushEditChannelEditGhost(int32_t);
void BrushEditGaussCurveDisplay();
void BrushPressureReset();
void BrushPressureUpdate();

// The edit mode a held-key mask chooses in the curve editors, -1 for any other mask; and the
// cursor glyph of an edit mode (-1 the default).
int32_t BrushEditModeForKeys(int32_t keys);
int16_t BrushEditGlyphForMode(int32_t mode);
