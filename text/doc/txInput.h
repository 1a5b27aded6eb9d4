// Keys and pointer presses of the text module's viewer on the layer stack: typing, deleting
// and clipboard keys, cursor and selection keys, keys that walk and reorder the layers,
// picking the character under the pointer, selecting by dragging, switching layers by
// clicking them, making a layer by clicking empty space and dragging the current layer by its
// axis. Shift and Alt count as held when either key of the pair is down (getbutton). A
// gesture runs to its end inside the call, polling the stack's pointer function.
#pragma once

#include <cstdint>

#include "channels/chCamera.h"
#include "platform/irisgl/gl.h"
#include "text/doc/txDoc.h"

// Typed keys of the current layer, while the adding mode is on; otherwise dropped (0).
int32_t TxgHandleKeyboard(int32_t key);
// With Alt a clipboard or selection key: 1, except Alt+q and Alt+Q (0, left to the caller);
// a refused cut or copy rings the bell. Without Alt: 8 deletes, 13 starts a paragraph, any
// other code is typed; 1.
int32_t TxdHandleKeyboard(TxDoc* doc, int32_t key);
// The arrow keys (acting only while down): with Alt on the stack, else on the current layer.
int32_t TxgHandleArrowKeys(int32_t key);
int32_t TxdHandleArrowKeys(TxDoc* doc, int32_t key);

// One press at screen (x, y): 0 when ignored (no pressure, or outside the viewport), 2 when
// handled.
int32_t TxgHandlerPointer(int32_t x, int32_t y, int32_t pressure);
// The token of doc under the screen pointer, seen through the camera and the model matrix;
// the paragraphs' pick matrices are filled on the way.
TxTok* TxdTokenPick(TxDoc* doc, const Matrix model, ChCameraStruct* camera);

// Yields the next token under the pointer, or null when the gesture ends.
using TxdNextTokenFunction = TxTok* (*)(void* argument);
using TxdRedrawFunction = void (*)(void* argument);
// Places the cursor on token (Shift: extends the selection to it) and follows the drag; the
// document's pick hook is called once, at the end.
void TxdHandlePointer(TxDoc* doc, TxTok* token, TxdNextTokenFunction next,
                      TxdRedrawFunction redraw, void* argument);
