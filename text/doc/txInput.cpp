// Keys and pointer presses on the layer stack and its current layer.
#include "text/doc/txInput.h"

#include <cstdlib>
#include <cstring>

#include "channels/chCamera.h"
#include "platform/process/process.h"
#include "text/doc/txCursor.h"
#include "text/doc/txEdit.h"
#include "text/doc/txGen.h"
#include "text/doc/txXfm.h"

namespace {

// The pick region, in pixels a side, and the records kept of one pick.
constexpr short PickSide = 6;
constexpr int32_t PickEntries = 50;
// A token's hit record: the name count, then paragraph, line and token numbers.
constexpr short TokenNames = 3;
// A count and three names make 4 shorts, so the second record of a pick starts at buffer[4].
constexpr int32_t RecordWords = 1 + TokenNames;
// AxisPick only looks at the number of hits, so the value itself is never read back.
constexpr short AxisName = 1;

// Reads the buttons as they are at this moment, not as they were when a key event was queued.
bool Held(Device a, Device b) { return getbutton(a) || getbutton(b); }
bool AltHeld() { return Held(LEFTALTKEY, RIGHTALTKEY); }
bool ShiftHeld() { return Held(LEFTSHIFTKEY, RIGHTSHIFTKEY); }

bool IsArrow(int32_t key) {
  return key == LEFTARROWKEY || key == RIGHTARROWKEY || key == UPARROWKEY || key == DOWNARROWKEY;
}

// The camera's world-to-clip matrix, computed without leaving the graphics matrix changed.
void CameraMatrix(ChCameraStruct* camera, Matrix out) {
  pushmatrix();
  ChCameraSetup(camera);
  popmatrix();
  ChCameraGetMatrix(camera, out);
}

// The token numbered (para, line, token) in doc, counting each from the first; null when the
// numbers lead nowhere.
TxTok* FindToken(TxDoc* doc, short paraNumber, short lineNumber, short tokenNumber) {
  if (paraNumber < 0 || lineNumber < 0 || tokenNumber < 0) return nullptr;
  TxPara* para = doc->firstPara;
  for (short i = 0; para && i < paraNumber; ++i) para = para->next;
  if (!para) return nullptr;
  TxLine* line = para->firstLine;
  for (short i = 0; line && i < lineNumber; ++i) line = line->next;
  if (!line) return nullptr;
  TxTok* token = line->first;
  for (short i = 0; token && i < tokenNumber; ++i) {
    // Tested before stepping, because the token chain runs on past the line's end. On a line of
    // three tokens, number 3 gives null and not the first token of the next line.
    if (token == line->last) return nullptr;
    token = token->next;
  }
  return token;
}

// Screen position to window position.
void ToWindow(int32_t x, int32_t y, int32_t* wx, int32_t* wy) {
  // Pointer samples are in screen coordinates while the viewport and camera work in window ones: x
  // 500 in a window whose origin is at 100 becomes 400.
  int32_t ox = 0, oy = 0;
  getorigin(&ox, &oy);
  *wx = x - ox;
  *wy = y - oy;
}

bool InViewport(const TxGen* gen, int32_t x, int32_t y) {
  const int32_t left = gen->viewport[0], right = gen->viewport[1];
  const int32_t top = gen->viewport[2], bottom = gen->viewport[3];
  // Expects window coordinates, so callers convert with ToWindow first; all four edges count as
  // inside.
  return x >= left && x <= right && y >= bottom && y <= top;
}

// Whether the current layer's axis lies under the pointer.
bool AxisPick(TxGen* gen) {
  Matrix camera;
  CameraMatrix(gen->camera, camera);
  pushviewport();
  pushmatrix();
  ChCameraViewport(gen->camera);
  short buffer[PickEntries];
  picksize(PickSide, PickSide);
  pick(buffer, PickEntries);
  initnames();
  loadmatrix(camera);
  multmatrix(txIdentMat);
  loadname(AxisName);
  // Uses the same size and mode as TxgDrawDecoration, so what can be picked matches what is drawn.
  TxXfmDrawAxis(&gen->cur->xfm, TxgAxisSize, TxgAxisMode);
  const int32_t hits = endpick(buffer);
  popmatrix();
  popviewport();
  // endpick answers a negative count when the buffer overflows, so every nonzero answer is a hit.
  return hits != 0;
}

// Moves the current layer with the pointer until it is released: the point under the pointer
// becomes the translation, wherever the axis was grabbed. A poll that sees the pointer where
// it was yields instead of spinning.
void AxisDrag(TxGen* gen) {
  ChannelEditorStruct* editor = gen->editor;
  // Read once, so every key set during this drag lands on the same frame.
  const float frame = editor ? CeGetCurrentFrame(editor) : 0;
  // Must come before the loop, which changes the channel values.
  if (editor) CeBackupChannel(editor);
  if (!gen->pointer) return;
  TxXfm* xfm = &gen->cur->xfm;
  bool first = true;
  int16_t lastX = 0, lastY = 0;
  for (;;) {
    // Zeroed for each poll, so a pointer function that writes nothing ends the drag.
    int16_t x = 0, y = 0, pressure = 0;
    gen->pointer(&x, &y, &pressure);
    if (pressure <= 0) break;
    // The first sample is handled even when it equals the initial 0, 0, which is why a separate
    // flag is needed.
    if (!first && x == lastX && y == lastY) {
      sginap(1);
      continue;
    }
    first = false;
    lastX = x;
    lastY = y;
    int32_t wx, wy;
    ToWindow(x, y, &wx, &wy);
    MathVector point;
    // A pointer that misses the working plane ends the drag; the layer stays at the last position
    // set.
    if (!ChCameraScreenToWorld(gen->camera, int16_t(wx), int16_t(wy), &point)) break;
    if (gen->snapMode) {
      point.x = TxgSnap(point.x, gen->gridSize);
      point.y = TxgSnap(point.y, gen->gridSize);
    }
    // The model matrix is the identity, so its inverse leaves the point as it is.
    ChSetValue(xfm->translationX, point.x);
    ChSetValue(xfm->translationY, point.y);
    if (gen->options & TxgOptionKeyAxisDrag) {
      ChKey(xfm->translationX, frame, 1);
      ChKey(xfm->translationY, frame, 1);
    }
    // The loop keeps control until release, so the view has to be redrawn from here for the move
    // to be seen.
    TxgDisplay();
  }
}

// The stack's next-token function for a drag in the current layer.
TxTok* NextToken(void* argument) {
  auto* gen = static_cast<TxGen*>(argument);
  if (!gen || !gen->pointer || !gen->cur) return nullptr;
  // Blocks until the pointer is released or moves onto a token. Samples over empty space are
  // remembered and passed over, so the selection stays as it was meanwhile.
  for (;;) {
    int16_t x = 0, y = 0, pressure = 0;
    gen->pointer(&x, &y, &pressure);
    if (pressure <= 0) return nullptr;
    // TxgHandlerPointer stores the press position here first, so a pointer held still after the
    // press yields no token.
    if (x == gen->lastPointer[0] && y == gen->lastPointer[1]) {
      sginap(1);
      continue;
    }
    gen->lastPointer[0] = x;
    gen->lastPointer[1] = y;
    if (TxTok* token = TxdTokenPick(gen->cur, txIdentMat, gen->camera)) return token;
  }
}

void Redraw(void*) { TxgDisplay(); }

// After a press that switched or made a layer, the layer current before it goes when empty.
void DeleteIfEmpty(TxDoc* doc) {
  // The layer is null when nothing was current before the press.
  if (doc && TxdDocIsEmpty(doc)) TxgDocDelete(doc);
}

}  // namespace

