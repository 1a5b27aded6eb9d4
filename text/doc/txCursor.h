// The cursor (the token in front of which typing inserts), the selection from the cursor to
// the selection end, and the finders of paragraphs, lines and the tokens above and below.
#pragma once

#include <cstdint>

#include "text/doc/txDoc.h"

void TxSetCurToken(TxDoc* doc, TxTok* token);
void TxSetEndSelToken(TxDoc* doc, TxTok* token);
void TxSelFlagSet(TxDoc* doc);
void TxSelFlagClear(TxDoc* doc);
void TxUnSelect(TxDoc* doc);
void TxCurForward(TxDoc* doc);
void TxCurBackward(TxDoc* doc);
void TxCurUp(TxDoc* doc);
void TxCurDown(TxDoc* doc);
void TxSelSet(TxDoc* doc, TxTok* from, TxTok* to);
void TxSelExpandFor(TxDoc* doc);
void TxSelExpandDown(TxDoc* doc);
void TxSelExpandBack(TxDoc* doc);
void TxSelExpandUp(TxDoc* doc);
void TxdSetPickCallBack(TxDoc* doc, TxPickHook hook);
void TxdCallPickCallBack(TxDoc* doc);

TxPara* TxParaFindNext(TxTok* token);
TxPara* TxParaFindLast(TxTok* token);
TxLine* TxLineFind(TxPara* para, TxTok* token);
TxTok* TxLineFindBegin(TxDoc* doc, TxTok* token);
TxTok* TxLineFindEnd(TxDoc* doc, TxTok* token);
TxTok* TxTokFindIndented(TxLine* line, float x);
TxTok* TxTokFindAbove(TxDoc* doc, TxTok* token);
TxTok* TxTokFindBelow(TxDoc* doc, TxTok* token);
