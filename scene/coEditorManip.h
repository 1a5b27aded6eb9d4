// The 3D editor's pointer-press handlers that change nodes: dragging a node's box in the
// schematic, dragging a node or one of its parts in 3D with optional snapping, turning a node
// with the trackball, deleting a picked part, changing the tangents of a picked motion-path
// key, and linking or cutting parent-child links by dragging from one node to another.
//
// Every handler works on the editor's current view and database and is modal: it polls the
// pointer through the editor's curve editor until the button is released, takes world points
// on the current camera's working plane and asks the owner to redraw after every step. Every
// function does nothing, returning 0, for a null editor or node.
#pragma once

#include <cstdint>

#include "channels/chTrackball.h"
#include "channels/math.h"

struct CoEditor;
struct CoNode;

// Press handlers, one per edit mode.
// Picks a node or part: in the schematic drags the node's box (Alt: with its branch), in 3D
// drags the picked part.
void CoEditorMove(CoEditor* editor);
// Drags the node's box in the schematic view from the given start point; nothing in 3D.
void CoEditorMovePicked(CoEditor* editor, CoNode* node, int32_t recursive, int32_t selectedOnly,
                        CoNode* root, int16_t x, int16_t y);
// In the schematic as CoEditorMove; in 3D drags the picked node's position.
void CoEditorTranslate(CoEditor* editor);
// Turns the current node with the trackball while the pointer is held (not in the schematic).
void CoEditorRotate(CoEditor* editor);
// Deletes the picked part of the node under the pointer, when its kind lets it.
void CoEditorDelete(CoEditor* editor);
// Toggles the tangent break of the picked motion-path key.
void CoEditorBreak(CoEditor* editor);
// Gives the picked motion-path key automatic tangents again.
void CoEditorAuto(CoEditor* editor);
// Drag from one node to another: Parent makes the first node the parent of the second, Child
// the second the parent of the first, Cut removes the link between them. A drag that starts on
// empty space cuts the link the dragged line crosses, in any of the three modes.
void CoEditorParent(CoEditor* editor);
void CoEditorChild(CoEditor* editor);
void CoEditorCut(CoEditor* editor);
void CoEditorRelink(CoEditor* editor, int32_t cut, int32_t parentFirst);

// The drags.
// Moves the node's schematic box by (dx, dy) unless selectedOnly is set and the node is not
// SELECTED, and with recursive every node below it; MARKED nodes are skipped and moved ones
// marked, so a node reached through two parents moves once. The caller clears MARKED before
// and after. Positions stop at the ends of their 16-bit range.
void CoEditorSchematicMoveNode(CoNode* node, int32_t dx, int32_t dy, int32_t recursive,
                               int32_t selectedOnly);
// Drags a box in the schematic from (x, y) when startGiven is set, else from the point under
// the pointer, by whole units per pointer step (fractions of a step are dropped). Either Alt
// key inverts recursive and, when a root is given, selectedOnly; with selectedOnly in force the
// selected nodes of the root's branch move, otherwise the node.
void CoEditorSchematicDrag(CoEditor* editor, CoNode* node, int32_t recursive,
                           int32_t selectedOnly, CoNode* root, int32_t startGiven, float x,
                           float y);
// Drags the node's picked part; 0 (nothing done) when the node has no picked part or its kind
// gives no position for it.
int32_t CoEditorMovePart(CoEditor* editor, CoNode* node);
// Drags the node's position; 0 (nothing done) when its kind gives none.
int32_t CoEditorTranslateNode(CoEditor* editor, CoNode* node);

// The trackball. Set-up centres it on the current node, loads the node's angles and its
// parent's rotation along the current path and returns 1; 0 without a current node with
// angles. The angles become the trackball's reference for continuous angles only when the
// node or the frame differs from the last set-up (of any editor).
int32_t CoEditorTrackballSetup(CoEditor* editor);
// The trackball's expose callback (app data: the editor): its angles go to the current node,
// keyed with auto-key, then the owner redraws.
void CoEditorTrackballExpose(ChTrackballStruct* trackball);
// Draws the trackball in rotate mode outside the schematic when the set-up succeeds.
void CoEditorTrackballDraw(CoEditor* editor);
// Whether the pointer is on the trackball, after a successful set-up.
int32_t CoEditorTrackballHit(CoEditor* editor);

// Points and matrices.
// Each coordinate to the nearest multiple of the snap step, halves away from zero; nothing
// while the snap mode is 0.
void CoEditorSnap(CoEditor* editor, MathVector* point);
// The world point under the pointer on the current camera's working plane, snapped; 0 when
// the pointer ray misses the plane.
int32_t CoEditorGetPointerWorld(CoEditor* editor, MathVector* point);
// For a surface node, the matrix with a translation by the surface's offset applied first.
void CoEditorAddSurfaceOffset(CoNode* node, MathMatrix matrix);
// The point times the matrix (row vector), in place.
void CoEditorTransformPoint(const MathMatrix matrix, MathVector* point);
// A copy of an identity matrix, else the inverse.
void CoEditorInvertMatrix(const MathMatrix matrix, MathMatrix inverse);