// Keys.

int32_t TxgHandleKeyboard(int32_t key) {
  // 0 tells the caller that the key was not used; typing needs both the adding mode and a current
  // layer.
  if (!theGen || !theGen->addingMode || !theGen->cur) return 0;
  return TxdHandleKeyboard(theGen->cur, key);
}

int32_t TxdHandleKeyboard(TxDoc* doc, int32_t key) {
  if (!doc) return 0;
  // With Alt held every key counts as used except q and Q, which answer 0 and are left to the
  // caller. Case matters for x and c, where the small letter takes text and the capital takes
  // characters, but not for v and a.
  if (AltHeld()) {
    int32_t done = 1;
    switch (key) {
      case 'x': done = TxdClipCutText(doc); break;
      case 'X': done = TxdClipCutChar(doc); break;
      case 'c': done = TxdClipCopyText(doc); break;
      case 'C': done = TxdClipCopyChar(doc); break;
      case 'v':
      case 'V': TxdClipPaste(doc); break;
      case 'a':
      case 'A': TxdSelectAll(doc); break;
      case 'q':
      case 'Q': return 0;
      default: break;
    }
    // Only the copies and cuts can clear done, so the bell means that one of them was refused.
    if (!done) ringbell();
    return 1;
  }
  switch (key) {
    // 8 is backspace and 13 is carriage return; every other code goes on as a character to insert.
    case 8: TxdDelete(doc); break;
    case 13: TxdParaInsert(doc); break;
    default: TxdCharInsert(doc, key); break;
  }
  return 1;
}

