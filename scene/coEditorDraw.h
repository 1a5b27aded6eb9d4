// Drawing a 3D editor's current view, rendering its scene for output, picking the node under
// the pointer, dispatching a pointer press by edit mode and moving the view's camera while the
// pointer is held. Every function does nothing, returning 0 or null, for a null editor.
//
// Colours are cpack words (0xAABBGGRR). A camera drag remembers the camera at the press and
// the world point p0 under the pointer there; on every pointer change it puts the camera back
// as it was, takes the point p1 under the pointer and applies one operation from p0 and p1,
// so every step is absolute from the press; after each step the perspective camera's channels
// take the change and the owner redraws (1, 1), and after the release (0, 1).
#pragma once

#include <cstdint>

struct CoEditor;
struct CoNode;

// The view: the schematic, or the nodes with HANDLES set in the modes whose presses grab node
// parts (select, move, break, auto) and NO_ICON set while the icons are off; the OBJECT nodes
// lit as the editor says, then, with icons on, the grid, the other nodes and the overlay.
void CoEditorDraw(CoEditor* editor, int32_t style, int32_t swap);
// Every node rendered for output (draw-style word 4) with the option and field parity.
void CoEditorRender(CoEditor* editor, int32_t option, int32_t fieldParity);
// The axis letter the current view's grid plane faces, or 0 for no grid lines.
char CoEditorGridAxis(const CoEditor* editor);
void CoEditorDrawGrid(CoEditor* editor);
void CoEditorDrawSchematic(CoEditor* editor, int32_t style);
// Outside the perspective view, the perspective camera's eye, frustum and point of interest,
// smooth and blended, in green; then the rotation trackball where it applies.
void CoEditorDrawOverlay(CoEditor* editor);

// The node under the pointer or null (the current node, unpicked, for a rotate-mode press on
// the trackball): selected nodes first, either Shift key extending the
// selection; with select set the selection follows the pick (kept on a miss outside select
// mode) and the current node's channels become the curve editor's current channel.
CoNode* CoEditorPick(CoEditor* editor, int32_t select, int32_t pickArgument);
// Picks with select and parts, then redraws (1, 1).
void CoEditorSelect(CoEditor* editor);
// Selects while the space bar is held, whatever the mode; otherwise acts by edit mode.
void CoEditorHandlePointerPress(CoEditor* editor);

// Camera drags. Zoom does nothing in the schematic view; for an orthographic camera it scales
// the window, for the perspective one it dollies the eye. Orbit turns the perspective eye
// about the point of interest. Pan moves eye and point of interest so the scene follows the
// pointer, in any view.
void CoEditorZoomCamera(CoEditor* editor);
void CoEditorDollyCamera(CoEditor* editor);
void CoEditorZoomOrtho(CoEditor* editor);
void CoEditorOrbitCamera(CoEditor* editor);
void CoEditorPanCamera(CoEditor* editor);
