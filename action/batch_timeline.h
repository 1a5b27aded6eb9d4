// Batch's time line: the current frame and frame count, the transport rows that move the
// frame, the refresh of ports and node states after every move, scrubbing, and the Batch file
// rows (a Batch file is a scene file holding the whole graph). Also the walk that visits every
// node of the graph once, which the selection rows use as well.
#pragma once

#include <cstdint>
#include <functional>

#include "shell/library.h"

struct CoNode;

// Visits the nodes reached from `start` once each, children before their node; with
// `withParents`, also the nodes above each visited node (the database's root excepted). The
// walk marks nodes with MARKED while it runs and leaves no mark behind.
void BatchVisitNodes(CoNode* start, int32_t withParents, const std::function<void(CoNode*)>& visit);

// After the ports have their frames: an operator with inputs that was done becomes dirty; a
// port fed by an operator takes done when that operator is done, dirty otherwise; clip-reading
// ports keep their state.
void BatchUpdateNodeStates(CoNode* root);

// The ports' frames for the current frame, then the node states.
void BatchFrameRefresh();

// The time line: the marker's offset from the item's left edge for a canvas `width` pixels
// wide (the left edge with a single frame), and the frame under pointer x of an item at
// `left`, `width` pixels wide.
int32_t BatchTimeLineMarker(int32_t frame, int32_t frames, int32_t width);
int32_t BatchTimeLineFrame(int32_t x, int32_t left, int32_t width, int32_t frames);

// Rows "BatchFrame" and "BatchFrames" (the keypad's reason codes), the transport rows and the
// time line's display and pick functions.
void BatchFrameChange(int32_t reason);
void BatchFramesChange(int32_t reason);
void BatchFirst();
void BatchStepBackward();
void BatchBackward();
void BatchForward();
void BatchStepForward();
void BatchLast();
void BatchPreviousKey();
void BatchNextKey();
void BatchTimeLineDisplay();
void BatchTimeLinePick();

// The file rows' library requests (file name, callback, directory and extension), and the
// node-name row's text field on the module's node-name text; then their callbacks.
extern LibraryDescriptor BatchLibraryLoad, BatchLibrarySave, BatchLibraryRemove;
extern TextFieldRecord BatchNodeNameField;
void BatchLoadFile(char* name);
void BatchSaveFile(char* name);
void BatchRemoveFile(char* name);
void BatchChangeNodeName(char* text);
