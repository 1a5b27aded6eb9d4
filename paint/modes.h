// Display modes, settings capture and resets.
#pragma once

#include <cstdint>

// The paint menu page the module acts on: 0 paint, 1 graphics, 3 library, 4 setup.
extern int32_t PaintMenu;
// The value the display-mode rows write (0 paint, 1 graphics), and 1 while the animation
// sub-page of the graphics page is shown.
extern int32_t PaintDisplayMenu, paintSubMenu;
// The set-up page shown: 0 none, 1 preferences, 2 rendering, 3 grid and guides, 4 colour
// correction, 5 flipbook.
extern int32_t PaintSetupMode;

// Display-mode rows. Each copies PaintFilterName into PaintLibraryFilterName first. Paint (0)
// leaves geometry mode and re-selects the brush; graphics (1) and cut-paste (2) enter geometry
// mode on the geometry or the cut-paste strokes; library (3) and set-up (4) leave it. A page
// other than the paint page drops a pending rebuild. Without an RGB main window the palette
// and brush-editor windows close where the layout would cover them.
void PaintPaint();
void PaintGraphics();
void PaintCutPaste();
// The library page keeps the canvas shown: paint still on the screen is read back into the
// memory canvases first, so that a library page drawn over the canvas cannot lose it, and the
// grid and guides are cleared from the canvas frame.
void PaintLibrary();
void PaintSetup();

// Set-up page rows: each shows its page, or none when its page is already shown.
void PaintSetupPrefMode();
void PaintSetupRenderingMode();
void PaintSetupGridGuideMode();
void PaintSetupCCMode();
void PaintSetupFlipbookMode();

// Canvas tool rows (PaintCanvasMode 1 paint, 2 geometry, 3 auto-paint, 4 fill, 5 roll). Leaving
// the roll tool rebuilds the prepared buffers (or defers the rebuild).
void PaintCanvasPaintMode();
void PaintCanvasGeometryMode();
void PaintCanvasAutoPaintMode();
void PaintCanvasFillMode();
void PaintCanvasRollMode();
// The work of the five rows: mode is the row's tool.
void p_setCanvasMode(int32_t mode);

// Second action of the edit sub-type rows (attributes, animation, transform, shapes, hiding),
// after the menu engine has stored the row's value in paintGeometryEditSubType: paintSubMenu
// follows the animation sub-page and the menu is redrawn.
void paintGeometryEditSubTypeChanged();

// Converts the strokes being edited into the auto-paint stroke list after a confirmation
// (message 151); a refusal ends with error 10 and changes nothing.
void paintConvertPrimitive();

// Sets BrushColorTmpSource back from a colour source: front, back, save and target (4 to 7)
// become positions 1 to 4, every other source the constant position 0.
void p_setBrushColourTmpSource(int32_t source);

// Graphics-page settings: the primitive new strokes are (0 rectangle .. 8 line), their draw
// type (the line's own draw type, one lower, for lines), auxiliary draw type, gradient, paste
// blend, point and shape interpolation, and the text and font of text strokes.
extern int32_t paintGeometryType, paintGeometryDrawType, paintLineGeometryDrawType,
    paintGeometryAuxDrawType, paintGeometryGradient, paintGeometryPasteBlendType,
    paintGeometryInterpType, paintGeometryShapeInterpType;
extern char paintGeometryTextString[1025];
extern char paintGeometryTextFont[1024];
// The clone offset and the screen position of the clone source.
extern int16_t CloneX, CloneY, CloneOriginX, CloneOriginY;

struct PaintStrokeArgs;
// Captures the live settings into the record; its setting code and the gradient fields are
// left to the caller.
void p_loadStrokeArgs(PaintStrokeArgs* args);