int32_t TxdHandleArrowKeys(TxDoc* doc, int32_t key) {
  // The button is checked because a key's release can be reported as well as its press; only an
  // arrow that is down moves the cursor. The answer is 1 either way.
  if (!doc || !IsArrow(key) || !getbutton(Device(key))) return 1;
  const bool shift = ShiftHeld();
  switch (key) {
    case LEFTARROWKEY: shift ? TxdSelExpandBack(doc) : TxdCurBackward(doc); break;
    case RIGHTARROWKEY: shift ? TxdSelExpandFor(doc) : TxdCurForward(doc); break;
    case UPARROWKEY: shift ? TxdSelExpandUp(doc) : TxdCurUp(doc); break;
    case DOWNARROWKEY: shift ? TxdSelExpandDown(doc) : TxdCurDown(doc); break;
    default: break;
  }
  return 1;
}

int32_t TxgHandleArrowKeys(int32_t key) {
  if (!theGen || !theGen->cur) return 1;
  TxDoc* cur = theGen->cur;
  if (!AltHeld()) return TxdHandleArrowKeys(cur, key);
  if (!IsArrow(key) || !getbutton(Device(key))) return 1;
  const bool shift = ShiftHeld();
  switch (key) {
    case LEFTARROWKEY:
      // At the bottom there is no lower layer, so the key has no effect, with or without Shift.
      if (cur != theGen->bottom) TxgDocSetCur(shift ? theGen->bottom : cur->prevLayer);
      break;
    case RIGHTARROWKEY:
      if (shift)
        TxgDocSetCur(theGen->top);
      else if (cur->nextLayer)
        TxgDocSetCur(cur->nextLayer);
      break;
    // Alt with up or down changes the stack order and leaves the same layer current.
    case UPARROWKEY: shift ? TxgDocPopToFront(cur) : TxgDocPop(cur); break;
    case DOWNARROWKEY: shift ? TxgDocPushToBack(cur) : TxgDocPush(cur); break;
    default: break;
  }
  return 1;
}

// Picking.

