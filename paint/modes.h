// Display modes, settings capture and resets.
#pragma once

#include <cstdint>

// The paint menu page the module acts on: 0 paint, 1 graphics, 3 library, 4 setup.
extern int32_t PaintMenu;
// The value the display-mode rows write (0 paint, 1 graphics), and 1 while the animation
// sub-page of the graphics page is shown.
extern int32_t PaintDisplayMenu, paintSubMenu;
// Display-mode rows: the paint page, leaving geometry mode; the graphics page, entering it on
// the geometry strokes.
void PaintPaint();
void PaintGraphics();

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
