// The editing interface on one text layer: the current attributes typing uses, typing and
// deleting, the attributes of the selected characters, rulers, margins and justification of
// paragraphs, centring, cursor and selection moves, and the clipboard shared by all layers.
// Each operation changes the document with the model's operations and then lays out exactly
// the range it touched. A null document is ignored (answers are 0), except by TxdDocIsEmpty.
#pragma once

#include <cstdint>

#include "text/doc/txDoc.h"

// The layout every operation runs (TxDocPaginate unless replaced): tests put a recorder here
// that notes the ranges and passes them on.
using TxdLayoutFn = void (*)(TxDoc* doc, TxTok* from, TxTok* to);
extern TxdLayoutFn TxdLayout;

// Current attributes.
float TxdGetCurFontSize(TxDoc* doc);
float TxdGetCurFontItalicAngle(TxDoc* doc);
int32_t TxdGetCurFontStyle(TxDoc* doc);
uint32_t TxdGetCurFillColour(TxDoc* doc);
uint32_t TxdGetCurOutColour(TxDoc* doc);
uint32_t TxdGetCurDropColour(TxDoc* doc);
float TxdGetCurUserKern(TxDoc* doc);
// A new copy (free it with free), empty without a document or font name; null only when
// memory is short.
char* TxdGetCurFontName(TxDoc* doc);
float TxdGetCurDocWidth(TxDoc* doc);
float TxdGetCurLeftIndent(TxDoc* doc);
float TxdGetCurLeftMargin(TxDoc* doc);
float TxdGetCurRightMargin(TxDoc* doc);
int32_t TxdGetCurJustification(TxDoc* doc);
float TxdGetCurLeading(TxDoc* doc);
float TxdGetCurSeparation(TxDoc* doc);

TxDoc* TxdDocMake(TxAtt* att, TxRuler* ruler, const char* fontName, float fontSize,
                  int32_t style, TxColours colours);

// Typing: the new token goes in front of the cursor and replaces the selection.
TxTok* TxdCharInsert(TxDoc* doc, int32_t code);
TxTok* TxdParaInsert(TxDoc* doc);
// Deletes the selection, or the character in front of the cursor.
void TxdDelete(TxDoc* doc);
// Whatever inserts in front of the cursor over a selection calls this first: a selection made
// backwards gets its cursor on its first token, the same tokens selected and the current
// attributes kept.
void TxdCursorToSelStart(TxDoc* doc);

// Character attributes: the current one, and with a selection every selected token.
int32_t TxdFontDef(TxDoc* doc, const char* name);
int32_t TxdFontSize(TxDoc* doc, float size);
int32_t TxdFontItalize(TxDoc* doc, float angle);
int32_t TxdFontStyle(TxDoc* doc, int32_t style);
int32_t TxdAddFontStyle(TxDoc* doc, int32_t bits);
int32_t TxdRemoveFontStyle(TxDoc* doc, int32_t bits);
int32_t TxdFillColour(TxDoc* doc, uint32_t colour);
int32_t TxdOutColour(TxDoc* doc, uint32_t colour);
int32_t TxdDropColour(TxDoc* doc, uint32_t colour);
int32_t TxdUserKern(TxDoc* doc, float kern);

// Paragraph layout.
int32_t TxdDocWidth(TxDoc* doc, float width);
int32_t TxdLeftIndent(TxDoc* doc, float indent);
int32_t TxdLeftMargin(TxDoc* doc, float margin);
int32_t TxdRightMargin(TxDoc* doc, float margin);
int32_t TxdJustification(TxDoc* doc, int32_t justification);
int32_t TxdLeading(TxDoc* doc, float leading);
int32_t TxdSeparation(TxDoc* doc, float separation);
void TxdJust(TxDoc* doc, int32_t justification);
void TxdSetLeftMargin(TxDoc* doc, float margin, float indent);
void TxdSetRightMargin(TxDoc* doc, float margin);
void TxdSetTitleOrigin(TxDoc* doc, float x);
void TxdResetLeftMargin(TxDoc* doc, float margin, float indent);
void TxdResetRightMargin(TxDoc* doc, float margin);
void TxdResetTitleOrigin(TxDoc* doc, float x);
void TxdKern(TxDoc* doc);

// Centring: a centred document has its box centre on its position (pivot flag 0), a centred
// paragraph turns about its centre (pivot flag 1).
void TxdDocSetCentred(TxDoc* doc, int32_t centred);
void TxdParaSetCentred(TxDoc* doc, int32_t centred);
void TxdDocToggleCentred(TxDoc* doc);
void TxdParaToggleCentred(TxDoc* doc);

// Cursor and selection.
void TxdCurForward(TxDoc* doc);
void TxdCurBackward(TxDoc* doc);
void TxdCurUp(TxDoc* doc);
void TxdCurDown(TxDoc* doc);
void TxdCurSet(TxDoc* doc, TxTok* token);
void TxdSelSet(TxDoc* doc, TxTok* from, TxTok* to);
void TxdSelectAll(TxDoc* doc);
void TxdSelExpandBack(TxDoc* doc);
void TxdSelExpandFor(TxDoc* doc);
void TxdSelExpandUp(TxDoc* doc);
void TxdSelExpandDown(TxDoc* doc);

int32_t TxdDocIsEmpty(TxDoc* doc);
// Takes every channel of the document to the frame and lays out the paragraphs whose ruler
// changed.
void TxdGoFrame(TxDoc* doc, float frame);

// The clipboard: one private document for the program's life, shared by all layers (it
// shares the attribute table of the first layer that copies). Copies and cuts answer 1, or 0
// when refused; pasting always answers 1.
enum : int32_t {
  TxdClipEmpty = 0,
  TxdClipText = 1,
  TxdClipChars = 2,
  TxdClipRuler = 3,
  TxdClipStyle = 4,
};
int32_t TxdClipKind();
TxDoc* TxdClipDoc();
int32_t TxdClipCopyText(TxDoc* doc);
int32_t TxdClipCopyChar(TxDoc* doc);
int32_t TxdClipCutText(TxDoc* doc);
int32_t TxdClipCutChar(TxDoc* doc);
int32_t TxdClipCopyStyle(TxDoc* doc);
int32_t TxdClipCopyRuler(TxDoc* doc);
int32_t TxdClipPaste(TxDoc* doc);
// Frees the clipboard document, before its attribute table goes (at exit, and between tests).
void TxdClipRelease();