TxTok* TxdTokenPick(TxDoc* doc, const Matrix model, ChCameraStruct* camera) {
  if (!doc || !model || !camera) return nullptr;
  Matrix camMatrix, docMatrix;
  CameraMatrix(camera, camMatrix);
  // The camera, model and layer transforms are multiplied on the graphics matrix stack and read
  // back as one matrix, and the pop leaves the stack as it was.
  pushmatrix();
  loadmatrix(camMatrix);
  multmatrix(model);
  TxXfmSet(&doc->xfm);
  getmatrix(docMatrix);
  popmatrix();
  // Paragraph matrices are worked out before picking begins, each starting from the identity so
  // that it holds only the paragraph's own offset and transform; the picking loop multiplies them
  // onto docMatrix.
  for (TxPara* para = doc->firstPara; para; para = para->next) {
    Matrix paraMatrix;
    pushmatrix();
    loadmatrix(txIdentMat);
    translate(0, para->pos[1], 0);
    TxXfmSet(&para->xfm);
    getmatrix(paraMatrix);
    popmatrix();
    std::memcpy(para->pickMatrix, paraMatrix, sizeof(para->pickMatrix));
  }

  // Zeroed so that a record which was never written has a count of 0 and fails the TokenNames test
  // below.
  short buffer[PickEntries] = {};
  pushviewport();
  pushmatrix();
  ChCameraViewport(camera);
  picksize(PickSide, PickSide);
  pick(buffer, PickEntries);
  initnames();
  loadmatrix(docMatrix);
  short paraNumber = 0;
  // Paragraphs, lines and tokens are numbered from 0 in list order, just as FindToken counts them;
  // the numbers in a hit record are useless if the two walks differ.
  for (TxPara* para = doc->firstPara; para; para = para->next, ++paraNumber) {
    Matrix paraMatrix;
    std::memcpy(paraMatrix, para->pickMatrix, sizeof(paraMatrix));
    pushname(paraNumber);
    pushmatrix();
    multmatrix(paraMatrix);
    short lineNumber = 0;
    for (TxLine* line = para->firstLine; line; line = line->next, ++lineNumber) {
      pushname(lineNumber);
      pushmatrix();
      translate(0, line->pos[1], 0);
      short tokenNumber = 0;
      for (TxTok* token = line->first; token; token = token->next, ++tokenNumber) {
        pushname(tokenNumber);
        pushmatrix();
        translate(token->x, 0, 0);
        // The box has the token's own width but the full height of its line, so a press above a
        // small character on a tall line still finds it.
        rectf(token->layMin[0], line->min[1], token->layMax[0], line->max[1]);
        popmatrix();
        popname();
        // Stops at the line's last token, after the pops, so that the name and matrix stacks stay
        // balanced and the next line's tokens are not drawn here.
        if (token == line->last) break;
      }
      popmatrix();
      popname();
    }
    popmatrix();
    popname();
  }
  // The count is negative when more hits came than the buffer holds; the records that did fit are
  // still used.
  const int32_t hits = std::abs(endpick(buffer));
  popmatrix();
  popviewport();

  if (hits == 0) return nullptr;
  // With more than one hit the second record is the one used.
  const short* record = hits == 1 ? buffer : buffer + RecordWords;
  if (record[0] != TokenNames) return nullptr;
  return FindToken(doc, record[1], record[2], record[3]);
}

// The press.

int32_t TxgHandlerPointer(int32_t x, int32_t y, int32_t pressure) {
  TxGen* gen = theGen;
  if (!gen || pressure <= 0) return 0;
  int32_t wx, wy;
  ToWindow(x, y, &wx, &wy);
  // Presses outside the viewport answer 0; once inside, every path answers 2.
  if (!InViewport(gen, wx, wy)) return 0;

  TxDoc* previous = gen->cur;
  const int32_t both = TxgDecorationAxis | TxgDecorationAxisDrag;
  // The axis is tried before any text, so it wins where it lies over a token.
  if (previous && (gen->decoration & both) == both && AxisPick(gen)) {
    AxisDrag(gen);
    return 2;
  }
  if (previous) {
    // The current layer is tried before the others, so its text can be reached even under a higher
    // layer.
    if (TxTok* token = TxdTokenPick(previous, txIdentMat, gen->camera)) {
      // Kept in screen coordinates, because NextToken compares them with raw pointer samples.
      gen->lastPointer[0] = x;
      gen->lastPointer[1] = y;
      TxdHandlePointer(previous, token, NextToken, Redraw, gen);
      return 2;
    }
  }
  // Goes from the top down, so the frontmost layer under the pointer is taken. Such a press only
  // switches layers; placing the cursor takes another press.
  for (TxDoc* doc = gen->top; doc; doc = doc->prevLayer) {
    if (doc == previous || !TxdTokenPick(doc, txIdentMat, gen->camera)) continue;
    TxgDocSetCur(doc);
    // By now previous is no longer current, so deleting it does not clear the new current layer.
    DeleteIfEmpty(previous);
    return 2;
  }
  if (gen->addingMode) {
    // Deleting an empty current layer leaves none current until TxgMakeDocAt makes its own
    // current; if that fails, none is.
    DeleteIfEmpty(previous);
    TxgMakeDocAt(wx, wy);
  }
  return 2;
}

void TxdHandlePointer(TxDoc* doc, TxTok* token, TxdNextTokenFunction next,
                      TxdRedrawFunction redraw, void* argument) {
  if (!doc || !token) return;
  // A selection runs from curTok through selEnd, both included, and a null selEnd means none. The
  // cursor stands in front of curTok.
  TxTok* cursor = doc->curTok;
  TxTok* anchor = token;
  bool extending = false;
  if (ShiftHeld() && cursor) {
    if (token == cursor) {
      // Nothing lies between the cursor and the token in front of itself: no selection.
      TxdCurSet(doc, cursor);
      anchor = cursor;
    } else if (!TxTokOrderred(doc, token, cursor)) {
      // The pressed token lies behind the cursor and is itself left out: with the cursor on b in a
      // b c d e, a press on e selects b c d.
      TxdSelSet(doc, cursor, token->prev);
      anchor = cursor;
    } else if (TxTok* end = doc->selEnd) {
      // A press ahead of an existing selection moves its start and keeps its end: with c d
      // selected, a press on a selects a through d. The anchor is then the last selected token,
      // which extending records.
      TxdSelSet(doc, token, end);
      anchor = end;
      extending = true;
    } else {
      TxdSelSet(doc, token, cursor->prev);
      anchor = doc->selEnd;
    }
  } else {
    TxdCurSet(doc, token);
  }
  if (redraw) redraw(argument);

  TxTok* handled = token;
  for (TxTok* t = next ? next(argument) : nullptr; t; t = next(argument)) {
    // The pointer can move within one token, which would give the same range again.
    if (t == handled) continue;
    // The flags come off while the old ends are still set and go on again after the new ones are;
    // otherwise tokens dropped from the range would stay marked.
    TxSelFlagClear(doc);
    if (t == anchor) {
      TxSetCurToken(doc, anchor);
      TxSetEndSelToken(doc, anchor);
    } else if (TxTokOrderred(doc, anchor, t)) {
      // When extending, the old selection lies before the anchor, so a forward drag starts just
      // after it.
      TxSetCurToken(doc, extending ? anchor->next : anchor);
      // The token under the pointer is left out, so anchor b and t on e select b c d. The last
      // token of the document is included, since no token follows it to drag to.
      TxSetEndSelToken(doc, t == doc->lastTok ? t : t->prev);
    } else {
      // Dragging backwards includes t. A plain anchor is left out, so anchor e and t on b select b
      // c d, while an extended anchor stays selected.
      TxSetCurToken(doc, t);
      TxSetEndSelToken(doc, extending ? anchor : anchor->prev);
    }
    // Just past an extended anchor the range is empty: the cursor stays, unselected.
    if (doc->selEnd && TxTokOrderred(doc, doc->selEnd, doc->curTok))
      TxSetEndSelToken(doc, nullptr);
    TxSelFlagSet(doc);
    if (redraw) redraw(argument);
    handled = t;
  }
  // Called after the loop, when the range is final, and also when the press was not followed by a
  // drag.
  TxdCallPickCallBack(doc);
}
